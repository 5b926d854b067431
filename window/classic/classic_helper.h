// The look-up object of the older generation: the shared one with the generation's answer to
// which controller sits on top, its display table, and the fillers of its SCSI host-port
// page (eight target rows, four of them for family "48" only; the host-function lists; the
// target-ID combos and the free IDs). Its help file is the profile's ("brkxm.hlp").
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "window/command/subsystem_helper.h"

namespace classic {

class CSubsystemHelper : public kxwin::CSubsystemHelper {
public:
    static constexpr int kRows = 8;

    using kxwin::CSubsystemHelper::CSubsystemHelper;

    // IsTopController: 1 when exactly one of "family 48" and "SCSI ID 7" holds, else 0.
    int TopControllerOf(const kxwin::CControllerRecord& controller) const override;
    // A set of a type the generation does not know keeps the caller's type.
    int SetTypeCodeOf(std::string_view setType, int keep) const override;

    // 1 when a unit's name gives that target ID; 0 for an empty text.
    int IsTargetUsedByUnit(std::string_view targetId) const;
    // Shows the lists first+4 to first+7 for family "48" only; then disables the lists beyond
    // the this controller's target count (when it is 7 or less).
    void SetupHostFunctionCombos(platform::ui::Window& page, int firstList) const;
    // The eight target rows: lists a+i, radios b+i (this controller prefers) and b+8+i (the
    // other controller prefers); lists a+4 to a+7 shown for family "48" only.
    void FillTargetIdControls(platform::ui::Window& page, int firstList, int firstRadio) const;
    // An empty entry, the IDs up to the first empty one (16 at most), and the current text at
    // the top, selected, when there is one.
    static void FillTargetIdCombo(platform::ui::Window& page, int listId, std::string_view current,
                                  std::span<const std::string> ids);
    // The decimal texts 0 to count-1 that equal none of the chosen texts (case ignored), in
    // ascending order.
    static std::vector<std::string> ListFreeTargetIds(int count, std::span<const std::string> chosen);
    // 1 when one of the first `count` values is the text (case ignored).
    static int ListHasValue(std::string_view text, int count, std::span<const std::string> values);
};

}  // namespace classic
