// The dialogs that ask how to reach a subsystem when the program starts without a complete
// connection: "Connection Selection" first, then "Connect Serial" or "SCSI Setup" (the network
// dialog is in connect_network_dlg.h). Each connection dialog also takes the view-definition
// files and the default view, which go straight into the application. A program that asks
// otherwise derives its dialog from one of these (the main frame's factories make them).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "window/link/scsi_device.h"
#include "window/ui/ids/connect_serial_ids.h"
#include "window/ui/ids/scsi_setup_ids.h"
#include "window/ui/view_file_list.h"

namespace kxwin {

class CConnectionSelectionDlg : public platform::ui::Dialog {
public:
    explicit CConnectionSelectionDlg(platform::ui::Window* parent = nullptr);
    // After OK: 0 serial, 1 SCSI, 2 network; -1 before it runs.
    int m_connectionType = -1;

protected:
    // A program's own dialog over its own template.
    CConnectionSelectionDlg(platform::ui::Window* parent, int templateId);
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnHelpInfo() override;
};

class CScsiSetupDlg : public platform::ui::Dialog {
public:
    explicit CScsiSetupDlg(platform::ui::Window* parent = nullptr);
    ~CScsiSetupDlg() override;

    // After OK: the chosen device line, its device name and the physical view's line text.
    std::string m_deviceText;
    std::string m_deviceName;
    std::string m_physicalViewText;

protected:
    // A program's own dialog over its own template.
    CScsiSetupDlg(platform::ui::Window* parent, int templateId);
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnOK() override;
    bool OnHelpInfo() override;

private:
    std::vector<ScsiDeviceEntry> m_devices;
    CDefaultViewChoice m_views{{scsi_setup_ids::IDC_PHYSICAL_VIEW, scsi_setup_ids::IDC_GRID_VIEW, scsi_setup_ids::IDC_DEFAULT_PHYSICAL,
                                 scsi_setup_ids::IDC_DEFAULT_GRID}};
};

class CConnectSerialDlg : public platform::ui::Dialog {
public:
    static constexpr const char* kPorts[] = {"COM1", "COM2", "COM3", "COM4"};
    static constexpr const char* kBaudRates[] = {"2400", "4800", "9600", "19200"};

    explicit CConnectSerialDlg(platform::ui::Window* parent = nullptr);
    ~CConnectSerialDlg() override;

    // After OK: the port ("COM2"), the speed ("9600") and the physical view's line text.
    std::string m_physicalViewText;
    std::string m_baudText;
    std::string m_portText;

    // The baud line of a speed text: "2400" 0, "4800" 1, "19200" 3, anything else 2.
    static int BaudLine(const std::string& speed);

protected:
    // A program's own dialog over its own template.
    CConnectSerialDlg(platform::ui::Window* parent, int templateId);
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnOK() override;
    // Ends the program at once, whether or not a connection exists.
    void OnCancel() override;
    bool OnHelpInfo() override;

private:
    void SelectPortAndBaud();
    CDefaultViewChoice m_views{{connect_serial_ids::IDC_PHYSICAL_VIEW, connect_serial_ids::IDC_GRID_VIEW, connect_serial_ids::IDC_DEFAULT_PHYSICAL,
                                 connect_serial_ids::IDC_DEFAULT_GRID}};
};

}  // namespace kxwin
