// How the window program ends itself. Every way it ends by itself goes through endProgram,
// which marks the process as ending first: windows destroyed while it goes (by the exit
// itself, or by the application's clean-up in a test) then run no exit routine of their own.
#pragma once

namespace kxwin {

[[noreturn]] void endProgram(int code);
bool programEnding();
// Marks (or, for a new application object in the same process, clears) the ending state.
void setProgramEnding(bool on);

}  // namespace kxwin
