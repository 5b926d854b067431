// Usage and capability tests of units, and the source-unit descriptor, over models built
// for each case and over the emulator's scanned subsystem.
#include <gtest/gtest.h>

#include "platform/ui/effects.h"
#include "window/kxr59/kxr59_profile.h"
#include "tests/support/ui_test_user.h"
#include "tests/window/command/emulator_frame.h"
#include "window/command/source_unit_info.h"

namespace {

using namespace kxwin;
using platform::ui::IDOK;
using platform::ui::Transcript;

// A connection whose model the test builds by hand; it runs no command.
class ModelLink : public CCommandLink {
public:
    // No reply at all, so whatever the tests over this link find out comes from the model's
    // records and not from a command.
    std::optional<std::string> ExecuteCommand(const std::string&) override { return std::nullopt; }
    void ExecuteNoWait(const std::string&) override {}
    // The caller's text is emptied and the code is 0, so no earlier error text can show through.
    int GetErrorText(std::string& text) override {
        text.clear();
        return 0;
    }
    CSubsystemModel& GetModel() override { return model; }
    void ParseDevices(const std::string&) override {}
    void ParseStoragesets(const std::string&) override {}
    bool Scan() override { return false; }
    CSubsystemModel model{kxwin::kxr59Layouts()};
};

// Joins a hand-built model to a CSubsystemHelper that reads it back through this context. The
// builders below append a record with the fields the usage rules look at and return a reference to
// it; the tests use that reference in the same expression, before the next record is added.
class ModelFrame : public CCommandContext {
public:
    CCommandLink* GetLink() override { return &link; }
    CSubsystemHelper& GetHelper() override { return helper; }
    kxwin::ConnectionType GetConnectionType() override { return kxwin::ConnectionType::Serial; }
    const ProgramProfile& Profile() override { return kxwin::kxr59Profile(); }
    std::unique_ptr<CStatusDisplay> OpenStatusWindow() override { return nullptr; }

    CSubsystemModel& model() { return link.model; }
    // A device on which nothing stands has the user count "0". With `free` false the count is "1"
    // and one user row follows, so that count and list agree.
    CDeviceRecord& device(const std::string& name, long long blocks, bool free = true,
                          const std::string& status = "good") {
        CDeviceRecord& d = model().devices.emplace_back(model().NewDevice());
        d.Set("Device_Name_Start", name);
        d.Set("Device_Size", std::to_string(blocks));
        d.Set("Device_Status", status);
        d.Set("Device_UsedBy_Num", free ? "0" : "1");
        // "X" names no record of these models; it matters just that a row stands behind the count.
        if (!free) d.AppendRow(d.GroupOf("Device_UsedBy_Num"), {"X"});
        d.Set("Device_Transportable", "disable");
        return d;
    }
    // `usedBy` is a count and not a name: "1" makes the set used without saying by what, and no
    // user row is added for it.
    CStorageSetRecord& set(const std::string& name, const std::string& type,
                           std::vector<std::string> members, const std::string& usedBy = "0") {
        CStorageSetRecord& s = model().storageSets.emplace_back(model().NewStorageSet());
        s.Set("Set_Name_Start", name);
        s.Set("Set_Type", type);
        s.Set("Set_State", "NORMAL");
        s.Set("Set_UsedBy_Num", usedBy);
        // The count is taken from the list, so both agree until a test overwrites one of them, as
        // the set S2 does below.
        s.Set("Set_Member_Num", std::to_string(members.size()));
        for (const auto& m : members) s.AppendRow(s.GroupOf("Set_Member_Num"), {m, "NORMAL"});
        return s;
    }
    // By default the unit has no other role and no partition, with write-back on and a preferred
    // path. The snapshot test starts from this state and then takes the conditions away one by
    // one.
    CUnitRecord& unit(const std::string& name, const std::string& uses, long long blocks = 1000) {
        CUnitRecord& u = model().units.emplace_back(model().NewUnit());
        u.Set("Unit_Name_Start", name);
        u.Set("Unit_Uses", uses);
        u.Set("Unit_Size", std::to_string(blocks));
        u.Set("Unit_UsedBy", "disable");
        u.Set("Unit_Partition", "disable");
        u.Set("Unit_Writeback_Cache", "enable");
        u.Set("Unit_Preferred_Path", "this");
        return u;
    }

