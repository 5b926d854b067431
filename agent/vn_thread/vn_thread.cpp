/*
 * Starts detached threads and turns the exception of a failed start into a report and -1, so
 * callers test a result instead of catching.
 */
#include "agent/vn_thread/vn_thread.h"

#include <cstdio>
#include <system_error>
#include <thread>

#include "agent/vn_win/vn_win.h"

namespace agent {

int vnthread_create(std::function<void()> start) {
    try {
        // Destroying a thread object that is still joinable would terminate the process, hence the
        // immediate detach.
        std::thread(std::move(start)).detach();
        return 0;
    } catch (const std::system_error& e) {
        char detail[64];
        std::snprintf(detail, sizeof detail, "CreateThread()  Error=%d\n", e.code().value());
        ReportMessage("CRITICAL", "Thread error", detail, "VN_THREAD: vnthread_create");
        return -1;
    }
}

}  // namespace agent
