/*
 * Checks how a report's severity, message, detail and tag become one line of text and one event in
 * the application log, and how two small text helpers behave. The reporting tests call
 * ReportMessage and then read the whole log back, comparing the number of events as well as their
 * content. They therefore need a log that is empty when each of them starts.
 */
#include <gtest/gtest.h>

#include "agent/vn_win/vn_win.h"
#include "platform/eventlog/eventlog.h"

namespace agent {
namespace {

namespace ev = platform::eventlog;

// An empty detail drops the ` - ` as well, while an empty message leaves its place, hence the two
// spaces in `INFORMATION:  - No clients`.
TEST(ReportMessage, FormatsAndWritesTheEventOfItsSeverity) {
    struct Case {
        const char* severity;
        const char* message;
        const char* detail;
        const char* tag;
        const char* text;
        ev::EventType type;
        // The top two bits give the severity: 0x80000005 is a warning, 0x40000004 information and
        // 0xC0000006 an error.
        unsigned id;
        int category;
    } cases[] = {
        {"WARNING", "Socket error", "bind(): Error=10048 Address in use",
         "VN_SOCKET: socketCreateByService",
         "WARNING: Socket error - bind(): Error=10048 Address in use (VN_SOCKET: socketCreateByService)",
         ev::EventType::warning, 0x80000005u, 2},
        {"INFORMATION", "", "No clients are configured", "GetClientData()",
         "INFORMATION:  - No clients are configured (GetClientData())", ev::EventType::information,
         0x40000004u, 3},
        {"CRITICAL", "Thread error", "", "VN_THREAD: vnthread_create",
         "CRITICAL: Thread error (VN_THREAD: vnthread_create)", ev::EventType::error, 0xC0000006u, 1},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(ReportMessage(out, c.severity, c.message, c.detail, c.tag), 1);
        EXPECT_EQ(out, c.text);
    }
    auto events = ev::readEvents(ev::Log::application);
    // Fatal on a mismatch, because the loop indexes the events by case, in the order they were
    // written.
    ASSERT_EQ(events.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(events[i].source, "torvel");
        EXPECT_EQ(events[i].text, cases[i].text);
        EXPECT_EQ(events[i].type, cases[i].type);
        EXPECT_EQ(events[i].eventId, cases[i].id);
        EXPECT_EQ(events[i].category, cases[i].category);
    }
}

// Severities match by exact case: `warning` is still formatted, but the result is 0 and no event
// is written.
TEST(ReportMessage, UnknownSeverityFormatsButWritesNothing) {
    std::string out;
    EXPECT_EQ(ReportMessage(out, "warning", "m", "d", "t"), 0);
    EXPECT_EQ(out, "warning: m - d (t)");
    EXPECT_TRUE(ev::readEvents(ev::Log::application).empty());
}

// The detail holds a line end and tabs laid out like an entry of its own. It must come back as one
// event with the line end intact.
TEST(ReportMessage, APeersTextCannotForgeAnEntry) {
    ReportMessage("WARNING", "Validation failed",
                  "Unauthorized client (evil\n2024-01-01 00:00:00\ttorvel\terror, access level: -1)",
                  "VN_TCP: ClientConnect");
    auto events = ev::readEvents(ev::Log::application);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].text.find("evil\n2024"), std::string::npos);
}

TEST(AgentUtilities, LowerCaseAndSystemErrorText) {
    std::string s = "SHO This 1";
    StrLower(s);
    EXPECT_EQ(s, "sho this 1");
    std::string e = FormatSysError(2);
    // `Error=`, the number right-aligned in five places and a space make 12 characters; the
    // system's text follows.
    EXPECT_EQ(e.substr(0, 12), "Error=    2 ");
    EXPECT_GT(e.size(), 12u);
}

}  // namespace
}  // namespace agent
