// Deliberate faults a sanitizer reports, for the tests of the harness that finds the reports
// of the processes tests start.
#pragma once
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace kxtest {

// Runs the fault `kind` names: "use-after-free" and "overflow" (AddressSanitizer and
// UndefinedBehaviorSanitizer), "race" (ThreadSanitizer), "segv" (any: the sanitizer reports the
// signal that ends the process); false for a kind it does not know.
inline bool deliberateFault(const std::string& kind, int seed) {
    if (kind == "use-after-free") {
        int* volatile p = new int[4]{seed, seed, seed, seed};  // volatile: the compiler lets it be
        delete[] p;
        return p[seed % 4] != seed;
    }
    if (kind == "overflow") {
        volatile int big = 0x7fffffff;
        return big + seed > 0;  // seed >= 1: past the largest int
    }
    if (kind == "race") {
        static int shared = 0;
        std::thread other([&] { shared = seed; });
        // Unordered with the other thread's write whichever comes first: nothing orders them.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        shared = seed + 1;
        other.join();
        return shared == 0;
    }
    if (kind == "segv") {
        raise(SIGSEGV);
        return true;
    }
    return false;
}

}  // namespace kxtest
