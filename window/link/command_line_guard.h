// The one guard on a command line on its way to a controller. A carriage return or a line feed
// inside it would hand the controller a second command (or end this one early); a "|" would
// shift the fields of the agent request that carries it. Each place that sends keeps its own
// words for a refusal; the rule it applies is one of those below.
#pragma once

#include <string_view>

namespace kxwin {

enum class LineEnds {
    kRefused,        // none anywhere
    kFinalAllowed,   // only as the line's last characters, where they end it
};

struct CommandLineRule {
    LineEnds lineEnds;
    bool barRefused;
};

// What the line holds that the rule refuses; false on both when it may be sent.
struct LineFaults {
    bool lineEnd = false;
    bool bar = false;
    explicit operator bool() const { return lineEnd || bar; }
};

[[nodiscard]] LineFaults FindLineFaults(std::string_view line, CommandLineRule rule);

namespace line_rules {
// A value the composer puts into a command, and the command it made of them: what a user or
// a file gave may neither end the line nor shift an agent field, whatever the connection.
inline constexpr CommandLineRule kComposed{LineEnds::kRefused, true};
// A command line of the connection object on any connection: the carriage return (or line
// feed) at its end is the line's terminator on a serial port or the SCSI CLI page. A "|" is
// an ordinary character for the controller; the agent request refuses it itself.
inline constexpr CommandLineRule kControllerLine{LineEnds::kFinalAllowed, false};
// The command field of an agent request: a controller line in a "|"-separated request.
inline constexpr CommandLineRule kAgentCommand{LineEnds::kFinalAllowed, true};
// The subsystem field of an agent request: a name, which has no terminator of its own.
inline constexpr CommandLineRule kAgentName{LineEnds::kRefused, true};
}  // namespace line_rules

}  // namespace kxwin
