#include "platform/base/exit.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "platform/base/process_ending.h"

namespace platform {

namespace {
std::atomic<bool> g_ending{false};
std::mutex g_m;
std::function<void(int)>& handler() {
    static std::function<void(int)> h;
    return h;
}
}  // namespace

void exitProcess(int code) {
    std::function<void(int)> h;
    {
        std::lock_guard lk(g_m);
        h = handler();
    }
    if (h) h(code);
    g_ending = true;
    std::exit(code);
}

namespace detail {
bool processEnding() { return g_ending.load(); }
}  // namespace detail

void setExitHandler(std::function<void(int)> h) {
    std::lock_guard lk(g_m);
    handler() = std::move(h);
}

}  // namespace platform
