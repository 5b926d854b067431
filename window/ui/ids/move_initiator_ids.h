// The control ids of the "Move Initiator" dialog template (IDD_MOVE_INITIATOR).
#pragma once

namespace kxwin::move_initiator_ids {

inline constexpr int IDC_TARGET_LIST = 1317;

}  // namespace kxwin::move_initiator_ids
