// The older generation's look-up object over a model scanned from the emulated KXB37 pair:
// which controller sits on top, the display words, the help file, and the SCSI host-port
// page's eight target rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/window.h"
#include "tests/support/test_support.h"
#include "tests/window/classic/classic_fixture.h"

namespace {

using classic::CSubsystemHelper;

class ClassicLookup : public kxtest::ClassicEmulated {};

TEST_F(ClassicLookup, TheTopControllerIsTheOneWhereExactlyOneTestHolds) {
    kxtest::ManualClockScope clock;
    makePair();
    auto frame = scannedFrame();
    kxwin::CControllerRecord& self = *frame->model().controllers[0];
    const struct {
        const char* family;
        const char* id;
        int answer;
    } cases[] = {{"26", "7", 1}, {"26", "6", 0}, {"48", "6", 1}, {"48", "7", 0}, {"59", "7", 1}, {"59", "6", 0}};
    for (const auto& c : cases) {
        self.Set("Controller_Family", c.family);
        self.Set("Controller_Scsi_Id", c.id);
        EXPECT_EQ(frame->helper.IsTopController("THIS"), c.answer) << c.family << " " << c.id;
    }
    EXPECT_EQ(frame->helper.IsTopController("nobody"), -1);
    // A single controller's scan parses "sho other" too; that record is no controller here.
    frame->model().controllerCount = 1;
    EXPECT_EQ(frame->helper.IsTopController("other"), -1);
}

// Over a scanned pair: a device is found by its whole name only; a set whose type the
// generation does not know keeps the caller's type and has its state read.
TEST_F(ClassicLookup, DevicesByTheirWholeNameAndSetsOfAnUnknownTypeByTheirState) {
    kxtest::ManualClockScope clock;
    makePair();
    auto frame = scannedFrame();
    kxwin::CSubsystemModel& model = frame->model();
    ASSERT_FALSE(model.devices.empty());
    const std::string device = model.devices[0].Get("Device_Name_Start");
    EXPECT_EQ(frame->helper.FindDevice(device), 0);
    EXPECT_EQ(frame->helper.FindDevice(device + "partition1"), -1);

    // The first set a unit uses.
    int unit = -1, found = -1;
    for (std::size_t u = 0; u < model.units.size() && found < 0; ++u)
        for (std::size_t i = 0; i < model.storageSets.size() && found < 0; ++i)
            if (model.storageSets[i].Get("Set_Name_Start") == model.units[u].Get("Unit_UsedBy")) {
                unit = static_cast<int>(u);
                found = static_cast<int>(i);
            }
    ASSERT_GE(found, 0);
    kxwin::CStorageSetRecord& set = model.storageSets[static_cast<std::size_t>(found)];
    const std::string name = set.Get("Set_Name_Start");
    const struct {
        const char* type;
        const char* state;
        const char* status;
        int typeCode, stateCode;
    } cases[] = {
        {"raidset", "REDUCED", "reduced", kxwin::kSetRaidset, kxwin::kStateReduced},
        {"concatstripeset", "RECONSTRUCTING", "reconstructing", kxwin::kSetNone, kxwin::kStateReconstructing},
        {"oddset", "failed", "failed", kxwin::kSetNone, kxwin::kStateFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        set.Set("Set_Type", c.type);
        set.Set("Set_State", c.state);
        set.Set("Set_Status", c.status);
        int type = kxwin::kSetNone, state = kxwin::kStateGood;
        EXPECT_EQ(frame->helper.FindSet(name, type, state), found);
        EXPECT_EQ(type, c.typeCode);
        EXPECT_EQ(state, c.stateCode);
        type = kxwin::kSetNone;
        state = kxwin::kStateGood;
        EXPECT_EQ(frame->helper.GetUnitSet(model, unit, type, state), found);
        EXPECT_EQ(type, c.typeCode);
        EXPECT_EQ(state, c.stateCode);
    }
}

TEST_F(ClassicLookup, DisplayWordsAndTheHelpFile) {
    makePair();
    kxtest::ClassicFrame frame(session(0));
    const std::pair<const char*, const char*> words[] = {
        {"reduced", "Reduced"}, {"RECONSTRUCT", "Reconstructing"}, {"raid10", "RAID0+1"},
        {"failsafe locked", "failsafe locked"}, {"odd word", "odd word"}};
    for (const auto& [word, shown] : words) EXPECT_EQ(frame.helper.DisplayState(word), shown) << word;
    std::string path;
    EXPECT_EQ(frame.helper.GetWindowHelpPath(path), 0);
    EXPECT_EQ(path, "..\\brkxm.hlp");
}

// Ten IDs, eight rows; units D0 to D3 use target 0 and D10 target 1, so those two IDs stay;
// this controller prefers the even IDs, the other the odd ones; rows 4 to 7 are a family 48's.
TEST_F(ClassicLookup, TheEightTargetRowsOfTheHostPortPage) {
    kxtest::ManualClockScope clock;
    makePair();
    auto frame = scannedFrame();
    const int lists = 1100, radios = 1200, rows = CSubsystemHelper::kRows;
    platform::ui::Window page(111);
    for (int i = 0; i < rows; ++i) {
        page.addChild<platform::ui::ComboBox>(lists + i).addString("stale");
        page.addChild<platform::ui::Button>(radios + i, "", platform::ui::Button::Kind::Radio);
        page.addChild<platform::ui::Button>(radios + rows + i, "", platform::ui::Button::Kind::Radio);
    }
    frame->helper.FillTargetIdControls(page, lists, radios);
    for (int i = 0; i < rows; ++i) {
        SCOPED_TRACE(i);
        platform::ui::ComboBox& combo = page.combo(lists + i);
        ASSERT_GE(combo.curSel(), 0);
        EXPECT_EQ(combo.itemText(combo.curSel()), std::to_string(i));
        EXPECT_EQ(combo.isEnabled(), i > 1);
        EXPECT_EQ(combo.isVisible(), i < 4);
        EXPECT_EQ(page.button(radios + i).text(), std::to_string(i));
        EXPECT_EQ(page.button(radios + i).checked(), i % 2 == 0 ? 1 : 0);
        EXPECT_EQ(page.button(radios + rows + i).checked(), i % 2 == 1 ? 1 : 0);
    }
    EXPECT_EQ(frame->helper.IsTargetUsedByUnit("1"), 1);
    EXPECT_EQ(frame->helper.IsTargetUsedByUnit("5"), 0);
    EXPECT_EQ(frame->helper.IsTargetUsedByUnit(""), 0);

    // A family 48 controller shows all eight; with three IDs the rows beyond are disabled.
    kxwin::CControllerRecord& self = *frame->model().controllers[0];
    self.Set("Controller_Family", "48");
    self.Set("Controller_Scsi_Target_Num", "3");
    frame->helper.SetupHostFunctionCombos(page, lists);
    for (int i = 0; i < rows; ++i) {
        EXPECT_TRUE(page.combo(lists + i).isVisible()) << i;
        EXPECT_EQ(page.combo(lists + i).isEnabled(), i < 3 && i > 1) << i;
    }
    const std::vector<std::string> chosen = {"0", "2", "5"};
    EXPECT_EQ(CSubsystemHelper::ListFreeTargetIds(7, chosen), (std::vector<std::string>{"1", "3", "4", "6"}));
    EXPECT_EQ(CSubsystemHelper::ListHasValue("5", 3, chosen), 1);
    EXPECT_EQ(CSubsystemHelper::ListHasValue("5", 2, chosen), 0);
}

}  // namespace
