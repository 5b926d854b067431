// What a unit is used for and whether an operation may be done to it, and the source-unit
// descriptor of the Expand and Create Snapshot commands.
#include "platform/ui/effects.h"
#include "window/command/source_unit_info.h"
#include "window/command/subsystem_helper.h"
#include "window/command/text_compare.h"
#include "window/model/field_tables.h"

namespace kxwin {

using namespace text;

namespace {

// The pointer goes into model.units, so it holds only as long as that vector is not changed. A
// negative or too large index gives null, which lets callers pass on the -1 of a failed search.
const CUnitRecord* unitAt(const CSubsystemModel& model, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= model.units.size()) return nullptr;
    return &model.units[static_cast<std::size_t>(index)];
}

// Both fields are compared as text with letter case counting, so a use count that is empty or
// written "00" does not pass as free.
bool freeGood(const CDeviceRecord& d) {
    return d.Get("Device_UsedBy_Num") == "0" && d.Get("Device_Status") == "good";
}

}  // namespace

double CSubsystemHelper::BlocksToGigabytes(std::string_view blocks) {
    // Blocks are 512 bytes and a gigabyte is 1e9 bytes: "2000000" gives 1.024. Text without
    // leading digits reads as 0.
    return static_cast<double>(toNumber(blocks)) * 512.0 / 1e9;
}

// ---------------------------------------------------------------- usage tests

int CSubsystemHelper::IsRemoteCopySetUnit(int unitIndex) const {
    return FindRemoteCopySetOfUnit(unitIndex) >= 0 ? 1 : 0;
}

// A unit counts when the Assoc_Log field of an association holds its name, letter case included.
// An index outside the model gives 0.
int CSubsystemHelper::IsAssociationMember(int unitIndex) const {
    const CSubsystemModel& model = CurrentModel();
    const CUnitRecord* u = unitAt(model, unitIndex);
    if (!u) return 0;
    for (const auto& [name, assoc] : model.associations)
        if (assoc.Get("Assoc_Log") == u->Get(m_profile.fields.unitName)) return 1;
    return 0;
}

// Reached by exclusion: the unit is in use, but neither an association nor a remote copy set of
// this model accounts for it. The used-by field says "disable" for a unit that is not in use.
int CSubsystemHelper::IsRemoteCopyTarget(int unitIndex) const {
    const CUnitRecord* u = unitAt(CurrentModel(), unitIndex);
    if (!u) return 0;
    return u->Get(m_profile.fields.unitUsedBy) != "disable" && !IsAssociationMember(unitIndex) &&
                   !IsRemoteCopySetUnit(unitIndex)
               ? 1
               : 0;
}

int CSubsystemHelper::IsSnapshotUnit(int unitIndex) const {
    const CUnitRecord* u = unitAt(CurrentModel(), unitIndex);
    return u && u->Get(keys::kSnapshotSource) != "disable" ? 1 : 0;
}

// Gives the index of the first set whose RC_Uses names the unit, or -1. FindUnitOfRemoteCopySet is
// the reverse search and ignores letter case in the same way, so the two agree on what matches.
int CSubsystemHelper::FindRemoteCopySetOfUnit(int unitIndex) const {
    const CSubsystemModel& model = CurrentModel();
    const CUnitRecord* u = unitAt(model, unitIndex);
    if (!u) return -1;
    for (std::size_t i = 0; i < model.remoteCopySets.size(); ++i)
        if (iequals(model.remoteCopySets[i].Get("RC_Uses"), u->Get(m_profile.fields.unitName)))
            return static_cast<int>(i);
    return -1;
}

int CSubsystemHelper::FindUnitOfRemoteCopySet(int remoteCopySetIndex) const {
    const CSubsystemModel& model = CurrentModel();
    if (remoteCopySetIndex < 0 ||
        static_cast<std::size_t>(remoteCopySetIndex) >= model.remoteCopySets.size())
        return -1;
    const std::string& uses =
        model.remoteCopySets[static_cast<std::size_t>(remoteCopySetIndex)].Get("RC_Uses");
    for (std::size_t i = 0; i < model.units.size(); ++i)
        if (iequals(model.units[i].Get(m_profile.fields.unitName), uses)) return static_cast<int>(i);
    return -1;
}

