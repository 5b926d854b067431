// A client's request and login answer as the agent takes them apart: the request split, its
// code, the CLI access rule and the answer to the greeting, on any input.
#include <string>

#include "agent/vn_request/vn_request.h"
#include "platform/fuzzing/fuzz_target.h"

namespace {

// Returns an empty string when the input keeps all the rules, otherwise the rule it broke.
std::string check(kxfuzz::Input input) {
    const std::string_view text = kxfuzz::asText(input);

    const agent::RequestFields f = agent::SplitRequest(text);
    // Rebuilds the request in its plainest form: "||5||a|b|c" splits into 5, a and b, and is
    // joined as "5|a|b".
    std::string joined = f.code;
    for (const auto* field : {&f.subsystem, &f.argument}) {
        if (!field->has_value()) continue;
        if ((*field)->empty() || (*field)->find('|') != std::string::npos) return "empty field or separator in a field";
        joined += "|" + **field;
    }
    if (f.code.find('|') != std::string::npos) return "separator in the code";
    if (f.argument && !f.subsystem) return "argument without subsystem";
    // Splitting the plain form must change nothing, which shows that extra separators and text
    // after the third field carry no meaning.
    const agent::RequestFields again = agent::SplitRequest(joined);
    if (again.code != f.code || again.subsystem != f.subsystem || again.argument != f.argument)
        return "splitting the joined fields gave other fields";

    const int code = agent::RequestCode(f.code);
    const bool digit = !f.code.empty() && f.code[0] >= '0' && f.code[0] <= '9';
    // The code must be negative exactly when the first character is no digit: "12x" gives 12 and
    // "x" gives -1. Long numbers stop at 1000000.
    if ((code < 0) == digit || code > 1'000'000) return "request code out of its range";

    const std::string command(text);
    if (agent::CliCommandAllowed(0, command)) return "level 0 may run a command";
    if (!agent::CliCommandAllowed(2, command)) return "level 2 may not run a command";
    const bool view = command.starts_with("sho") || command.starts_with("cl") || command.starts_with("loc");
    // Level 1 must match the prefix rule both ways, neither wider nor narrower.
    if (agent::CliCommandAllowed(1, command) != view) return "level 1 rule";

    const auto answer = agent::ParseLoginAnswer(text);
    if (answer.has_value() != (!text.empty() && text[0] >= '0' && text[0] <= '9')) return "answer accepted or refused wrongly";
    // Blanks and line ends separate words, so "2 abc\r\n" must yield the passkey "abc".
    if (answer && answer->passkey.find_first_of(" \t\r\n") != std::string::npos) return "passkey with a blank";
    return {};
}

}  // namespace

const kxfuzz::Target kxfuzz::kTarget{"agent_request", check};
