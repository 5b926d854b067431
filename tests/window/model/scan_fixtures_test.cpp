// A full scan of hand-written replies fills every record with the exact values.
#include <gtest/gtest.h>

#include <functional>

#include "window/kxr59/kxr59_tables.h"
#include "tests/window/model/model_test_support.h"

using kxtest::RecordExpectation;
using kxwin::CCliReplyParser;
using kxwin::CFieldRecord;
using kxwin::CSubsystemModel;
namespace keys = kxwin::keys;

namespace {

// Ties together a label for failure messages, a way to find one record in a scanned model, and the
// values that record must hold. The record is found by a stored function rather than a pointer, so
// a whole table of cases can be built before, or apart from, the model it is checked against.
struct RecordCase {
    std::string what;
    std::function<const CFieldRecord*(const CSubsystemModel&)> pick;
    RecordExpectation expected;
};

// Builds a picker for element i of one of the model's lists. The list is named by a pointer to
// member, so the same helper serves devices, storageSets, units, hostConnections and
// remoteCopySets; V is deduced from the argument. The element must be usable as a CFieldRecord,
// because its address is returned as one.
template <class V>
std::function<const CFieldRecord*(const CSubsystemModel&)> at(V CSubsystemModel::*list, std::size_t i) {
    // Both the member pointer and the index are captured by value. A caller can therefore pass d++
    // and go on counting: the picker keeps the index it was given, not the counter's later value.
    return [list, i](const CSubsystemModel& m) -> const CFieldRecord* {
        const auto& v = m.*list;
        // A list shorter than expected gives null instead of a read past the end, and checkCases
        // turns that null into a "missing" failure naming the case.
        return i < v.size() ? &v[i] : nullptr;
    };
}
// Picks a controller by slot, where 0 holds "this" controller and 1 the "other". The slot number
// is not range-checked, so only those two values used by the tests should be passed.
std::function<const CFieldRecord*(const CSubsystemModel&)> controller(int slot) {
    return [slot](const CSubsystemModel& m) -> const CFieldRecord* {
        // The slot is tested before it is dereferenced; an unfilled slot gives null. The &* pair
        // turns the slot's content into a plain pointer to the record.
        return m.controllers[slot] ? &*m.controllers[slot] : nullptr;
    };
}
// Associations are looked up by name, not by position, so this picker does not depend on the order
// in which they were read. The lambda holds its own copy of the name, which stays valid after this
// function has returned.
std::function<const CFieldRecord*(const CSubsystemModel&)> association(std::string name) {
    return [name](const CSubsystemModel& m) -> const CFieldRecord* {
        // The model is const here, so find is used rather than operator[], which would need to
        // insert an entry for an unknown name. An absent name gives null and is reported as a
        // missing record.
        auto it = m.associations.find(name);
        return it == m.associations.end() ? nullptr : &it->second;
    };
}

// Runs the cases in order against one model. It must return void because ASSERT_NE leaves the
// function with a bare return on failure.
void checkCases(const CSubsystemModel& m, const std::vector<RecordCase>& cases) {
    for (const RecordCase& c : cases) {
        const CFieldRecord* r = c.pick(m);
        // A fatal assertion is needed because the next line dereferences r. It ends this function
        // at the first missing record, so later cases go unchecked in that run; the model dump in
        // the message shows what was read instead. It does not stop the calling test, which is why
        // both tests call checkCases last.
        ASSERT_NE(r, nullptr) << c.what << " missing\n" << kxtest::modelText(m);
        kxtest::expectRecord(*r, c.expected, c.what);
    }
}

// The device line, its information line and switches that most disks of the dual subsystem
// share.
RecordExpectation disk(std::string_view name, std::string_view port, std::string_view target,
                       std::string_view user, std::string_view info, std::string_view size,
                       std::string_view saveConfig = "") {
    // The target is a parameter but the lun is fixed at 0, and the names agree with both:
    // DISK20100 is port 2, target 01, lun 00. The user count is fixed at 1 and matches the single
    // row in the list below, so a disk with several users has to replace both the count and the
    // list.
    return {{{"Device_Type", "disk"},
             {"Device_Name_Start", name},
             {"Device_Port", port},
             {"Device_Target", target},
             {"Device_Lun", "0"},
             {"Device_UsedBy_Num", "1"},
             {"Device_Information", info},
             {"Device_Transportable", "disable"},
             {"Device_Transfer", "20"},
             {"Device_Size", size},
             {"Device_Save_Config", saveConfig}},
            {{"Device_UsedBy_Num", {{user, "", ""}}}}};
}

// The runs of blanks inside these texts are part of the expected value, so they must not be
// tidied. In the dual cases the small disk goes with size 71132959 and the large one with
// 143374741.
constexpr std::string_view kSmallDisk = "KESTREL  KS36LP2      B07";
constexpr std::string_view kLargeDisk = "KESTREL  KS73LP4      B11";

// Builds the expectations for the "dual" fixtures. The records refer to one another, so a changed
// name or size usually has to be changed in several places: DISK10000 names R1 as its user, R1
// lists DISK10000 as a member and D1 as its user, D1 uses R1 and is used by RC1, and RC1 is a
// member of AS1.
std::vector<RecordCase> dualCases() {
    std::vector<RecordCase> c;
    // Keys are matched as spelled, including "Controller_Harware", and the trailing blank in
    // Controller_String belongs to the value. The release is the leading part of the firmware
    // text: V85R-0 gives V85. This controller has SCSI id 7, which matters for the host
    // connections further down.
    c.push_back({"this controller", controller(0),
                 {{{"Controller_Object", "this"},
                   {"Controller_Name_Start", "KXR59"},
                   {"Controller_Family", "59"},
                   {"Controller_Serial_Number", "ZG03400123"},
                   {"Controller_Firmware", "V85R-0"},
                   {"Controller_Release_Version", "V85"},
                   {"Controller_Harware", "E12"},
                   {"Controller_Redundancy", "dual"},
                   {"Controller_String", "In dual-redundant configuration. "},
                   {"Controller_Prompt", "KXR59_TOP"},
                   {"Controller_Scsi_Id", "7"},
                   {"Controller_Time", "12-APR-2024 10:15:42"},
                   {"Controller_Virtual_Lun", "0"},
                   {"Controller_Cache_Size", "512"},
                   {"Controller_Cache_Type", "write"},
                   {"Controller_Cache_Version", "0022"},
                   {"Controller_Cache_Data", "No"},
                   {"Controller_Cache_State", "GOOD"},
                   {"Controller_Cache_Battery", "GOOD"},
                   {"Controller_Cache_Timer", "10"},
                   {"Controller_Cache_Policy", "A"},
                   {"Controller_Cache_Ups", "NOUPS"},
                   {"Controller_Mirror_Cache", "enable"},
                   {"Controller_Mirror_Cache_State", "GOOD"},
                   {"Controller_Mirror_Cache_Battery", "GOOD"},
                   {"Controller_Node_ID", "5000-1FE1-0015-3C40"},
                   {"Controller_Port_1_PORT_ID", "5000-1FE1-0015-3C41"},
                   {"Controller_Port_1_Topology", "FABRIC"},
                   {"Controller_Port_1_Top_State", "fabric up"},
                   {"Controller_Port_1_AL_PA", "71"},
                   {"Controller_Port_1_AL_PA_State", "Not yet known"},
                   {"Controller_Port_2_PORT_ID", "5000-1FE1-0015-3C42"},
                   {"Controller_Port_2_Topology", "LOOP_SOFT"},
                   {"Controller_Port_2_Top_State", "loop up"},
                   {"Controller_Port_2_AL_PA", "72"},
                   {"Controller_Port_2_AL_PA_State", "72"},
                   {"Controller_Allocation_Class", "0"},
                   {"Controller_Scsi_Version", "SCSI-3"},
                   {"Controller_Identifier", "99"},
                   {"Controller_Remote_Copy_Node", "NODEA"},
                   {"Controller_Battery_Charge", "FULLY CHARGED"},
                   {"Controller_Battery_Expiration", "21-DEC-2025"}}}});
    // The pair shares one node id, ending in 3C40, while the four ports have their own: 3C41 and
    // 3C42 on this controller, 3C43 and 3C44 here. Cache policy, timer, UPS mode and battery state
    // differ from the first controller on purpose of the check: values stored in the wrong slot
    // would show up as mismatches. Only this record expects a vendor and a battery warning.
    c.push_back({"other controller", controller(1),
                 {{{"Controller_Object", "other"},
                   {"Controller_Name_Start", "KXR59"},
                   {"Controller_Family", "59"},
                   {"Controller_Serial_Number", "ZG03400124"},
                   {"Controller_Firmware", "V85R-0"},
                   {"Controller_Release_Version", "V85"},
                   {"Controller_Harware", "E12"},
                   {"Controller_Redundancy", "dual"},
                   {"Controller_String", "In dual-redundant configuration. "},
                   {"Controller_Vendor", "ORVANE"},
                   {"Controller_Prompt", "KXR59_TOP"},
                   {"Controller_Scsi_Id", "6"},
                   {"Controller_Time", "12-APR-2024 10:15:43"},
                   {"Controller_Virtual_Lun", "0"},
                   {"Controller_Cache_Size", "512"},
                   {"Controller_Cache_Type", "write"},
                   {"Controller_Cache_Version", "0022"},
                   {"Controller_Cache_Data", "Yes"},
                   {"Controller_Cache_State", "GOOD"},
                   {"Controller_Cache_Battery", "LOW"},
                   {"Controller_Cache_Timer", "30"},
                   {"Controller_Cache_Policy", "B"},
                   {"Controller_Cache_Ups", "NODE_ONLY"},
                   {"Controller_Mirror_Cache", "enable"},
                   {"Controller_Mirror_Cache_State", "GOOD"},
                   {"Controller_Mirror_Cache_Battery", "LOW"},
                   {"Controller_Node_ID", "5000-1FE1-0015-3C40"},
                   {"Controller_Port_1_PORT_ID", "5000-1FE1-0015-3C43"},
                   {"Controller_Port_1_Topology", "FABRIC"},
                   {"Controller_Port_1_Top_State", "fabric up"},
                   {"Controller_Port_1_AL_PA", "73"},
                   {"Controller_Port_1_AL_PA_State", "Not yet known"},
                   {"Controller_Port_2_PORT_ID", "5000-1FE1-0015-3C44"},
                   {"Controller_Port_2_Topology", "LOOP_HARD"},
                   {"Controller_Port_2_Top_State", "loop up"},
                   {"Controller_Port_2_AL_PA", "74"},
                   {"Controller_Port_2_AL_PA_State", "ne"},
                   {"Controller_Allocation_Class", "0"},
                   {"Controller_Scsi_Version", "SCSI-3"},
                   {"Controller_Identifier", "99"},
                   {"Controller_Remote_Copy_Node", "NODEA"},
                   {"Controller_Battery_Charge", "FULLY CHARGED"},
                   {"Controller_Battery_Expiration", "03-JAN-2026"},
                   {"Controller_Battery_Warning",
                    "AN UNKNOWN NUMBER OF DEEP DISCHARGES HAVE OCCURRED"}}}});

    using M = CSubsystemModel;
    // Counts positions in the devices list. Each case takes the next index, so the cases must stay
    // in the order in which the scan stores the devices; a case added or removed in the middle
    // shifts every device after it. The same holds for s, u and h below.
    std::size_t d = 0;
    // Of the plain disks built by the helper, this one passes a save-config value. The only other
    // disk to do so is the partitioned DISK60100, which expects "disable".
    c.push_back({"DISK10000", at(&M::devices, d++),
                 disk("DISK10000", "1", "0", "R1", kSmallDisk, "71132959", "enable")});
    c.push_back({"DISK10100", at(&M::devices, d++), disk("DISK10100", "1", "1", "M1", kSmallDisk, "71132959")});
    c.push_back({"DISK20000", at(&M::devices, d++), disk("DISK20000", "2", "0", "R1", kSmallDisk, "71132959")});
    // Starts from the common disk and appends the values that differ. The base already lists both
    // keys, with "disable" and "20", so each key now occurs twice in fields and the appended entry
    // is the one meant to count. Keep overrides after the base entries.
    RecordExpectation async = disk("DISK20100", "2", "1", "M1", kSmallDisk, "71132959");
    async.fields.push_back({"Device_Transportable", "enable"});
    async.fields.push_back({"Device_Transfer", "asynchronous"});
    c.push_back({"DISK20100", at(&M::devices, d++), async});
    // Differs from its neighbours in transfer rate alone: the appended "10" is meant to replace
    // the helper's "20".
    RecordExpectation slow = disk("DISK30000", "3", "0", "R1", kSmallDisk, "71132959");
    slow.fields.push_back({"Device_Transfer", "10"});
    c.push_back({"DISK30000", at(&M::devices, d++), slow});
    c.push_back({"DISK30100", at(&M::devices, d++), disk("DISK30100", "3", "1", "M2", kLargeDisk, "143374741")});
    // This disk belongs to no storage set; its user is the unit D4 directly, and D4 in turn names
    // DISK40000 in Unit_Uses.
    RecordExpectation jbod = disk("DISK40000", "4", "0", "D4", kLargeDisk, "143374741");
    jbod.fields.push_back({"Device_Transportable", "enable"});
    c.push_back({"DISK40000", at(&M::devices, d++), jbod});
    c.push_back({"DISK40100", at(&M::devices, d++), disk("DISK40100", "4", "1", "M2", kLargeDisk, "143374741")});
    // Written out in full because the disk helper would also list a size, a transfer rate and a
    // user, which are not part of this expectation. The record still takes a place in the devices
    // list, so it must keep its index between DISK40100 and DISK50000. Its information field
    // carries the error text instead of a product line.
    c.push_back({"misconfigured DISK40200", at(&M::devices, d++),
                 {{{"Device_Status", "bad"},
                   {"Device_Type", "disk"},
                   {"Device_Name_Start", "DISK40200"},
                   {"Device_Port", "4"},
                   {"Device_Target", "2"},
                   {"Device_Lun", "0"},
                   {"Device_UsedBy_Num", "0"},
                   {"Device_Information", "Misconfigured device: unknown geometry"}}}});
    c.push_back({"DISK50000", at(&M::devices, d++), disk("DISK50000", "5", "0", "C1", kLargeDisk, "143374741")});
    // The user of a disk can be a set that no unit is built on. SPARESET here and FAILEDSET on the
    // next disk are the names of the last two storage sets, which list these disks as their
    // members.
    c.push_back({"DISK50100", at(&M::devices, d++), disk("DISK50100", "5", "1", "SPARESET", kLargeDisk, "143374741")});
    c.push_back({"DISK60000", at(&M::devices, d++), disk("DISK60000", "6", "0", "FAILEDSET", kLargeDisk, "143374741")});
    // A partitioned disk has one row per partition, so the helper's single user is not enough. The
    // count is overridden by an appended field.
    RecordExpectation parts = disk("DISK60100", "6", "1", "D7", kLargeDisk, "143374741", "disable");
    parts.fields.push_back({"Device_UsedBy_Num", "4"});
    // The list is assigned, not appended to, so that the one-row list from the helper is gone.
    // Each row holds user, partition number and size; the unused remainder has the user "free" and
    // no number. The rows add up to the whole disk: 4194304 + 4194304 + 2097152 + 132888981 =
    // 143374741.
    parts.lists = {{"Device_UsedBy_Num",
                    {{"D7", "1", "4194304"},
                     {"D8", "2", "4194304"},
                     {"unassigned", "3", "2097152"},
                     {"free", "", "132888981"}}}};
    c.push_back({"partitioned DISK60100", at(&M::devices, d++), parts});
    // A tape has no size and no transportable switch in its expectation, and no user, so it too is
    // spelled out instead of going through the disk helper. It is the fourteenth and last device.
    c.push_back({"passthrough TAPE60200", at(&M::devices, d++),
                 {{{"Device_Type", "tape"},
                   {"Device_Name_Start", "TAPE60200"},
                   {"Device_Port", "6"},
                   {"Device_Target", "2"},
                   {"Device_Lun", "0"},
                   {"Device_UsedBy_Num", "0"},
                   {"Device_Information", "ARCTERN  AT4000       0412"},
                   {"Device_Transfer", "10"}}}});

    std::size_t s = 0;
    // The three members are the disks whose user is R1. DISK30000 is still being rebuilt, which
    // makes the set's own state RECONSTRUCTING, yet it counts as present: three members, three
    // present. The size, 142265344, is a little under two disks of 71132959, as one disk's worth
    // goes to parity.
    c.push_back({"raidset R1", at(&M::storageSets, s++),
                 {{{"Set_Name_Start", "R1"},
                   {"Set_Type", "raidset"},
                   {"Set_UsedBy_Num", "1"},
                   {"Set_Member_Num", "3"},
                   {"Set_State", "RECONSTRUCTING"},
                   {"Set_Size", "142265344"},
                   {"Set_Policy", "BEST_PERFORMANCE"},
                   {"Set_Reconstruct", "NORMAL"},
                   {"Set_Chunksize", "256"},
                   {"Set_Members_Present", "3"}},
                  {{"Set_UsedBy_Num", {{"D1", "", ""}}},
                   {"Set_Member_Num",
                    {{"DISK10000", "NORMAL"}, {"DISK20000", "NORMAL"}, {"DISK30000", "RECONSTRUCTING"}}}}}});
    // A mirror holds the same data on both disks, so its size is that of one of them, 71132959,
    // and not the sum.
    c.push_back({"mirrorset M1", at(&M::storageSets, s++),
                 {{{"Set_Name_Start", "M1"},
                   {"Set_Type", "mirrorset"},
                   {"Set_UsedBy_Num", "1"},
                   {"Set_Member_Num", "2"},
                   {"Set_State", "NORMAL"},
                   {"Set_Size", "71132959"},
                   {"Set_Policy", "BEST_PERFORMANCE"},
                   {"Set_ReadSource", "LEAST_BUSY"},
                   {"Set_Copy", "NORMAL"},
                   {"Set_Members_Present", "2"}},
                  {{"Set_UsedBy_Num", {{"S1", "", ""}}},
                   {"Set_Member_Num", {{"DISK10100", "NORMAL"}, {"DISK20100", "NORMAL"}}}}}});
    // The two counts differ here: Set_Member_Num still says 2, while Set_Members_Present says 1.
    // DISK40100 stays in the member list beside the one member in state NORMAL, so a reader of
    // this record cannot take the member count as the number of working disks.
    c.push_back({"reduced mirrorset M2", at(&M::storageSets, s++),
                 {{{"Set_Name_Start", "M2"},
                   {"Set_Type", "mirrorset"},
                   {"Set_UsedBy_Num", "1"},
                   {"Set_Member_Num", "2"},
                   {"Set_State", "REDUCED"},
                   {"Set_Size", "143374741"},
                   {"Set_Policy", "NOPOLICY"},
                   {"Set_ReadSource", "ROUND_ROBIN"},
                   {"Set_Copy", "FAST"},
                   {"Set_Members_Present", "1"}},
                  {{"Set_UsedBy_Num", {{"S1", "", ""}}},
                   {"Set_Member_Num", {{"DISK30100", "NORMAL"}, {"DISK40100", ""}}}}}});
    // The members are mirrorsets, not disks, and the expected type is raid10. Each member's row
    // repeats that set's own state, so M2 is REDUCED here although S1 itself is NORMAL. The
    // smaller member limits the size: M1 has 71132959 and M2 has 143374741, giving 2 x 71132959 =
    // 142265918.
    c.push_back({"striped mirrors S1", at(&M::storageSets, s++),
                 {{{"Set_Name_Start", "S1"},
                   {"Set_Type", "raid10"},
                   {"Set_UsedBy_Num", "1"},
                   {"Set_Member_Num", "2"},
                   {"Set_State", "NORMAL"},
                   {"Set_Size", "142265918"},
                   {"Set_Chunksize", "128"}},
                  {{"Set_UsedBy_Num", {{"D2", "", ""}}},
                   {"Set_Member_Num", {{"M1", "NORMAL"}, {"M2", "REDUCED"}}}}}});
    c.push_back({"concatenated C1", at(&M::storageSets, s++),
                 {{{"Set_Name_Start", "C1"},
                   {"Set_Type", "concatJBOD"},
                   {"Set_UsedBy_Num", "1"},
                   {"Set_Member_Num", "1"},
                   {"Set_State", "NORMAL"},
                   {"Set_Size", "143374741"}},
                  {{"Set_UsedBy_Num", {{"D3", "", ""}}}, {"Set_Member_Num", {{"DISK50000", "NORMAL"}}}}}});
    // The user count is 0, but the list is still expected to hold one row of blanks. That differs
    // from the unused devices above, whose expectations name no list. Neither a state nor a size
    // is listed for this set or for the failedset.
    c.push_back({"spareset", at(&M::storageSets, s++),
                 {{{"Set_Name_Start", "SPARESET"},
                   {"Set_Type", "spareset"},
                   {"Set_UsedBy_Num", "0"},
                   {"Set_Member_Num", "1"}},
                  {{"Set_UsedBy_Num", {{"", "", ""}}}, {"Set_Member_Num", {{"DISK50100", ""}}}}}});
    // Has the same shape as the spareset, with the autospare switch as the one additional field.
    c.push_back({"failedset", at(&M::storageSets, s++),
                 {{{"Set_Name_Start", "FAILEDSET"},
                   {"Set_Type", "failedset"},
                   {"Set_UsedBy_Num", "0"},
                   {"Set_Member_Num", "1"},
                   {"Set_Autospare", "disable"}},
                  {{"Set_UsedBy_Num", {{"", "", ""}}}, {"Set_Member_Num", {{"DISK60000", ""}}}}}});

    std::size_t u = 0;
    // The unit takes its size from the set it uses, 142265344 as in R1. Read and write transfer
    // sizes differ on purpose, 32 against 64, and Unit_Cache_Transfer is expected to equal the
    // read one. The snapshot name keeps its leading blank, so the expected text is " D4", not
    // "D4".
    c.push_back({"unit D1", at(&M::units, u++),
                 {{{"Unit_Name_Start", "D1"},
                   {"Unit_Uses", "R1"},
                   {"Unit_UsedBy", "RC1"},
                   {"Unit_Partition", "disable"},
                   {"Unit_Run_State", "enable"},
                   {"Unit_Write_Protect", "disable"},
                   {"Unit_Read_Cache", "enable"},
                   {"Unit_Writeback_Cache", "enable"},
                   {"Unit_Cache_Transfer", "32"},
                   {"Unit_Read_Cache_Transfer", "32"},
                   {"Unit_Write_Cache_Transfer", "64"},
                   {"Unit_State", "online"},
                   {"Unit_Preferred_Path", "this"},
                   {"Unit_Size", "142265344"},
                   {"Unit_Lun_ID", "6000-1FE1-0015-3C40-0009-9120-0000-0001"},
                   {"Unit_Readahead_Cache", "enable"},
                   {"Unit_Num_Heads", "20"},
                   {"Unit_Num_Cyl", "28003"},
                   {"Unit_Num_Sectors_Track", "254"},
                   {"Identifier", "1"},
                   {"Host_Access", "ALL"},
                   {keys::kCurrentSnapshot, " D4"}}}});
    // Holds the opposite of D1 in many switches, such as write protection, read cache and
    // preferred path. Here too Unit_Cache_Transfer follows the read value, 1024, rather than the
    // write value, 256. The size is that of S1.
    c.push_back({"unit D2", at(&M::units, u++),
                 {{{"Unit_Name_Start", "D2"},
                   {"Unit_Uses", "S1"},
                   {"Unit_UsedBy", "RC2"},
                   {"Unit_Partition", "disable"},
                   {"Unit_Run_State", "enable"},
                   {"Unit_Write_Protect", "enable"},
                   {"Unit_Read_Cache", "disable"},
                   {"Unit_Writeback_Cache", "disable"},
                   {"Unit_Cache_Transfer", "1024"},
                   {"Unit_Read_Cache_Transfer", "1024"},
                   {"Unit_Write_Cache_Transfer", "256"},
                   {"Unit_Access_Id", "2"},
                   {"Unit_State", "online"},
                   {"Unit_Preferred_Path", "other"},
                   {"Unit_Size", "142265918"},
                   {"Unit_Lun_ID", "6000-1FE1-0015-3C40-0009-9120-0000-0002"},
                   {"Unit_Readahead_Cache", "disable"},
                   {"Unit_Num_Heads", "20"},
                   {"Unit_Num_Cyl", "28004"},
                   {"Unit_Num_Sectors_Track", "254"},
                   {"Identifier", "none"},
                   // The access lines as the reply holds them, each line-end byte a blank
                   // and the indentation kept.
                   {"Host_Access", "!NEWCON01  !NEWCON02                  HOSTB"}}}});
    // Covers a unit that is not running: its geometry fields hold the text "NOT YET KNOWN" where
    // other units have numbers, so code using them must not assume digits. With no remote copy set
    // above it, Unit_UsedBy is "disable". It is the log unit named by association AS1, which
    // agrees with the write history log being enabled.
    c.push_back({"unit D3", at(&M::units, u++),
                 {{{"Unit_Name_Start", "D3"},
                   {"Unit_Uses", "C1"},
                   {"Unit_UsedBy", "disable"},
                   {"Unit_Partition", "disable"},
                   {"Unit_Run_State", "disable"},
                   {"Unit_Write_Protect", "disable"},
                   {"Unit_Read_Cache", "enable"},
                   {"Unit_Writeback_Cache", "enable"},
                   {"Unit_Cache_Transfer", "32"},
                   {"Unit_Read_Cache_Transfer", "32"},
                   {"Unit_Write_Cache_Transfer", "32"},
                   {"Unit_State", "available"},
                   {"Unit_Preferred_Path", "none"},
                   {"Unit_Size", "143374741"},
                   {"Unit_Lun_ID", "6000-1FE1-0015-3C40-0009-9120-0000-0003"},
                   {"Unit_Readahead_Cache", "enable"},
                   {"Unit_Num_Heads", "NOT YET KNOWN"},
                   {"Unit_Num_Cyl", "NOT YET KNOWN"},
                   {"Unit_Num_Sectors_Track", "NOT YET KNOWN"},
                   {"Identifier", "3"},
                   {"Host_Access", "None"},
                   {keys::kWriteHistoryLog, "enable"}}}});
    // The other end of the snapshot link: D1 names D4 and D4 names D1, both with a leading blank.
    // Its size is that of its source D1, 142265344, not that of DISK40000 on which it is stored,
    // 143374741.
    c.push_back({"snapshot unit D4", at(&M::units, u++),
                 {{{"Unit_Name_Start", "D4"},
                   {"Unit_Uses", "DISK40000"},
                   {"Unit_UsedBy", "disable"},
                   {"Unit_Partition", "disable"},
                   {"Unit_Run_State", "enable"},
                   {"Unit_Write_Protect", "disable"},
                   {"Unit_Read_Cache", "enable"},
                   {"Unit_Writeback_Cache", "enable"},
                   {"Unit_Cache_Transfer", "32"},
                   {"Unit_Read_Cache_Transfer", "32"},
                   {"Unit_Write_Cache_Transfer", "32"},
                   {"Unit_State", "online"},
                   {"Unit_Preferred_Path", "this"},
                   {"Unit_Size", "142265344"},
                   {"Unit_Lun_ID", "6000-1FE1-0015-3C40-0009-9120-0000-0004"},
                   {"Unit_Readahead_Cache", "enable"},
                   {"Unit_Num_Heads", "20"},
                   {"Unit_Num_Cyl", "28003"},
                   {"Unit_Num_Sectors_Track", "254"},
                   {"Identifier", "4"},
                   {"Host_Access", "ALL"},
                   {keys::kSnapshotSource, " D1"}}}});
    // D7 and D8 are the two numbered partitions of DISK60100 that have units. They share one
    // expectation, with the differing values chosen by d8. Their size is the partition's 4194304,
    // not the disk's. The loop continues the unit counter, so D7 is at index 4 and D8 at 5.
    for (std::string_view name : {"D7", "D8"}) {
        const bool d8 = name == "D8";
        RecordExpectation e{{{"Unit_Name_Start", name},
                             {"Unit_Uses", "DISK60100"},
                             {"Unit_UsedBy", "disable"},
                             {"Unit_Partition", "enable"},
                             {"Unit_Run_State", "enable"},
                             {"Unit_Write_Protect", "disable"},
                             {"Unit_Read_Cache", "enable"},
                             {"Unit_Writeback_Cache", "enable"},
                             {"Unit_Cache_Transfer", "32"},
                             {"Unit_Read_Cache_Transfer", "32"},
                             {"Unit_Write_Cache_Transfer", "32"},
                             {"Unit_State", d8 ? "failsafe locked" : "online"},
                             {"Unit_Preferred_Path", d8 ? "other" : "this"},
                             {"Unit_Size", "4194304"},
                             {"Unit_Lun_ID", d8 ? "6000-1FE1-0015-3C40-0009-9120-0000-0008"
                                                : "6000-1FE1-0015-3C40-0009-9120-0000-0007"},
                             {"Unit_Readahead_Cache", "enable"},
                             {"Unit_Num_Heads", "20"},
                             {"Unit_Num_Cyl", "826"},
                             {"Unit_Num_Sectors_Track", "254"},
                             {"Identifier", d8 ? "8" : "7"},
                             {"Host_Access", d8 ? "HOSTB" : "!NEWCON01"}}};
        // The number agrees with D8's row in the disk's partition list. It is appended for D8
        // alone; D7's expectation does not name the field.
        if (d8) e.fields.push_back({"Unit_Partition_Number", "2"});
        // The view is turned into a string first because a literal and a string_view cannot be
        // joined with +.
        c.push_back({"partition unit " + std::string(name), at(&M::units, u++), e});
    }

    std::size_t h = 0;
    // Top and bottom follow the SCSI id of the controller that the host is connected to. This
    // controller has id 7, so the connection is "Online Top"; HOSTB below is online to the other
    // controller, id 6, and gets "Online Bottom".
    c.push_back({"host online to this", at(&M::hostConnections, h++),
                 {{{"Host_Name", "!NEWCON01"},
                   {"Host_Operating_System", "WINNT"},
                   {"Host_Controller", "THIS"},
                   {"Host_Port", "1"},
                   {"Host_Address", "210013"},
                   {"Host_Status", "Online Top"},
                   {"Unit_Offset", "0"},
                   {"Host_ID", "2000-00E0-8B02-9BE5"},
                   {"Port_ID", "2100-00E0-8B02-9BE5"}}}});
    // An offline connection has the plain status "Offline", without top or bottom, and no host
    // address is listed for it.
    c.push_back({"host offline", at(&M::hostConnections, h++),
                 {{{"Host_Name", "!NEWCON02"},
                   {"Host_Operating_System", "WINNT"},
                   {"Host_Controller", "OTHER"},
                   {"Host_Port", "2"},
                   {"Host_Status", "Offline"},
                   {"Unit_Offset", "0"},
                   {"Host_ID", "2000-00E0-8B02-9BE6"},
                   {"Port_ID", "2100-00E0-8B02-9BE6"}}}});
    c.push_back({"host online to other", at(&M::hostConnections, h++),
                 {{{"Host_Name", "HOSTB"},
                   {"Host_Operating_System", "SUN"},
                   {"Host_Controller", "OTHER"},
                   {"Host_Port", "1"},
                   {"Host_Address", "210113"},
                   {"Host_Status", "Online Bottom"},
                   {"Unit_Offset", "100"},
                   {"Host_ID", "2000-00E0-8B02-9C01"},
                   {"Port_ID", "2100-00E0-8B02-9C01"}}}});

    // RC_UsedBy holds only the first target, NODEB\D1, while the list holds both targets with
    // their states. The doubled backslash is C++ escaping; the value itself contains one.
    c.push_back({"remote copy set RC1", at(&M::remoteCopySets, 0),
                 {{{"RC_Name", "RC1"},
                   {"RC_Uses", "D1"},
                   {"RC_UsedBy", "NODEB\\D1"},
                   {"RC_Initiator", "NODEA\\D1"},
                   {"RC_Operation_Mode", "SYNCHRONOUS"},
                   {"RC_Error_Mode", "NORMAL"},
                   {"RC_Failover_Mode", "MANUAL"},
                   {"RC_Target_Num", "2"},
                   {"RC_Lun_Id", "6000-1FE1-0015-3C40-0009-9120-0000-0011"},
                   {"RC_Outstanding_IO", "20"}},
                  {{"RC_Target_Num", {{"NODEB\\D1", "COPYING"}, {"NODEC\\D1", "NORMAL"}}}}}});
    // Opposite modes to RC1 with a single target, so the count, the list and RC_UsedBy all speak
    // of the same one.
    c.push_back({"remote copy set RC2", at(&M::remoteCopySets, 1),
                 {{{"RC_Name", "RC2"},
                   {"RC_Uses", "D2"},
                   {"RC_UsedBy", "NODEB\\D2"},
                   {"RC_Initiator", "NODEA\\D2"},
                   {"RC_Operation_Mode", "ASYNCHRONOUS"},
                   {"RC_Error_Mode", "FAILSAFE"},
                   {"RC_Failover_Mode", "AUTO"},
                   {"RC_Target_Num", "1"},
                   {"RC_Lun_Id", "6000-1FE1-0015-3C40-0009-9120-0000-0012"},
                   {"RC_Outstanding_IO", "240"}},
                  {{"RC_Target_Num", {{"NODEB\\D2", "NORMAL"}}}}}});
    // Ties earlier cases together: both remote copy sets are members, and the log unit is D3. The
    // record is found by its name through the map, so no index is used.
    c.push_back({"association AS1", association("AS1"),
                 {{{keys::kAssocName, "AS1"},
                   {"Assoc_Fail_All", "disable"},
                   {"Assoc_Log", "D3"},
                   {"Assoc_Order_All", "disable"}},
                  {{"Assoc_Member_Num", {{"RC1", ""}, {"RC2", ""}}}}}});
    return c;
}

TEST(ScanFixtures, DualControllerSubsystemFillsEveryRecord) {
    CCliReplyParser parser{kxwin::kxr59Layouts()};
    std::vector<std::string> warnings;
    // Installed before the scan so that warnings raised while reading are collected. The lambda
    // refers to the local vector, which must therefore stay alive for as long as the parser may
    // warn.
    parser.SetWarningHandler([&](const std::string& w) { warnings.push_back(w); });
    kxtest::scanFixtures(parser, "dual");
    const CSubsystemModel& m = parser.Model();
    // Adds a dump of the model to each failure reported from here to the end of the test,
    // including those inside checkCases. The text is built at this line, so it has to come after
    // the scan.
    SCOPED_TRACE(kxtest::modelText(m));

    // The fixtures contain a misconfigured disk, a reduced mirror and a failed set. These are
    // states of the subsystem to be recorded, not reading problems, so none of them may cause a
    // warning.
    EXPECT_TRUE(warnings.empty());
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(m.status, (kxwin::CNameValuePair{"status", "good"}));
    EXPECT_EQ(m.controllerCount, 2);
    // The counts catch surplus records, which the indexed cases alone would miss. Being EXPECT
    // checks, they let the test go on to the detailed comparison, where the pickers guard against
    // lists that are too short. The 14 includes the misconfigured disk and the tape.
    EXPECT_EQ(m.devices.size(), 14u);
    EXPECT_EQ(m.storageSets.size(), 7u);
    EXPECT_EQ(m.units.size(), 6u);
    // D4 is the one unit with a snapshot source. It counts here as well as among the six units.
    EXPECT_EQ(m.snapshotCount, 1);
    EXPECT_EQ(m.hostConnections.size(), 3u);
    EXPECT_EQ(m.remoteCopySets.size(), 2u);
    EXPECT_EQ(m.associations.size(), 1u);
    checkCases(m, dualCases());
}

// Checks a subsystem with one controller and no sets, remote copies or associations. The second
// controller slot must exist all the same, but must not pick up values from the first.
TEST(ScanFixtures, SingleControllerLeavesTheOtherSlotFresh) {
    CCliReplyParser parser{kxwin::kxr59Layouts()};
    kxtest::scanFixtures(parser, "single");
    const CSubsystemModel& m = parser.Model();
    SCOPED_TRACE(kxtest::modelText(m));

    EXPECT_EQ(m.controllerCount, 1);
    EXPECT_TRUE(m.storageSets.empty());
    EXPECT_TRUE(m.remoteCopySets.empty());
    EXPECT_TRUE(m.associations.empty());
    std::vector<RecordCase> c;
    // Exercises forms that the dual fixtures lack: a clock reading "NOT SET", a read-only cache
    // without battery state, a disabled mirror and an offline port with no loop address. The
    // release is again cut from the firmware text, V86P-1 giving V86.
    c.push_back({"this controller", controller(0),
                 {{{"Controller_Object", "this"},
                   {"Controller_Name_Start", "KXR59"},
                   {"Controller_Family", "59"},
                   {"Controller_Serial_Number", "ZG03400777"},
                   {"Controller_Firmware", "V86P-1"},
                   {"Controller_Release_Version", "V86"},
                   {"Controller_Harware", "E14"},
                   {"Controller_Redundancy", "single"},
                   {"Controller_Scsi_Id", "6"},
                   {"Controller_Time", "NOT SET"},
                   {"Controller_Virtual_Target", "disable"},
                   {"Controller_Virtual_Lun", "disable"},
                   {"Controller_Cache_Size", "256"},
                   {"Controller_Cache_Type", "read"},
                   {"Controller_Cache_Version", "0019"},
                   {"Controller_Cache_Data", "No"},
                   {"Controller_Cache_State", "GOOD"},
                   {"Controller_Cache_Timer", "10"},
                   {"Controller_Cache_Policy", "A"},
                   {"Controller_Cache_Ups", "DATACENTER_WIDE"},
                   {"Controller_Mirror_Cache", "disable"},
                   {"Controller_Node_ID", "5000-1FE1-0015-4D00"},
                   {"Controller_Port_1_PORT_ID", "5000-1FE1-0015-4D01"},
                   {"Controller_Port_1_Topology", "LOOP_SOFT"},
                   {"Controller_Port_1_Top_State", "loop up"},
                   {"Controller_Port_1_AL_PA", "01"},
                   {"Controller_Port_1_AL_PA_State", "01"},
                   {"Controller_Port_2_PORT_ID", "5000-1FE1-0015-4D02"},
                   {"Controller_Port_2_Topology", "OFFLINE"},
                   {"Controller_Port_2_Top_State", "offline"},
                   {"Controller_Allocation_Class", "1"},
                   {"Controller_Scsi_Version", "SCSI-2"},
                   {"Controller_Identifier", "none"},
                   {"Controller_Remote_Copy_Node", "none"},
                   {"Controller_Battery_Charge", "FAILED"},
                   {"Controller_Battery_Warning", "DANGER: BATTERY CANNOT HOLD CACHE DATA"}}}});
    // Made with the first controller parse and never parsed: the defaults alone.
    c.push_back({"other slot", controller(1), {}});
    // Spelled out in full because the disk helper assumes the dual subsystem's switches; this disk
    // is transportable. Unit D0 uses it directly, so its size 35556389 appears again in the unit
    // below.
    c.push_back({"device", at(&CSubsystemModel::devices, 0),
                 {{{"Device_Type", "disk"},
                   {"Device_Name_Start", "DISK10000"},
                   {"Device_Port", "1"},
                   {"Device_Target", "0"},
                   {"Device_Lun", "0"},
                   {"Device_UsedBy_Num", "1"},
                   {"Device_Information", "KESTREL  KS18LP1      A02"},
                   {"Device_Transportable", "enable"},
                   {"Device_Transfer", "20"},
                   {"Device_Size", "35556389"}},
                  {{"Device_UsedBy_Num", {{"D0", "", ""}}}}}});
    // Here Unit_Cache_Transfer is listed alone, without the separate read and write sizes that the
    // dual units have.
    c.push_back({"unit", at(&CSubsystemModel::units, 0),
                 {{{"Unit_Name_Start", "D0"},
                   {"Unit_Uses", "DISK10000"},
                   {"Unit_UsedBy", "disable"},
                   {"Unit_Partition", "disable"},
                   {"Unit_Run_State", "enable"},
                   {"Unit_Write_Protect", "disable"},
                   {"Unit_Read_Cache", "enable"},
                   {"Unit_Writeback_Cache", "enable"},
                   {"Unit_Cache_Transfer", "32"},
                   {"Unit_State", "online"},
                   {"Unit_Preferred_Path", "none"},
                   {"Unit_Size", "35556389"},
                   {"Unit_Lun_ID", "6000-1FE1-0015-4D00-0009-9120-0000-0000"},
                   {"Unit_Readahead_Cache", "enable"},
                   {"Unit_Num_Heads", "20"},
                   {"Unit_Num_Cyl", "7000"},
                   {"Unit_Num_Sectors_Track", "254"},
                   {"Identifier", "none"},
                   {"Host_Access", "ALL"}}}});
    // This controller answers at address 6, so a connection online to it is the bottom one.
    c.push_back({"host", at(&CSubsystemModel::hostConnections, 0),
                 {{{"Host_Name", "HOSTC"},
                   {"Host_Operating_System", "WINNT"},
                   {"Host_Controller", "THIS"},
                   {"Host_Port", "1"},
                   {"Host_Address", "000001"},
                   {"Host_Status", "Online Bottom"},
                   {"Unit_Offset", "0"},
                   {"Host_ID", "2000-00E0-8B02-AA01"},
                   {"Port_ID", "2100-00E0-8B02-AA01"}}}});
    checkCases(m, c);
}

}  // namespace