// An unknown set name gives an empty string.
std::string CSubsystemHelper::GetRemoteCopySetUnit(std::string_view remoteCopySetName) const {
    for (const CRemoteCopySetRecord& rc : CurrentModel().remoteCopySets)
        if (iequals(rc.Get("RC_Name"), remoteCopySetName)) return rc.Get("RC_Uses");
    return {};
}

int CSubsystemHelper::HasRemoteCopyConnections() const {
    const CSubsystemModel& model = CurrentModel();
    const CControllerRecord* c = model.ThisController();
    // A node name of "none" settles the answer before any host connection is looked at. Without a
    // controller record the connections alone decide.
    if (c && iequals(c->Get("Controller_Remote_Copy_Node"), "none")) return 0;
    for (const CHostConnectionRecord& h : model.hostConnections) {
        const std::string& os = h.Get("Host_Operating_System");
        if (iequals(os, "PPRC_INITIATOR") || iequals(os, "PPRC_TARGET")) return 1;
    }
    return 0;
}

// ---------------------------------------------------------------- capability tests

int CSubsystemHelper::IsRemoteCopyCapable(int unitIndex) const {
    const CSubsystemModel& model = CurrentModel();
    const CUnitRecord* u = unitAt(model, unitIndex);
    if (!u) return 0;
    // GetUnitSet reports through these two. CanBeAssociationLog and Load start them with the same
    // values, those of a unit without a set.
    int type = kSetNone, state = kStateGood;
    const int setIndex = GetUnitSet(model, unitIndex, type, state);
    std::string display;
    const CStorageSetRecord* set =
        setIndex >= 0 ? &model.storageSets[static_cast<std::size_t>(setIndex)] : nullptr;
    // The state is that of the set when the unit is built on one, otherwise that of its single
    // device. If neither is found, display stays empty and the unit is not taken as failed.
    if (set) {
        display = GetDisplayState(set->Get("Set_State"));
    } else {
        const int d = FindDevice(model, u->Get(m_profile.fields.unitUses));
        if (d >= 0) display = GetDisplayState(model.devices[static_cast<std::size_t>(d)].Get("Device_Status"));
    }
    if (display == "Failed") return 0;
    // Types that stripe need a chunk size of at least 64: "128" passes, "32" does not. A chunk
    // size that is not a number reads as 0 and fails, as does a set that was not found. Other
    // types have no such condition.
    if (type == kSetStripeset || type == kSetRaid10 || type == kSetRaidset)
        return set && toInt(set->Get("Set_Chunksize")) >= 64 ? 1 : 0;
    return 1;
}

int CSubsystemHelper::IsRemoteCopySetUnitCapable(int remoteCopySetIndex) const {
    const int unit = FindUnitOfRemoteCopySet(remoteCopySetIndex);
    // A set whose unit is not in the model counts as not capable.
    return unit < 0 ? 0 : IsRemoteCopyCapable(unit);
}

int CSubsystemHelper::CanBeAssociationLog(int unitIndex) const {
    const CSubsystemModel& model = CurrentModel();
    const CUnitRecord* u = unitAt(model, unitIndex);
    if (!u) return 0;
    int type = kSetNone, state = kStateGood;
    GetUnitSet(model, unitIndex, type, state);
    // Only types that keep mirrored copies may hold the log.
    if (type != kSetMirrorset && type != kSetRaid10) return 0;
    // The unit must be online, unused and open to no host, with write-back off and both read
    // caches on. An absent field fails its test, except Unit_Partition, where only "enable" rules
    // the unit out.
    return iequals(u->Get("Unit_State"), "online") && iequals(u->Get(m_profile.fields.unitUsedBy), "disable") &&
                   !iequals(u->Get("Unit_Partition"), "enable") &&
                   iequals(u->Get("Unit_Writeback_Cache"), "disable") &&
                   iequals(u->Get("Unit_Run_State"), "enable") &&
                   iequals(u->Get("Unit_Write_Protect"), "disable") &&
                   iequals(u->Get("Unit_Read_Cache"), "enable") &&
                   iequals(u->Get("Unit_Readahead_Cache"), "enable") &&
                   iequals(u->Get("Host_Access"), "None")
               ? 1
               : 0;
}

