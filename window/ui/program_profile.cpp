/*
 * Keeps the one program-wide profile in a function-local static built on first use; setting a
 * profile overwrites it in place, so references handed out earlier see the new values.
 */
#include "window/ui/program_profile.h"

#include "platform/base/settings.h"

namespace kxwin {

namespace {
ProgramProfile& current() {
    static ProgramProfile p;
    return p;
}
}  // namespace

const ProgramProfile& programProfile() { return current(); }
void setProgramProfile(const ProgramProfile& profile) { current() = profile; }

std::string placeholderPassword() {
    return platform::setting("KX_AGENT_PLACEHOLDER_PASSWORD", "quoxtail");
}

}  // namespace kxwin
