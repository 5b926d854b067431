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
    std::string tmpl = (std::filesystem::temp_directory_path() / "kxfuzz.XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    g_root = tmpl;
    setenv("KX_PLATFORM_ROOT", g_root.c_str(), 1);
    std::atexit(removeRoot);
}

}  // namespace kxfuzz
