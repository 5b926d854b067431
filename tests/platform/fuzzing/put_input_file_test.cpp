// A target's input file: rewritten whole in place, and found again after the code under test
// replaced it by renaming a new file over it (as the registry does when it writes its store).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/paths.h"
#include "platform/fuzzing/fuzz_target.h"

namespace {

kxfuzz::Input bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string contentOf(const std::string& path) {
    std::string text;
    EXPECT_TRUE(platform::readFile(path, text));
    return text;
}

TEST(PutInputFile, RewritesTheWholeFileAndFollowsAReplacement) {
    const std::string path = platform::joinPath(platform::rootFolder("fuzz"), "input");
    ASSERT_TRUE(kxfuzz::putInputFile(path, bytes("a longer first input")));
    EXPECT_EQ(contentOf(path), "a longer first input");
    ASSERT_TRUE(kxfuzz::putInputFile(path, bytes("short")));
    EXPECT_EQ(contentOf(path), "short");

    ASSERT_TRUE(platform::writeFileAtomic(path, "written by the code under test"));
    ASSERT_TRUE(kxfuzz::putInputFile(path, bytes("next")));
    EXPECT_EQ(contentOf(path), "next");
}

}  // namespace
