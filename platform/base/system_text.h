// The system's own words for its error numbers, and the last error of a thread, as programs
// show them to people ("Access is denied.\r\n"). The texts end in CR LF, as the platform's
// message texts do; callers that print a line cut the line end themselves.
#pragma once
#include <optional>
#include <string>

namespace platform {

// The text of an error number with its line end; none for a number the system has no
// words for.
std::optional<std::string> systemErrorText(int error);

// The text as one line, without its line end: "Access is denied." or, for a number the
// system has no words for, "system error 4711".
std::string systemErrorLine(int error);

// The last error that a call of this thread left (0 until one did).
int lastSystemError();
void setLastSystemError(int error);

}  // namespace platform
