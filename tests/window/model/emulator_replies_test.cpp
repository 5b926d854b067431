// The controller emulator's replies, parsed in scan order, give a model that matches the
// emulator's own state: its default subsystem, and one with more of everything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/controller/controller_pair.h"
#include "sim/controller/render.h"
#include "tests/window/model/model_test_support.h"
#include "window/model/fuzz/fuzz_entries.h"
#include "window/kxr59/kxr59_profile.h"
#include "window/model/line_tools.h"
#include "window/model/scan_series.h"

using namespace kxwin;

namespace {

// Runs the scan's commands on the controller in slot `at` and parses the replies.
void scan(kxsim::ControllerPair& pair, int at, CCliReplyParser& p) {
    CParserScanTarget target(p, [&](const std::string& command) {
        auto reply = pair.execute(at, command);
        // A command without a reply is reported by name here; the empty reply is still handed to
        // the target, which decides whether the series goes on.
        EXPECT_TRUE(reply.has_value()) << command;
        return reply;
    });
    EXPECT_TRUE(RunScanSeries(kxr59ScanSeries(), target));
}

// Expected values with owned texts.
struct Expect {
    std::vector<std::pair<std::string, std::string>> fields;
    // Each list is keyed by the field that counts its rows, such as "Set_Member_Num", and each row
    // holds its cells in column order.
    std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> lists;

    // Replaces the value if the key is already there, so a key occurs once and the last call
    // decides.
    void set(const std::string& key, const std::string& value) {
        for (auto& f : fields) {
            if (f.first == key) return void(f.second = value);
        }
        fields.emplace_back(key, value);
    }
    // Turns the owned texts into the form expectRecord takes. The row cells become views of the
    // strings held here, so the expectation must not outlive this object; it is used up within the
    // call.
    void check(const CFieldRecord& r, const std::string& what) const {
        kxtest::RecordExpectation e;
        for (const auto& [k, v] : fields) e.fields.emplace_back(k, v);
        for (const auto& [k, rows] : lists) {
            std::vector<std::vector<std::string_view>> views;
            for (const auto& row : rows) views.emplace_back(row.begin(), row.end());
            e.lists.emplace_back(k, views);
        }
        kxtest::expectRecord(r, e, what);
    }
};

// A host list as the unit parse keeps it: one host a line, indented by sixteen blanks, each
// line end (CR LF) one blank more, and the blank the parse puts between the lines.
std::string accessAsRead(const std::string& hosts) {
    std::string out;
    // Cuts the list at single blanks and skips empty pieces. The gap is 16 + 1 + 1 = 18 blanks, so
    // "!NEWCON01 BUILDNG2A" becomes the first name, 18 blanks and the second name. After the last
    // name i lies past the end and the loop stops.
    for (std::size_t i = 0; i < hosts.size();) {
        std::size_t j = hosts.find(' ', i);
        if (j == std::string::npos) j = hosts.size();
        if (j > i) out += (out.empty() ? "" : std::string(18, ' ')) + hosts.substr(i, j - i);
        i = j + 1;
    }
    return out;
}

// Trims the text and reduces each run of blanks inside it to one: "a   b " becomes "a b".
std::string collapsed(std::string_view s) {
    std::string out;
    for (char c : lines::trim(s)) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out += c;
    }
    return out;
}

// Gives the trimmed text after the last colon, or the whole trimmed text if there is no colon:
// "a:b: c" gives "c".
std::string afterLastColon(const std::string& s) {
    std::size_t p = s.rfind(':');
    return std::string(lines::trim(p == std::string::npos ? s : s.substr(p + 1)));
}

// Compares the first three characters as text, not as a number. "V86" is after "V85", while a
// version that starts with "V85" is not, whatever follows.
bool firmwareAfterV85(const kxsim::Controller& c) {
    return kxsim::upper(c.firmware.substr(0, 3)) > "V85";
}

