// Every seed of a fuzz target (the folder KX_FUZZ_SEEDS) goes once through its checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/fuzzing/fuzz_target.h"

namespace {

TEST(FuzzSeeds, EverySeedPassesTheTargetsChecks) {
    if (kxfuzz::kTarget.setUp) kxfuzz::kTarget.setUp();
    std::vector<std::filesystem::path> seeds;
    for (const auto& e : std::filesystem::directory_iterator(KX_FUZZ_SEEDS))
        if (e.is_regular_file()) seeds.push_back(e.path());
    // Directory order is unspecified; sorting makes runs comparable.
    std::sort(seeds.begin(), seeds.end());
    // Without this an empty folder would pass with nothing checked.
    ASSERT_FALSE(seeds.empty()) << "no seeds in " << KX_FUZZ_SEEDS;
    for (const auto& path : seeds) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        // EXPECT rather than ASSERT, so that one failing seed does not hide the later ones; the
        // file name tells which it was.
        EXPECT_EQ(kxfuzz::kTarget.check(bytes), "") << path.filename();
    }
}

}  // namespace
