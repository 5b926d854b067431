// Which controller of a pair sits on top. One rule serves the look-up object (its answer for
// a controller), the controller pages' column headings and the connection parse's
// "Host_Status", so that pages and saved files agree.
#pragma once

#include "window/model/subsystem_model.h"

namespace kxwin {

// The look-up object's answer for a controller record: for families 48 and 59, 1 unless the
// controller answers at SCSI address 7; for the other families, 1 when it does. The pages
// head the first controller's column "Top controller:" when the answer for it is 0.
[[nodiscard]] int TopControllerAnswer(const CControllerRecord& controller);

// Whether the model's first controller ("this") sits on top; false while there is none.
[[nodiscard]] bool ThisControllerOnTop(const CSubsystemModel& model);

}  // namespace kxwin
