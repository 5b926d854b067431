// The resource numbers of config: dialogs, pages, controls and strings. Scripts name the
// dialogs and controls by these numbers.
#pragma once

namespace agentconfig {

enum : int {
    IDD_ABOUTBOX = 100,
    IDD_CONFIG_DIALOG = 102,
    IDD_HELP_DIALOG = 130,
    IDD_PASSWORD_PAGE = 131,
    IDD_CLIENT_PAGE = 132,
    IDD_STORAGE_PAGE = 133,
    IDS_WIZARD = 134,
    IDM_ABOUTBOX = 0x0010,  // the system menu's "&About config..."

    // Main dialog, About box, help dialog.
    IDC_CONTINUE = 1000,
    IDC_EXIT = 1001,
    IDC_WELCOME = 1002,
    IDC_INTRO = 1003,
    IDC_VERSION = 1010,
    IDC_HELP_TEXT = 1020,

    // Password page.
    IDC_PASSWORD_TEXT = 1030,
    IDC_NEW_PASSWORD = 1031,
    IDC_VERIFICATION = 1032,
    IDC_PASSWORD_HELP = 1033,

    // Client page.
    IDC_CLIENT_TEXT = 1040,
    IDC_CLIENTS = 1041,
    IDC_CLIENT_NAME = 1042,
    IDC_ADD_CLIENT = 1043,
    IDC_DELETE_CLIENT = 1044,
    IDC_MODIFY_CLIENT = 1045,
    IDC_CLIENT_HELP = 1046,
    IDC_TCPIP = 1048,
    IDC_SNMP = 1049,
    IDC_OVERALL_STATUS = 1051,
    IDC_DETAILED_STATUS = 1052,
    IDC_CONFIGURATION = 1053,

    // Storage page.
    IDC_STORAGE_TEXT = 1060,
    IDC_SUBSYSTEMS = 1061,
    IDC_SUBSYSTEM_NAME = 1062,
    IDC_COMM_DEVICE = 1063,
    IDC_INTERVAL = 1064,
    IDC_ENABLED = 1065,
    IDC_ADD_SUBSYSTEM = 1066,
    IDC_DELETE_SUBSYSTEM = 1067,
    IDC_MODIFY_SUBSYSTEM = 1068,
    IDC_STORAGE_HELP = 1069,
    IDC_CONTROLLER1 = 1070,
    IDC_CONTROLLER2 = 1071,
    IDC_FIRMWARE = 1072,
    IDC_DEVICE_COUNT = 1073,
    IDC_DEVICES = 1074,
    IDC_CONTROLLER_TYPE = 1075,
    IDC_VQMU_TYPE = 1076,
    IDC_BLN = 1077,

    IDC_STATIC = 0xFFFF,  // labels nobody addresses
};

// Registers the dialog templates and strings (once per process).
void registerConfigResources();

}  // namespace agentconfig
