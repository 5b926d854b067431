// A SCSI port attached in this process for one test: detached when the test ends, so that
// the next test of the binary finds the port numbers free and no unit it did not make.
#pragma once
#include <memory>
#include <vector>

#include "platform/scsi/scsi_registry.h"
#include "tests/support/test_support.h"

namespace kxtest {

inline platform::ScsiPortRegistration attachScsiPort(std::shared_ptr<platform::ScsiPortBackend> backend,
                                                     const std::vector<platform::ScsiNameRequest>& names = {}) {
    auto reg = platform::attachScsiPort(std::move(backend), names);
    atTestEnd([port = reg.port] { platform::detachScsiPort(port); });
    return reg;
}

}  // namespace kxtest
