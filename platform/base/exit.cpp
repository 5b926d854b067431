#include "platform/base/exit.h"

#include <cstdlib>
#include <mutex>

namespace platform {

namespace {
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
    std::exit(code);
}

void setExitHandler(std::function<void(int)> h) {
    std::lock_guard lk(g_m);
    handler() = std::move(h);
}

}  // namespace platform