// Builds the record expected for the controller in slot side when the commands went to slot at.
// Most values come from the described controller c; its partner o and the accessed controller
// supply the few that depend on the point of view.
Expect expectedController(const kxsim::Subsystem& s, int at, int side) {
    const kxsim::Controller& c = s.controllers[side];
    const kxsim::Controller& o = s.controllers[1 - side];
    Expect e;
    e.set("Controller_Object", side == at ? "this" : "other");
    e.set("Controller_Name_Start", kxsim::cliModelName(c.model));
    e.set("Controller_Vendor", c.copyrightLine ? c.vendorId : "");
    e.set("Controller_Family", "59");
    e.set("Controller_Serial_Number", c.serial);
    e.set("Controller_Firmware", c.firmware);
    // The release comes from the accessed controller, so both records of one scan carry the same
    // value.
    e.set("Controller_Release_Version", s.controllers[at].release());
    e.set("Controller_Harware", c.hardware);
    e.set("Controller_Redundancy", kxsim::redundancyName(s.redundancy));
    // What counts is whether the partner of the described controller is running.
    e.set("Controller_String", o.running() ? "In dual-redundant configuration. " : ". ");
    e.set("Controller_Prompt", c.promptText());
    e.set("Controller_Scsi_Id", std::to_string(c.scsiAddress));
    e.set("Controller_Time", c.time);
    // With the command LUN on, the LUN field holds its number and the target field is empty; with
    // it off, both read "disable".
    e.set("Controller_Virtual_Lun", c.commandLun ? std::to_string(c.commandLunNumber) : "disable");
    e.set("Controller_Virtual_Target", c.commandLun ? "" : "disable");
    // "none" stands both for a command LUN that is off and for one without an identifier.
    e.set("Controller_Identifier",
          !c.commandLun || c.commandLunIdentifier.empty() ? "none" : c.commandLunIdentifier);
    e.set("Controller_Cache_Size", std::to_string(c.cacheMegabytes));
    e.set("Controller_Cache_Type", c.cacheType);
    e.set("Controller_Cache_Version", c.cacheVersion);
    e.set("Controller_Cache_Data", c.unflushedData ? "Yes" : "No");
    e.set("Controller_Cache_State", c.cacheState);
    // A timer of DEFAULT is expected as its value, "10"; other settings are expected unchanged.
    e.set("Controller_Cache_Timer",
          kxsim::upper(c.cacheFlushTimer) == "DEFAULT" ? "10" : c.cacheFlushTimer);
    e.set("Controller_Cache_Policy", c.cachePolicy);
    e.set("Controller_Cache_Ups", kxsim::upper(c.ups));
    e.set("Controller_Mirror_Cache", c.mirroredCache ? "enable" : "disable");
    e.set("Controller_Mirror_Cache_State", c.mirroredCache ? c.mirrorState : "");
    e.set("Controller_Node_ID", c.nodeId);
    for (int p = 0; p < 2; ++p) {
        const kxsim::HostPort& hp = c.ports[p];
        // Ports are counted from 0 in the emulator and from 1 in the field names, so ports[0]
        // gives "Controller_Port_1_".
        const std::string prefix = "Controller_Port_" + std::to_string(p + 1) + "_";
        e.set(prefix + "PORT_ID", hp.portId);
        e.set(prefix + "Topology", hp.topology);
        e.set(prefix + "Top_State", hp.topologyState);
        // rfind from position 0 tests for a leading "LOOP", which covers LOOP_SOFT and LOOP_HARD.
        // The loop address fields are set for these topologies only.
        if (kxsim::upper(hp.topology).rfind("LOOP", 0) == 0) {
            e.set(prefix + "AL_PA", hp.alpa);
            const std::string state = hp.alpaState == "negotiated" ? hp.alpa + " negotiated" : hp.alpaState;
            // "not yet negotiated" is tested first and wins for both kinds of loop. A soft loop
            // then gives its address. For other loops the first two characters are kept: address
            // "72" with state "negotiated" makes "72 negotiated" and so "72".
            e.set(prefix + "AL_PA_State", state == "not yet negotiated" ? "Not yet known"
                                          : hp.topology == "LOOP_SOFT" ? hp.alpa
                                                                        : state.substr(0, 2));
        }
    }
    e.set("Controller_Allocation_Class", std::to_string(c.allocationClass));
    e.set("Controller_Scsi_Version", c.scsiVersion);
    e.set("Controller_Remote_Copy_Node", c.remoteCopyNode.empty() ? "none" : c.remoteCopyNode);
    // A charge text containing "BAD" changes three fields together: the charge reads "FAILED", the
    // expiration is dropped and the warning appears. Otherwise the warning is empty.
    const bool bad = kxsim::upper(c.batteryCharge).find("BAD") != std::string::npos;
    e.set("Controller_Battery_Charge", bad ? "FAILED" : c.batteryCharge);
    e.set("Controller_Battery_Expiration", bad ? "" : afterLastColon(c.batteryExpires));
    e.set("Controller_Battery_Warning", bad ? "DANGER: BATTERY FAILED  REPLACE THE CACHE BATTERY" : "");
    return e;
}

