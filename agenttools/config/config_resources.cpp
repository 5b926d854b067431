/*
 * Builds the dialog and page templates in code and hands them, with the wizard's title string, to
 * the ui::Resources registry. mainDialogs covers the main dialog, the About box and the help
 * dialog, pages the three wizard steps. registerConfigResources calls both and must run before a
 * dialog is opened, because the dialog classes pass just a resource number. Texts and controls are
 * set here, while behaviour is attached by control number in the dialog and page classes.
 */
#include "agenttools/config/config_resources.h"


#include "platform/ui/resources.h"

namespace agentconfig {

namespace ui = platform::ui;

namespace {

// Each template is a local that is filled by chained calls and then moved into the registry, so it
// must not be used after addDialog. The main dialog has no IDOK button; the Enter key still leads
// to CConfigDlg::OnOK.
void mainDialogs() {
    ui::DialogTemplate main(IDD_CONFIG_DIALOG, "NT Agent Configuration Utility");
    main.label(IDC_WELCOME, "Welcome to the NT Agent Configuration Utility.")
        .label(IDC_INTRO,
               "This utility takes you through a 3-step configuration wizard: the Agent password, "
               "the client hosts and the storage subsystems. Press Continue to start the wizard, "
               "or Exit to leave the utility.")
        .button(IDC_CONTINUE, "&Continue")
        .button(IDC_EXIT, "&Exit");
    ui::Resources::addDialog(std::move(main));

    ui::DialogTemplate about(IDD_ABOUTBOX, "About config");
    about.icon(IDC_STATIC).label(IDC_VERSION, "config Version 1.0").defaultButton(ui::IDOK, "OK");
    ui::Resources::addDialog(std::move(about));

    ui::DialogTemplate help(IDD_HELP_DIALOG, "Information");
    // The field starts empty and CHelpDlg::OnInitDialog fills it; it is multi-line because the
    // help texts contain line breaks.
    help.edit(IDC_HELP_TEXT, {}, ui::kReadOnly | ui::kMultiLine).defaultButton(ui::IDOK, "&OK");
    ui::Resources::addDialog(std::move(help));
}

void pages() {
    ui::DialogTemplate password(IDD_PASSWORD_PAGE, "NT Agent Configuration Step 1 of 3");
    // The limits 4 and 16 in this text repeat kMinPassword and kMaxPassword of the password page,
    // so a change there must be made here too.
    password
        .label(IDC_PASSWORD_TEXT,
               "The Agent requires a password for access.  Please enter a password between 4 and "
               "16 characters inclusive.")
        .label(IDC_STATIC, "New Password")
        .edit(IDC_NEW_PASSWORD, {}, ui::kPassword)
        .label(IDC_STATIC, "Verification")
        .edit(IDC_VERIFICATION, {}, ui::kPassword)
        .button(IDC_PASSWORD_HELP, "&Help");
    ui::Resources::addDialog(std::move(password));

    ui::DialogTemplate client(IDD_CLIENT_PAGE, "NT Agent Configuration Step 2 of 3");
    // The captions share IDC_STATIC and so cannot be addressed singly; a control that is read or
    // written needs a number of its own. kGroup stands on the first radio button alone and opens
    // the group of three privileges.
    client
        .label(IDC_CLIENT_TEXT,
               "Add Client Host Names to the list to allow those Hosts access to the Agent over "
               "the network.")
        .label(IDC_STATIC, "Clients")
        .listBox(IDC_CLIENTS)
        .label(IDC_STATIC, "Selected Client")
        .edit(IDC_CLIENT_NAME)
        .button(IDC_ADD_CLIENT, "&Add Client")
        .button(IDC_DELETE_CLIENT, "&Delete Client")
        .button(IDC_MODIFY_CLIENT, "&Modify Client")
        .button(IDC_CLIENT_HELP, "&Help")
        .groupBox(IDC_STATIC, "Notification Schemes")
        .checkBox(IDC_TCPIP, "TCP/IP")
        .checkBox(IDC_SNMP, "SNMP")
        .groupBox(IDC_STATIC, "Access Privileges")
        .radio(IDC_OVERALL_STATUS, "Overall Status", {}, ui::kGroup)
        .radio(IDC_DETAILED_STATUS, "Detailed Status")
        .radio(IDC_CONFIGURATION, "Configuration");
    ui::Resources::addDialog(std::move(client));

    ui::DialogTemplate storage(IDD_STORAGE_PAGE, "NT Agent Configuration Step 3 of 3");
    // The labels with empty text are filled by CStoragePage::OnSelect from the chosen entry, and
    // so are the choices of the device combo. The interval is a free text field, which
    // CStoragePage::typedInterval checks.
    storage
        .label(IDC_STORAGE_TEXT,
               "Creates a name for the subsystems, assigns an NT communication device, and enters "
               "a monitor time interval in which the Agent will poll subsystem state information.")
        .label(IDC_STATIC, "Storage Subsystems")
        .listBox(IDC_SUBSYSTEMS)
        .label(IDC_STATIC, "Selected Subsystem")
        .edit(IDC_SUBSYSTEM_NAME)
        .label(IDC_STATIC, "Communication Device")
        .combo(IDC_COMM_DEVICE, {}, ui::kDropDown)
        .label(IDC_STATIC, "Monitor Interval (seconds)")
        .edit(IDC_INTERVAL)
        .checkBox(IDC_ENABLED, "&Subsystem Enabled")
        .button(IDC_ADD_SUBSYSTEM, "&Add Subsystem")
        .button(IDC_DELETE_SUBSYSTEM, "&Delete Subsystem")
        .button(IDC_MODIFY_SUBSYSTEM, "&Modify Settings")
        .button(IDC_STORAGE_HELP, "&Help")
        .label(IDC_STATIC, "Controller1:")
        .label(IDC_CONTROLLER1, "")
        .label(IDC_STATIC, "Controller2:")
        .label(IDC_CONTROLLER2, "")
        .label(IDC_STATIC, "Firmware Version:")
        .label(IDC_FIRMWARE, "")
        .label(IDC_STATIC, "Total Number of Devices:")
        .label(IDC_DEVICE_COUNT, "")
        .label(IDC_STATIC, "Devices:")
        .label(IDC_DEVICES, "")
        .label(IDC_STATIC, "Controller Type:")
        .label(IDC_CONTROLLER_TYPE, "")
        .label(IDC_STATIC, "VQMU Type:")
        .label(IDC_VQMU_TYPE, "")
        .label(IDC_STATIC, "BLN:")
        .label(IDC_BLN, "");
    ui::Resources::addDialog(std::move(storage));
}

}  // namespace

void registerConfigResources() {
    // Every registration replaces the last, so a test may call this again after clearing.
    mainDialogs();
    pages();
    ui::Resources::addString(IDS_WIZARD, "Wizard");
}

}  // namespace agentconfig
