/*
 * Cuts reply text into lines and words and tests or scans them. Apart from the cleaning functions,
 * which work on strings of their own, the tools hand out views into the caller's text, so that
 * text must outlive the results. ReplyReader builds on nextLine and isPromptLine and carries the
 * state that tells where a reply ends: the unread rest, the run of empty lines and the last
 * prompt. LfLineReader works apart from it, cuts at line feeds alone and can be set back to an
 * earlier position.
 */
#include "window/model/line_tools.h"

#include <cstring>

namespace kxwin::lines {

std::string_view nextLine(std::string_view& text) {
    const char* p = text.data();
    const std::size_t n = text.size();
    // The line ends at the first line feed or carriage return. Lines are short: look for them
    // in a window first, and go on byte by byte only past it, so that a text without line
    // feeds is still read in one pass.
    constexpr std::size_t kWindow = 256;
    // A text of 300 bytes without a line end is searched by memchr up to 256 and byte by byte from
    // there. An empty text gives a window of 0, which keeps its possibly null pointer away from
    // memchr.
    const std::size_t window = n < kWindow ? n : kWindow;
    const void* lf = window ? std::memchr(p, '\n', window) : nullptr;
    std::size_t i = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - p) : window;
    // A carriage return matters only in front of the line feed found. For "ab\r\ncd" the line feed
    // is at 3 and the carriage return at 2, so the line is "ab" and the rest "\ncd", whose next
    // line is empty.
    if (const void* cr = i ? std::memchr(p, '\r', i) : nullptr) {
        i = static_cast<std::size_t>(static_cast<const char*>(cr) - p);
    } else if (lf == nullptr) {
        while (i < n && p[i] != '\r' && p[i] != '\n') ++i;
    }
    std::string_view line = text.substr(0, i);
    text = i < n ? text.substr(i + 1) : std::string_view{};
    return trim(line);
}

void cleanValue(std::string& value) {
    for (char& c : value) {
        // A signed comparison with the blank catches both control bytes and bytes >= 0x80.
        if (static_cast<signed char>(c) < ' ' || c == ',') c = ' ';
    }
    if (value.empty()) return;
    // Trimming has to follow the replacement, because a comma at either end has just become a
    // blank: "5, " turns into "5  " and then "5".
    std::string_view t = trim(value);
    if (t.size() == value.size()) return;
    const std::size_t start = static_cast<std::size_t>(t.data() - value.data());
    // The view points into the value itself, so a new string is made from it before the value is
    // overwritten.
    value = std::string(value, start, t.size());
}

std::string cleaned(std::string_view value) {
    std::string v(value);
    cleanValue(v);
    return v;
}

// The line is trimmed here but the text is not, so a text with outer blanks would match nothing.
bool equalsText(std::string_view line, std::string_view text) {
    return platform::iequals(trim(line), text);
}

bool holdsWord(std::string_view line, std::string_view word) {
    // Without this an empty word would be found in any line that ends in a blank or comma, where
    // the last run cut below is empty.
    if (word.empty()) return false;
    auto apart = [](char c) { return c == ',' || platform::isAsciiSpace(c); };
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && apart(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !apart(line[i])) ++i;
        if (line.substr(start, i - start) == word) return true;
    }
    return false;
}

Words words(std::string_view line, int maxWords) {
    Words w;
    // The array in Words has kMaxWords places, so a larger request is lowered to that.
    if (maxWords > kMaxWords) maxWords = kMaxWords;
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (w.count < maxWords) {
        while (i < n && platform::isAsciiSpace(line[i])) ++i;
        if (i >= n) break;
        std::size_t s = i;
        while (i < n && !platform::isAsciiSpace(line[i])) ++i;
        // The index has already passed the whole word, so the part that inRoom cuts off does not
        // come back as the next word.
        w.word[static_cast<std::size_t>(w.count++)] = inRoom(line.substr(s, i - s));
    }
    return w;
}

int scan(std::string_view line, std::string_view pattern, std::span<std::string_view> out) {
    // Cleared up front, so that every early exit leaves the values not taken empty, whatever the
    // caller had in them.
    for (auto& o : out) o = {};
    std::size_t li = 0;
    std::size_t pi = 0;
    std::size_t taken = 0;
    const std::size_t ln = line.size();
    const std::size_t pn = pattern.size();
    while (pi < pn) {
        char pc = pattern[pi];
        if (platform::isAsciiSpace(pc)) {
            while (pi < pn && platform::isAsciiSpace(pattern[pi])) ++pi;
            while (li < ln && platform::isAsciiSpace(line[li])) ++li;
            continue;
        }
        if (pc == '%' && pi + 1 < pn && (pattern[pi + 1] == 's' || pattern[pi + 1] == 'c')) {
            // A pattern with more conversions than places ends the scan here instead of writing
            // past the span.
            if (taken >= out.size()) break;
            if (pattern[pi + 1] == 's') {
                while (li < ln && platform::isAsciiSpace(line[li])) ++li;
                if (li >= ln) break;
                std::size_t s = li;
                while (li < ln && !platform::isAsciiSpace(line[li])) ++li;
                out[taken++] = inRoom(line.substr(s, li - s));
            } else {
                // Unlike "%s", this takes the character as it stands, even a blank.
                if (li >= ln) break;
                out[taken++] = line.substr(li, 1);
                ++li;
            }
            pi += 2;
            continue;
        }
        if (li >= ln || line[li] != pc) break;
        ++li;
        ++pi;
    }
    // "Brindell LUN is target 12, lun 3" scanned with "Brindell LUN is target %s lun %s" gives
    // "12,", "3" and 2. Text behind the last conversion does not affect the number, so a mismatch
    // there goes unnoticed.
    return static_cast<int>(taken);
}

