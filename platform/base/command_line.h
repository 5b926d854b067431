// How a program of the suite meets its command line before it does anything: an argument it
// does not take gets one line naming it and the usage on standard error, and the program ends
// with its usage code; "--help" gets the usage on standard output and exit code 0.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The usage code of the programs whose own codes leave 2 free.
inline constexpr int kExitUsage = 2;
// The system's usage code, for the programs whose own codes already give 2 a meaning.
inline constexpr int kExitUsageTaken = 64;

struct ProgramOptions {
    std::string program;  // as the lines name it: "pelmore"
    std::string usage;    // the usage lines, each ending in a line end
    // Options without a value and options that take the next argument; letter case counts.
    std::vector<std::string> flags;
    std::vector<std::string> valued;
    // Arguments that are not options (not starting with '-'), at least and at most.
    int minOperands = 0;
    int maxOperands = 0;
    int usageCode = kExitUsage;
};

struct CommandLineCheck {
    enum class Verdict { Run, Help, Refused } verdict = Verdict::Run;
    std::string why;  // for Refused: "unknown option --x", "missing value of --state" ...
};

// Checks without printing anything.
CommandLineCheck checkCommandLine(const ProgramOptions& options, const std::vector<std::string>& args);

// Prints "<program>: <why>" and the usage on standard error; the usage code.
int refuseCommandLine(const ProgramOptions& options, const std::string& why);

// Checks and prints: nothing to run with, the exit code to end with (0 after --help).
std::optional<int> settleCommandLine(const ProgramOptions& options, const std::vector<std::string>& args);

// The arguments after the program's name.
std::vector<std::string> argumentsOf(int argc, char** argv);

}  // namespace platform
