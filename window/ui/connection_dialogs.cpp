#include "window/ui/connection_dialogs.h"

#include "platform/ui/effects.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_help.h"
#include "window/ui/applet_process.h"
#include "window/profile/program_profile.h"
#include "window/ui/applet_resources.h"

namespace kxwin {

namespace ui = platform::ui;

// ---- Connection Selection ----

CConnectionSelectionDlg::CConnectionSelectionDlg(ui::Window* parent) : Dialog(IDD_CONNECTION_SELECTION, parent) {}
CConnectionSelectionDlg::CConnectionSelectionDlg(ui::Window* parent, int templateId) : Dialog(templateId, parent) {}

bool CConnectionSelectionDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    checkRadioButton(1011, 1013, 1013);
    return true;
}

void CConnectionSelectionDlg::DoDataExchange(ui::DataExchange& dx) { dx.radio(1011, m_connectionType); }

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
        // serves.
        const ProgramProfile& profile = programProfile();
        CScsiDevice device;
        std::vector<ScsiDeviceEntry> found;
        device.EnumerateDevices(found, profile.buffers.scsiDeviceNames);
        for (ScsiDeviceEntry& e : found)
            if (profile.listsScsiDevice(e)) m_devices.push_back(std::move(e));
    }
    ui::ComboBox& devices = combo(1000);
    for (std::size_t i = 0; i < m_devices.size(); ++i) {
        const ScsiDeviceEntry& e = m_devices[i];
        const int line = devices.addString(e.name + " " + e.vendor + " " + e.product + " " + e.field1 + " " + e.field2);
        if (line >= 0) devices.setItemData(line, static_cast<std::intptr_t>(i));
    }
    devices.setCurSel(0);

    m_physicalList = std::make_unique<CViewFileList>(combo(1001), CViewFileList::kPhysical);
    m_physicalList->Fill();
    m_gridList = std::make_unique<CViewFileList>(combo(1285), CViewFileList::kGrid);
    m_gridList->Fill();

    CAppletApp* app = CAppletApp::Get();
    checkRadioButton(1165, 1166, app && app->IsPhysicalViewSelected() ? 1165 : 1166);
    return true;
}

void CScsiSetupDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.comboText(1000, m_deviceText);
    dx.comboText(1001, m_physicalViewText);
}

void CScsiSetupDlg::OnOK() {
    if (CAppletApp* app = CAppletApp::Get()) {
        if (isDlgButtonChecked(1165)) app->SelectPhysicalView();
        else app->SelectGridView();
        if (m_physicalList) app->SetPhysicalViewFile(m_physicalList->GetSelectedFile());
        if (m_gridList) app->SetGridViewFile(m_gridList->GetSelectedFile());
    }
    m_physicalList.reset();
    m_gridList.reset();
    // The device that the chosen line stands for: its own name, not a cut of the line, so
    // that a long drive number or a port address is not cut short.
    ui::ComboBox& devices = combo(1000);
    const int line = devices.curSel();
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

int CConnectSerialDlg::BaudLine(const std::string& speed) {
    if (speed == "2400") return 0;
    if (speed == "4800") return 1;
    if (speed == "19200") return 3;
    return 2;
}

void CConnectSerialDlg::SelectPortAndBaud() {
    CAppletApp* app = CAppletApp::Get();
    combo(1002).setCurSel(app ? app->m_serialPortIndex : 0);
    combo(1003).setCurSel(BaudLine(app ? app->m_serialSpeed : std::string("9600")));
}

bool CConnectSerialDlg::OnInitDialog() {
    // The lists of the dialog resource.
    for (const char* p : kPorts) combo(1002).addString(p);
    for (const char* b : kBaudRates) combo(1003).addString(b);
    Dialog::OnInitDialog();
    SelectPortAndBaud();

    m_physicalList = std::make_unique<CViewFileList>(combo(1018), CViewFileList::kPhysical);
    m_physicalList->Fill();
    m_gridList = std::make_unique<CViewFileList>(combo(1285), CViewFileList::kGrid);
    m_gridList->Fill();

    CAppletApp* app = CAppletApp::Get();
    checkRadioButton(1160, 1161, app && app->IsPhysicalViewSelected() ? 1160 : 1161);
    return true;
}

void CConnectSerialDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.comboText(1018, m_physicalViewText);
    dx.comboText(1003, m_baudText);
    dx.comboText(1002, m_portText);
    SelectPortAndBaud();
}

void CConnectSerialDlg::OnOK() {
    if (CAppletApp* app = CAppletApp::Get()) {
        if (isDlgButtonChecked(1160)) app->SelectPhysicalView();
        else app->SelectGridView();
        if (m_physicalList) app->SetPhysicalViewFile(m_physicalList->GetSelectedFile());
        if (m_gridList) app->SetGridViewFile(m_gridList->GetSelectedFile());
        app->m_serialPortIndex = combo(1002).curSel();
        const int baud = combo(1003).curSel();
        if (baud >= 0 && baud < 4) app->m_serialSpeed = kBaudRates[baud];
    }
    m_physicalList.reset();
    m_gridList.reset();
    Dialog::OnOK();
}

void CConnectSerialDlg::OnCancel() {
    m_physicalList.reset();
    m_gridList.reset();
    endProgram(0);
}

bool CConnectSerialDlg::OnHelpInfo() {
    openGeneralHelp(this, IDD_CONNECT_SERIAL);
    return true;
}

}  // namespace kxwin