// The used-by rows of a container: its users, then a row for every partition without a unit
// and one for the free space.
std::vector<std::vector<std::string>> usedByRows(const kxsim::Subsystem& s, const std::string& name) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& user : s.usersOf(name)) {
        // The cells are user, partition number and blocks. The last two stay empty for a user of
        // the whole container and for a user that is not a unit, such as a storage set, where
        // findUnit gives null.
        std::vector<std::string> row{user, "", ""};
        const kxsim::Unit* u = s.findUnit(user);
        if (u != nullptr && u->partition > 0) {
            row[1] = std::to_string(u->partition);
            row[2] = std::to_string(s.unitBlocks(*u));
        }
        rows.push_back(row);
    }
    const auto* parts = s.partitionsOf(name);
    kxsim::Blocks end = 0;
    // A container without a partition list gives a null pointer, which is replaced by an empty
    // vector so that the loop simply does nothing.
    for (const auto& p : parts ? *parts : std::vector<kxsim::Partition>{}) {
        // A partition with a unit already has its row from the loop over the users; adding it here
        // would count it twice.
        if (s.unitOnPartition(name, p.number) == nullptr) {
            rows.push_back({"unassigned", std::to_string(p.number), std::to_string(p.blocks)});
        }
        // Taking the maximum makes the result independent of the order in which the partitions are
        // stored.
        end = std::max(end, p.start + p.blocks);
    }
    // Only space behind the last partition counts as free. If partitions end at blocks 100 and 150
    // in a container of 200, the row says 50. An unpartitioned container gets no such row.
    if (parts && !parts->empty() && s.containerBlocks(name) > end) {
        rows.push_back({"free", "", std::to_string(s.containerBlocks(name) - end)});
    }
    return rows;
}

