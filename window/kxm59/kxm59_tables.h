// The field tables of Kxm59Window's records (the KXM59 family): controllers with two host
// ports, devices that know whether they are local or remote, storage sets with their
// disaster-tolerance switch, and units with an error mode. The family has no host
// connections, remote copy sets or associations.
#pragma once

#include "window/model/field_tables.h"

namespace kxm59 {

const kxwin::ModelLayouts& kxm59Layouts();

}  // namespace kxm59
