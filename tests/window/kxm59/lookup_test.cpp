// Kxm59Window's look-up object over a model scanned from the emulated KXM59 pair: the family's
// set, device and controller look-ups with their edge cases, the host-port page helpers on a
// dialog, and the names the profile maps that the family's layouts must hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/window.h"
#include "tests/window/kxm59/kxm59_frame.h"
#include "window/kxr59/kxr59_profile.h"

namespace {

using kxm59::CSubsystemHelper;
using kxwin::CSubsystemModel;

int setIndex(const CSubsystemModel& m, const std::string& name) {
    for (std::size_t i = 0; i < m.storageSets.size(); ++i)
        if (m.storageSets[i].Get("Set_Name_Start") == name) return static_cast<int>(i);
    return -1;
}

int deviceIndex(const CSubsystemModel& m, const std::string& name) {
    for (std::size_t i = 0; i < m.devices.size(); ++i)
        if (m.devices[i].Get("Device_Name_Start") == name) return static_cast<int>(i);
    return -1;
}

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : ",") + t;
    return out;
}

class Kxm59Lookup : public kxtest::Kxm59Emulated {};

// FindSet ignores the letter case and codes "Set_Status" exactly; a state it has no code for
// leaves the caller's value, and so does a type.
TEST_F(Kxm59Lookup, FindSetTakesTheNameInAnyCaseAndTheStatusExactly) {
    makePair();
    auto frame = scannedFrame();
    struct Case {
        const char* name;
        const char* status;  // written into the found set's "Set_Status" first
        const char* found;   // the set's own name; empty: none
        int type;
        int state;
    } cases[] = {
        {"s0", "good", "S0", kxwin::kSetRaid10, kxwin::kStateGood},
        {"M2", "reduced", "M2", kxwin::kSetMirrorset, kxwin::kStateReduced},
        {"r1", "reconstructing", "R1", kxwin::kSetRaidset, kxwin::kStateReconstructing},
        {"mirr_0", "failed", "MIRR_0", kxwin::kSetMirrorset, kxwin::kStateFailed},
        {"MIRR_1", "RECONSTRUCTING", "MIRR_1", kxwin::kSetMirrorset, -7},
        {"spareset", "good", "SPARESET", -7, kxwin::kStateGood},
        {"NOSUCH", "", "", kxwin::kSetNone, kxwin::kStateGood},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSubsystemModel& m = frame->model();
        const int expected = setIndex(m, c.found);
        if (expected >= 0) m.storageSets[expected].Set("Set_Status", c.status);
        int type = -7, state = -7;
        EXPECT_EQ(frame->helper.FindSet(c.name, type, state), expected);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(state, c.state);
    }
}

// GetUnitSet finds the unit's container by its exact name and codes "Set_State" in any case.
TEST_F(Kxm59Lookup, GetUnitSetTakesTheContainerExactlyAndTheStateInAnyCase) {
    makePair();
    auto frame = scannedFrame();
    struct Case {
        const char* unit;
        const char* usedBy;  // written into the unit's container field first, when given
        const char* state;   // written into the found set's "Set_State" first
        const char* found;
        int type;
        int code;
    } cases[] = {
        {"D0", nullptr, "good", "S0", kxwin::kSetRaid10, kxwin::kStateGood},
        {"D0", nullptr, "Reduced", "S0", kxwin::kSetRaid10, kxwin::kStateReduced},
        {"D1", nullptr, "INOPERATIVE", "M2", kxwin::kSetMirrorset, kxwin::kStateFailed},
        {"D2", nullptr, "bad", "R1", kxwin::kSetRaidset, kxwin::kStateFailed},
        {"D2", nullptr, "RECONSTRUCTING", "R1", kxwin::kSetRaidset, kxwin::kStateReconstructing},
        {"D2", nullptr, "normalizing", "R1", kxwin::kSetRaidset, -7},
        {"D1", "m2", "", "", kxwin::kSetNone, kxwin::kStateGood},  // only the letter case differs
        {"D101", nullptr, "", "", kxwin::kSetNone, kxwin::kStateGood},  // on a device
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.state);
        CSubsystemModel& m = frame->model();
        const int unit = frame->helper.FindUnit(c.unit);
        ASSERT_GE(unit, 0);
        if (c.usedBy) m.units[unit].Set("Unit_UsedBy", c.usedBy);
        const int expected = setIndex(m, c.found);
        if (expected >= 0) m.storageSets[expected].Set("Set_State", c.state);
        int type = -7, state = -7;
        EXPECT_EQ(frame->helper.GetUnitSet(m, unit, type, state), expected);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(state, c.code);
    }
}

