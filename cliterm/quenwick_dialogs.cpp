/*
 * Fills and reads the terminal's serial, SCSI and network connection dialogs and builds their
 * templates. The constructors pass just a template id, so registerConnectionDialogs has to run
 * before a dialog is opened. Serial choices are kept in the application object and come back at
 * the next opening, while the SCSI and network choices stay in the dialog's own members for the
 * caller to read. Several overrides call ui::Dialog directly and so bypass the shared dialog's
 * version of the same step.
 */
#include "cliterm/quenwick_dialogs.h"

#include "cliterm/quenwick_ids.h"
#include "platform/ui/effects.h"
#include "platform/ui/resources.h"
#include "window/classic/classic_fixed_drives.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_process.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/connect_network_ids.h"
#include "window/ui/ids/connect_serial_ids.h"
#include "window/ui/ids/scsi_setup_ids.h"

namespace quenwick {

namespace ui = platform::ui;
using ui::DialogTemplate;
using ui::Rect;

namespace {
Rect r(int x, int y, int w, int h) { return Rect::xywh(x, y, w, h); }
}  // namespace

// ---- Connect Serial ----

CConnectSerialDlg::CConnectSerialDlg() : kxwin::CConnectSerialDlg(nullptr, IDD_CONNECT_SERIAL) {}

// The lists are filled before the base call and the selections made after it, so nothing the base
// writes to the controls can replace them. Without an application object the first port and 9600
// are chosen.
bool CConnectSerialDlg::OnInitDialog() {
    using namespace kxwin::connect_serial_ids;
    for (const char* p : kPorts) combo(IDC_PORT).addString(p);
    for (const char* b : kBaudRates) combo(IDC_BAUD).addString(b);
    ui::Dialog::OnInitDialog();
    const kxwin::CAppletApp* app = kxwin::CAppletApp::Get();
    combo(IDC_PORT).setCurSel(app ? app->m_serialPortIndex : 0);
    combo(IDC_BAUD).setCurSel(BaudLine(app ? app->m_serialSpeed : std::string("9600")));
    return true;
}

// Carries the shown text rather than the index; the index is kept separately in OnOK.
void CConnectSerialDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.comboText(kxwin::connect_serial_ids::IDC_PORT, m_portText);
    dx.comboText(kxwin::connect_serial_ids::IDC_BAUD, m_baudText);
}

// The controls are read before the base call closes the dialog. A speed index outside 0 to 3, such
// as -1 for no selection, leaves the remembered speed as it was; the bound must not exceed the
// length of kBaudRates.
void CConnectSerialDlg::OnOK() {
    using namespace kxwin::connect_serial_ids;
    if (kxwin::CAppletApp* app = kxwin::CAppletApp::Get()) {
        app->m_serialPortIndex = combo(IDC_PORT).curSel();
        const int baud = combo(IDC_BAUD).curSel();
        if (baud >= 0 && baud < 4) app->m_serialSpeed = kBaudRates[baud];
    }
    ui::Dialog::OnOK();
}

// ---- SCSI Setup ----

CScsiSetupDlg::CScsiSetupDlg() : kxwin::CScsiSetupDlg(nullptr, IDD_SCSI_SETUP) {}

// The warning is modal, so the user dismisses it before the drives are listed. The first drive is
// then preselected.
bool CScsiSetupDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    ui::messageBox(this,
                   "Warning : Assure that an agent is not running on this system to assure proper operation of "
                   "direct SCSI connection.",
                   "SCSI Setup", ui::MB_OK | ui::MB_ICONINFORMATION);
    ui::ComboBox& drives = combo(kxwin::scsi_setup_ids::IDC_DEVICE);
    for (const std::string& line : classic::ListFixedDrives()) drives.addString(line);
    drives.setCurSel(0);
    return true;
}

void CScsiSetupDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.comboText(kxwin::scsi_setup_ids::IDC_DEVICE, m_deviceText);
}

// The base call comes first because it moves the chosen line into m_deviceText. A line starting
// "D: " gives "D:", and an empty one gives an empty name, since substr accepts position 0 of an
// empty string.
void CScsiSetupDlg::OnOK() {
    ui::Dialog::OnOK();
    m_deviceName = m_deviceText.substr(0, 2);
}

void CScsiSetupDlg::OnCancel() {
    kxwin::endProgram(kxwin::kExitClosed);
    ui::Dialog::OnCancel();
}

// ---- Connect Network ----

CConnectNetworkDlg::CConnectNetworkDlg() : kxwin::CConnectNetworkDlg(nullptr, kxwin::IDD_CONNECT_NETWORK) {}

void CConnectNetworkDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.text(kxwin::connect_network_ids::IDC_HOST, m_host);
    dx.comboText(kxwin::connect_network_ids::IDC_SUBSYSTEM, m_subsystem);
}