double CSubsystemHelper::GetSetCapacity(int setIndex) const {
    const CSubsystemModel& model = CurrentModel();
    if (setIndex < 0 || static_cast<std::size_t>(setIndex) >= model.storageSets.size()) return 0;
    const CStorageSetRecord& set = model.storageSets[static_cast<std::size_t>(setIndex)];
    // The size the set itself reports comes first; the member devices are added up only when that
    // field is empty.
    if (!set.Get("Set_Size").empty()) return BlocksToGigabytes(set.Get("Set_Size"));
    double total = 0;
    const std::size_t n = usableCount(set, "Set_Member_Num");
    for (std::size_t k = 0; k < n; ++k) {
        const int d = FindDevice(model, set.Entry("Set_Member", k));
        // A member name that is not a device adds nothing to the total.
        if (d >= 0) total += BlocksToGigabytes(model.devices[static_cast<std::size_t>(d)].Get("Device_Size"));
    }
    return total;
}

int CSubsystemHelper::HasFreeGoodDevices(int count) const {
    int n = 0;
    for (const CDeviceRecord& d : CurrentModel().devices)
        if (freeGood(d)) ++n;
    return n >= count ? 1 : 0;
}

int CSubsystemHelper::HasUnusedSetOfType(int type) const {
    // Type 0 asks for a stripeset and any other value for a raidset. CanExpandUnit passes 0 and 4.
    const std::string_view wanted = type == 0 ? "stripeset" : "raidset";
    for (const CStorageSetRecord& set : CurrentModel().storageSets)
        if (set.Get("Set_Type") == wanted && set.Get("Set_UsedBy_Num") == "0") return 1;
    return 0;
}

int CSubsystemHelper::HasFreeDeviceOfSize(double gigabytes) const {
    for (const CDeviceRecord& d : CurrentModel().devices)
        if (freeGood(d) && BlocksToGigabytes(d.Get("Device_Size")) >= gigabytes) return 1;
    return 0;
}

// Asks whether free devices can reach the size together, so at least two are needed;
// HasFreeDeviceOfSize answers for a single one.
int CSubsystemHelper::HasFreeDevicesTotalling(double gigabytes) const {
    int n = 0;
    double total = 0;
    for (const CDeviceRecord& d : CurrentModel().devices) {
        if (!freeGood(d)) continue;
        ++n;
        total += BlocksToGigabytes(d.Get("Device_Size"));
    }
    return n >= 2 && total >= gigabytes ? 1 : 0;
}

int CSubsystemHelper::HasUnusedStripesetOfSize(double gigabytes) const {
    const CSubsystemModel& model = CurrentModel();
    for (std::size_t i = 0; i < model.storageSets.size(); ++i) {
        const CStorageSetRecord& set = model.storageSets[i];
        // Type and use are tested first, so the capacity, which may take a walk over the members,
        // is worked out only for unused stripesets.
        if (set.Get("Set_Type") == "stripeset" && set.Get("Set_UsedBy_Num") == "0" &&
            GetSetCapacity(static_cast<int>(i)) >= gigabytes)
            return 1;
    }
    return 0;
}

int CSubsystemHelper::HasFreeStorageOfSize(const CSourceUnitInfo& unit) const {
    // One device, several devices together or an unused stripeset will do. For a 50 GB source, two
    // free devices of 30 GB fail the first test and pass the second with 60.
    return HasFreeDeviceOfSize(unit.m_capacity) || HasFreeDevicesTotalling(unit.m_capacity) ||
                   HasUnusedStripesetOfSize(unit.m_capacity)
               ? 1
               : 0;
}

int CSubsystemHelper::CanExpandUnit(const CSourceUnitInfo& unit) const {
    // Each type needs a least number of free good devices: two for a stripeset, three for a
    // raidset, one for a unit on a single device. An unused set of the same type also serves the
    // first two. Other types cannot be expanded.
    switch (unit.m_setType) {
    case kSetStripeset:
        return HasFreeGoodDevices(2) || HasUnusedSetOfType(0) ? 1 : 0;
    case kSetRaidset:
        return HasFreeGoodDevices(3) || HasUnusedSetOfType(4) ? 1 : 0;
    case kSetNone:
        return HasFreeGoodDevices(1);
    default:
        return 0;
    }
}

