/*
 * Checks the text formats the agent reads and writes: the five-line configuration, the client and
 * storage rows with fields split by '|', the system information text and the status file. Most
 * cases hand a string straight to a parser and compare the result; the configuration write is the
 * one that goes through a real file, in a scratch folder. Where a format has both a parser and a
 * formatter, one is fed into the other, because a row written back has to read as the same record.
 */
#include "agent/vn_agent/agent_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/base/paths.h"
#include "tests/support/test_support.h"

namespace agent {
namespace {

TEST(TorvelCfg, FiveLinesCutAtSeventyNineAndOneTrailingSpace) {
    std::string longName(100, 'm');
    // Values are found by line position. The fourth line has 100 characters and is cut to 79, not
    // refused.
    auto cfg = parseConfigLines("Agent\n/opt/kx\nabcd\n" + longName + "\n1.3.6.1.4.1.36 \n");
    ASSERT_TRUE(cfg);
    EXPECT_EQ(cfg->installFolder, "/opt/kx");
    EXPECT_EQ(cfg->storedPassword, "abcd");
    EXPECT_EQ(cfg->manufacturer, std::string(79, 'm'));
    EXPECT_EQ(cfg->enterpriseOid, "1.3.6.1.4.1.36 ");  // only the line end is cut
    EXPECT_FALSE(parseConfigLines("a\nb\nc\nd\n"));
}

TEST(TorvelCfg, EnterpriseNumbersInFrontOfEachDotMustBeNonZero) {
    // Only numbers followed by a dot are checked: "1.3.6.1.4.1.0" passes because its 0 comes last,
    // while the 0 in "1.3.0.1.4.1.36" fails. A checked number must fit a byte, so 256 fails.
    // Leading digits are enough, so "1x" reads as 1, but "x" has none.
    struct Case {
        const char* oid;
        bool ok;
    } cases[] = {{"1.3.6.1.4.1.36", true}, {"1.3.6.1.4.1.0", true},  {"1.3.0.1.4.1.36", false},
                 {"1..6", false},          {"256.1", false},        {"7", true},
                 {"1x.3.6", true},         {"x.3.6", false},        {"99999999999.1", false}};
    for (const auto& c : cases) EXPECT_EQ(parseEnterpriseOid(c.oid).has_value(), c.ok) << c.oid;
    // The last number is not part of the result, so three numbers give two bytes.
    EXPECT_EQ(parseEnterpriseOid("1.3.6").value(), (std::vector<std::uint8_t>{1, 3}));
}

TEST(TorvelCfg, WrittenReadableByTheOwnerOnly) {
    std::string path = platform::joinPath(kxtest::scratchFolder("cfg"), "torvel.cfg");
    AgentConfig c{"Agent", "/opt/kx", "8]rz", "Maker", "1.3.6.1"};
    ASSERT_TRUE(writeConfigFile(path, c));
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string text;
    ASSERT_TRUE(platform::readFile(path, text));
    auto back = parseConfigLines(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->storedPassword, "8]rz");
    EXPECT_EQ(back->manufacturer, "Maker");
}

TEST(ClientIni, LinesByTheRules) {
    // Too few fields make a line Skipped, but a field that is present and empty or not a number
    // makes it Malformed: "hostA|1" against "hostA|1|". The port is compared for records only.
    struct Case {
        const char* line;
        ClientLine kind;
        int port;
    } cases[] = {
        {"hostA|1|2\n", ClientLine::Record, 0}, {"hostB|3|1|6001\n", ClientLine::Record, 6001},
        {"# comment|1|2\n", ClientLine::Skipped, 0}, {"!x|1|2\n", ClientLine::Skipped, 0},
        {"hostA|1\n", ClientLine::Skipped, 0},        {"hostA|x|2\n", ClientLine::Malformed, 0},
        {"hostA|1|\n", ClientLine::Malformed, 0},     {"|1|2\n", ClientLine::Malformed, 0},
    };
    for (const auto& c : cases) {
        ClientRecord r;
        EXPECT_EQ(parseClientLine(c.line, r), c.kind) << c.line;
        if (c.kind == ClientLine::Record) {
            EXPECT_EQ(r.notificationPort, c.port);
        }
    }
    // A port of 0 means none was given, so the formatter leaves out the fourth field.
    ClientRecord r{"hostC", 1, 2, 0};
    EXPECT_EQ(formatClientLine(r), "hostC|1|2\n");
    ClientRecord back;
    ASSERT_EQ(parseClientLine(formatClientLine(r), back), ClientLine::Record);
    EXPECT_EQ(back.name, "hostC");
    EXPECT_EQ(back.accessLevel, 2);
}

TEST(ClientIni, ANumberOutOfRangeIsMalformedNotAnotherNumber) {
    // Found by fuzzing: an overlong number came out as some other number, which the line
    // then wrote back as a line that reads as malformed.
    for (const char* line : {"hostA|99999999999|2", "hostA|1|4294967298", "hostA|1|2|-99999999999"}) {
        // 4294967298 is 2^32 + 2: cut to 32 bits it would pass as access level 2.
        ClientRecord r;
        EXPECT_EQ(parseClientLine(line, r), ClientLine::Malformed) << line;
    }
    ClientRecord r;
    // Characters after the leading digits are ignored, so "3x" is 3 and "4998y" is 4998.
    ASSERT_EQ(parseClientLine("hostA|3x|2 |4998y", r), ClientLine::Record);
    EXPECT_EQ(r.notificationKind, 3);
    EXPECT_EQ(r.accessLevel, 2);
    EXPECT_EQ(r.notificationPort, 4998);
}

TEST(StorageIni, RowParsesAndWritesBackTheSame) {
    // Field order: name, interval, reserved number, model type, cabinet type, two serials,
    // firmware, current device, command LUN, device count, then that many devices, each closed by
    // '|'.
    const std::string row =
        "sub1|300|30|10|2|ZG12345678|ZG87654321|V85P|BLN2:00:01:00|BLN2:00:00:00|2|BLN2:00:01:00|"
        "BLN2:00:01:01|\n";
    SubsystemRecord r;
    std::string why;
    ASSERT_TRUE(parseStorageRow(row, r, why)) << why;
    EXPECT_EQ(r.name, "sub1");
    EXPECT_EQ(r.monitorInterval, 300);
    EXPECT_EQ(r.modelType, 10);
    EXPECT_EQ(r.cabinetMonitorType, 2);
    EXPECT_EQ(r.blnDevice.value(), "BLN2:00:00:00");
    ASSERT_EQ(r.devices.size(), 2u);
    EXPECT_EQ(r.devices[1].name, "BLN2:00:01:01");
    EXPECT_EQ(formatStorageRow(r), row);
}

TEST(StorageIni, BracketsNoneAndDisabled) {
    SubsystemRecord r;
    std::string why;
    // Device names are cut at '[' and nothing more is trimmed: "Scsi1 [port 1]" keeps its space,
    // "Scsi1[x]" has none to keep.
    ASSERT_TRUE(parseStorageRow("s|-1|0|4|0|N/A|N/A|V7|Scsi1 [port 1]|none|1|Scsi1[x]|", r, why));
    EXPECT_EQ(r.currentDevice, "Scsi1 ");
    EXPECT_EQ(r.devices[0].name, "Scsi1");
    EXPECT_FALSE(r.blnDevice);
    EXPECT_EQ(r.monitorInterval, -1);
    // A missing command LUN is written back as "disabled" for types 8, 9, 10 and 12.
    EXPECT_NE(formatStorageRow(r).find("|none|"), std::string::npos);
    r.modelType = 9;
    EXPECT_NE(formatStorageRow(r).find("|disabled|"), std::string::npos);
    ASSERT_TRUE(parseStorageRow("s|1|0|9|0|N/A|N/A|V7|d|disabled|0|", r, why));
    EXPECT_FALSE(r.blnDevice);
    EXPECT_EQ(r.deviceCount, 0);
}

TEST(StorageIni, MalformedRowsAreRefused) {
    // "[x]" is refused because the cut at '[' leaves an empty device name.
    const char* rows[] = {
        "|300|30|10|0|ZG12345678|ZG87654321|V85|d|none|1|d|",   // no name
        "s|abc|30|10|0|ZG12345678|ZG87654321|V85|d|none|1|d|",  // interval
        "s|300||10|0|ZG12345678|ZG87654321|V85|d|none|1|d|",    // reserved
        "s|300|30|10|0|ZG1234|ZG87654321|V85|d|none|1|d|",      // serial form
        "s|300|30|10|0|ZG12345678|ZG87654321||d|none|1|d|",     // firmware
        "s|300|30|10|0|ZG12345678|ZG87654321|V85|[x]|none|1|d|",  // device
        "s|300|30|10|0|ZG12345678|ZG87654321|V85|d||1|d|",      // command LUN
        "s|300|30|10|0|ZG12345678|ZG87654321|V85|d|none|2|d|",  // too few devices
        "s|300|30|10|0|ZG12345678|ZG87654321|V85|d|none|x|d|",  // count
        "s|300|30|10|0|unknown|unknown|unknown|d|none|1|d|",    // "unknown" only with type 99
    };
    for (const char* row : rows) {
        SubsystemRecord r;
        // Declared inside the loop so that a reason left by an earlier row cannot satisfy the
        // check.
        std::string why;
        EXPECT_FALSE(parseStorageRow(row, r, why)) << row;
        EXPECT_FALSE(why.empty());
    }
}

TEST(StorageIni, HandAddedRowsOfTheWizardAreAccepted) {
    SubsystemRecord r;
    std::string why;
    ASSERT_TRUE(parseStorageRow("lab|300|30|99|0|unknown|unknown|unknown|Scsi2|none|1|Scsi2|\n", r,
                                why))
        << why;
    EXPECT_TRUE(r.handAdded);
    EXPECT_EQ(r.firmware, "unknown");
    EXPECT_EQ(formatStorageRow(r), "lab|300|30|99|0|unknown|unknown|unknown|Scsi2|none|1|Scsi2|\n");
}

TEST(SysInfo, LayoutWithTheHostsOwnIdentity) {
    HostIdentity h = currentHostIdentity();
    EXPECT_FALSE(h.computerName.empty());
    EXPECT_FALSE(h.systemName.empty());
    std::string text = formatSysInfo("Maker", h, {"sub1", "sub2"});
    auto lines = splitLines(text);
    // Thirteen fixed lines, the last of them the subsystem count, then one line for each of the
    // two names.
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], "Maker");
    EXPECT_EQ(lines[1], "2");
    EXPECT_EQ(lines[2], "3.2");
    EXPECT_EQ(lines[3], h.computerName);
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[7], "");
    EXPECT_EQ(lines[8], h.dottedVersion());
    EXPECT_EQ(lines[9], h.systemName);
    EXPECT_EQ(lines[12], "2");
    EXPECT_EQ(lines[14], "sub2");
}

