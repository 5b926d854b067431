// The control ids of the "Cache" (115) dialog template with the mirrored-cache switch: the
// shared Cache template's controls with the battery switch and the UPS note of the later
// families' one.
#pragma once

#include "window/kxm59/ids/kxm_cache_ids.h"
#include "window/ui/ids/controller_cache_ids.h"

namespace classic::cache_ids {

using kxwin::controller_cache_ids::IDC_BATTERY_STATUS_1;
using kxwin::controller_cache_ids::IDC_BATTERY_STATUS_2;
using kxwin::controller_cache_ids::IDC_CACHE_SIZE_1;
using kxwin::controller_cache_ids::IDC_CACHE_SIZE_2;
using kxwin::controller_cache_ids::IDC_CACHE_STATUS_1;
using kxwin::controller_cache_ids::IDC_CACHE_STATUS_2;
using kxwin::controller_cache_ids::IDC_CAUTION_ICON;
using kxwin::controller_cache_ids::IDC_FLUSH_TIMER_1;
using kxwin::controller_cache_ids::IDC_FLUSH_TIMER_2;
using kxwin::controller_cache_ids::IDC_HEADING_1;
using kxwin::controller_cache_ids::IDC_HEADING_2;
using kxwin::controller_cache_ids::IDC_MIRRORED;
using kxwin::controller_cache_ids::IDC_POLICY;
using kxwin::controller_cache_ids::IDC_POLICY_LABEL;
using kxwin::controller_cache_ids::IDC_UNFLUSHED_1;
using kxwin::controller_cache_ids::IDC_UNFLUSHED_2;
using kxwin::controller_cache_ids::IDC_VERSION_1;
using kxwin::controller_cache_ids::IDC_VERSION_2;
using kxm59::kxm_cache_ids::IDC_BATTERY_CHECK;
using kxm59::kxm_cache_ids::IDC_NO_UPS;

}  // namespace classic::cache_ids
