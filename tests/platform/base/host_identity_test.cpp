/*
 * Checks what the platform layer reports about its host against uname and the C library: version,
 * computer name and time zone. It also checks the system error texts, which end in a line end when
 * the number is known and are absent when it is not.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <ctime>

#include "platform/base/host_identity.h"
#include "platform/base/system_text.h"

TEST(HostIdentity, VersionRecordComesFromTheKernelRelease) {
    utsname u{};
    ASSERT_EQ(uname(&u), 0);
    int major = -1, minor = -1, build = -1;
    // Reading stops at the first character that does not fit: "6.8.0-45" gives 6, 8 and 0.
    std::sscanf(u.release, "%d.%d.%d", &major, &minor, &build);
    auto v = platform::versionRecord();
    ASSERT_TRUE(v);
    EXPECT_EQ(v->platformId, platform::kPlatformNt);
    EXPECT_EQ(v->major, major);
    EXPECT_EQ(v->minor, minor);
    EXPECT_EQ(v->build, build);
    EXPECT_EQ(v->servicePack, "");
    EXPECT_EQ(platform::computerName(), std::string(u.nodename));
    EXPECT_FALSE(platform::computerName(0));
    // The refused call just above leaves this error, so no other platform call may come between
    // the two.
    EXPECT_EQ(platform::lastSystemError(), 111);
}

TEST(HostIdentity, TimeZoneInMinutesWestOfUtc) {
    struct Case {
        const char* tz;
        int west;
    } cases[] = {{"EST5", 300}, {"CET-1", -60}, {"UTC0", 0}, {"IST-5:30", -330}};
    for (const Case& c : cases) {
        // The C library takes up a changed TZ at tzset. POSIX counts hours west as positive, so
        // "IST-5:30" lies east and gives -(5 * 60 + 30) = -330.
        setenv("TZ", c.tz, 1);
        tzset();
        EXPECT_EQ(platform::timeZoneMinutesWest(), c.west) << c.tz;
    }
}

TEST(SystemText, TextsEndInTheLineEndAndUnknownNumbersHaveNone) {
    for (int error : {2, 5, 995, 1060, 1073}) {
        auto text = platform::systemErrorText(error);
        ASSERT_TRUE(text) << error;
        EXPECT_GT(text->size(), 2u);
        EXPECT_EQ(text->substr(text->size() - 2), "\r\n") << error;
    }
    EXPECT_EQ(platform::systemErrorText(2), "The system cannot find the file specified.\r\n");
    EXPECT_FALSE(platform::systemErrorText(424242));
}
