// Change notices turned into SNMPv1 traps: which traps a notice gives, and their encoding.
#include <gtest/gtest.h>

#include "agent/vn_snmp/snmp.h"

namespace agent {
namespace {

// A TrapSpec cut down to what the table compares: the code, and for each binding its last arc with
// the value as text. The arcs before the last are dropped, so a wrong prefix would not show here.
struct Expected {
    int code;
    std::vector<std::pair<std::uint32_t, std::string>> bindings;  // last arc, value as text
};

// Hands on the subsystem name that TrapsForNotice sets, so the caller checks both results of one
// call. Numbers become decimal text: the number 5 and the text "5" compare as equal.
std::vector<Expected> traps(const std::string& notice, std::string& subsystem) {
    std::vector<Expected> out;
    for (const TrapSpec& t : TrapsForNotice(notice, subsystem)) {
        Expected e{t.code, {}};
        for (const TrapBinding& b : t.bindings)
            e.bindings.push_back({b.suffix.back(), b.text ? *b.text : std::to_string(b.number)});
        out.push_back(e);
    }
    return out;
}

TEST(SnmpTraps, NoticesGiveOneTrapPerChangedEntry) {
    struct Case {
        const char* notice;
        const char* subsystem;
        std::vector<Expected> traps;
    };
    // The first of a notice's eleven digits gives no trap of its own; the later digits and the
    // lists do. For disk30500:2 that is trap 1 with 3 under arc 35 and 5 under arc 36. A LUN's
    // state follows the last colon, so BLN2:00:01:00:4 names BLN2:00:01:00. In 10000012520 the
    // four non-zero digits after the first give four traps without bindings. A malformed notice
    // still gives trap 12.
    const Case cases[] = {
        {"host sub1 12000000000 KXM59 disks(disk30500:2 disk30600:1)", "sub1",
         {{1, {{28, "disk30500"}, {33, "0"}, {35, "3"}, {36, "5"}}},
          {2, {{28, "disk30600"}, {33, "0"}, {35, "3"}, {36, "6"}}}}},
        {"host sub1 01000000000 KXM26 disks(disk100:1)", "sub1",
         {{2, {{28, "disk100"}, {33, "0"}, {35, "1"}, {36, "0"}}}}},
        {"host sub1 10002000000 KXR59 batt(7:low 6:fail 5:good 4:Unk ?:low)", "sub1",
         {{8, {{31, "7"}}}, {7, {{31, "6"}}}, {9, {{31, "5"}}}, {22, {{31, "4"}}}, {7, {{31, "0"}}}}},
        {"host sub1 10220200000 KXR59 pwr(1:2:2) fans(0:3:1 2:A:2) temp(1:sensor2:2 3:vqmu:1)", "sub1",
         {{3, {{33, "1"}, {29, "2"}}},
          {6, {{33, "0"}, {30, "3"}}},
          {5, {{33, "2"}, {30, "0"}}},
          {10, {{33, "1"}, {32, "2"}}},
          {11, {{33, "3"}, {32, "0"}}}}},
        {"host sub1 10000000002 KXR59 luns(BLN2:00:01:00:4 D101:0 D2:1 RcD001:2)", "sub1",
         {{16, {{34, "BLN2:00:01:00"}}}, {19, {{34, "D101"}}}, {18, {{34, "D2"}}}, {17, {{34, "RcD001"}}}}},
        {"host sub1 10000012520 KXR59", "sub1", {{15, {}}, {12, {}}, {14, {}}, {12, {}}}},
        {"host sub1 01000000000 KXR59", "sub1", {{2, {{28, "unknown"}, {33, "0"}, {35, "0"}, {36, "0"}}}}},
        {"host sub1 00000000100 KXR59", "sub1", {{15, {}}}},
        {"garbage", "error_in_trap_format", {{12, {}}}},
        {"host sub1 123 KXR59", "error_in_trap_format", {{12, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice);
        std::string subsystem;
        const auto got = traps(c.notice, subsystem);
        EXPECT_EQ(subsystem, c.subsystem);
        // Must end the test on a mismatch, because the loop below uses one index for both vectors.
        ASSERT_EQ(got.size(), c.traps.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].code, c.traps[i].code) << i;
            EXPECT_EQ(got[i].bindings, c.traps[i].bindings) << i;
        }
    }
}

// Reads one element "tag 0x82 hi lo content" at `at`; the content's range.
std::pair<std::size_t, std::size_t> element(const std::vector<std::uint8_t>& m, std::size_t at,
                                            std::uint8_t tag) {
    // These are EXPECTs because an ASSERT needs a function returning void. The four header bytes
    // must fit, and at + 4 may equal the size when an empty element comes last.
    EXPECT_LT(at + 4, m.size() + 1);
    EXPECT_EQ(m[at], tag) << "at " << at;
    EXPECT_EQ(m[at + 1], 0x82) << "at " << at;
    // The length is big-endian: bytes 0x01 0x02 give 258. The end returned is also where the next
    // sibling starts, which is how the test walks the message.
    const std::size_t length = (std::size_t(m[at + 2]) << 8) | m[at + 3];
    return {at + 4, at + 4 + length};
}

TEST(SnmpTraps, EncodingWithLongFormLengths) {
    TrapIdentity id;
    id.enterprise = 36;
    id.address = {192, 0, 2, 7};
    id.hostName = "agenthost";
    TrapSpec trap{2, {{{3, 2, 1, 28}, std::string("disk20100"), 0}, {{3, 2, 1, 35}, std::nullopt, 2}}};
    const auto m = EncodeTrap(id, "sub1", trap);
    auto [b, e] = element(m, 0, 0x30);
    EXPECT_EQ(e, m.size());
    auto version = element(m, b, 0x02);
    EXPECT_EQ(m[version.first], 0);
    auto community = element(m, version.second, 0x04);
    EXPECT_EQ(std::string(m.begin() + long(community.first), m.begin() + long(community.second)), "public");
    auto pdu = element(m, community.second, 0xA4);
    EXPECT_EQ(pdu.second, m.size());
    auto enterprise = element(m, pdu.first, 0x06);
    // The arcs 1.3 share one byte, 40 * 1 + 3 = 0x2B. The 36 is id.enterprise, and EncodeTrap
    // appends 2.15.21.
    EXPECT_EQ(std::vector<std::uint8_t>(m.begin() + long(enterprise.first), m.begin() + long(enterprise.second)),
              (std::vector<std::uint8_t>{0x2B, 6, 1, 4, 1, 36, 2, 15, 21}));
    auto address = element(m, enterprise.second, 0x40);
    EXPECT_EQ(m[address.first], 192);
    EXPECT_EQ(m[address.first + 3], 7);
    auto generic = element(m, address.second, 0x02);
    // Generic 6 is SNMPv1's enterpriseSpecific, under which the specific code names the trap.
    EXPECT_EQ(m[generic.first], 6);
    auto specific = element(m, generic.second, 0x02);
    EXPECT_EQ(m[specific.first], 2);
    auto time = element(m, specific.second, 0x43);
    auto bindings = element(m, time.second, 0x30);
    EXPECT_EQ(bindings.second, m.size());
    // host, subsystem, device, port
    std::size_t at = bindings.first;
    // The trap has two bindings and EncodeTrap adds the host and the subsystem, hence 4.
    int count = 0;
    while (at < bindings.second) {
        at = element(m, at, 0x30).second;
        ++count;
    }
    EXPECT_EQ(count, 4);
}

}  // namespace
}  // namespace agent