TEST(StatusFile, LinesAndNames) {
    // Values are written in hexadecimal, so the final 10 appears as "a".
    StatusValues v{1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 10};
    StatusPages p;
    p.p2A[16] = 0xab;
    p.p2A[252] = 0x01;
    std::string text = formatStatusFile(v, p, 9);
    auto lines = splitLines(text);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "1 0 0 0 0 0 0 1 0 0 a ");
    // Bytes 16 to 252 are written, both included, as two digits and a space: 237 * 3 = 711
    // characters.
    EXPECT_EQ(lines[1].size(), (252u - 16 + 1) * 3);
    EXPECT_EQ(lines[1].substr(0, 3), "ab ");
    EXPECT_EQ(lines[1].substr(lines[1].size() - 3), "01 ");
    EXPECT_EQ(lines[7].size(), (58u - 16 + 1) * 3);
    EXPECT_EQ(splitLines(formatStatusFile(v, p, 4)).size(), 6u);

    EXPECT_EQ(statusFilePath("/d", "sub1").value(), "/d/sub1.tvl");
    // The name becomes part of a path, so separators of either kind, "..", control characters and
    // an empty name give no path.
    for (const char* bad : {"../etc/x", "a/b", "a\\b", "..", "x\ny", "", "tab\t"})
        EXPECT_FALSE(statusFilePath("/d", bad)) << bad;
}

}  // namespace
}  // namespace agent
