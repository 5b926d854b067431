// The one way a program of the suite ends itself. Tests replace the handler so that they
// can watch a program end without ending the test.
#pragma once
#include <functional>

namespace platform {

// Thrown by the test handler; code that catches everything must let it pass.
struct ProgramExit {
    int code;
};

[[noreturn]] void exitProcess(int code);
// The handler must not return (it may throw); nullptr restores std::exit.
void setExitHandler(std::function<void(int)> handler);

}  // namespace platform
