/*
 * Sets up a model with its record layouts and compares two models.
 */
#include "window/model/subsystem_model.h"

namespace kxwin {

CSubsystemModel::CSubsystemModel(const ModelLayouts& layouts) : layouts_(layouts) {}

bool CSubsystemModel::operator==(const CSubsystemModel& o) const {
    // Lists compare in order, so the same units rearranged make a difference; layouts_ takes no
    // part.
    return status == o.status && controllerCount == o.controllerCount &&
           controllers == o.controllers && devices == o.devices &&
           storageSets == o.storageSets && units == o.units &&
           remoteCopySets == o.remoteCopySets && associations == o.associations &&
           snapshotCount == o.snapshotCount && hostConnections == o.hostConnections;
}

}  // namespace kxwin
