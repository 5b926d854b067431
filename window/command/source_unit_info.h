// The descriptor of one virtual disk (unit) that the Expand and Create Snapshot commands
// build for the unit selected in the virtual-disk list: where the unit lies, its member
// devices with their capacities, its capacity and the flags that forbid an expansion or a
// snapshot. It points into the model current at Load, so it is used only until the next
// rescan.
#pragma once

#include <string>
#include <vector>

#include "window/command/command_context.h"
#include "window/model/records.h"
#include "window/model/subsystem_model.h"

namespace kxwin {

// One entry of a member or candidate list.
struct SourceMemberEntry {
    enum Kind : int { kUnusedStripeset = 0, kUnusedRaidset = 4, kDevice = 5 };
    std::string name;       // a device or storage-set name
    double capacity = 0;    // gigabytes of 10^9 bytes
    int kind = kDevice;
    std::string status;     // "Device_Status" or "Set_Status"; may be empty
};

class CSourceUnitInfo {
public:
    CSourceUnitInfo() = default;

    // Describes the unit named as in the first column of the virtual-disk list (the name is
    // changed in place: its list marker goes). 1 when complete; 0 after a message box.
    int Load(CCommandContext& frame, std::string& unitName);
    // Removes the first of the list markers "Rc", "t", "l", "s" that the name begins with.
    static void StripNamePrefix(std::string& name);
    void BuildMemberList();
    int CanExpand() const;
    const std::string& GetName() const { return m_unitName; }
    const std::string& GetStorageName() const { return m_storageName; }

    CCommandContext* m_frame = nullptr;
    const CSubsystemModel* m_model = nullptr;
    std::string m_unitName;
    int m_singleDevice = 0;
    const CUnitRecord* m_unit = nullptr;
    const CStorageSetRecord* m_set = nullptr;
    const CDeviceRecord* m_device = nullptr;
    int m_unitIndex = 0;
    int m_setIndex = 0;
    int m_deviceIndex = 0;
    int m_memberCount = 0;
    double m_capacity = 0;
    int m_setType = 0;
    std::string m_storageName;
    int m_writeback = 0;
    int m_transportable = 0;
    int m_snapshot = 0;
    int m_beingSnapshotted = 0;
    int m_partition = 0;
    int m_remoteCopyUnit = 0;
    int m_remoteCopyTarget = 0;
    int m_writeHistoryLog = 0;
    std::vector<SourceMemberEntry> m_members;
};

}  // namespace kxwin
