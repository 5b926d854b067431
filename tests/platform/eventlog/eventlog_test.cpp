/*
 * Writes events through an opened source or by a direct call, then reads them back both as raw
 * file lines and as parsed entries, so that the one-line format and the reader are checked against
 * each other. Message tables turn an id and its strings into the text, and settings steer the size
 * limit and the syslog copy. Several tests expect exact counts and therefore need a log that
 * starts empty. The later tests put the log under strain from parallel processes and threads, a
 * small size limit and a lack of file descriptors.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/eventlog/eventlog.h"
#include "tests/support/test_support.h"

using namespace platform::eventlog;

namespace {
// Splits the file at its newlines. Text after the last newline is not returned as a line but fails
// the test, since it means that an entry was cut off.
std::vector<std::string> rawLines(Log log) {
    std::string text;
    platform::readFile(logFilePath(log), text);
    std::vector<std::string> lines;
    size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(start, text.size()) << "the log ends in the middle of a line";
    return lines;
}

// Log lines carry local time, so the zone is fixed to get a known text. tzset makes the C library
// take up the changed variable.
void useUtc() {
    setenv("TZ", "UTC", 1);
    tzset();
}
}  // namespace

TEST(EventLog, AgentWarningIsOneLineWithTimeSourceTypeIdCategoryAndText) {
    useUtc();
    kxtest::ManualClockScope clock;  // wall time 1,000,000,000
    auto source = EventSource::open("torvel");
    ASSERT_TRUE(source);
    const std::string text =
        "WARNING: Socket error - bind(): Address already in use (VN_SOCKET: socketCreateByService)";
    ASSERT_TRUE(source->report(EventType::warning, 2, 0x80000005, {text}));

    auto lines = rawLines(Log::application);
    ASSERT_EQ(lines.size(), 1u);
    // 1,000,000,000 seconds after the epoch is 01:46:40 on 9 September 2001 in UTC. The fields are
    // separated by tabs, with the id as eight hex digits.
    EXPECT_EQ(lines[0], "2001-09-09 01:46:40\ttorvel\twarning\t0x80000005\t2\t" + text);
    auto entries = readEvents(Log::application);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].source, "torvel");
    EXPECT_EQ(entries[0].type, EventType::warning);
    EXPECT_EQ(entries[0].eventId, 0x80000005u);
    EXPECT_EQ(entries[0].category, 2);
    EXPECT_EQ(entries[0].text, text);
    EXPECT_TRUE(readEvents(Log::system).empty());
    EXPECT_FALSE(EventSource::open(""));
}

TEST(EventLog, MessageTablesStringsAndDataRoundTripOnOneLine) {
    // A service's own table, with the line ends its texts carry.
    setMessageTable("KX_Service", {{1, "KXMDisk error detected.\r\n"},
                                   {2, "Error when creating an event. Reason: %1.\r\n"}});
    ASSERT_TRUE(reportEvent(Log::application, "KX_Service", EventType::error, 0, 2,
                            {"Access is denied.\r\n"}));
    // The last data byte is a newline, which must not split the entry's line in the file.
    ASSERT_TRUE(reportEvent(Log::application, "KX_Service", EventType::information, 0, 1, {},
                            {0xFD, 0xFF, 0xFF, 0xFF, 0x00, 0x0A}));
    // No text for the id: the strings themselves, tabs and all.
    ASSERT_TRUE(reportEvent(Log::application, "KX_Service", EventType::error, 0, 0,
                            {"KX_Service error: 5", "SetServiceStatus\tfailed"}));
    // A driver's entry in the system log: %1 is the device, %2 and %3 its strings; syslog
    // gets a copy when asked, the file keeps the entry.
    platform::overrideSetting("KX_EVENTLOG_SYSLOG", "1");
    setMessageTable("Kxxdisk", {{0xC4000404, "Failover of LUN ID %2 to controller SN %3 (%1) %4"}});
    ASSERT_TRUE(reportEvent(Log::system, "Kxxdisk", EventType::error, 0, 0xC4000404,
                            {"\\Device\\Scsi\\kxx1", "600508B4", "ZG12345678"}));

    auto app = readEvents(Log::application);
    ASSERT_EQ(app.size(), 3u);
    EXPECT_EQ(rawLines(Log::application).size(), 3u);
    // The string goes in with its own line end, so the closing period of the table's text lands on
    // the next line.
    EXPECT_EQ(app[0].text, "Error when creating an event. Reason: Access is denied.\r\n.\r\n");
    EXPECT_EQ(app[0].type, EventType::error);
    EXPECT_EQ(app[1].text, "KXMDisk error detected.\r\n");
    EXPECT_EQ(app[1].data, (std::vector<std::uint8_t>{0xFD, 0xFF, 0xFF, 0xFF, 0x00, 0x0A}));
    // Without a text for the id the strings are joined by a comma and a blank, and the tab inside
    // the second one survives.
    EXPECT_EQ(app[2].text, "KX_Service error: 5, SetServiceStatus\tfailed");
    auto sys = readEvents(Log::system);
    ASSERT_EQ(sys.size(), 1u);
    // Three strings were given, so %4 has nothing to stand for and remains in the text.
    EXPECT_EQ(sys[0].text,
              "Failover of LUN ID 600508B4 to controller SN ZG12345678 (\\Device\\Scsi\\kxx1) %4");
}

TEST(EventLog, WritersInSeveralProcessesAndThreadsNeverMixTheirLines) {
    const int perWriter = 150;
    // The number is followed directly by 200 letters x. They make the lines long and mark where
    // the number ends.
    auto writer = [&](const std::string& source) {
        for (int i = 0; i < perWriter; ++i)
            reportEvent(Log::application, source, EventType::information, 3, 0x40000004,
                        {source + " entry " + std::to_string(i) + std::string(200, 'x')});
    };
    std::vector<pid_t> children;
    for (int c = 0; c < 2; ++c) {
        // The children are forked before this test starts its threads, so that they do not inherit
        // a lock held by one of the writers.
        pid_t pid = fork();
        if (pid == 0) {
            writer("child" + std::to_string(c));
            // Leaves at once, without running the exit handlers and static destructors copied from
            // the parent.
            _exit(0);
        }
        children.push_back(pid);
    }
    std::thread t1(writer, "thread1"), t2(writer, "thread2");
    t1.join();
    t2.join();
    for (pid_t pid : children) {
        int st;
        // Both children must have ended before the log is read, or the counts would depend on
        // timing.
        waitpid(pid, &st, 0);
        ASSERT_EQ(WEXITSTATUS(st), 0);
    }
    auto lines = rawLines(Log::application);
    auto entries = readEvents(Log::application);
    EXPECT_EQ(lines.size(), size_t(4 * perWriter));
    ASSERT_EQ(entries.size(), lines.size());
    // The next number expected from each source, starting at 0. Entries of different writers may
    // alternate, but those of one writer must count up without gaps.
    std::map<std::string, int> next;
    for (auto& e : entries) {
        // Each writer's entries appear whole and in its own order.
        EXPECT_EQ(e.text.substr(0, e.text.find(' ')), e.source);
        // The x after the number keeps 1 from matching 10. For child0 the match must be at
        // position 6, right behind the name.
        EXPECT_EQ(e.text.find(" entry " + std::to_string(next[e.source]++) + "x"),
                  e.source.size());
    }
}

TEST(EventLog, AFullLogOverwritesItsOldestEntries) {
    platform::overrideSetting("KX_EVENTLOG_MAX_SIZE", "4096");
    // The texts alone come to more than 9000 bytes, over twice the limit, so old entries have to
    // go.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(reportEvent(Log::application, "filler", EventType::information, 0, 1,
                                {"entry " + std::to_string(i) + " " + std::string(40, 'x')}));
    platform::clearSettingOverrides();
    EXPECT_LE(std::filesystem::file_size(logFilePath(Log::application)), 4096u);
    // Whole entries, the newest kept in order up to the last one written.
    auto lines = rawLines(Log::application);
    auto entries = readEvents(Log::application);
    ASSERT_EQ(entries.size(), lines.size());
    ASSERT_GT(entries.size(), 20u);
    // Skips the six characters of the word and its blank; stoi then stops at the blank after the
    // number.
    const int first = std::stoi(entries.front().text.substr(6));
    EXPECT_GT(first, 0);
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].text.rfind("entry " + std::to_string(first + int(i)) + " ", 0), 0u) << entries[i].text;
    // If the first entry kept is 150, there must be 50 of them, since 150 + 50 - 1 = 199.
    EXPECT_EQ(first + int(entries.size()) - 1, 199);
}

TEST(EventLog, AnOpenLogIsWrittenWhenNoDescriptorIsLeft) {
    // This first report opens the log, so the later one can be written without a new descriptor.
    ASSERT_TRUE(reportEvent(Log::application, "torvel", EventType::warning, 0, 1, {"before"}));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    // Only the soft limit is lowered, which keeps the loop below short and lets the old value be
    // restored.
    low.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> taken;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
    const bool written = reportEvent(Log::application, "torvel", EventType::warning, 0, 1, {"while none is left"});
    // The descriptors are given back before anything is checked, because reading the log needs
    // one.
    for (int fd : taken) ::close(fd);
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_TRUE(written);
    auto entries = readEvents(Log::application);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.back().text, "while none is left");
}
