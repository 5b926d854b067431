// The libFuzzer side of a target: a check that fails is a crash, with what was wrong.
#include <cstdio>
#include <cstdlib>

#include "platform/fuzzing/fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kxfuzz::usePrivatePlatformRoot();
    if (kxfuzz::kTarget.setUp) kxfuzz::kTarget.setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string wrong = kxfuzz::kTarget.check({data, size});
    if (!wrong.empty()) {
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(kxfuzz::kTarget.name.size()),
                     kxfuzz::kTarget.name.data(), wrong.c_str());
        std::abort();
    }
    return 0;
}
