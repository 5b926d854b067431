/*
 * Pins down the text helpers below the reply parsers, from cutting lines to scanning words. Two
 * readers hand out lines with different rules: ReplyReader trims them, gives empty ones too and
 * stops at a prompt or a long empty run, while LfLineReader splits at line feeds, skips empty
 * pieces and can go back to a saved position. The other helpers work on one line and answer a
 * failed match with an empty text, false or a lower count. Parsers lean on these exact results,
 * down to the blanks that are kept.
 */
#include "window/model/line_tools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kxwin::lines;

namespace {

// nextLine moves the start of the local view and gives no sign of the end, so the loop needs a
// fixed number of rounds; rounds past the end add empty strings.
std::vector<std::string> allLines(std::string_view text, int max = 20) {
    std::vector<std::string> out;
    for (int i = 0; i < max; ++i) out.emplace_back(nextLine(text));
    return out;
}

TEST(LineTools, NextLineCutsAtTheFirstCarriageReturnOrLineFeed) {
    // CR and LF each end a line, so the CR LF behind "first" yields an empty line before "second".
    // The fifth call is already past the end.
    auto lines = allLines("  first  \r\nsecond\n\tthird", 5);
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "", "second", "third", ""}));

    // Lines longer than any look-ahead still end at their first CR or LF.
    const std::string longA(600, 'a');
    const std::string longB(300, 'b');
    const std::string joined = longA + "\r" + longB + "\n" + longA + "\n\r" + longB;
    EXPECT_EQ(allLines(joined, 5), (std::vector<std::string>{longA, longB, longA, "", longB}));

    std::string_view text = "only";
    EXPECT_EQ(nextLine(text), "only");
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(nextLine(text), "");  // an exhausted text keeps giving empty lines
}

TEST(LineTools, TwelveEmptyLinesInARowEndTheReply) {
    // With CR LF each blank line is two empty lines: five are skipped, six end the reply.
    auto lastLineRead = [](int blankLines) {
        // The line end of "A" adds one empty line of its own: five blank lines make 1 + 10 = 11
        // and "B" is still read, six make 1 + 12 = 13 and the reader stops before it.
        std::string reply = "A\r\n";
        for (int i = 0; i < blankLines; ++i) reply += "\r\n";
        reply += "B\r\n";
        ReplyReader reader(reply);
        std::string_view line;
        std::string last;
        while (reader.next(line)) {
            if (!line.empty()) last = line;
        }
        return last;
    };
    EXPECT_EQ(lastLineRead(5), "B");
    EXPECT_EQ(lastLineRead(6), "A");

    // A line that keeps the run standing does not start the count anew.
    std::string reply = "A\n\n\n\n\n\n\nTAPE\n\n\n\n\n\n\nB\n";
    ReplyReader reader(reply, [](std::string_view l) { return l == "TAPE"; });
    std::string_view line;
    std::vector<std::string> seen;
    while (reader.next(line)) {
        if (!line.empty()) seen.emplace_back(line);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"A", "TAPE"}));
}

