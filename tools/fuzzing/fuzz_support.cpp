#include "tools/fuzzing/fuzz_target.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kxfuzz {

namespace {
std::string g_root;

void removeRoot() {
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
}
}  // namespace

void usePrivatePlatformRoot() {
    if (!g_root.empty()) return;
    // A memory file system when there is one: targets write a file for every input, and a
    // disk's syncs would slow them a hundredfold.
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::is_directory("/dev/shm", ec)
                                             ? std::filesystem::path("/dev/shm")
                                             : std::filesystem::temp_directory_path();
    std::string tmpl = (parent / "kxfuzz.XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    g_root = tmpl;
    setenv("KX_PLATFORM_ROOT", g_root.c_str(), 1);
    std::atexit(removeRoot);
}

}  // namespace kxfuzz
