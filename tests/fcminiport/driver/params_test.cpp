/*
 * Parses parameter texts into fresh adapter records and checks the fields they land in.
 * freshRecord() binds a record to the parameter table, apply() runs the parser on a private copy
 * of the text, and the result is read back two ways: by fieldValue(), which decodes the table row
 * itself, and by the driver's own parameterValue(). A refused setting leaves the default in
 * initial mode and the record's earlier value in update mode, and the parse cases are built around
 * that difference.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "fcminiport/driver/adapter_record.h"
#include "fcminiport/driver/driver_params.h"

namespace {

using namespace orvvlnqa;

std::unique_ptr<AdapterRecord> freshRecord() {
    auto r = std::make_unique<AdapterRecord>();
    bindParameterFields(*r);
    return r;
}

// What the driver field of a row holds now (the option word's bits for a bit field).
std::uint32_t fieldValue(const AdapterRecord& r, const char* name) {
    // value() throws when the name has no index, so a misspelt name fails the test instead of
    // reading some other row.
    const ParamTableRow& row = kParamTable[paramIndex(name).value()];
    const auto* at = reinterpret_cast<const std::uint8_t*>(&r) + row.field;
    // The low five bits of kind are the field's shift within the option word. Topology has shift 8
    // and width 2, so the mask is (1 << 2) - 1 = 3 and an option word of 0x300 gives 3.
    if (row.kind & kKindBits)
        return (r.optionWord >> (row.kind & 31)) & ((1u << bitFieldWidth(row)) - 1);
    // A byte field is read alone, since four bytes from its address would take in its neighbours.
    if (row.kind == kKindByte) return *at;
    std::uint32_t v = 0;
    std::memcpy(&v, at, 4);
    return v;
}

// Applies a copy of the text (the parser lowers its text in place).
void apply(AdapterRecord& r, const char* text, ParamMode mode) {
    // A null text is passed on as null, so the parser meets both that case and the empty text.
    std::string copy = text ? text : "";
    applyParameterText(r, text ? copy.data() : nullptr, mode);
}

TEST(DriverParams, TheTableHas44RowsInOrderEndedByAnEndRow) {
    EXPECT_STREQ(kParamTable[0].name, "AbortStatus");
    EXPECT_STREQ(kParamTable[43].name, "TrafficCop");
    // The end row sits behind the last parameter, at index 44, and is not counted in paramRows.
    EXPECT_EQ(kParamTable[44].kind, kKindEnd);
    auto r = freshRecord();
    EXPECT_EQ(r->paramRows, 44u);
    EXPECT_EQ(kParamTable[paramIndex("QueueAction").value()].kind, kKindBits + 30);
    EXPECT_EQ(bitFieldWidth(kParamTable[paramIndex("DiscoveryDelay").value()]), 3u);
    EXPECT_EQ(bitFieldWidth(kParamTable[paramIndex("Topology").value()]), 2u);
    EXPECT_STREQ(kStringParamTable[0].name, "HostName");
}

TEST(DriverParams, NoTextLeavesEveryParameterAtItsDefault) {
    for (const char* text : {static_cast<const char*>(nullptr), "", "  ;  "}) {
        auto r = freshRecord();
        apply(*r, text, ParamMode::initial);
        for (std::size_t i = 0; i < kParamCount; ++i) {
            EXPECT_EQ(fieldValue(*r, kParamTable[i].name), kParamTable[i].defaultValue) << kParamTable[i].name;
            EXPECT_EQ(parameterValue(*r, i), kParamTable[i].defaultValue) << kParamTable[i].name;
        }
        EXPECT_EQ(fieldValue(*r, "ScanDown"), 1u);
        EXPECT_EQ(r->queueDepth, 32u);
        EXPECT_EQ(r->linkTimeOut, 60u);
        EXPECT_EQ(r->nodeTimeOut, 20u);
        EXPECT_EQ(r->hostName[0], 0);
    }
}

// Each case applied to a fresh record in initial mode, and in update mode to a record that
// started from "QueueDepth=7; Topology=1; DiscoveryDelay=2; ScanDown=0; LinkSpeed=1;".
struct ParseCase {
    const char* text;
    const char* parameter;
    // A refused value shows here as the parameter's default and in update as the value the record
    // had before: QueueDepth=129 gives 32 and 7.
    std::uint32_t initial;
    std::uint32_t update;
};

// The first accepted setting of a name counts (9, not 10), a longer name does not match a shorter
// one, and an empty value does not end the search, so "ScanDown=; ScanDown=0;" gives 0.
// ElsRetryCount=0 is refused and gives 1 in both modes, because the starting text does not name
// it.
const ParseCase kCases[] = {
    {"QueueDepth=64;", "QueueDepth", 64, 64},
    {"queuedepth = 0x40 ;", "QueueDepth", 64, 64},
    {"QUEUEDEPTH=0X40", "QueueDepth", 64, 64},
    {"QueueDepth=0;", "QueueDepth", 32, 7},
    {"QueueDepth=129;", "QueueDepth", 32, 7},
    {"QueueDepth=12x;", "QueueDepth", 32, 7},
    {"QueueDepth=4294967360;", "QueueDepth", 32, 7},  // 2^32 + 64: not wrapped into range
    {"QueueDepth=0x100000040;", "QueueDepth", 32, 7},
    {"QueueDepthX=5; QueueDepth=7;", "QueueDepth", 7, 7},
    {"QueueDepth=9; QueueDepth=10;", "QueueDepth", 9, 9},
    {"\t QueueDepth\t=\t100\t; Topology=3;", "QueueDepth", 100, 100},
    {"Topology=3;", "Topology", 3, 3},
    {"Topology=4;", "Topology", 2, 1},
    {"DiscoveryDelay=7;", "DiscoveryDelay", 7, 7},
    {"ScanDown=;", "ScanDown", 1, 0},
    {"ScanDown=; ScanDown=0;", "ScanDown", 0, 0},
    {"LinkSpeed=2", "LinkSpeed", 2, 2},
    {"LinkSpeed", "LinkSpeed", 0, 1},
    {"QueueAction=2;", "QueueAction", 2, 2},
    {"DebugMask=0xEFFFFFFF;", "DebugMask", 0xEFFFFFFF, 0xEFFFFFFF},
    {"DebugMask=0xF0000000;", "DebugMask", 0, 0},
    {"AbortStatus=4;", "AbortStatus", 4, 4},
    {"ElsRetryCount=0;", "ElsRetryCount", 1, 1},
};

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, InitialAndUpdateMode) {
    const ParseCase& c = GetParam();
    auto fresh = freshRecord();
    apply(*fresh, c.text, ParamMode::initial);
    EXPECT_EQ(fieldValue(*fresh, c.parameter), c.initial) << c.text;
    EXPECT_EQ(parameterValue(*fresh, paramIndex(c.parameter).value()), c.initial);

    auto started = freshRecord();
    // The starting values differ from the defaults (QueueDepth 7 against 32, Topology 1 against
    // 2), so a field left alone can be told from one put back to its default.
    apply(*started, "QueueDepth=7; Topology=1; DiscoveryDelay=2; ScanDown=0; LinkSpeed=1;",
                       ParamMode::initial);
    apply(*started, c.text, ParamMode::update);
    EXPECT_EQ(fieldValue(*started, c.parameter), c.update) << c.text;
}

TEST(DriverParams, AnUpdateLeavesWhatTheTextDoesNotName) {
    auto r = freshRecord();
    apply(*r, "QueueDepth=7; Topology=1; NodeTimeOut=99;", ParamMode::initial);
    apply(*r, "QueueDepth=64;", ParamMode::update);
    EXPECT_EQ(r->queueDepth, 64u);
    EXPECT_EQ(r->topology(), 1u);
    EXPECT_EQ(r->nodeTimeOut, 99u);
}

INSTANTIATE_TEST_SUITE_P(DriverParams, ParseTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ParseCase>& info) {
                             // Test names must be unique and parameters repeat among the cases, so
                             // the case index is appended: QueueDepth0, QueueDepth1.
                             return std::string(info.param.parameter) + std::to_string(info.index);
                         });

TEST(DriverParams, BitFieldsLandInTheirBitsOfTheOptionWord) {
    auto r = freshRecord();
    // The whole word is compared, so a value spilling into a neighbouring field would show: 0x300
    // | 0x0E000000 | 1 = 0x0E000301. Fields that default to 1, such as ScanDown, are set to 0 to
    // keep their bits out of the sum.
    apply(*r, "Topology=3; DiscoveryDelay=7; ScanDown=0; InitialDelay=0; ResetTPRLO=0;"
                           "RetryIoTimeOut=0; RetryNodePurge=0; Class=1;",
                       ParamMode::initial);
    EXPECT_EQ(r->optionWord, 3u << 8 | 7u << 25 | 1u);
}

TEST(DriverParams, HostNameIsCopiedOnlyInQuotesLowerCasedAndCutAt32) {
    auto r = freshRecord();
    apply(*r, "HostName=Server1;", ParamMode::initial);
    EXPECT_EQ(r->hostName[0], 0);
    apply(*r, "HostName=\"Server1\";", ParamMode::update);
    // strnlen bounds the read, because a name that fills the field leaves no room for a
    // terminator.
    EXPECT_EQ(std::string(r->hostName, strnlen(r->hostName, kHostNameLength)), "server1");
    apply(*r, "HostName=Other;", ParamMode::update);
    EXPECT_EQ(std::string(r->hostName, strnlen(r->hostName, kHostNameLength)), "server1");

    // The parser is called directly here, since the copy made by apply() would hide the lowering
    // in place.
    char text[] = "QueueDepth=64; HostName=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789WXYZ\"; Topology=1;";
    applyParameterText(*r, text, ParamMode::update);
    EXPECT_STREQ(text, "queuedepth=64; hostname=\"abcdefghijklmnopqrstuvwxyz0123456789wxyz\"; topology=1;")
        << "lowered in place";
    // The quoted name has 40 characters, of which 26 letters and 6 digits fill the 32 places.
    // Parsing goes on behind the closing quote, so Topology is still set.
    EXPECT_EQ(std::string(r->hostName, kHostNameLength), "abcdefghijklmnopqrstuvwxyz012345");
    EXPECT_EQ(r->queueDepth, 64u);
    EXPECT_EQ(r->topology(), 1u);
}

}  // namespace
