// The one way a program of the suite ends its process at once. A window program ends itself
// through its message loop instead (platform::ui::endProgram), so that what ends it can be
// watched by a test in the same process; this call never returns, in a test or not.
#pragma once
#include <optional>

namespace platform {

[[noreturn]] void exitProcess(int code);
// From now on exitProcess ends the process without running static destructors (standard
// streams flushed first): for a program whose other threads may still use them.
void endProcessAtOnce();

// The end a program asked for through its message loop (platform::ui::endProgram): the first
// code asked for since the last clearProgramEnd. noteProgramEnd is false when one was noted.
bool noteProgramEnd(int code);
std::optional<int> programEnd();
void clearProgramEnd();

}  // namespace platform