// Goes past the shared dialog's OnOK on purpose of this override: only the plain transfer and
// close take place.
void CConnectNetworkDlg::OnOK() { ui::Dialog::OnOK(); }

namespace {
// True marks the key as handled, even when there is no application object to open the help.
bool helpContents(ui::Window* dialog) {
    if (kxwin::CAppletApp* app = kxwin::CAppletApp::Get()) app->OpenHelpContents(dialog);
    return true;
}
}  // namespace

bool CConnectionSelectionDlg::OnHelpInfo() { return helpContents(this); }
bool CConnectNetworkDlg::OnHelpInfo() { return helpContents(this); }

// The old entries are cleared first, so detecting again on another host does not mix two lists.
// Connect starts disabled in the template and is enabled here.
void CConnectNetworkDlg::OfferDetected(const std::vector<std::string>& entries) {
    ui::ComboBox& list = combo(kxwin::connect_network_ids::IDC_SUBSYSTEM);
    list.resetContent();
    for (const std::string& entry : entries) list.addString(entry);
    list.setCurSel(0);
    enableItem(ui::IDOK, true);
}

// The order decides which cause is told: a missing host name first, then a transport error, and an
// empty answer only when neither applies.
std::string CConnectNetworkDlg::ListFailureText(const std::string& host, const std::string& transportError) const {
    std::string text = "Subsystem Names Request Error:";
    if (host.empty()) return text + ": Please enter a host name.";
    if (!transportError.empty()) return text + " [" + transportError + "]";
    return text + ": no subsystems found on host." + host;
}

// An empty text means there is nothing to tell. A result of -4 gives that, while -3 and above get
// the shared dialog's wording.
std::string CConnectNetworkDlg::DetectConnectFailureText(int result, int socketError, const std::string& host) const {
    if (result < -3) return {};
    return kxwin::CConnectNetworkDlg::DetectConnectFailureText(result, socketError, host);
}

// ---- templates ----

void registerConnectionDialogs() {
    {
        using namespace kxwin::connect_serial_ids;
        DialogTemplate t(IDD_CONNECT_SERIAL, "Connect Serial", r(0, 0, 186, 70));
        t.label(kxwin::IDC_STATIC, "COM &port:", r(7, 7, 60, 8));
        // As in Windows templates, a combo's height includes its dropped list, so 18 + 60 = 78 may
        // exceed the dialog's height of 70.
        t.combo(IDC_PORT, r(7, 18, 70, 60));
        t.label(kxwin::IDC_STATIC, "&Baud rate:", r(90, 7, 60, 8));
        t.combo(IDC_BAUD, r(90, 18, 70, 60));
        t.defaultButton(ui::IDOK, "&Connect", r(35, 49, 55, 14), ui::kGroup);
        t.button(ui::IDCANCEL, "Cancel", r(100, 49, 55, 14));
        ui::Resources::addDialog(std::move(t));
    }
    {
        DialogTemplate t(IDD_SCSI_SETUP, "SCSI Setup", r(0, 0, 240, 60));
        t.label(kxwin::IDC_STATIC, "Select Device", r(7, 7, 120, 8));
        t.combo(kxwin::scsi_setup_ids::IDC_DEVICE, r(7, 18, 226, 60));
        t.defaultButton(ui::IDOK, "OK", r(65, 39, 50, 14), ui::kGroup);
        t.button(ui::IDCANCEL, "Cancel", r(125, 39, 50, 14));
        ui::Resources::addDialog(std::move(t));
    }
    {
        using namespace kxwin::connect_network_ids;
        // Registered under the shared dialog's id, unlike the other two, which have ids of the
        // terminal's own; the constructor must name the same one.
        DialogTemplate t(kxwin::IDD_CONNECT_NETWORK, "Connect Network (TCP/IP)", r(0, 0, 250, 90));
        t.label(kxwin::IDC_STATIC, "Host &IP name or address:", r(7, 7, 120, 8));
        t.edit(IDC_HOST, r(7, 18, 150, 12));
        t.button(IDC_DETECT, "&Detect Subsystems", r(165, 17, 78, 14));
        t.label(kxwin::IDC_STATIC, "Subsystem &name:", r(7, 38, 120, 8));
        t.combo(IDC_SUBSYSTEM, r(7, 49, 236, 60));
        // Disabled until OfferDetected has filled the subsystem list.
        t.defaultButton(ui::IDOK, "&Connect", r(65, 69, 55, 14), ui::kGroup | ui::kDisabled);
        t.button(ui::IDCANCEL, "Cancel", r(130, 69, 55, 14));
        ui::Resources::addDialog(std::move(t));
    }
}

}  // namespace quenwick
