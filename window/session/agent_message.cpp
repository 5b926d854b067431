/*
 * Builds the agent's request and login texts and takes its replies apart, without touching a
 * socket or keeping any state. Requests are checked field by field before they are joined, so a
 * refused one never exists as text. The parsers work on views of the caller's text: the small
 * helpers each cut their piece off the front, and the next call goes on from there. Malformed
 * input shows as false or as a shorter or empty list.
 */
#include "window/session/agent_message.h"
#include "platform/base/ascii_text.h"
#include "window/link/command_line_guard.h"

#include <cctype>
#include <cstdint>

namespace kxwin {

namespace {
void skipSpace(std::string_view& s) { s = platform::trimLeft(s); }

// A decimal number with an optional sign, as the C library reads one.
bool readNumber(std::string_view& s, std::int64_t& value) {
    skipSpace(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // A sign without a digit is no number. The view has then already moved past the blanks and the
    // sign, while `value` is untouched.
    if (s.empty() || !std::isdigit(static_cast<unsigned char>(s.front()))) return false;
    std::int64_t v = 0;
    while (!s.empty() && std::isdigit(static_cast<unsigned char>(s.front()))) {
        v = v * 10 + (s.front() - '0');
        // Tested after each digit, so `v * 10` cannot overflow. The limit applies before the sign:
        // 4294967295 and -4294967295 pass, 4294967296 does not.
        if (v > 0xFFFFFFFFLL) return false;
        s.remove_prefix(1);
    }
    value = negative ? -v : v;
    return true;
}

// The text up to the next `sep` (all of it when there is none); the rest moves past `sep`.
std::string_view takeUpTo(std::string_view& rest, char sep) {
    size_t pos = rest.find(sep);
    std::string_view part = rest.substr(0, pos);
    // Without a separator the rest becomes empty, so a further call yields an empty part instead
    // of the same text again.
    rest = pos == std::string_view::npos ? std::string_view() : rest.substr(pos + 1);
    return part;
}
}  // namespace

std::optional<std::string> AgentMessage::Request(int code, std::string_view subsystem,
                                                 std::string_view argument, std::string* why) {
    auto refuse = [&](const char* text) -> std::optional<std::string> {
        if (why) *why = text;
        return std::nullopt;
    };
    if (FindLineFaults(subsystem, line_rules::kAgentName))
        return refuse("Request not sent: the subsystem name holds \"|\", a carriage return or a "
                      "line feed");
    if (FindLineFaults(argument, line_rules::kAgentCommand))
        return refuse("Request not sent: the command holds \"|\", or a carriage return or line "
                      "feed before its end");
    std::string text = std::to_string(code);
    text += '|';
    text += subsystem;
    text += '|';
    text += argument;
    // The code and both bars count towards the limit; a text of exactly kMaxRequest bytes still
    // passes.
    if (text.size() > kMaxRequest)
        return refuse("Request not sent: longer than the agent reads at once (1024 bytes)");
    return text;
}

bool AgentMessage::HoldsEndMarker(std::string_view text) {
    return text.find(kEndMarker) != std::string_view::npos;
}

bool AgentMessage::HoldsEndMarkerAfterText(std::string_view text) {
    // Searching from position 1 ignores a marker at the very start: "<EoM>" alone is incomplete,
    // "0 <EoM>" is complete.
    return text.size() > kEndMarker.size() && text.find(kEndMarker, 1) != std::string_view::npos;
}

bool AgentMessage::ParseGreeting(std::string_view text, int& level, unsigned& challenge) {
    constexpr std::string_view kHead = "GENERAL:";
    if (text.substr(0, kHead.size()) != kHead) return false;
    text.remove_prefix(kHead.size());
    std::int64_t l = 0, c = 0;
    // readNumber accepts magnitudes beyond an int, so the range is tested before the cast below.
    if (!readNumber(text, l) || l < INT32_MIN || l > INT32_MAX) return false;
    // The passkey divides by the challenge: a 0, which the agent never sends, is refused as
    // a greeting out of form rather than crash the program.
    if (!readNumber(text, c) || c <= 0) return false;
    level = static_cast<int>(l);
    challenge = static_cast<unsigned>(c);
    return true;
}

std::string AgentMessage::LoginAnswer(int level, std::string_view passkey) {
    std::string answer = std::to_string(level);
    if (level < 2) return answer + "     ";
    answer += ' ';
    answer += passkey;
    answer += " \n";
    return answer;
}

std::vector<std::string> AgentMessage::ParseSubsystemList(std::string_view reply) {
    std::vector<std::string> entries;
    size_t marker = reply.find(kEndMarker);
    if (marker != std::string_view::npos) reply = reply.substr(0, marker);
    std::string_view rest = reply;
    std::int64_t count = 0;
    std::string_view countText = takeUpTo(rest, ' ');
    if (!readNumber(countText, count) || count <= 0) return entries;
    // The announced count is only an upper limit: "5 a,b,c,d,e" gives one entry, because the text
    // runs out first.
    for (std::int64_t i = 0; i < count && !platform::trimBlanks(rest).empty(); ++i) {
        std::string entry;
        // Four parts end at a comma and the fifth at a blank, so "f,,g,h,i" becomes "f,g,h,i".
        for (int part = 0; part < 4; ++part) {
            std::string_view field = takeUpTo(rest, ',');
            if (!field.empty()) {
                entry += field;
                entry += ',';
            }
        }
        entry += takeUpTo(rest, ' ');
        entries.emplace_back(platform::trimBlanks(entry));
    }
    return entries;
}

}  // namespace kxwin
