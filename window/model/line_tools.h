// The line tools every reply parser of every controller family shares: cutting a reply into
// lines, cleaning values, the tests "holds" / "past its start" / "equals", word and
// scanf-style scanning, and the rule that a run of empty lines ends a reply.
//
// Replies come from a device and may hold anything: every tool works on a string_view and
// never reads outside it, and no scanned word is longer than kWordRoom characters.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/ascii_text.h"

namespace kxwin::lines {

// Room a parser gives one scanned word; a longer word is cut to this length.
inline constexpr std::size_t kWordRoom = 127;
// The parse of a reply ends at the twelfth empty line in a row (eleven are skipped), unless
// a family's parser counts otherwise.
inline constexpr int kEmptyLinesEndingReply = 12;
// The most words a single scan takes from a line (a host port lists up to 16 IDs).
inline constexpr int kMaxWords = 16;

using platform::trim;
using platform::trimRight;

// Cuts the first line off `text`: the line ends at the first carriage return or line feed,
// and `text` keeps everything after that one character (so CR LF gives the line, then an
// empty line). The line comes back without leading and trailing white space; an exhausted
// text gives empty lines.
std::string_view nextLine(std::string_view& text);

// Every byte below a blank, every byte of 0x80 or above and every comma becomes a blank;
// a value that is not empty then loses leading and trailing white space.
void cleanValue(std::string& value);
std::string cleaned(std::string_view value);

// The text occurs anywhere in the line, case as written.
[[nodiscard]] inline bool holds(std::string_view line, std::string_view text) {
    return line.find(text) != std::string_view::npos;
}
// The text occurs at a position other than the line's first character.
[[nodiscard]] inline bool holdsPastStart(std::string_view line, std::string_view text) {
    return !line.empty() && line.find(text, 1) != std::string_view::npos;
}
// One of the line's words (runs of characters other than white space and commas) is the
// text, case as written: a name is found as a whole, so "D1" is not found in "D10".
[[nodiscard]] bool holdsWord(std::string_view line, std::string_view word);
// The trimmed line and the text are the same, ignoring case.
[[nodiscard]] bool equalsText(std::string_view line, std::string_view text);

// Up to kMaxWords words of a line (runs of non-blank characters), each cut to kWordRoom.
struct Words {
    std::array<std::string_view, kMaxWords> word{};
    int count = 0;
    // Word n counting from 1; empty when the line has fewer words.
    std::string_view operator()(int n) const {
        return n >= 1 && n <= count ? word[static_cast<std::size_t>(n - 1)] : std::string_view{};
    }
};
Words words(std::string_view line, int maxWords);

// A scanf-style scan: "%s" takes one word (white space before it skipped), "%c" one
// character, white space in the pattern matches any run of white space (also none), and
// any other character matches itself. Stops at the first mismatch or at the end of the line
// and returns the number of values taken; values not taken are left empty.
[[nodiscard]] int scan(std::string_view line, std::string_view pattern, std::span<std::string_view> out);

// The word after `text`: the line must begin with the text (a blank in the text matches any
// run of white space); the word is the next run of non-blank characters. Empty otherwise.
std::string_view wordAfter(std::string_view line, std::string_view text);

// The text behind the first / last occurrence of a mark; empty when the mark is missing.
std::string_view afterFirst(std::string_view line, std::string_view mark);
std::string_view afterLast(std::string_view line, std::string_view mark);

// Positions for `between`: the position just behind the first / last occurrence of a mark
// (npos when missing), and the position of the first / last occurrence of a mark.
std::size_t behindFirst(std::string_view line, std::string_view mark);
std::size_t behindLast(std::string_view line, std::string_view mark);
inline std::size_t firstOf(std::string_view line, std::string_view mark) { return line.find(mark); }
inline std::size_t lastOf(std::string_view line, std::string_view mark) { return line.rfind(mark); }

// The text from `from` up to `to`: empty when `from` is npos or `to` lies before it, up to
// the end of the line when `to` is npos.
std::string_view between(std::string_view line, std::size_t from, std::size_t to);

// A word that a parser keeps: cut to kWordRoom characters.
inline std::string_view inRoom(std::string_view w) { return w.substr(0, kWordRoom); }

// The controller's prompt ("KXB26> ", "<EoM>" of an agent, or both on one line): one word
// ending in ">". It is never a line of the reply, so no parser may take it for a record's
// line.
[[nodiscard]] bool isPromptLine(std::string_view line);

// Reads a reply with nextLine and tells when it ends: at the `endingRun`th empty line in a row, or
// at the controller's prompt when nothing but white space follows it (a prompt with text
// behind it is skipped). Every non-empty line starts the count anew, unless `keepsRun` says
// that line leaves the run standing.
class ReplyReader {
public:
    using KeepsRun = bool (*)(std::string_view line);
    explicit ReplyReader(std::string_view reply, KeepsRun keepsRun = nullptr,
                         int endingRun = kEmptyLinesEndingReply)
        : rest_(reply), keepsRun_(keepsRun), endingRun_(endingRun) {}

    // The next line (possibly empty) into `line`; false once the reply has ended.
    [[nodiscard]] bool next(std::string_view& line);
    // The next non-empty line into `cur` and the non-empty line before it into `prev`: the
    // reply's first non-empty line is only ever a `prev`. False once the reply has ended.
    [[nodiscard]] bool nextWithPrevious(std::string_view& cur, std::string_view& prev);
    // What has not been read yet.
    std::string_view rest() const { return rest_; }
    // The last prompt line met; empty when none was.
    std::string_view prompt() const { return prompt_; }

private:
    std::string_view rest_;
    std::string_view prompt_;
    bool ended_ = false;
    KeepsRun keepsRun_;
    int endingRun_;
    int emptyRun_ = 0;
    std::string_view last_;
    bool haveLast_ = false;
};

// Reads a reply cut at line feeds: each piece loses its trailing white space (the carriage
// return with it), keeps its leading blanks, empty pieces are skipped, and the text after the
// last line feed is never looked at. Positions let a parse read a stretch again.
class LfLineReader {
public:
    explicit LfLineReader(std::string_view reply);
    [[nodiscard]] bool next(std::string_view& line);
    std::size_t position() const { return pos_; }
    void seek(std::size_t pos) { pos_ = pos; }

private:
    std::string_view text_;  // up to and including the last line feed
    std::size_t pos_ = 0;
};

}  // namespace kxwin::lines
