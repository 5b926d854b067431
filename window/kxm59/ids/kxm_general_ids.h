// The control ids of the "General" dialog template (IDD_KXM_GENERAL).
#pragma once

namespace kxm59::kxm_general_ids {

enum : int {
    IDC_HEADING_1 = 1151,
    IDC_HEADING_2 = 1152,
    IDC_TYPE_1 = 1154,
    IDC_TYPE_2 = 1155,
    IDC_SERIAL_NUMBER_1 = 1008,
    IDC_SERIAL_NUMBER_2 = 1009,
    IDC_SCSI_VERSION_1 = 1166,
    IDC_SCSI_VERSION_2 = 1167,
    IDC_SCSI_ADDRESS_1 = 1180,
    IDC_SCSI_ADDRESS_2 = 1181,
    // The firmware pair breaks the pattern of the other _1 and _2 pairs, whose second id is the
    // first plus one: 1172 is followed by 1164. Name both ids rather than adding one.
    IDC_FIRMWARE_1 = 1172,
    IDC_FIRMWARE_2 = 1164,
    IDC_HARDWARE_1 = 1175,
    IDC_HARDWARE_2 = 1176,
    IDC_CONFIGURED_FOR = 1007,
    IDC_NODE_ID = 1258,
    IDC_ALLOCATION_CLASS = 1256,
    IDC_TIME = 1254,
    IDC_DATE = 1255,
    IDC_AUTOSPARE = 1020,
};

}  // namespace kxm59::kxm_general_ids
