// Sanitizer reports of the processes a test starts. In a sanitizer build every process started
// while a ReportsSentTo is in place (and every process those start in turn, and every fork of
// this one) writes its reports to files of its folder, one file per process, and not to its
// output, which a test reads as the program's own and then throws away. The test main gives
// each test a folder and fails the test with each report found there when it ends.
#pragma once
#include <set>
#include <string>
#include <vector>

namespace kxtest {

// Whether this build runs under a sanitizer that writes reports.
constexpr bool kSanitizerBuild =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    true;
#else
    false;
#endif

// The options the sanitizers run with, in the test processes and in every process they start:
// one place, so that ctest, scripts/test-all and CI all run with the same. (Plain texts: the
// test main hands them to the sanitizers before they can run instrumented code.)
//
// A library opened with dlopen gets its thread-local block from malloc when first used. gcc 12's
// LeakSanitizer guesses that block's bounds from the two words before it whenever it starts 16
// bytes into a page, and those words are the allocator's own header: its check at exit then
// scans a wild range and dies ("Tracer caught signal 11"), now and then, as the allocations
// before it shift with the environment. Unwatched, the block is an ordinary heap block and is
// scanned as such; leak detection stays on.
#define KX_ASAN_OPTIONS "intercept_tls_get_addr=0"
#define KX_UBSAN_OPTIONS "print_stacktrace=1"
#define KX_TSAN_OPTIONS "suppressions=" KX_TSAN_SUPPRESSIONS

struct ChildReport {
    std::string file;  // "<folder>/report.<program>.<pid>"
    std::string text;
};

// The reports in a folder (made when missing), each given once.
class ReportFolder {
public:
    explicit ReportFolder(std::string folder);
    const std::string& path() const { return folder_; }
    // The start of its files' names: the sanitizers add the program's name and process id.
    const std::string& reportPrefix() const { return prefix_; }
    // The reports written since the last call.
    std::vector<ChildReport> newReports();

private:
    std::string folder_;
    std::string prefix_;
    std::set<std::string> seen_;
};

// While it lives, the processes started (and this process's forks) write their reports to the
// folder (which outlives it); then they go where they went before.
class ReportsSentTo {
public:
    explicit ReportsSentTo(const ReportFolder& folder);
    ~ReportsSentTo();
    ReportsSentTo(const ReportsSentTo&) = delete;
    ReportsSentTo& operator=(const ReportsSentTo&) = delete;

private:
    const ReportFolder& folder_;
    const ReportsSentTo* previous_;
};

// Fails the running test (or the test program, outside a test) with each report; `when` says
// when the process wrote it ("while the test ran").
void failForChildReports(const std::vector<ChildReport>& reports, const std::string& when);

}  // namespace kxtest
