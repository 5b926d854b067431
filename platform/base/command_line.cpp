/*
 * Judges a program's arguments against the options it declares, first without printing, then with
 * the output and exit code that follow from the verdict. settleCommandLine acts on what
 * checkCommandLine returns and leaves a refusal to refuseCommandLine. argumentsOf drops the
 * program's name, which the check would otherwise count as an operand.
 */
#include "platform/base/command_line.h"

#include <algorithm>
#include <cstdio>

namespace platform {

namespace {
bool listed(const std::vector<std::string>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}
}  // namespace

CommandLineCheck checkCommandLine(const ProgramOptions& o, const std::vector<std::string>& args) {
    using Verdict = CommandLineCheck::Verdict;
    int operands = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Arguments are judged from left to right, so an unknown option that stands before
        // "--help" is refused first.
        if (a == "--help") return {Verdict::Help, {}};
        // A lone "-" and an empty argument count as operands.
        if (a.size() > 1 && a[0] == '-') {
            if (listed(o.flags, a)) continue;
            if (listed(o.valued, a)) {
                if (i + 1 >= args.size()) return {Verdict::Refused, "missing value of " + a};
                // "-n -Embedding": the value left out, never an option taken for it.
                const std::string& next = args[i + 1];
                if (next == "--help") return {Verdict::Help, {}};
                // Only declared options are turned away as values: with "-n" valued and "-5"
                // undeclared, "-n -5" passes.
                if (listed(o.flags, next) || listed(o.valued, next))
                    return {Verdict::Refused, "missing value of " + a + " (" + next + " is an option)"};
                // Steps over the value, so that it is not judged as an option or operand itself.
                ++i;
                continue;
            }
            return {Verdict::Refused, "unknown option " + a};
        }
        if (++operands > o.maxOperands) return {Verdict::Refused, "unexpected argument " + a};
    }
    if (operands < o.minOperands) return {Verdict::Refused, "missing argument"};
    return {};
}

int refuseCommandLine(const ProgramOptions& o, const std::string& why) {
    std::fprintf(stderr, "%s: %s\n%s", o.program.c_str(), why.c_str(), o.usage.c_str());
    std::fflush(stderr);
    return o.usageCode;
}

std::optional<int> settleCommandLine(const ProgramOptions& o, const std::vector<std::string>& args) {
    const CommandLineCheck c = checkCommandLine(o, args);
    switch (c.verdict) {
    case CommandLineCheck::Verdict::Run: return std::nullopt;
    case CommandLineCheck::Verdict::Help:
        std::fputs(o.usage.c_str(), stdout);
        std::fflush(stdout);
        return 0;
    case CommandLineCheck::Verdict::Refused: break;
    }
    return refuseCommandLine(o, c.why);
}

std::vector<std::string> argumentsOf(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

}  // namespace platform