// The controller's prompt ends the reply and no parser sees it as a line of its own; one with
// text behind it (left over before the reply) is skipped; a ">" inside a line is no prompt.
TEST(LineTools, ThePromptEndsTheReply) {
    // The expected prompt is trimmed, and a prompt followed by <EoM> on its line is taken as one.
    // In the last case a lone ">" is an ordinary line, so reading goes on to "E" and the prompt
    // stays empty.
    const struct {
        const char* reply;
        std::vector<std::string> read;
        const char* prompt;
    } cases[] = {
        {"A\r\nDISK2\r\nKXB26> ", {"A", "DISK2"}, "KXB26>"},
        {"A\r\n  KXR59_TOP>  \r\n\r\n", {"A"}, "KXR59_TOP>"},
        {"KXB26> \r\nA\r\nKXB26>\r\n", {"A"}, "KXB26>"},
        {"A\r\n<EoM>\r\n", {"A"}, "<EoM>"},
        {"A\r\nKXB26> <EoM>\n", {"A"}, "KXB26> <EoM>"},
        {"A -> B\r\nC>D\r\n>\r\nE\r\n", {"A -> B", "C>D", ">", "E"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        ReplyReader reader(c.reply);
        std::string_view line;
        std::vector<std::string> seen;
        while (reader.next(line)) {
            if (!line.empty()) seen.emplace_back(line);
        }
        EXPECT_EQ(seen, c.read);
        EXPECT_EQ(reader.prompt(), c.prompt);
        // Once the end is reached, another call must not start reading the rest of the text.
        EXPECT_FALSE(reader.next(line));
    }
}

TEST(LineTools, CleanTurnsControlBytesHighBytesAndCommasIntoBlanks) {
    // The literal is split because a hex escape takes all hex digits that follow: without the
    // split, "c" would become part of \x01.
    std::string v = "\t a,b\x01" "c\x80\xff ,";
    cleanValue(v);
    EXPECT_EQ(v, "a b c");
    std::string empty;
    cleanValue(empty);
    EXPECT_EQ(empty, "");
    EXPECT_EQ(cleaned(" , "), "");
}

TEST(LineTools, HoldsPastStartAndEquals) {
    EXPECT_TRUE(holds("DISK10000 disk", "disk"));
    EXPECT_FALSE(holds("DISK10000", "disk"));  // case as written
    // A match at position 0 does not count here; "disk disk" passes through its second word at
    // position 5.
    EXPECT_FALSE(holdsPastStart("disk 1 0", "disk"));
    EXPECT_TRUE(holdsPastStart("disk disk", "disk"));
    EXPECT_FALSE(holdsPastStart("", "disk"));
    // Unlike holds, this comparison ignores case as well as the blanks around the line.
    EXPECT_TRUE(equalsText("  controller:  ", "Controller:"));
    EXPECT_FALSE(equalsText("Controller: x", "Controller:"));
}

TEST(LineTools, WordsAreCutToTheirRoom) {
    std::string longWord(300, 'x');
    const std::string line = "a " + longWord + " c d";
    // Words are numbered from 1. The part of a long word beyond kWordRoom is dropped and does not
    // spill into the next word, so word 3 is still "c".
    Words w = words(line, 3);
    ASSERT_EQ(w.count, 3);
    EXPECT_EQ(w(1), "a");
    EXPECT_EQ(w(2).size(), kWordRoom);
    EXPECT_EQ(w(3), "c");
    EXPECT_EQ(w(4), "");  // beyond the words scanned
    EXPECT_EQ(words("   ", 5).count, 0);
}

TEST(LineTools, ScanFollowsTheScanfRules) {
    struct Case {
        std::string line;
        std::string pattern;
        int taken;
        std::vector<std::string> values;
    };
    // A blank in the pattern matches any number of blanks, even none, as "3,lun 7" shows. %s runs
    // to the next blank and so keeps the comma of "V85R-0,". A literal that differs stops the
    // scan: "Software" against "Firmware" leaves 2 taken and the later values empty. An empty line
    // counts 0, where sscanf would return EOF.
    const std::vector<Case> cases = {
        {"KXR59 AB12 Firmware V85R-0, Hardware E01", "%s %s Firmware %s Hardware %s", 4,
         {"KXR59", "AB12", "V85R-0,", "E01"}},
        {"KXR59 AB12 Software V85", "%s %s Firmware %s Hardware %s", 2, {"KXR59", "AB12", "", ""}},
        {"Brindell LUN is target 3, lun 7", "Brindell LUN is target %c, lun %c", 2, {"3", "7"}},
        {"Brindell LUN is target 3,lun 7", "Brindell LUN is target %c, lun %c", 2, {"3", "7"}},
        {"Brindell LUN is target 3", "Brindell LUN is target %c, lun %c", 1, {"3", ""}},
        {"Geometry (C/H/S): ( 1 / 2 / 3 )", "Geometry (C/H/S): ( %s / %s / %s )", 3, {"1", "2", "3"}},
        {"", "%s", 0, {""}},
    };
    for (const Case& c : cases) {
        // One slot for each expected value, including those the scan never reaches, which must
        // stay empty.
        std::vector<std::string_view> out(c.values.size());
        EXPECT_EQ(scan(c.line, c.pattern, out), c.taken) << c.line;
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i], c.values[i]) << c.line;
    }
    // More conversions than room for them: the scan stops, it does not write past the room.
    std::string_view one[1];
    EXPECT_EQ(scan("a b c", "%s %s %s", one), 1);
}

TEST(LineTools, WordAfterNeedsTheLineToBeginWithTheText) {
    EXPECT_EQ(wordAfter("Cache is GOOD", "Cache is"), "GOOD");
    EXPECT_EQ(wordAfter("Cache   isGOOD now", "Cache is"), "GOOD");  // a blank matches none too
    EXPECT_EQ(wordAfter("Mirrored Cache is GOOD", "Cache is"), "");
    EXPECT_EQ(wordAfter("Cache is", "Cache is"), "");
}

TEST(LineTools, BetweenNeverReachesOutsideTheLine) {
    std::string_view l = "A = 20MHZ (x)";
    // The piece between the marks is not trimmed, so the blank behind "=" stays.
    EXPECT_EQ(between(l, behindFirst(l, "="), firstOf(l, "MHZ")), " 20");
    EXPECT_EQ(between(l, behindFirst(l, "#"), firstOf(l, "MHZ")), "");   // no start
    EXPECT_EQ(between(l, behindFirst(l, "("), firstOf(l, "]")), "x)");   // no end: to the end
    EXPECT_EQ(between(l, behindFirst(l, "("), firstOf(l, "=")), "");     // end before start
    EXPECT_EQ(afterLast("a=b=c", "="), "c");
    EXPECT_EQ(afterFirst("a=b=c", "="), "b=c");
    EXPECT_EQ(afterLast("abc", "="), "");
}

TEST(LineTools, LineFeedReaderSkipsEmptyPiecesAndTheUnterminatedTail) {
    // The blank and CR at the end of a line go, leading blanks and tabs stay. The piece holding
    // just a CR counts as empty, and "three" is not delivered because no line feed ends it.
    LfLineReader reader("  one \r\n\r\n\ttwo\nthree");
    std::vector<std::string> seen;
    std::string_view line;
    while (reader.next(line)) seen.emplace_back(line);
    EXPECT_EQ(seen, (std::vector<std::string>{"  one", "\ttwo"}));

    LfLineReader again("a\nb\n");
    ASSERT_TRUE(again.next(line));
    // The position taken after "a" points at the start of "b", so seeking back to it delivers "b"
    // a second time.
    const auto mark = again.position();
    ASSERT_TRUE(again.next(line));
    EXPECT_EQ(line, "b");
    again.seek(mark);
    ASSERT_TRUE(again.next(line));
    EXPECT_EQ(line, "b");
    EXPECT_FALSE(again.next(line));
}

}  // namespace
