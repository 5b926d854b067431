// sanitizer_fault KIND [--on-term]: runs the deliberate fault KIND (see sanitizer_fault.h) at
// once, or with --on-term once it is sent SIGTERM (it prints "waiting" first), as a program the
// test stops ends.
#include <signal.h>

#include <cstdio>
#include <cstring>

#include "tests/support/sanitizer_fault.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    if (argc > 2 && std::strcmp(argv[2], "--on-term") == 0) {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        sigprocmask(SIG_BLOCK, &term, nullptr);
        std::printf("waiting\n");
        std::fflush(stdout);
        int signal = 0;
        if (sigwait(&term, &signal) != 0) return 2;
    }
    return kxtest::deliberateFault(argv[1], argc) ? 3 : 0;
}
