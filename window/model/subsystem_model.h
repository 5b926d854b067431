// The model of one storage subsystem: its two controllers, physical devices, storage sets,
// units, host connections, remote copy sets and associations, each kind in reply order.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "window/model/field_tables.h"
#include "window/model/records.h"

namespace kxwin {

class CSubsystemModel {
public:
    explicit CSubsystemModel(const ModelLayouts& layouts);

    const ModelLayouts& Layouts() const { return layouts_; }

    // "status" = "good", set when the model is made.
    CNameValuePair status{"status", "good"};
    // 0 until the first "sho this" reply has been read, then 1 (single) or 2 (dual pair).
    int controllerCount = 0;
    // Slot 0: the controller the connection goes through ("this"); slot 1: the other. Both
    // are made together on the first controller parse; empty before.
    std::array<std::optional<CControllerRecord>, 2> controllers;
    std::vector<CDeviceRecord> devices;
    std::vector<CStorageSetRecord> storageSets;
    std::vector<CUnitRecord> units;
    std::vector<CRemoteCopySetRecord> remoteCopySets;
    // Association name (exact text, case counts) to its record.
    std::map<std::string, CAssociationRecord> associations;
    // Units found to be a snapshot of another unit in the last unit parse.
    int snapshotCount = 0;
    std::vector<CHostConnectionRecord> hostConnections;

    // The controller records, null while the slot is empty.
    CControllerRecord* ThisController() { return controllers[0] ? &*controllers[0] : nullptr; }
    const CControllerRecord* ThisController() const {
        return controllers[0] ? &*controllers[0] : nullptr;
    }
    CControllerRecord* OtherController() { return controllers[1] ? &*controllers[1] : nullptr; }
    const CControllerRecord* OtherController() const {
        return controllers[1] ? &*controllers[1] : nullptr;
    }

    // Fresh records of this model's layouts.
    CControllerRecord NewController() const { return CControllerRecord(*layouts_.controller); }
    CDeviceRecord NewDevice() const { return CDeviceRecord(*layouts_.device); }
    CStorageSetRecord NewStorageSet() const { return CStorageSetRecord(*layouts_.storageSet); }
    CUnitRecord NewUnit() const { return CUnitRecord(*layouts_.unit); }
    CHostConnectionRecord NewHostConnection() const {
        return CHostConnectionRecord(*layouts_.hostConnection);
    }
    CRemoteCopySetRecord NewRemoteCopySet() const {
        return CRemoteCopySetRecord(*layouts_.remoteCopySet);
    }
    CAssociationRecord NewAssociation() const {
        return CAssociationRecord(*layouts_.association);
    }

    bool operator==(const CSubsystemModel& o) const;

private:
    ModelLayouts layouts_;
};

}  // namespace kxwin
