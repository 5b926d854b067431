// One fuzz target: a parser of what another party wrote, and the checks its result must
// pass. Each target defines kxfuzz::kTarget once; the libFuzzer program (fuzz_main.cpp)
// and the seed test (seed_test.cpp) both run inputs through it.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kxfuzz {

using Input = std::span<const std::uint8_t>;

struct Target {
    std::string_view name;
    // Parses one input; "" when everything held, else what went wrong.
    std::string (*check)(Input input);
    // Once per process before the first input (in the platform root the process runs in).
    void (*setUp)() = nullptr;
};

extern const Target kTarget;

inline std::string_view asText(Input input) {
    return {reinterpret_cast<const char*>(input.data()), input.size()};
}

// The fuzz program's own platform root, a fresh folder in $KX_FUZZ_ROOTS, else /dev/shm,
// else the temporary folder, removed when the program ends (also by a crash or a signal), so
// that targets that read files there touch no user's installation and parallel runs stay
// apart.
void usePrivatePlatformRoot();

// Puts the input into the file at `path` as its whole content, for targets whose parser reads
// a file. The file is kept open and rewritten in place (a write and a truncation), where
// writing a new file and renaming it over the old one costs six system calls and two folder
// changes an input; a file that the code under test replaced is opened again. False when it
// cannot be written.
bool putInputFile(const std::string& path, Input input);

// Installs a manual clock on which every sleep moves time at once and hands the processor to
// no one, for targets whose code waits and retries in the fuzz program's one thread (a test
// clock's sleep yields to other threads, which on a busy machine costs a time slice a wait).
void useInstantClock();

}  // namespace kxfuzz
