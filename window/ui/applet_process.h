// How the window program ends itself. Every way it ends by itself goes through endProgram,
// which marks the program as ending and asks the application to end (the message loop
// stops): windows destroyed while it goes then run no exit routine of their own. The call
// returns; its caller goes straight back to the loop.
#pragma once

namespace kxwin {

// The exit codes of the window programs, for the terminal or script that started one.
// A script that runs out, or whose line finds nothing to act on, ends the program with the
// terminal user's codes (platform/ui/terminal_user.h).
enum ProgramExitCode : int {
    kExitClosed = 0,  // the user closed it, or cancelled the connection
    kExitError = 1,   // it ended on an error box: scan failed, agent unreachable or lost,
                      // unknown subsystem, set-up failed
    kExitUsage = 2,   // its command line was refused (the usage box)
};

void endProgram(int code);
[[nodiscard]] bool programEnding();
// Marks (or, for a new application object in the same process, clears) the ending state.
void setProgramEnding(bool on);

}  // namespace kxwin
