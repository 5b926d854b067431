/*
 * Fills the start-up connection dialogs from the running application and turns the user's choice
 * into members the caller reads. The SCSI and serial dialogs follow one path: OnInitDialog fills
 * the lists and the view choice, and OnOK saves the views and the chosen device or port before
 * Dialog::OnOK runs. The SCSI dialog keeps its own device table and ties each list line to it by
 * index. The serial dialog shares its port and speed with the application object, so a selection
 * has to be stored there or the next data exchange undoes it.
 */
#include "window/ui/connection_dialogs.h"

#include "platform/ui/effects.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_help.h"
#include "window/ui/applet_process.h"
#include "window/profile/program_profile.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/connect_serial_ids.h"
#include "window/ui/ids/connection_selection_ids.h"
#include "window/ui/ids/scsi_setup_ids.h"

namespace kxwin {

namespace ui = platform::ui;

// ---- Connection Selection ----

CConnectionSelectionDlg::CConnectionSelectionDlg(ui::Window* parent) : Dialog(IDD_CONNECTION_SELECTION, parent) {}
CConnectionSelectionDlg::CConnectionSelectionDlg(ui::Window* parent, int templateId) : Dialog(templateId, parent) {}

bool CConnectionSelectionDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // Network is the button checked at the start, whatever m_connectionType holds.
    checkRadioButton(connection_selection_ids::IDC_SERIAL, connection_selection_ids::IDC_NETWORK,
                     connection_selection_ids::IDC_NETWORK);
    return true;
}

void CConnectionSelectionDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.radio(connection_selection_ids::IDC_SERIAL, m_connectionType);
}

bool CConnectionSelectionDlg::OnHelpInfo() {
    openGeneralHelp(this, IDD_CONNECTION_SELECTION);
    return true;
}

// ---- SCSI Setup ----

CScsiSetupDlg::CScsiSetupDlg(ui::Window* parent) : Dialog(IDD_SCSI_SETUP, parent) {}
CScsiSetupDlg::CScsiSetupDlg(ui::Window* parent, int templateId) : Dialog(templateId, parent) {}
CScsiSetupDlg::~CScsiSetupDlg() = default;

bool CScsiSetupDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    ui::messageBox(this,
                   "Warning : Assure that an agent is not running on this system to assure proper operation of "
                   "direct SCSI connection.",
                   "SCSI Setup", ui::MB_OK | ui::MB_ICONWARNING);

    {
        // The program's starting room for the device-name query, and only the devices it
        // serves: the dialog runs under the application, whose profile says both.
        const ProgramProfile& profile = CAppletApp::RunningProfile();
        CScsiDevice device;
        std::vector<ScsiDeviceEntry> found;
        device.EnumerateDevices(found, profile.buffers.scsiDeviceNames);
        // Devices the profile does not list are dropped here, so an index into m_devices is not an
        // index into found.
        for (ScsiDeviceEntry& e : found)
            if (profile.listsScsiDevice(e)) m_devices.push_back(std::move(e));
    }
    ui::ComboBox& devices = combo(scsi_setup_ids::IDC_DEVICE);
    for (std::size_t i = 0; i < m_devices.size(); ++i) {
        const ScsiDeviceEntry& e = m_devices[i];
        const int line = devices.addString(e.name + " " + e.vendor + " " + e.product + " " + e.field1 + " " + e.field2);
        // The line carries its index in m_devices, so OnOK need not rely on the lines and the
        // table having the same order. A line that could not be added gets no data.
        if (line >= 0) devices.setItemData(line, static_cast<std::intptr_t>(i));
    }
    devices.setCurSel(0);

    m_views.Fill(*this);
    return true;
}

void CScsiSetupDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.comboText(scsi_setup_ids::IDC_DEVICE, m_deviceText);
    dx.comboText(scsi_setup_ids::IDC_PHYSICAL_VIEW, m_physicalViewText);
}

void CScsiSetupDlg::OnOK() {
    m_views.Save(*this);
    // The device that the chosen line stands for: its own name, not a cut of the line, so
    // that a long drive number or a port address is not cut short.
    ui::ComboBox& devices = combo(scsi_setup_ids::IDC_DEVICE);
    const int line = devices.curSel();
    // Cleared first, so that without a chosen line, or with an index outside the table, the name
    // is empty rather than one from an earlier run.
    m_deviceName.clear();
    if (line >= 0) {
        const auto index = static_cast<std::size_t>(devices.itemData(line));
        if (index < m_devices.size()) m_deviceName = m_devices[index].name;
    }
    Dialog::OnOK();
}

bool CScsiSetupDlg::OnHelpInfo() {
    openGeneralHelp(this, IDD_SCSI_SETUP);
    return true;
}

// ---- Connect Serial ----

CConnectSerialDlg::CConnectSerialDlg(ui::Window* parent) : Dialog(IDD_CONNECT_SERIAL, parent) {}
CConnectSerialDlg::CConnectSerialDlg(ui::Window* parent, int templateId) : Dialog(templateId, parent) {}
CConnectSerialDlg::~CConnectSerialDlg() = default;

// The result is an index into kBaudRates, and OnOK maps it back, so both must keep the same order.
// "9600" is not tested by name: it takes the same way out as an unknown speed.
int CConnectSerialDlg::BaudLine(const std::string& speed) {
    if (speed == "2400") return 0;
    if (speed == "4800") return 1;
    if (speed == "19200") return 3;
    return 2;
}

// Without an application object the first port and 9600 are selected.
void CConnectSerialDlg::SelectPortAndBaud() {
    CAppletApp* app = CAppletApp::Get();
    combo(connect_serial_ids::IDC_PORT).setCurSel(app ? app->m_serialPortIndex : 0);
    combo(connect_serial_ids::IDC_BAUD).setCurSel(BaudLine(app ? app->m_serialSpeed : std::string("9600")));
}

bool CConnectSerialDlg::OnInitDialog() {
    // The lists of the dialog resource.
    for (const char* p : kPorts) combo(connect_serial_ids::IDC_PORT).addString(p);
    // The lists are filled before the base class initializes the dialog, because a data exchange
    // ends in SelectPortAndBaud, which selects lines by number.
    for (const char* b : kBaudRates) combo(connect_serial_ids::IDC_BAUD).addString(b);
    Dialog::OnInitDialog();
    SelectPortAndBaud();

    m_views.Fill(*this);
    return true;
}

void CConnectSerialDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.comboText(connect_serial_ids::IDC_PHYSICAL_VIEW, m_physicalViewText);
    dx.comboText(connect_serial_ids::IDC_BAUD, m_baudText);
    dx.comboText(connect_serial_ids::IDC_PORT, m_portText);
    // Puts the application's port and speed back as the selection after each exchange, in either
    // direction.
    SelectPortAndBaud();
}

void CConnectSerialDlg::OnOK() {
    m_views.Save(*this);
    if (CAppletApp* app = CAppletApp::Get()) {
        app->m_serialPortIndex = combo(connect_serial_ids::IDC_PORT).curSel();
        const int baud = combo(connect_serial_ids::IDC_BAUD).curSel();
        // With no line selected the former speed stays.
        if (baud >= 0 && baud < 4) app->m_serialSpeed = kBaudRates[baud];
    }
    Dialog::OnOK();
}

void CConnectSerialDlg::OnCancel() {
    // Runs before endProgram, so that it is done even if control does not come back from there.
    m_views.Clear();
    endProgram(0);
    Dialog::OnCancel();
}

bool CConnectSerialDlg::OnHelpInfo() {
    openGeneralHelp(this, IDD_CONNECT_SERIAL);
    return true;
}

}  // namespace kxwin
