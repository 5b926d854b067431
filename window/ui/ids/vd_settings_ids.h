// The control ids of the "Settings" dialog template (IDD_VD_SETTINGS).
#pragma once

namespace kxwin::vd_settings_ids {

// The three cache limit labels run from 1026 to 1028, but their values are 1254, 1257 and 1258,
// with the chunk size and the identifier between them. No fixed step links a label to its value.
inline constexpr int IDC_MAX_CACHED_LABEL = 1026;
inline constexpr int IDC_MAX_CACHED = 1254;
inline constexpr int IDC_MAX_READ_CACHED_LABEL = 1027;
inline constexpr int IDC_MAX_READ_CACHED = 1257;
inline constexpr int IDC_MAX_WRITE_CACHED_LABEL = 1028;
inline constexpr int IDC_MAX_WRITE_CACHED = 1258;
inline constexpr int IDC_CHUNK_SIZE_LABEL = 8663;
inline constexpr int IDC_CHUNK_SIZE = 1255;
inline constexpr int IDC_WRITEBACK = 9510;
inline constexpr int IDC_READAHEAD = 9512;
inline constexpr int IDC_READ_CACHE = 9514;
inline constexpr int IDC_WRITE_PROTECT = 9515;
inline constexpr int IDC_IDENTIFIER_ENABLE = 9513;
inline constexpr int IDC_IDENTIFIER = 1256;
// For the rate, the replacement policy and the copy policy the label is the value's id plus 3, as
// in 9502 and 9505. The read source breaks this, with 9508 and 9509.
inline constexpr int IDC_RECONSTRUCTION_RATE_LABEL = 9505;
inline constexpr int IDC_RECONSTRUCTION_RATE = 9502;
inline constexpr int IDC_REPLACEMENT_POLICY_LABEL = 9506;
inline constexpr int IDC_REPLACEMENT_POLICY = 9503;
inline constexpr int IDC_COPY_POLICY_LABEL = 9507;
inline constexpr int IDC_COPY_POLICY = 9504;
inline constexpr int IDC_READ_SOURCE_LABEL = 9509;
inline constexpr int IDC_READ_SOURCE = 9508;
inline constexpr int IDC_ACCESS_ID_LABEL = 8664;
inline constexpr int IDC_ACCESS_ID = 9511;
inline constexpr int IDC_PATH_GROUP = 1322;
inline constexpr int IDC_PATH_NONE = 1320;
inline constexpr int IDC_PATH_THIS = 1321;
// This id stands apart from 1320 and 1321, and the number after those, 1322, is the group itself,
// so the path choices do not form a range.
inline constexpr int IDC_PATH_OTHER = 1289;
inline constexpr int IDC_HEADS = 1218;
inline constexpr int IDC_CYLINDERS = 1219;
inline constexpr int IDC_SECTORS = 1220;

}  // namespace kxwin::vd_settings_ids