// Compares the whole model with the emulator's state, section by section. The size assertions end
// the function on a mismatch, since the loops after them use one index for both sides; later
// sections are then not compared.
void checkModelAgainst(const kxsim::Subsystem& s, int at, const CSubsystemModel& m) {
    // Adds the slot to each failure message, as the callers run the same checks through both
    // slots.
    SCOPED_TRACE("access through slot " + std::to_string(at));
    // Controllers: slot 0 of the model is the controller the commands went to.
    ASSERT_EQ(m.controllerCount, s.controllerCount());
    expectedController(s, at, at).check(*m.ThisController(), "this controller");
    expectedController(s, at, 1 - at).check(*m.OtherController(), "other controller");

    // Devices.
    std::vector<const kxsim::Device*> devices;
    // Devices that are not configured do not appear in the model, so they are filtered out first;
    // after that, index i means the same device on both sides.
    for (const auto& d : s.devices) {
        if (d.configured) devices.push_back(&d);
    }
    ASSERT_EQ(m.devices.size(), devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const kxsim::Device& d = *devices[i];
        const CDeviceRecord& r = m.devices[i];
        Expect e;
        e.set("Device_Status", d.misconfigured ? "bad" : "good");
        e.set("Device_Type", d.type);
        e.set("Device_Name_Start", d.name);
        e.set("Device_Port", std::to_string(d.port));
        e.set("Device_Target", std::to_string(d.target));
        e.set("Device_Lun", std::to_string(d.lun));
        const auto rows = usedByRows(s, d.name);
        e.set("Device_UsedBy_Num", std::to_string(rows.size()));
        e.lists = {{"Device_UsedBy_Num", rows}};
        // Takes the record's own text, so the check of this field passes whatever its spacing. The
        // content is compared after the check, with the blanks collapsed.
        e.set("Device_Information", r.Get("Device_Information"));
        e.set("Device_Transportable", d.transportable ? "enable" : "disable");
        e.set("Device_Transfer",
              kxsim::upper(d.transferRate) == "ASYNCHRONOUS" ? "asynchronous" : d.transferRate);
        e.set("Device_Size", d.initialized ? std::to_string(d.blocks) : "");
        // Set by the lines after the size; the last of them decides.
        e.set("Device_Save_Config", d.saveConfig ? "enable"
                                    : r.Get("Device_Save_Config").empty() ? "" : "disable");
        e.check(r, "device " + d.name);
        EXPECT_EQ(collapsed(r.Get("Device_Information")), d.vendor + " " + d.product + " " + d.revision);
    }

    // Storage sets, with the types the parse derives.
    ASSERT_EQ(m.storageSets.size(), s.sets.size());
    for (std::size_t i = 0; i < s.sets.size(); ++i) {
        const kxsim::StorageSet& set = s.sets[i];
        // The model's type depends on the members. A stripeset with a mirrorset among them becomes
        // "raid10", as S2 does through M2 and M3. A concatset goes by its first member: C1 starts
        // with a plain disk, for which findSet gives null, and becomes "concatJBOD".
        std::string type = set.type;
        if (type == "stripeset") {
            for (const auto& member : set.members) {
                const kxsim::StorageSet* ms = s.findSet(member);
                if (ms && ms->type == "mirrorset") type = "raid10";
            }
        } else if (type == "concatset") {
            const kxsim::StorageSet* first = set.members.empty() ? nullptr : s.findSet(set.members[0]);
            type = first && first->type == "stripeset" ? "concatstripeset"
                   : first && first->type == "raidset" ? "concatraidset"
                                                        : "concatJBOD";
        }
        Expect e;
        e.set("Set_Name_Start", set.name);
        e.set("Set_Type", type);
        auto users = usedByRows(s, set.name);
        // The count is taken before the empty row is added. A set without users thus has a count
        // of "0" but one row of empty cells; the members below follow the same rule.
        e.set("Set_UsedBy_Num", std::to_string(users.size()));
        if (users.empty()) users.push_back({"", "", ""});
        std::vector<std::vector<std::string>> members;
        // States are matched to members by index, so memberStates must be at least as long as
        // members.
        for (std::size_t k = 0; k < set.members.size(); ++k) members.push_back({set.members[k], set.memberStates[k]});
        e.set("Set_Member_Num", std::to_string(members.size()));
        if (members.empty()) members.push_back({"", ""});
        e.lists = {{"Set_UsedBy_Num", users}, {"Set_Member_Num", members}};
        // From here on the tests use the emulator's own type and not the derived one, so a set
        // shown as "raid10" is still expected to have the chunk size of a stripeset.
        const bool hasState = set.type != "failedset";
        e.set("Set_State", hasState ? set.state : "");
        // Neither a spareset nor a failedset is expected to have a size.
        e.set("Set_Size", hasState && set.type != "spareset" ? std::to_string(s.containerBlocks(set.name)) : "");
        const bool guarded = set.type == "mirrorset" || set.type == "raidset";
        e.set("Set_Policy", !guarded ? "" : kxsim::upper(set.policy) == "NOPOLICY" ? "NOPOLICY" : set.policy);
        e.set("Set_Reconstruct", set.type == "raidset" ? set.reconstruct : "");
        e.set("Set_Chunksize", set.type == "stripeset" || set.type == "raidset" ? set.chunksize : "");
        e.set("Set_Autospare", set.type == "failedset" ? (set.autospare ? "enable" : "disable") : "");
        e.set("Set_ReadSource", set.type == "mirrorset" ? set.readSource : "");
        e.set("Set_Copy", set.type == "mirrorset" ? set.copy : "");
        e.set("Set_Members_Present", set.type == "mirrorset" ? std::to_string(set.members.size()) : "");
        e.check(m.storageSets[i], "set " + set.name);
    }

    // Units.
    ASSERT_EQ(m.units.size(), s.units.size());
    int snapshots = 0;
    // The accessed controller's firmware decides which cache fields the units have.
    const kxsim::Controller& here = s.controllers[at];
    for (std::size_t i = 0; i < s.units.size(); ++i) {
        const kxsim::Unit& u = s.units[i];
        Expect e;
        e.set("Unit_Name_Start", u.name);
        e.set("Unit_Uses", u.uses);
        std::string usedBy = u.usedBy;
        // A remote copy set on the unit comes before an association that logs to it, and both come
        // before the unit's own user. A unit on a partition reads "disable" whatever was found
        // here.
        if (const auto* rc = s.remoteCopySetOfUnit(u.name)) usedBy = rc->name;
        else if (const auto* a = s.associationLoggingTo(u.name)) usedBy = a->name;
        e.set("Unit_UsedBy", u.partition > 0 || usedBy.empty() ? "disable" : usedBy);
        e.set("Unit_Partition", u.partition > 0 ? "enable" : "disable");
        e.set("Unit_Partition_Number", u.partition > 0 ? std::to_string(u.partition) : "");
        e.set("Unit_Run_State", u.run ? "enable" : "disable");
        e.set("Unit_Write_Protect", u.writeProtect ? "enable" : "disable");
        e.set("Unit_Read_Cache", u.readCache ? "enable" : "disable");
        e.set("Unit_Readahead_Cache", u.readahead ? "enable" : "disable");
        e.set("Unit_Writeback_Cache", u.writeback ? "enable" : "disable");
        // Up to V85 a single transfer size covers reads and writes; later firmware fills the two
        // separate fields and leaves this one empty.
        e.set("Unit_Cache_Transfer", firmwareAfterV85(here) ? "" : u.maxCached);
        e.set("Unit_Read_Cache_Transfer", firmwareAfterV85(here) ? u.maxReadCached : "");
        e.set("Unit_Write_Cache_Transfer", firmwareAfterV85(here) ? u.maxWriteCached : "");
        e.set("Unit_Access_Id", u.accessId);
        e.set("Unit_State", u.run ? "online" : "available");
        // The preference is stored as a slot but read relative to the accessed controller. A unit
        // that prefers slot 0 reads "this" through slot 0 and "other" through slot 1; a negative
        // value means no preference.
        e.set("Unit_Preferred_Path", u.preferredPath < 0 ? "none" : u.preferredPath == at ? "this" : "other");
        const kxsim::Blocks blocks = s.unitBlocks(u);
        e.set("Unit_Size", std::to_string(blocks));
        e.set("Unit_Lun_ID", u.lunId);
        // One cylinder is 20 * 254 = 5080 blocks and a partly filled one is dropped: 10000000
        // blocks give 1968 cylinders.
        e.set("Unit_Num_Cyl", std::to_string(blocks / (20 * 254)));
        e.set("Unit_Num_Heads", "20");
        e.set("Unit_Num_Sectors_Track", "254");
        e.set("Identifier", u.identifier.empty() ? "none" : u.identifier);
        e.set("Host_Access", kxsim::sameName(u.access, "ALL") ? "ALL"
                             : u.access.empty() || kxsim::sameName(u.access, "None") ? "None"
                                                                                 : accessAsRead(u.access));
        if (s.associationLoggingTo(u.name)) e.set(std::string(keys::kWriteHistoryLog), "enable");
        // The model keeps one blank in front of the snapshot's name, and likewise in front of the
        // source's name below.
        if (const auto* snap = s.currentSnapshotOf(u.name)) e.set(std::string(keys::kCurrentSnapshot), " " + snap->name);
        if (!u.snapshotOf.empty()) {
            e.set(std::string(keys::kSnapshotSource), " " + u.snapshotOf);
            ++snapshots;
        }
        e.check(m.units[i], "unit " + u.name);
    }
    EXPECT_EQ(m.snapshotCount, snapshots);

    // Host connections.
    ASSERT_EQ(m.hostConnections.size(), s.connections.size());
    // The accessed controller is the top one if its SCSI address is 7. A host is on top when it is
    // connected to the accessed controller and that is the top one, or when neither holds. With
    // address 7 here, a host on the other controller is therefore "Online Bottom".
    const bool thisIsTop = here.scsiAddress == 7;
    for (std::size_t i = 0; i < s.connections.size(); ++i) {
        const kxsim::HostConnection& h = s.connections[i];
        Expect e;
        e.set("Host_Name", h.name);
        e.set("Host_Operating_System", h.operatingSystem);
        e.set("Host_Controller", h.controller == at ? "THIS" : "OTHER");
        e.set("Host_Port", std::to_string(h.port));
        // An offline host is expected without an address.
        e.set("Host_Address", h.online ? h.address : "");
        e.set("Host_Status", !h.online ? "Offline"
                             : (h.controller == at) == thisIsTop ? "Online Top"
                                                                 : "Online Bottom");
        e.set("Unit_Offset", std::to_string(h.unitOffset));
        e.set("Host_ID", h.hostId);
        e.set("Port_ID", h.adapterId);
        e.check(m.hostConnections[i], "host " + h.name);
    }

    // Remote copy sets and associations (read only when remote copy is configured).
    if (here.remoteCopyNode.empty()) return;
    ASSERT_EQ(m.remoteCopySets.size(), s.remoteCopySets.size());
    for (std::size_t i = 0; i < s.remoteCopySets.size(); ++i) {
        const kxsim::RemoteCopySet& rc = s.remoteCopySets[i];
        Expect e;
        e.set("RC_Name", rc.name);
        e.set("RC_Uses", rc.unit);
        const kxsim::Association* a = s.associationOf(rc.name);
        e.set("RC_UsedBy", a ? a->name : "disable");
        // The initiator is the accessed controller's node name and the unit, joined by one
        // backslash.
        e.set("RC_Initiator", here.remoteCopyNode + "\\" + rc.unit);
        e.set("RC_Operation_Mode", rc.operationMode);
        e.set("RC_Error_Mode", rc.errorMode);
        e.set("RC_Failover_Mode", rc.failoverMode);
        e.set("RC_Outstanding_IO", std::to_string(rc.outstandingIos));
        e.set("RC_Lun_Id", rc.lunId);
        e.set("RC_Target_Num", std::to_string(rc.targets.size()));
        std::vector<std::vector<std::string>> targets;
        // A set without targets keeps an empty list here; unlike the storage sets, it gets no row
        // of empty cells.
        for (const auto& t : rc.targets) targets.push_back({t.name, t.state});
        e.lists = {{"RC_Target_Num", targets}};
        e.check(m.remoteCopySets[i], "remote copy set " + rc.name);
    }
    // Without remote copy sets the associations are not compared either.
    if (s.remoteCopySets.empty()) return;
    ASSERT_EQ(m.associations.size(), s.associations.size());
    for (const auto& a : s.associations) {
        // The model keeps associations in a map by name, so they are looked up and not matched by
        // position. The assertion must come before the iterator is used.
        auto it = m.associations.find(a.name);
        ASSERT_NE(it, m.associations.end()) << a.name;
        Expect e;
        e.set(std::string(keys::kAssocName), a.name);
        e.set("Assoc_Fail_All", a.failAll ? "enable" : "disable");
        e.set("Assoc_Order_All", a.orderAll ? "enable" : "disable");
        e.set("Assoc_Log", a.logUnit.empty() ? "disable" : a.logUnit);
        std::vector<std::vector<std::string>> members;
        // The second cell of a member row is expected to be empty.
        for (const auto& name : a.members) members.push_back({name, ""});
        e.lists = {{"Assoc_Member_Num", members}};
        e.check(it->second, "association " + a.name);
    }
}

