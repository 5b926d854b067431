/*
 * Keeps two ends apart: a code noted under a mutex, which ends nothing by itself, and exitProcess,
 * which ends the process there and then.
 */
#include "platform/base/exit.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/base/process_ending.h"

namespace platform {

namespace {
std::atomic<bool> g_ending{false};
std::atomic<bool> g_atOnce{false};
std::mutex g_endM;
std::optional<int> g_end;
}  // namespace

bool noteProgramEnd(int code) {
    std::lock_guard lk(g_endM);
    if (g_end) return false;
    g_end = code;
    return true;
}

std::optional<int> programEnd() {
    std::lock_guard lk(g_endM);
    return g_end;
}

void clearProgramEnd() {
    std::lock_guard lk(g_endM);
    g_end.reset();
}

void exitProcess(int code) {
    // Set before the exit handlers run, so that a LocalListener stopped by them detaches its
    // workers instead of joining them.
    g_ending = true;
    if (g_atOnce) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    std::exit(code);
}

void endProcessAtOnce() { g_atOnce = true; }

namespace detail {
bool processEnding() { return g_ending.load(); }
}  // namespace detail

}  // namespace platform