// The family's device look-ups: names compared whole and exactly (the last match counts), and
// the device a partition or set lies on.
TEST_F(Kxm59Lookup, DevicesByNameAndByUser) {
    makePair();
    auto frame = scannedFrame();
    CSubsystemModel& m = frame->model();
    const int partitioned = deviceIndex(m, "DISK50100");
    ASSERT_GE(partitioned, 0);
    struct Case {
        const char* name;
        int device;
        int ofPartition;
    } cases[] = {
        {"DISK50100", partitioned, -1},
        {"disk50100", -1, -1},
        {"DISK50100partition", -1, -1},
        {"D101", -1, partitioned},
        {"unassigned", -1, partitioned},
        {"MIRR_0", -1, deviceIndex(m, "DISK10000")},
        {"m2", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(frame->helper.FindDevice(c.name), c.device);
        EXPECT_EQ(frame->helper.FindDeviceOfPartition(c.name), c.ofPartition);
    }
    // A device that says it has no users is passed over; of two records with one name the
    // last is found.
    m.devices[static_cast<std::size_t>(partitioned)].Set("Device_UsedBy_Num", "0");
    EXPECT_EQ(frame->helper.FindDeviceOfPartition("D101"), -1);
    m.devices.push_back(m.devices[static_cast<std::size_t>(partitioned)]);
    EXPECT_EQ(frame->helper.FindDevice("DISK50100"), static_cast<int>(m.devices.size()) - 1);
}

// SCSI ID 7 is the bottom controller whatever the family; an object no record has gives -1.
TEST_F(Kxm59Lookup, IsTopControllerByScsiIdAndMinusOneWithoutTheRecord) {
    struct Case {
        bool single;
        const char* object;
        int top;
    } cases[] = {
        {false, "this", 0}, {false, "OTHER", 1}, {false, "nobody", -1}, {true, "this", 0}, {true, "other", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.single ? "single " : "dual ") + c.object);
        makePair([&](kxsim::Subsystem& s) {
            if (c.single) s.redundancy = kxsim::Redundancy::Single;
        });
        auto frame = scannedFrame();
        EXPECT_EQ(frame->helper.IsTopController(c.object), c.top);
    }
}

TEST(Kxm59LookupTexts, SplitDeviceInformation) {
    struct Case {
        const char* info;
        const char* vendor;
        const char* product;
        const char* revision;
    } cases[] = {
        {"  VENDOR    KXM59 V59Z", "VENDOR", "KXM59", "V59Z"},
        {"VENDOR KXM59  V59Z", "VENDOR", "KXM59", " V59Z"},
        {"VENDOR", "VENDOR", "", ""},
        {"", "v", "p", "r"},  // nothing is written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        std::string vendor = "v", product = "p", revision = "r";
        CSubsystemHelper::SplitDeviceInformation(c.info, vendor, product, revision);
        EXPECT_EQ(vendor, c.vendor);
        EXPECT_EQ(product, c.product);
        EXPECT_EQ(revision, c.revision);
    }
}

TEST(Kxm59LookupTexts, FreeTargetIdsAndListValues) {
    struct Free {
        int n;
        std::vector<std::string> chosen;
        const char* free;
    } frees[] = {
        {16, {"3", "5"}, "0,1,2,4,6,7,8,9,10,11,12,13,14,15"},
        {4, {"0", "1", "2", "3"}, ""},
        {3, {}, "0,1,2"},
        {0, {"0"}, ""},
        {12, {"", "11", "x"}, "0,1,2,3,4,5,6,7,8,9,10"},
    };
    for (const Free& f : frees) {
        SCOPED_TRACE(f.n);
        EXPECT_EQ(joined(CSubsystemHelper::ListFreeTargetIds(f.n, f.chosen)), f.free);
    }
    const std::vector<std::string> values = {"7", "Ab", "12"};
    struct Has {
        const char* text;
        int count;
        int has;
    } hases[] = {{"ab", 2, 1}, {"AB", 3, 1}, {"ab", 1, 0}, {"12", 3, 1}, {"12", 9, 1}, {"1", 3, 0}, {"7", 0, 0}};
    for (const Has& h : hases) {
        SCOPED_TRACE(std::string(h.text) + " " + std::to_string(h.count));
        EXPECT_EQ(CSubsystemHelper::ListHasValue(h.text, h.count, values), h.has);
    }
}

