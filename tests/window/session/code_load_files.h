// The files the software-load tests hand the code-load dialogs: an image that carries its
// revision, written under the test's scratch folder.
#pragma once

#include <fstream>
#include <string>

#include "platform/base/paths.h"
#include "sim/scsi/controller_backend.h"
#include "tests/support/test_support.h"

namespace kxtest {

inline std::string firmwareImage(const std::string& revision, std::size_t size) {
    auto b = sim::scsi::makeFirmwareImage(revision, size);
    return std::string(b.begin(), b.end());
}

inline std::string codeLoadFile(const std::string& name, const std::string& bytes) {
    const std::string path = platform::joinPath(scratchFolder("codeload"), name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

}  // namespace kxtest
