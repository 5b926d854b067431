// kxsim's state file reader on any file (a user's file), and the emulator answering a
// window program's scan of the subsystem the file describes.
#include <string>

#include "sim/controller/controller_pair.h"
#include "sim/controller/state_file.h"
#include "platform/fuzzing/fuzz_target.h"

namespace {

// A scan's show commands, on each controller.
constexpr const char* kScan[] = {
    "show this_controller full", "show other_controller full", "show release_version",
    "show connection full",      "show device full",           "show storagesets full",
    "show unit full",            "show remote_copy_sets full", "show association full",
};

// Restart delays and the like pass at once.
void setUp() { kxfuzz::useInstantClock(); }

std::string check(kxfuzz::Input input) {
    const std::string text(kxfuzz::asText(input));
    kxsim::Subsystem s;
    std::string error;
    if (!kxsim::parseStateText(text, s, &error)) {
        return error.empty() ? "a refused file without a message" : std::string();
    }
    const std::string saved = kxsim::stateText(s);
    kxsim::Subsystem again;
    if (!kxsim::parseStateText(saved, again, &error)) return "the saved state is refused: " + error;
    if (kxsim::stateText(again) != saved) return "the saved state reads back otherwise";

    kxsim::ControllerPair pair(std::move(s));
    for (int slot = 0; slot < 2; ++slot)
        for (const char* command : kScan) pair.execute(slot, command);
    return {};
}

}  // namespace

const kxfuzz::Target kxfuzz::kTarget{"kxsim_state_file", check, setUp};