// More of everything: loops on the host ports, striped mirrors, a concatenated set, an
// unassigned partition, snapshots, a log unit, preferred paths, several hosts with access,
// a stopped unit, a bad battery, a remote copy set with two targets and one with none.
kxsim::Subsystem richerSubsystem() {
    // Starts from the default subsystem and relies on what it holds: R1, D1, D2 and D5, a first
    // unit, a first remote copy set and a first association must be there.
    kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
    kxsim::Controller& c0 = s.controllers[0];
    c0.ports[0].topology = "LOOP_SOFT";
    c0.ports[0].topologyState = "loop up";
    c0.ports[0].alpa = "71";
    c0.copyrightLine = true;
    c0.cachePolicy = "A";
    // A value other than DEFAULT, so that the timer is expected as it stands.
    c0.cacheFlushTimer = "30";
    c0.unflushedData = true;
    c0.batteryCharge = "BATTERY BAD";
    c0.ups = "node_only";
    c0.commandLunIdentifier.clear();
    kxsim::Controller& c1 = s.controllers[1];
    c1.ports[0].topology = "LOOP_HARD";
    c1.ports[0].topologyState = "loop up";
    c1.ports[0].alpa = "72";
    c1.ports[1].topology = "LOOP_HARD";
    c1.ports[1].topologyState = "loop down";
    c1.ports[1].alpa = "73";
    // Leads to "Not yet known" in expectedController, although the port has an address.
    c1.ports[1].alpaState = "not yet negotiated";
    c1.mirroredCache = false;
    c1.batteryCharge = "MORE THAN 50% CHARGED";

    // Gives each member the state "NORMAL", which keeps the states as long as the member list.
    // Whatever is not set here keeps the default of StorageSet.
    auto set = [](std::string name, std::string type, std::vector<std::string> members) {
        kxsim::StorageSet st;
        st.name = std::move(name);
        st.type = std::move(type);
        st.members = std::move(members);
        st.memberStates.assign(st.members.size(), "NORMAL");
        st.initialized = true;
        return st;
    };
    kxsim::StorageSet m2 = set("M2", "mirrorset", {"DISK20100", "DISK50100"});
    m2.policy = "NOPOLICY";
    m2.memberStates[1] = "COPYING";
    m2.state = "REDUCED";
    // The four insertions go to positions 2 to 5 in turn, so M2, M3, S2 and C1 stand in this order
    // behind the first two default sets. R1 is looked up after them, because an insertion can move
    // the elements and leave an earlier pointer stale.
    s.sets.insert(s.sets.begin() + 2, m2);
    s.sets.insert(s.sets.begin() + 3, set("M3", "mirrorset", {"DISK60100", "DISK20200"}));
    s.sets.insert(s.sets.begin() + 4, set("S2", "stripeset", {"M2", "M3"}));
    s.sets.insert(s.sets.begin() + 5, set("C1", "concatset", {"DISK10200"}));
    // No unit is placed on this partition, so it gives R1 an "unassigned" row.
    s.findSet("R1")->partitions.push_back({3, 10000000, 40000000});
    s.failedset().autospare = true;

    kxsim::Device* d = s.findDevice("DISK10200");
    d->transportable = true;
    d->transferRate = "ASYNCHRONOUS";
    d->saveConfig = true;

    // A copy of the first unit, so fields not set below keep that unit's values.
    kxsim::Unit d6 = s.units[0];
    d6.name = "D6";
    d6.uses = "S2";
    d6.identifier = "6";
    d6.lunId = "6000-1FE1-0001-3F00-0009-1230-0001-0006";
    d6.run = false;
    d6.snapshotOf = "D1";
    d6.accessId = "3";
    s.units.push_back(d6);
    // Copied from D6 and not from the default unit, so the snapshot source has to be cleared and
    // the run state turned on again.
    kxsim::Unit d7 = d6;
    d7.name = "D7";
    d7.uses = "C1";
    d7.run = true;
    d7.snapshotOf.clear();
    d7.writeProtect = true;
    d7.readCache = false;
    d7.readahead = false;
    d7.lunId = "6000-1FE1-0001-3F00-0009-1230-0001-0007";
    s.units.push_back(d7);
    // The units are looked up after both push_back calls, which may move the elements. With one
    // unit preferring each slot, "this" and "other" both occur whichever slot is accessed.
    s.findUnit("D1")->preferredPath = 0;
    s.findUnit("D2")->preferredPath = 1;
    // Two hosts in the list, so the expected text needs the wide gap that accessAsRead builds.
    s.findUnit("D2")->access = "!NEWCON01 BUILDNG2A";
    s.findUnit("D5")->access = "None";

    s.remoteCopySets[0].targets.push_back({"BUILDNG3\\D1", "COPYING"});
    // Copied after the second target was added, hence the clear below that leaves RC2 with no
    // targets at all.
    kxsim::RemoteCopySet rc2 = s.remoteCopySets[0];
    rc2.name = "RC2";
    rc2.unit = "D7";
    rc2.operationMode = "ASYNCHRONOUS";
    rc2.errorMode = "FAILSAFE";
    rc2.failoverMode = "AUTO";
    rc2.outstandingIos = 240;
    rc2.lunId = "6000-1FE1-0001-3F00-0009-1230-0001-00A2";
    rc2.targets.clear();
    s.remoteCopySets.push_back(rc2);
    s.associations[0].members.push_back("RC2");
    s.associations[0].failAll = true;
    // Makes D2 the log unit, so its write history log field is expected to read "enable".
    s.associations[0].logUnit = "D2";
    return s;
}

