#include "tests/support/child_reports.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/base/paths.h"
#include "tools/sanitizer/report_path.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <sanitizer/common_interface_defs.h>
#endif

namespace kxtest {

namespace {

struct Variable {
    const char* name;
    const char* options;
};
constexpr Variable kVariables[] = {
    {"ASAN_OPTIONS", KX_ASAN_OPTIONS}, {"UBSAN_OPTIONS", KX_UBSAN_OPTIONS}, {"TSAN_OPTIONS", KX_TSAN_OPTIONS}};

// What the environment held when the first ReportsSentTo came: a developer's own options stay,
// after the suite's, so that they win.
const std::map<std::string, std::optional<std::string>>& startingValues() {
    static const auto values = [] {
        std::map<std::string, std::optional<std::string>> v;
        for (const Variable& var : kVariables) {
            const char* now = std::getenv(var.name);
            v[var.name] = now ? std::optional<std::string>(now) : std::nullopt;
        }
        return v;
    }();
    return values;
}

const ReportsSentTo* g_current = nullptr;
// The report file prefix of the current folder, read by a fork's child: a fork of this
// process runs with the options it started with, so it is told the place itself (by each
// runtime: found before, since a fork's child must not load libraries).
std::atomic<const char*> g_forkPrefix{nullptr};
kxsan::SetReportPath g_setUndefinedBehaviorReportPath = nullptr;

void sendReportsTo(const ReportFolder* folder) {
    for (const Variable& var : kVariables) {
        const auto& start = startingValues().at(var.name);
        if (!folder) {
            if (start) setenv(var.name, start->c_str(), 1);
            else unsetenv(var.name);
            continue;
        }
        std::string value = var.options;
        if (start && !start->empty()) value += ":" + *start;
        // The program's name in the file name says whose report it is.
        value += ":log_path=" + folder->reportPrefix() + ":log_exe_name=1";
        setenv(var.name, value.c_str(), 1);
    }
    g_forkPrefix = folder ? folder->reportPrefix().c_str() : nullptr;
}

void inForkedChild() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    if (const char* p = g_forkPrefix.load()) {
        __sanitizer_set_report_path(p);
        if (g_setUndefinedBehaviorReportPath) g_setUndefinedBehaviorReportPath(p);
    }
#endif
}

}  // namespace

ReportFolder::ReportFolder(std::string folder)
    : folder_(std::move(folder)), prefix_(platform::joinPath(folder_, "report")) {
    platform::ensureFolder(folder_);
}

std::vector<ChildReport> ReportFolder::newReports() {
    std::vector<ChildReport> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("report.", 0) != 0 || seen_.count(name)) continue;
        seen_.insert(name);
        ChildReport r{entry.path().string(), {}};
        platform::readFile(r.file, r.text);
        found.push_back(std::move(r));
    }
    std::sort(found.begin(), found.end(), [](const ChildReport& a, const ChildReport& b) { return a.file < b.file; });
    return found;
}

ReportsSentTo::ReportsSentTo(const ReportFolder& folder) : folder_(folder), previous_(g_current) {
    static const bool forksTold = [] {
        g_setUndefinedBehaviorReportPath = kxsan::undefinedBehaviorReportPathSetter();
        return pthread_atfork(nullptr, nullptr, inForkedChild) == 0;
    }();
    static_cast<void>(forksTold);
    sendReportsTo(&folder_);
    g_current = this;
}

ReportsSentTo::~ReportsSentTo() {
    g_current = previous_;
    sendReportsTo(previous_ ? &previous_->folder_ : nullptr);
}

void failForChildReports(const std::vector<ChildReport>& reports, const std::string& when) {
    for (const ChildReport& r : reports)
        ADD_FAILURE() << "a process started by this test wrote a sanitizer report " << when << " (" << r.file
                      << "):\n"
                      << r.text;
}

}  // namespace kxtest