// ShowHostFunctionRows shows the sixteen controls and disables the rows past the port's
// target count, never a control past the sixteenth.
TEST_F(Kxm59Lookup, HostFunctionRowsFollowThePortsTargetCount) {
    makePair([](kxsim::Subsystem& s) { s.controllers[0].ports[0].targets = {0, 1, 2}; });
    auto frame = scannedFrame();
    struct Case {
        int first;
        int enabledRows;  // the rows that stay enabled; 16: none disabled
    } cases[] = {
        {CSubsystemHelper::kPort1HostFunctionRows, 3},
        {CSubsystemHelper::kPort2HostFunctionRows, 4},
        {2000, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        platform::ui::Window dialog(170);
        for (int i = 0; i <= CSubsystemHelper::kRows; ++i) {
            auto& row = dialog.addChild<platform::ui::ComboBox>(c.first + i);
            row.show(false);
        }
        frame->helper.ShowHostFunctionRows(dialog, c.first);
        for (int i = 0; i < CSubsystemHelper::kRows; ++i) {
            EXPECT_TRUE(dialog.item(c.first + i)->isVisible()) << i;
            EXPECT_EQ(dialog.item(c.first + i)->isEnabled(), i < c.enabledRows) << i;
        }
        EXPECT_FALSE(dialog.item(c.first + CSubsystemHelper::kRows)->isVisible());
        EXPECT_TRUE(dialog.item(c.first + CSubsystemHelper::kRows)->isEnabled());
    }
}

// The second port of the emulated pair: IDs 0 to 3, this controller prefers 0 and 1, the other
// 2 and 3; units use targets 0 (D0, D1, D2) and 1 (D101).
TEST_F(Kxm59Lookup, HostPortTargetRowsAndPreferredIds) {
    makePair();
    auto frame = scannedFrame();
    const int combos = CSubsystemHelper::kPort2TargetCombos;
    const int radios = CSubsystemHelper::kPort2PreferredRadios;
    const int rows = CSubsystemHelper::kRows;
    platform::ui::Window dialog(325);
    for (int i = 0; i < rows; ++i) {
        dialog.addChild<platform::ui::ComboBox>(combos + i).addString("stale");
        dialog.addChild<platform::ui::Button>(radios + i, "", platform::ui::Button::Kind::Radio);
        dialog.addChild<platform::ui::Button>(radios + rows + i, "", platform::ui::Button::Kind::Radio);
    }
    frame->helper.FillHostPortTargets(dialog, combos, radios);
    struct Row {
        const char* id;  // the combo's selection; null: the row is emptied
        bool comboEnabled;
        int thisChecked, otherChecked;
    } expected[] = {
        {"0", false, 1, 0}, {"1", false, 1, 0}, {"2", true, 0, 1}, {"3", true, 0, 1}, {nullptr, false, 0, 0},
    };
    for (int i = 0; i < rows; ++i) {
        SCOPED_TRACE(i);
        const Row& r = expected[std::min(i, 4)];
        platform::ui::ComboBox& combo = dialog.combo(combos + i);
        platform::ui::Button& mine = dialog.button(radios + i);
        platform::ui::Button& other = dialog.button(radios + rows + i);
        if (r.id) {
            ASSERT_GE(combo.curSel(), 0);
            EXPECT_EQ(combo.itemText(combo.curSel()), r.id);
            EXPECT_EQ(combo.isEnabled(), r.comboEnabled);
            EXPECT_EQ(mine.text(), r.id);
            EXPECT_EQ(other.text(), r.id);
            EXPECT_TRUE(mine.isVisible() && mine.isEnabled() && other.isEnabled());
        } else {
            EXPECT_EQ(combo.count(), 0);
            EXPECT_FALSE(mine.isVisible() || mine.isEnabled() || other.isVisible() || other.isEnabled());
        }
        EXPECT_TRUE(combo.isVisible());
        EXPECT_EQ(mine.checked(), r.thisChecked);
        EXPECT_EQ(other.checked(), r.otherChecked);
    }
}

// Every field name a profile maps for shared code is a field of its family's layout.
TEST(Kxm59Profile, EveryMappedFieldNameIsInTheFamilysLayouts) {
    for (const kxwin::ProgramProfile* p : {&kxm59::kxm59Profile(), &kxwin::kxr59Profile()}) {
        SCOPED_TRACE(p->appletModel);
        const kxwin::ModelLayouts& l = *p->layouts;
        const kxwin::ProfileFieldNames& f = p->fields;
        struct Mapped {
            std::string_view name;
            const kxwin::RecordLayout* layout;
            bool optional;
        } mapped[] = {
            {f.deviceName, l.device, false},          {f.setName, l.storageSet, false},
            {f.unitName, l.unit, false},              {f.unitUses, l.unit, false},
            {f.unitUsedBy, l.unit, true},             {f.batteryCharge, l.controller, false},
            {f.batteryWarning, l.controller, false},  {f.unitCacheTransfer, l.unit, false},
            {f.unitReadCacheTransfer, l.unit, true},  {f.unitWriteCacheTransfer, l.unit, true},
        };
        for (const Mapped& m : mapped) {
            SCOPED_TRACE(m.name);
            ASSERT_NE(m.layout, nullptr);
            if (m.name.empty()) {
                EXPECT_TRUE(m.optional);
                continue;
            }
            EXPECT_GE(m.layout->indexOf(m.name), 0) << "not in the " << m.layout->kind() << " layout";
        }
    }
    // The two families read the unit's container under different names.
    EXPECT_EQ(kxm59::kxm59Profile().fields.unitUses, "Unit_UsedBy");
    EXPECT_EQ(kxwin::kxr59Profile().fields.unitUses, "Unit_Uses");
}

}  // namespace
