// One libFuzzer target per parse operation; KX_FUZZ_OPERATION names it.
#include <cstddef>
#include <cstdint>

#include "window/model/fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return kxwin::fuzz::runOne(KX_FUZZ_OPERATION, data, size);
}
