// The control ids of the "General" dialog template (IDD_CONTROLLER_GENERAL).
#pragma once

namespace kxwin::controller_general_ids {

enum : int {
    IDC_HEADING_1 = 1151,
    IDC_HEADING_2 = 1152,
    IDC_HEADING_LINE = 1256,
    IDC_TYPE_1 = 1154,
    IDC_TYPE_2 = 1155,
    IDC_SERIAL_NUMBER_1 = 1008,
    IDC_SERIAL_NUMBER_2 = 1009,
    IDC_SCSI_ADDRESS_1 = 1157,
    IDC_SCSI_ADDRESS_2 = 1158,
    IDC_FIRMWARE_1 = 1163,
    IDC_FIRMWARE_2 = 1164,
    IDC_HARDWARE_1 = 1166,
    IDC_HARDWARE_2 = 1167,
    IDC_NODE_ID_1 = 1011,
    IDC_NODE_ID_2 = 1012,
    IDC_CONFIGURED_FOR = 1007,
    IDC_SCSI_VERSION = 1096,
    IDC_ALLOCATION_CLASS = 1257,
    IDC_LUN_ALIAS_ENABLE = 1092,
    IDC_LUN_ALIAS = 1260,
    IDC_AUTOSPARE = 1020,
    IDC_TIME = 1254,
    IDC_DATE = 1255,
    IDC_REMOTE_COPY_MODE = 1093,
    IDC_REMOTE_COPY_NODE = 1261,
};

}  // namespace kxwin::controller_general_ids