int CSubsystemHelper::CanCreateSnapshot(const CSourceUnitInfo& unit) const {
    // Works on the descriptor that CSourceUnitInfo::Load fills, so Load must have succeeded first.
    // The tests run from the unit's own state to the search for storage, and a single failure
    // gives 0.
    if (IsAssociationMember(unit.m_unitIndex) || IsRemoteCopySetUnit(unit.m_unitIndex)) return 0;
    // The limit itself is refused: 1000000000 blocks make exactly 512 GB and fail.
    if (!(unit.m_capacity < 512.0)) return 0;
    if (!unit.m_unit || unit.m_unit->Get("Unit_Preferred_Path") == "none") return 0;
    if (unit.m_transportable || unit.m_beingSnapshotted || unit.m_snapshot) return 0;
    if (!HasFreeStorageOfSize(unit)) return 0;
    // The last condition: the source must have write-back caching on.
    return unit.m_writeback ? 1 : 0;
}

// ---------------------------------------------------------------- the descriptor

void CSourceUnitInfo::StripNamePrefix(std::string& name) {
    // At most one marker is removed, the first in this order that matches, and letter case counts:
    // "RcD1" becomes "D1", while "tlD2" becomes "lD2". An empty name or one shorter than a marker
    // simply does not match.
    for (std::string_view marker : {"Rc", "t", "l", "s"}) {
        if (name.compare(0, marker.size(), marker) == 0) {
            name.erase(0, marker.size());
            return;
        }
    }
}

// Returns 1 when the descriptor is filled, or 0 after a message box. The caller's unitName loses
// its prefix too. The descriptor keeps pointers to the frame and into the model's vectors, so it
// must not be used after either is gone or the vectors have changed; load it again then.
int CSourceUnitInfo::Load(CCommandContext& frame, std::string& unitName) {
    using platform::ui::MB_OK;
    m_frame = &frame;
    CSubsystemHelper& helper = frame.GetHelper();
    m_model = &helper.CurrentModel();
    StripNamePrefix(unitName);
    m_unitName = unitName;

    m_unitIndex = helper.GetUnitIndex(m_unitName);
    if (m_unitIndex < 0) {
        platform::ui::messageBox(nullptr, "Unit " + m_unitName + " not found in sub system.",
                                 "Initializing Source Unit", MB_OK);
        return 0;
    }
    m_unit = &m_model->units[static_cast<std::size_t>(m_unitIndex)];
    int type = kSetNone, state = kStateGood;
    m_setIndex = helper.GetUnitSet(*m_model, m_unitIndex, type, state);
    m_setType = type;

    // A unit without a set sits directly on one device, found through the field that says what the
    // unit uses. Only such a unit can be transportable.
    if (m_setType == kSetNone) {
        m_singleDevice = 1;
        m_deviceIndex = helper.FindDevice(*m_model, m_unit->Get(helper.Profile().fields.unitUses));
        if (m_deviceIndex < 0) {
            platform::ui::messageBox(nullptr, "Unit " + m_unitName + " is a JBOD but device not found.",
                                     "Initializing Source Unit", MB_OK);
            return 0;
        }
        m_device = &m_model->devices[static_cast<std::size_t>(m_deviceIndex)];
        m_transportable = iequals(m_device->Get("Device_Transportable"), "enable") ? 1 : 0;
        m_storageName = m_device->Get(helper.Profile().fields.deviceName);
    } else {
        m_singleDevice = 0;
        m_transportable = 0;
        if (m_setIndex >= 0) {
            m_set = &m_model->storageSets[static_cast<std::size_t>(m_setIndex)];
            m_storageName = m_set->Get(helper.Profile().fields.setName);
        }
    }

    // Has to follow the branch above, since it reads m_singleDevice, m_device and m_set.
    BuildMemberList();
    m_capacity = CSubsystemHelper::BlocksToGigabytes(m_unit->Get("Unit_Size"));
    // Write-back counts as on for any text but "disable", while the partition flag below is set
    // only by "enable". An empty field therefore gives 1 here and 0 there.
    m_writeback = m_unit->Get("Unit_Writeback_Cache") != "disable" ? 1 : 0;
    // This flag marks a unit that has a snapshot, the next one a unit that is a snapshot.
    // CanExpand and CanCreateSnapshot refuse both.
    m_beingSnapshotted = m_unit->Get(keys::kCurrentSnapshot) != "disable" ? 1 : 0;
    m_snapshot = m_unit->Get(keys::kSnapshotSource) != "disable" ? 1 : 0;
    m_partition = m_unit->Get("Unit_Partition") == "enable" ? 1 : 0;
    m_remoteCopyUnit = helper.IsRemoteCopySetUnit(m_unitIndex);
    m_remoteCopyTarget = helper.IsRemoteCopyTarget(m_unitIndex);
    m_writeHistoryLog = m_unit->Get(keys::kWriteHistoryLog) != "disable" ? 1 : 0;
    return 1;
}