std::string_view wordAfter(std::string_view line, std::string_view text) {
    std::size_t li = 0;
    std::size_t ti = 0;
    const std::size_t ln = line.size();
    const std::size_t tn = text.size();
    while (ti < tn) {
        if (platform::isAsciiSpace(text[ti])) {
            while (ti < tn && platform::isAsciiSpace(text[ti])) ++ti;
            while (li < ln && platform::isAsciiSpace(line[li])) ++li;
            continue;
        }
        // The match starts at the line's first character and minds case: "SCSI address" finds
        // nothing in "Device Port SCSI address 7".
        if (li >= ln || line[li] != text[ti]) return {};
        ++li;
        ++ti;
    }
    while (li < ln && platform::isAsciiSpace(line[li])) ++li;
    std::size_t s = li;
    while (li < ln && !platform::isAsciiSpace(line[li])) ++li;
    return inRoom(line.substr(s, li - s));
}

std::size_t behindFirst(std::string_view line, std::string_view mark) {
    std::size_t p = line.find(mark);
    // npos is passed on as it is; adding the mark's length would wrap it round to a small,
    // valid-looking position.
    return p == std::string_view::npos ? p : p + mark.size();
}

std::size_t behindLast(std::string_view line, std::string_view mark) {
    std::size_t p = line.rfind(mark);
    return p == std::string_view::npos ? p : p + mark.size();
}

std::string_view between(std::string_view line, std::size_t from, std::size_t to) {
    if (from == std::string_view::npos || from > line.size()) return {};
    if (to == std::string_view::npos || to > line.size()) return line.substr(from);
    // Without this test the length to - from would wrap round and the rest of the line would come
    // back.
    if (to < from) return {};
    return line.substr(from, to - from);
}

std::string_view afterFirst(std::string_view line, std::string_view mark) {
    std::size_t p = behindFirst(line, mark);
    return p == std::string_view::npos ? std::string_view{} : line.substr(p);
}

std::string_view afterLast(std::string_view line, std::string_view mark) {
    std::size_t p = behindLast(line, mark);
    return p == std::string_view::npos ? std::string_view{} : line.substr(p);
}

bool isPromptLine(std::string_view line) {
    line = trim(line);
    // An agent's reply ends in its marker, right behind the controller's prompt.
    constexpr std::string_view kAgentEnd = "<EoM>";
    // The marker is cut off only when something stands before it, so "KXB26> <EoM>" is judged as
    // "KXB26>", while a bare "<EoM>" stays and passes as a word ending in ">".
    if (line.size() > kAgentEnd.size() && line.ends_with(kAgentEnd))
        line = trimRight(line.substr(0, line.size() - kAgentEnd.size()));
    return line.size() > 1 && line.back() == '>' &&
           line.find_first_of(" \t") == std::string_view::npos;
}

bool ReplyReader::next(std::string_view& line) {
    if (ended_) return false;
    line = nextLine(rest_);
    while (isPromptLine(line)) {
        prompt_ = line;
        if (trim(rest_).empty()) {
            ended_ = true;
            line = {};
            return false;
        }
        // A prompt with text behind it (one left over before the reply) is no line of it.
        line = nextLine(rest_);
    }
    // Once the text is used up nextLine goes on giving empty lines, so this count also ends a
    // reply that has no prompt. With the default of 12, eleven empty lines are handed out and the
    // twelfth gives false.
    if (line.empty()) {
        if (++emptyRun_ >= endingRun_) return false;
    } else if (keepsRun_ == nullptr || !keepsRun_(line)) {
        emptyRun_ = 0;
    }
    return true;
}

bool ReplyReader::nextWithPrevious(std::string_view& cur, std::string_view& prev) {
    std::string_view line;
    while (next(line)) {
        if (line.empty()) continue;
        // For the lines A, B, C the first call gives cur B with prev A and the second cur C with
        // prev B. A reply of a single line gives false.
        const bool first = !haveLast_;
        prev = last_;
        last_ = line;
        haveLast_ = true;
        if (first) continue;
        cur = line;
        return true;
    }
    return false;
}

LfLineReader::LfLineReader(std::string_view reply) {
    std::size_t last = reply.rfind('\n');
    text_ = last == std::string_view::npos ? std::string_view{} : reply.substr(0, last + 1);
}

bool LfLineReader::next(std::string_view& line) {
    while (pos_ < text_.size()) {
        // The text ends in a line feed and pos_ lies before its end, so a line feed is found here,
        // also after a seek.
        std::size_t end = text_.find('\n', pos_);
        std::string_view piece = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        piece = trimRight(piece);
        if (!piece.empty()) {
            line = piece;
            return true;
        }
    }
    return false;
}

}  // namespace kxwin::lines