    ModelLink link;
    // Declared after `link`, so the link and its model exist before the helper is given this
    // frame.
    CSubsystemHelper helper{*this};
};

// With blocks of 512 bytes, 7,812,500 x 512 = 4,000,000,000. Gigabytes are decimal here, so the
// sums below come out as round numbers such as 4.0 and 12.0.
constexpr long long kFourGb = 7812500;  // 4 x 10^9 bytes in blocks

TEST(Capacity, BlocksAndSetCapacities) {
    // 2,097,152 x 512 = 1,073,741,824 bytes, divided by 10^9.
    EXPECT_DOUBLE_EQ(CSubsystemHelper::BlocksToGigabytes("2097152"), 1.073741824);
    EXPECT_DOUBLE_EQ(CSubsystemHelper::BlocksToGigabytes("junk"), 0);
    ModelFrame f;
    for (const char* d : {"DISK1", "DISK2", "DISK3"}) f.device(d, kFourGb, false);
    f.set("S1", "stripeset", {"DISK1", "DISK2", "DISK3"});
    // Set_Size is still empty, so the capacity is the sum of the members: 3 x 4 GB.
    EXPECT_DOUBLE_EQ(f.helper.GetSetCapacity(0), 12.0);
    // A recorded size goes before the sum: the same three members now give 1.07 GB and not 12.
    f.model().storageSets[0].Set("Set_Size", "2097152");
    EXPECT_DOUBLE_EQ(f.helper.GetSetCapacity(0), 1.073741824);
    EXPECT_DOUBLE_EQ(f.helper.GetSetCapacity(-1), 0);
    // A member that names no device adds nothing; a count past the list reads no further.
    f.set("S2", "stripeset", {"DISK1", "GHOST"}).Set("Set_Member_Num", "9");
    // DISK1 gives 4 GB and GHOST nothing; the count of 9 has just two rows behind it.
    EXPECT_DOUBLE_EQ(f.helper.GetSetCapacity(1), 4.0);
}

TEST(Capacity, FreeStorage) {
    ModelFrame f;
    f.device("BIG", 9 * kFourGb / 4);  // 9 GB
    // One device does not meet a total, although its 9 GB are more than 5; the two devices of 3 GB
    // below do.
    EXPECT_EQ(f.helper.HasFreeDevicesTotalling(5), 0);
    EXPECT_EQ(f.helper.HasFreeDeviceOfSize(9), 1);
    ModelFrame g;
    g.device("A", 3 * kFourGb / 4);
    g.device("B", 3 * kFourGb / 4);
    // Both large devices must be passed over, one as used and one as bad. If either counted, a
    // free device of 5 GB would be found further down.
    g.device("USED", 100 * kFourGb, false);
    g.device("BAD", 100 * kFourGb, true, "bad");
    EXPECT_EQ(g.helper.HasFreeDevicesTotalling(5), 1);
    EXPECT_EQ(g.helper.HasFreeDeviceOfSize(5), 0);
    EXPECT_EQ(g.helper.HasFreeGoodDevices(2), 1);
    EXPECT_EQ(g.helper.HasFreeGoodDevices(3), 0);
    // The set has no user, though its member device is marked used. Its capacity is that device's
    // 400 GB, and the asked size is an inclusive bound: 400 fits, 401 does not.
    g.set("S9", "stripeset", {"USED"});
    EXPECT_EQ(g.helper.HasUnusedSetOfType(0), 1);
    EXPECT_EQ(g.helper.HasUnusedSetOfType(4), 0);
    EXPECT_EQ(g.helper.HasUnusedStripesetOfSize(400), 1);
    EXPECT_EQ(g.helper.HasUnusedStripesetOfSize(401), 0);
}

TEST(SourceUnit, ExpandNeedsFreeDevicesAndFewMembers) {
    kxtest::TestUser user;
    ModelFrame f;
    std::vector<std::string> members;
    // The members are made as used devices, so they do not count among the free ones that an
    // expansion needs.
    for (int i = 0; i < 3; ++i) members.push_back(f.device("M" + std::to_string(i), kFourGb, false).Get("Device_Name_Start"));
    f.set("S1", "stripeset", members, "1");
    f.unit("D1", "S1", 3 * kFourGb);
    f.device("FREE1", kFourGb);

    CSourceUnitInfo info;
    std::string name = "D1";
    // Load takes the name by reference and may rewrite it, which is why a named string is passed
    // and not a literal.
    ASSERT_EQ(info.Load(f, name), 1);
    EXPECT_EQ(info.GetStorageName(), "S1");
    EXPECT_EQ(info.m_setType, kSetStripeset);
    EXPECT_EQ(info.m_memberCount, 3);
    EXPECT_DOUBLE_EQ(info.m_capacity, 12.0);
    EXPECT_EQ(f.helper.CanExpandUnit(info), 0);  // one free device, no unused stripeset
    EXPECT_EQ(info.CanExpand(), 0);
    // The second free device turns both answers to 1 without a new Load, so CanExpand looks at the
    // model when it is asked.
    f.device("FREE2", kFourGb);
    EXPECT_EQ(f.helper.CanExpandUnit(info), 1);
    EXPECT_EQ(info.CanExpand(), 1);
    // A unit on a partition cannot be expanded, even with the free devices still there.
    info.m_partition = 1;
    EXPECT_EQ(info.CanExpand(), 0);

    // 24 member devices are too many.
    ModelFrame big;
    std::vector<std::string> many;
    for (int i = 0; i < 24; ++i) many.push_back(big.device("M" + std::to_string(i), kFourGb, false).Get("Device_Name_Start"));
    big.set("S1", "stripeset", many, "1");
    big.unit("D1", "S1");
    big.device("F1", kFourGb);
    big.device("F2", kFourGb);
    CSourceUnitInfo wide;
    std::string d1 = "D1";
    ASSERT_EQ(wide.Load(big, d1), 1);
    EXPECT_EQ(wide.m_memberCount, 24);
    // The helper sees two free devices and agrees; the limit on the member count is applied by
    // CanExpand alone.
    EXPECT_EQ(big.helper.CanExpandUnit(wide), 1);
    EXPECT_EQ(wide.CanExpand(), 0);
}

TEST(SourceUnit, Raid10MembersComeFromItsMirrorsets) {
    kxtest::TestUser user;
    ModelFrame f;
    for (const char* d : {"DISK100", "DISK200", "DISK300", "DISK400"}) f.device(d, kFourGb, false);
    f.set("M1", "mirrorset", {"DISK100", "DISK200"}, "1");
    f.set("M2", "mirrorset", {"DISK300", "DISK400"}, "1");
    f.set("S1", "raid10", {"M1", "M2"}, "1");
    f.unit("D7", "S1");
    // Two free devices are present, so the refusal at the end comes from the kind of set and not
    // from a lack of room.
    f.device("F1", kFourGb);
    f.device("F2", kFourGb);
    CSourceUnitInfo info;
    std::string name = "RcD7";
    ASSERT_EQ(info.Load(f, name), 1);
    EXPECT_EQ(name, "D7");
    EXPECT_EQ(info.GetName(), "D7");
    std::vector<std::string> got;
    for (const auto& m : info.m_members) got.push_back(m.name);
    // Load goes through the mirrorsets in the stripeset's order and lists their devices: first
    // those of M1, then those of M2.
    EXPECT_EQ(got, (std::vector<std::string>{"DISK100", "DISK200", "DISK300", "DISK400"}));
    EXPECT_EQ(info.m_members[0].kind, SourceMemberEntry::kDevice);
    EXPECT_EQ(info.m_members[0].status, "good");
    EXPECT_EQ(info.CanExpand(), 0);  // type 2
}

TEST(SourceUnit, LoadReportsMissingUnitsAndDevices) {
    kxtest::TestUser user;
    ModelFrame f;
    f.unit("D3", "DISKGONE");
    CSourceUnitInfo info;
    // "s" is a prefix with nothing behind it. Stripping leaves an empty name, hence the two blanks
    // in the box's text.
    std::string s = "s";
    user.box(IDOK, "Unit  not found in sub system.");
    EXPECT_EQ(info.Load(f, s), 0);
    EXPECT_EQ(Transcript::lastBox()->title, "Initializing Source Unit");
    EXPECT_EQ(Transcript::lastBox()->style, platform::ui::MB_OK);
    std::string d3 = "lD3";
    user.box(IDOK, "Unit D3 is a JBOD but device not found.");
    EXPECT_EQ(info.Load(f, d3), 0);

    for (auto [in, out] : {std::pair{"RcD1", "D1"}, {"tD2", "D2"}, {"lD3", "D3"}, {"sD4", "D4"},
                           {"D5", "D5"}, {"Rc", ""}}) {
        // The prefix is cut off in place, so each case works on a copy of its own.
        std::string n = in;
        CSourceUnitInfo::StripNamePrefix(n);
        EXPECT_EQ(n, out) << in;
    }
}

TEST(SourceUnit, SnapshotNeedsRoomWritebackAndNoOtherRole) {
    kxtest::TestUser user;
    const long long gb512 = 1'000'000'000;  // exactly 512 GB in blocks
    // The limit is exclusive: 512 GB is refused, while 20,000 blocks (10,240,000 bytes) less is
    // accepted.
    for (auto [blocks, expected] : {std::pair{gb512, 0}, {gb512 - 20'000, 1}}) {
        ModelFrame f;
        // This free device is twice the size of the limit, so room is not what refuses the larger
        // unit.
        f.device("DISK1", 2 * gb512);
        f.device("DISK9", 2 * gb512, false);
        f.unit("D1", "DISK9", blocks);
        CSourceUnitInfo info;
        std::string name = "D1";
        ASSERT_EQ(info.Load(f, name), 1);
        EXPECT_EQ(info.m_singleDevice, 1);
        EXPECT_EQ(f.helper.CanCreateSnapshot(info), expected) << blocks;
        if (expected == 1) {
            // One condition is broken at a time. Write-back is read from the descriptor and put
            // back before the next step; the preferred path is read from the model's unit, so no
            // new Load is needed.
            info.m_writeback = 0;
            EXPECT_EQ(f.helper.CanCreateSnapshot(info), 0);
            info.m_writeback = 1;
            f.model().units[0].Set("Unit_Preferred_Path", "none");
            EXPECT_EQ(f.helper.CanCreateSnapshot(info), 0);
        }
    }
}

TEST(Usage, RolesOfTheEmulatorsUnits) {
    kxtest::EmulatorFrame frame;
    CSubsystemHelper& h = frame.helper;
    const int d1 = h.FindUnit("D1"), d2 = h.FindUnit("D2");
    EXPECT_EQ(h.IsRemoteCopySetUnit(d1), 1);
    EXPECT_EQ(h.IsRemoteCopySetUnit(d2), 0);
    EXPECT_EQ(h.IsRemoteCopySetUnit(-1), 0);
    EXPECT_EQ(h.IsRemoteCopyTarget(d1), 0);  // used by its own remote copy set
    EXPECT_EQ(h.FindRemoteCopySetOfUnit(d1), 0);
    EXPECT_EQ(h.FindUnitOfRemoteCopySet(0), d1);
    EXPECT_EQ(h.FindUnitOfRemoteCopySet(-1), -1);
    // The set's name is matched without regard to case; an unknown name gives an empty string.
    EXPECT_EQ(h.GetRemoteCopySetUnit("rc1"), "D1");
    EXPECT_EQ(h.GetRemoteCopySetUnit("RC9"), "");
    EXPECT_EQ(h.HasRemoteCopyConnections(), 1);
    EXPECT_EQ(h.IsSnapshotUnit(d2), 0);
    EXPECT_EQ(h.IsAssociationMember(d2), 0);
    EXPECT_EQ(h.IsRemoteCopySetUnitCapable(0), 1);  // stripeset of chunk size 256

    CSubsystemModel& m = frame.model();
    // D2 is not the unit of RC7, so this use makes it a target, unlike D1, which its own set uses.
    m.units[d2].Set("Unit_UsedBy", "RC7");
    EXPECT_EQ(h.IsRemoteCopyTarget(d2), 1);
    // The role of an association's log goes first: Unit_UsedBy still says RC7, but D2 no longer
    // counts as a target.
    m.associations.begin()->second.Set("Assoc_Log", "D2");
    EXPECT_EQ(h.IsAssociationMember(d2), 1);
    EXPECT_EQ(h.IsRemoteCopyTarget(d2), 0);
    m.ThisController()->Set("Controller_Remote_Copy_Node", "NONE");
    EXPECT_EQ(h.HasRemoteCopyConnections(), 0);

    // Chunk size 64 or more for striped storage; a mirrorset whatever its chunk size; a
    // failed set never.
    const int s1 = h.FindSet("S1");
    for (auto [chunk, expected] : {std::pair{"63", 0}, {"64", 1}}) {
        m.storageSets[s1].Set("Set_Chunksize", chunk);
        EXPECT_EQ(h.IsRemoteCopyCapable(d1), expected) << chunk;
    }
    m.storageSets[h.FindSet("M1")].Set("Set_Chunksize", "1");
    // The use by RC7 is taken back, so that the answers for D2 depend on its mirrorset. D2 is
    // still the association's log, which does not matter here.
    m.units[d2].Set("Unit_UsedBy", "disable");
    EXPECT_EQ(h.IsRemoteCopyCapable(d2), 1);
    m.storageSets[h.FindSet("M1")].Set("Set_State", "INOPERATIVE");
    EXPECT_EQ(h.IsRemoteCopyCapable(d2), 0);
}

TEST(Usage, AssociationLogCandidates) {
    kxtest::EmulatorFrame frame;
    CSubsystemHelper& h = frame.helper;
    CSubsystemModel& m = frame.model();
    const int d2 = h.FindUnit("D2");  // on a mirrorset, no write-back
    EXPECT_EQ(h.CanBeAssociationLog(d2), 0);  // its access is a host list
    m.units[d2].Set("Host_Access", "None");
    EXPECT_EQ(h.CanBeAssociationLog(d2), 1);
    // Write-back alone is enough to refuse the unit, since its access is "None" by now.
    m.units[d2].Set("Unit_Writeback_Cache", "enable");
    EXPECT_EQ(h.CanBeAssociationLog(d2), 0);
    m.units[d2].Set("Unit_Writeback_Cache", "disable");
    EXPECT_EQ(h.CanBeAssociationLog(h.FindUnit("D3")), 0);  // a raidset
    EXPECT_EQ(h.CanBeAssociationLog(-1), 0);
}

}  // namespace
