// Admission of connections: the challenge's range and strength, the login answer, the
// connection caps and the slowing and summing up of failed logins per host (test clock).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <thread>
#include <vector>

#include "agent/vn_request/admission.h"
#include "agent/vn_request/vn_request.h"
#include "protocol/password/vn_passwd.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/eventlog/eventlog.h"
#include "tests/agent/agent_process.h"
#include "tests/support/test_support.h"

namespace agent {
namespace {

TEST(Challenge, DrawnInRangeAndNeverWeak) {
    const std::string stored = kxpass::storedForm("Secret12");
    EXPECT_TRUE(ChallengeIsWeak(stored, 1));  // every group K x (K mod 1) is zero
    std::set<unsigned> seen;
    for (int i = 0; i < 100'000; ++i) {
        const unsigned c = DrawChallenge(stored);
        ASSERT_GE(c, kChallengeMin);
        ASSERT_LE(c, kChallengeMax);
        seen.insert(c);
    }
    EXPECT_GT(seen.size(), 30'000u);  // spread over the range
    for (unsigned c : seen) ASSERT_FALSE(ChallengeIsWeak(stored, c)) << c;
}

TEST(LoginAnswer, LevelAndPasskey) {
    struct Case {
        const char* answer;
        int level;
        const char* passkey;
    };
    for (const Case& c : {Case{"1", 1, ""}, Case{"2 abc\r\n", 2, "abc"}, Case{"2  abc def", 2, "abc"},
                          Case{"12x", 12, ""}}) {
        auto a = ParseLoginAnswer(c.answer);
        ASSERT_TRUE(a) << c.answer;
        EXPECT_EQ(a->level, c.level) << c.answer;
        EXPECT_EQ(a->passkey, c.passkey) << c.answer;
    }
    EXPECT_FALSE(ParseLoginAnswer(""));
    EXPECT_FALSE(ParseLoginAnswer(" 2 abc"));
}

// A look-up that cannot run because every place is taken says so: it is not an answer that
// the name is unknown.
TEST(LookUp, OneThatCannotRunIsBusyNotUnknown) {
    const std::string hosts = platform::joinPath(kxtest::scratchFolder("hosts"), "hosts");
    ASSERT_EQ(::mkfifo(hosts.c_str(), 0600), 0);  // every look-up hangs until it is opened
    setenv("KX_HOSTS_FILE", hosts.c_str(), 1);
    platform::overrideSetting("KX_WAIT_AGENT_NAME_LOOKUP", "50");
    std::vector<std::thread> waiting;
    for (int i = 0; i < kLookUpsPendingMax; ++i)
        waiting.emplace_back([] { EXPECT_FALSE(LookUpName("localhost").busy); });
    for (auto& t : waiting) t.join();  // given up on, still under way
    EXPECT_EQ(LookUpsUnderWay(), kLookUpsPendingMax);
    const LookUpResult r = LookUpName("localhost");
    EXPECT_FALSE(r.entry);
    EXPECT_TRUE(r.busy);

    // The hung look-ups end (and go on to the system's resolver, which knows the name at
    // once), and their places are free again.
    const int writer = ::open(hosts.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    EXPECT_TRUE(platform::writeFileAtomic(hosts, "127.0.0.1 localhost\n"));
    ::close(writer);
    EXPECT_TRUE(kxtest::eventually([] { return LookUpsUnderWay() == 0; }));
    EXPECT_TRUE(LookUpName("localhost").entry);
    platform::clearSettingOverrides();
    unsetenv("KX_HOSTS_FILE");
}

TEST(HostGuard, CapsPerHostAndInAll) {
    platform::overrideSetting("KX_AGENT_MAX_CONNECTIONS_PER_HOST", "3");
    platform::overrideSetting("KX_AGENT_MAX_CONNECTIONS", "5");
    HostGuard g;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(g.admit("10.0.0.1"));
    EXPECT_FALSE(g.admit("10.0.0.1"));
    EXPECT_TRUE(g.admit("10.0.0.2"));
    EXPECT_TRUE(g.admit("10.0.0.3"));
    EXPECT_FALSE(g.admit("10.0.0.4"));  // the agent is full
    g.release("10.0.0.1");
    EXPECT_TRUE(g.admit("10.0.0.4"));
    platform::clearSettingOverrides();
}

TEST(HostGuard, FailedLoginsAreSlowedAndSummedUpOnceAMinute) {
    kxtest::ManualClockScope scope;
    HostGuard g;
    std::string text;
    for (int i = 0; i < 40; ++i) {
        // One greeting a delay apart for the host, each waiting at least the delay.
        scope.clock().advance(kLoginDelayMs);
        EXPECT_EQ(g.greetingDelay("10.0.0.1"), i < kLoginFailuresBeforeDelay ? 0 : kLoginDelayMs) << i;
        g.loginFailed("10.0.0.1");
        // Two lines for each failed login, as the agent writes them.
        for (int line = 0; line < 2; ++line) {
            g.report("10.0.0.1", text, "WARNING", "Validation failed", "Unauthorized client (10.0.0.1)", "tag");
            EXPECT_EQ(text, "WARNING: Validation failed - Unauthorized client (10.0.0.1) (tag)");
        }
    }
    EXPECT_EQ(g.greetingDelay("10.0.0.2"), 0);  // another host is not slowed
    auto lines = [] {
        int n = 0;
        for (const auto& e : platform::eventlog::readEvents(platform::eventlog::Log::application))
            n += e.text.find("10.0.0.1") != std::string::npos;
        return n;
    };
    EXPECT_EQ(lines(), 1);
    scope.clock().advance(kLoginWindowMs);
    g.flush();
    EXPECT_EQ(lines(), 2);
    EXPECT_EQ(g.greetingDelay("10.0.0.1"), 0);  // a new minute
    bool summary = false;
    for (const auto& e : platform::eventlog::readEvents(platform::eventlog::Log::application))
        summary |= e.text.find("39 further failed or abandoned logins from 10.0.0.1 within a minute") != std::string::npos;
    EXPECT_TRUE(summary);
}

TEST(HostGuard, AHostsGreetingsAfterFailuresComeOneADelayApartWhateverItsConnections) {
    kxtest::ManualClockScope scope;
    HostGuard g;
    for (int i = 0; i < kLoginFailuresBeforeDelay; ++i) g.loginFailed("10.0.0.1");
    // Many connections at once: one greeting waits the delay, one more the next turn, the rest
    // are refused rather than queued.
    EXPECT_EQ(g.greetingDelay("10.0.0.1"), kLoginDelayMs);
    EXPECT_EQ(g.greetingDelay("10.0.0.1"), 2 * kLoginDelayMs);
    for (int i = 0; i < 62; ++i) EXPECT_EQ(g.greetingDelay("10.0.0.1"), std::nullopt) << i;
    scope.clock().advance(kLoginDelayMs);
    EXPECT_EQ(g.greetingDelay("10.0.0.1"), 2 * kLoginDelayMs);
    EXPECT_EQ(g.greetingDelay("10.0.0.1"), std::nullopt);
    // Once the guessing stops, a greeting waits no more than the delay.
    scope.clock().advance(10 * kLoginDelayMs);
    EXPECT_EQ(g.greetingDelay("10.0.0.1"), kLoginDelayMs);
}

}  // namespace
}  // namespace agent
