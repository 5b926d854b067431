/*
 * Checks file names, file reading and writing, and the folders of the platform root. Files are
 * written into scratch folders and read back, so the write and read helpers are tested against
 * each other.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/base/paths.h"
#include "tests/support/test_support.h"

using namespace platform;

TEST(Paths, EscapedNamesAreOneSafeComponent) {
    // Escaping the first dot is enough to stop ".." from meaning the parent folder. An empty name
    // becomes "%00", so it still names a file.
    struct Case { const char* in; const char* out; } cases[] = {
        {"lab", "lab"}, {"COM1", "COM1"}, {"a/b", "a%2Fb"}, {"..", "%2E."},
        {".hidden", "%2Ehidden"}, {"", "%00"}, {"x y", "x%20y"},
    };
    for (auto& c : cases) EXPECT_EQ(escapeFileName(c.in), c.out) << c.in;
}

TEST(Paths, AtomicWriteReplacesWholeFileWithItsMode) {
    std::string f = joinPath(kxtest::scratchFolder("w"), "torvel.cfg");
    ASSERT_TRUE(writeFileAtomic(f, "one", 0600));
    ASSERT_TRUE(writeFileAtomic(f, "two two", 0600));
    std::string s;
    ASSERT_TRUE(readFile(f, s));
    EXPECT_EQ(s, "two two");
    struct stat st{};
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    // st_mode also carries the file type, which the mask removes.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(writeFileAtomic("/nonexistent-dir/x", "y"));
}

TEST(Paths, ReadFileTakesEveryByteAndRefusesWhatIsNoFile) {
    const std::string folder = kxtest::scratchFolder("r");
    std::string big(10000, 'x');
    // Zero bytes at both ends and a line feed inside show up a reader that stops at a terminator,
    // reads by lines or trims.
    big[0] = '\0';
    big[4096] = '\n';
    big.back() = '\0';
    for (const std::string& text : {std::string(), std::string("a"), big}) {
        const std::string f = joinPath(folder, "f");
        ASSERT_TRUE(writeFileAtomic(f, text));
        // Old content must be replaced, even when the file is empty.
        std::string s = "left over";
        ASSERT_TRUE(readFile(f, s));
        EXPECT_EQ(s, text);
    }
    std::string s = "kept";
    EXPECT_FALSE(readFile(joinPath(folder, "missing"), s));
    // On Linux a folder can be opened for reading and fails only when read, so this failure comes
    // later than that of a missing file. Both must leave the text untouched.
    EXPECT_FALSE(readFile(folder, s));
    EXPECT_EQ(s, "kept");
}

TEST(Paths, RootComesFromTheSetting) {
    EXPECT_EQ(platformRoot(), std::string(getenv("KX_PLATFORM_ROOT")));
    EXPECT_TRUE(fileExists(runtimeFolder()));
    EXPECT_FALSE(modulePath().empty());
}