TEST(EmulatorReplies, TheDefaultSubsystemParsesToTheEmulatorsState) {
    for (int at = 0; at < 2; ++at) {
        // A new pair and a new parser for each slot, so the second scan cannot see anything left
        // by the first.
        kxsim::ControllerPair pair;
        CCliReplyParser p{kxwin::kxr59Layouts()};
        std::vector<std::string> warnings;
        // Set before the scan, so that it catches warnings from the first reply on. The default
        // subsystem must cause none.
        p.SetWarningHandler([&](const std::string& w) { warnings.push_back(w); });
        scan(pair, at, p);
        EXPECT_TRUE(warnings.empty());
        checkModelAgainst(pair.snapshot(), at, p.Model());
        // An empty text means that checkModel found nothing to object to.
        EXPECT_EQ(fuzz::checkModel(p.Model()), "");
    }
}

TEST(EmulatorReplies, ARicherSubsystemParsesToTheEmulatorsState) {
    for (int at = 0; at < 2; ++at) {
        kxsim::ControllerPair pair(richerSubsystem());
        CCliReplyParser p{kxwin::kxr59Layouts()};
        scan(pair, at, p);
        checkModelAgainst(pair.snapshot(), at, p.Model());
    }
}

TEST(EmulatorReplies, ASingleControllerIsScannedWithoutTheOther) {
    kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
    s.redundancy = kxsim::Redundancy::Single;
    // Without a node name the remote copy part is not read, which is why the model must have no
    // remote copy sets below.
    s.controllers[0].remoteCopyNode.clear();
    kxsim::ControllerPair pair(s);
    CCliReplyParser p{kxwin::kxr59Layouts()};
    scan(pair, 0, p);
    const CSubsystemModel& m = p.Model();
    EXPECT_EQ(m.controllerCount, 1);
    EXPECT_EQ(m.ThisController()->Get("Controller_Redundancy"), "single");
    EXPECT_EQ(m.ThisController()->Get("Controller_Remote_Copy_Node"), "none");
    // The other controller's record must equal one newly made from the layout, which shows that no
    // reply wrote into it.
    EXPECT_TRUE(*m.OtherController() == CControllerRecord(*kxwin::kxr59Layouts().controller));
    EXPECT_EQ(m.units.size(), s.units.size());
    EXPECT_TRUE(m.remoteCopySets.empty());
}

}  // namespace
