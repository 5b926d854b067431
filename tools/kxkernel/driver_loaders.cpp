// The drivers kxkernel can load, by name. A driver adds one entry here.
#include "tools/kxkernel/kernel_host.h"

namespace kxkernel {

const std::vector<DriverLoader>& driverLoaders() {
    static const std::vector<DriverLoader> loaders = {};
    return loaders;
}

}  // namespace kxkernel
