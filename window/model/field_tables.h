// The set of layouts a model is made of, and the keys of the fields that carry no name in the
// reference family's records (the reference parse reaches them by these keys). Each program
// supplies its own ModelLayouts through its profile (window/kxr59/ for the reference).
#pragma once

#include "window/model/field_layout.h"

namespace kxwin {

// Keys of the fields that carry no name; the code reaches them by these keys.
namespace keys {
// Controller: the thirteen unnamed pairs behind "Controller_Mirror_Cache_Battery".
inline constexpr std::string_view kNodeNameWord5 = "#Node_Name_Word_5";
inline constexpr std::string_view kNodeNameWord1 = "#Node_Name_Word_1";
inline constexpr std::string_view kHostPath = "#Host_Path";
inline constexpr std::string_view kQvtpAllocationClass = "#QVTP_Allocation_Class";
inline constexpr std::string_view kBrtpAllocationClass = "#BRTP_Allocation_Class";
inline constexpr std::string_view kMaximumHosts = "#Maximum_Hosts";
inline constexpr std::string_view kNodeNameWord5Again = "#Node_Name_Word_5_Again";
inline constexpr std::string_view kNodeNameWord6 = "#Node_Name_Word_6";
inline constexpr std::string_view kSystemId = "#System_ID";
// Unit: the three unnamed pairs at the end.
inline constexpr std::string_view kWriteHistoryLog = "#Write_History_Log";
inline constexpr std::string_view kCurrentSnapshot = "#Current_Snapshot";
inline constexpr std::string_view kSnapshotSource = "#Snapshot_Source";
// Remote copy set: the pair nothing fills, and the target lists.
inline constexpr std::string_view kRcUnused = "#RC_Unused";
inline constexpr std::string_view kRcTargetName = "RC_targets";
inline constexpr std::string_view kRcTargetState = "#RC_Target_State";
// Association: the text left empty, the name, and the member lists.
inline constexpr std::string_view kAssocText = "#Assoc_Text";
inline constexpr std::string_view kAssocName = "#Assoc_Name";
inline constexpr std::string_view kAssocMember = "#Assoc_Member";
inline constexpr std::string_view kAssocMemberValue = "#Assoc_Member_Value";
}  // namespace keys

// The layouts one model is made of. A family without host connections, remote copy sets
// or associations leaves those null; its parser then never reads such replies.
struct ModelLayouts {
    const RecordLayout* controller;
    const RecordLayout* device;
    const RecordLayout* storageSet;
    const RecordLayout* unit;
    const RecordLayout* hostConnection;
    const RecordLayout* remoteCopySet;
    const RecordLayout* association;
};

}  // namespace kxwin