void CSourceUnitInfo::BuildMemberList() {
    // Starting from an empty list lets the method run again without doubling entries.
    m_members.clear();
    m_memberCount = 0;
    if (!m_frame || !m_model) return;
    const CSubsystemHelper& helper = m_frame->GetHelper();
    const CSubsystemModel& model = *m_model;
    auto addDevice = [&](std::string_view name) {
        const int d = helper.FindDevice(model, name);
        // Names that match no device are left out, so m_memberCount can be lower than the count in
        // the set's record.
        if (d < 0) return;
        const CDeviceRecord& dev = model.devices[static_cast<std::size_t>(d)];
        m_members.push_back({dev.Get(helper.Profile().fields.deviceName),
                             CSubsystemHelper::BlocksToGigabytes(dev.Get("Device_Size")),
                             SourceMemberEntry::kDevice, dev.Get("Device_Status")});
    };

    if (m_singleDevice) {
        // The entry of a single device carries an empty status, unlike those addDevice makes,
        // which carry Device_Status.
        if (m_device)
            m_members.push_back({m_device->Get(helper.Profile().fields.deviceName),
                                 CSubsystemHelper::BlocksToGigabytes(m_device->Get("Device_Size")),
                                 SourceMemberEntry::kDevice, std::string()});
    } else if (m_set) {
        const std::string& type = m_set->Get("Set_Type");
        const std::size_t n = usableCount(*m_set, "Set_Member_Num");
        // Decides whether the member names are devices or sets. "raidset" lists devices and
        // "raid10" lists sets. A type containing "concat" lists sets too, except "concatJBOD",
        // whose members are devices.
        if ((type != "raid10" && !contains(type, "concat")) || type == "concatJBOD") {
            for (std::size_t k = 0; k < n; ++k) addDevice(m_set->Entry("Set_Member", k));
        } else {
            // The members are sets; their members are the devices.
            for (std::size_t k = 0; k < n; ++k) {
                const std::string& memberName = m_set->Entry("Set_Member", k);
                const CStorageSetRecord* member = nullptr;
                for (const CStorageSetRecord& s : model.storageSets)
                    if (iequals(s.Get(helper.Profile().fields.setName), memberName)) {
                        member = &s;
                        break;
                    }
                // An unknown set is passed over and the others still contribute. The search goes
                // down one level: a name inside the member set must be a device to be added.
                if (!member) continue;
                const std::size_t m = usableCount(*member, "Set_Member_Num");
                for (std::size_t j = 0; j < m; ++j) addDevice(member->Entry("Set_Member", j));
            }
        }
    }
    m_memberCount = static_cast<int>(m_members.size());
}

int CSourceUnitInfo::CanExpand() const {
    // A unit with any of these uses keeps its size, whatever storage is free.
    if (m_partition || m_remoteCopyUnit || m_remoteCopyTarget || m_writeHistoryLog ||
        m_beingSnapshotted || m_snapshot)
        return 0;
    if (m_setType != kSetStripeset && m_setType != kSetRaidset && m_setType != kSetNone) return 0;
    if (!m_frame) return 0;
    // Free storage is not enough: a unit that already has 24 members is refused, one with 23 may
    // still grow.
    return m_frame->GetHelper().CanExpandUnit(*this) && m_memberCount < 24 ? 1 : 0;
}

}  // namespace kxwin
