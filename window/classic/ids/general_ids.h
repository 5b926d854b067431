// The control ids of the "General" (113) dialog template: the shared General template's
// controls this generation's page has.
#pragma once

#include "window/ui/ids/controller_general_ids.h"

namespace classic::general_ids {

using kxwin::controller_general_ids::IDC_AUTOSPARE;
using kxwin::controller_general_ids::IDC_CONFIGURED_FOR;
using kxwin::controller_general_ids::IDC_DATE;
using kxwin::controller_general_ids::IDC_FIRMWARE_1;
using kxwin::controller_general_ids::IDC_FIRMWARE_2;
using kxwin::controller_general_ids::IDC_HARDWARE_1;
using kxwin::controller_general_ids::IDC_HARDWARE_2;
using kxwin::controller_general_ids::IDC_HEADING_1;
using kxwin::controller_general_ids::IDC_HEADING_2;
using kxwin::controller_general_ids::IDC_SCSI_ADDRESS_1;
using kxwin::controller_general_ids::IDC_SCSI_ADDRESS_2;
using kxwin::controller_general_ids::IDC_SERIAL_NUMBER_1;
using kxwin::controller_general_ids::IDC_SERIAL_NUMBER_2;
using kxwin::controller_general_ids::IDC_TIME;
using kxwin::controller_general_ids::IDC_TYPE_1;
using kxwin::controller_general_ids::IDC_TYPE_2;

}  // namespace classic::general_ids
