// The harness finds the sanitizer reports of the processes a test starts and fails the test with
// them: a program's own, one written as a program the test stops ends, and a fork's.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/child_program.h"
#include "tests/support/child_reports.h"
#include "tests/support/sanitizer_fault.h"
#include "tests/support/test_support.h"

namespace {

// The kind goes to deliberateFault, which runs no fault and returns false for a name it does not
// know, so each kind listed here must match one there.
struct Fault {
    const char* kind;
    const char* says;  // what its report says
};

std::vector<Fault> faultsOfThisBuild() {
#ifdef __SANITIZE_THREAD__
    return {{"race", "WARNING: ThreadSanitizer: data race"}, {"segv", "ThreadSanitizer: SEGV"}};
#else
    return {{"use-after-free", "ERROR: AddressSanitizer: heap-use-after-free"},
            {"overflow", "runtime error: signed integer overflow"},
            {"segv", "ERROR: AddressSanitizer: SEGV"}};
#endif
}

// Each once, with what it says, in a file named after what wrote it; and the test fails with it.
void expectReportedOnce(kxtest::ReportFolder& folder, const std::string& file, const Fault& fault) {
    // The folder remembers the names it has given, so the call at the end comes back empty
    // although the file is still there.
    const auto reports = folder.newReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].file.find(file), std::string::npos) << reports[0].file;
    EXPECT_NE(reports[0].text.find(fault.says), std::string::npos) << reports[0].text;
    // Catches the failure that failForChildReports adds, so that it does not fail this test; it
    // passes only with exactly one nonfatal failure that holds the text.
    EXPECT_NONFATAL_FAILURE(kxtest::failForChildReports(reports, "while the test ran"), fault.says);
    EXPECT_TRUE(folder.newReports().empty());
}

TEST(ChildReports, AReportOfAProgramTheTestStartedFailsTheTest) {
    int n = 0;
    for (const Fault& fault : faultsOfThisBuild())
        for (const bool stopped : {false, true}) {
            SCOPED_TRACE(std::string(fault.kind) + (stopped ? " as it ends on SIGTERM" : ""));
            // A number per round keeps the folders apart (reports1, reports2 and so on), so one
            // round's file is not counted in the next. The folder stands outside the block because
            // sent refers to it until the block ends.
            kxtest::ReportFolder folder(kxtest::scratchFolder("reports" + std::to_string(++n)));
            std::string output;
            {
                kxtest::ReportsSentTo sent(folder);
                std::vector<std::string> args{fault.kind};
                if (stopped) args.push_back("--on-term");
                kxtest::ChildProgram child("tests/support/sanitizer_fault", args);
                if (stopped) {
                    // The program blocks SIGTERM before it prints this, so a signal sent from here
                    // on is held for its sigwait; sent earlier, it could end the program before
                    // the fault runs.
                    ASSERT_TRUE(child.waitFor("waiting\n"));
                }
                EXPECT_NE(child.end(stopped ? SIGTERM : 0), 0);
                output = child.output();
            }
            // Not in its output, which tests read as the program's own.
            EXPECT_EQ(output.find(fault.says), std::string::npos) << output;
            expectReportedOnce(folder, "/report.sanitizer_fault.", fault);
        }
}

TEST(ChildReports, AReportOfAForkOfTheTestProcessFailsTheTest) {
    int n = 0;
    for (const Fault& fault : faultsOfThisBuild()) {
        SCOPED_TRACE(fault.kind);
        kxtest::ReportFolder folder(kxtest::scratchFolder("reports" + std::to_string(++n)));
        pid_t pid = -1;
        {
            // In place before the fork, because the handler that runs in the child reads the
            // prefix stored here and points the sanitizer runtimes at it.
            kxtest::ReportsSentTo sent(folder);
            pid = fork();
            // _exit keeps the child from going on into the rest of the test and from running the
            // exit handlers it got from this process.
            if (pid == 0) _exit(kxtest::deliberateFault(fault.kind, 2) ? 3 : 0);
            ASSERT_GT(pid, 0);
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
        }
        // A fork runs with the options this process started with, without the program's name.
        expectReportedOnce(folder, "/report." + std::to_string(pid), fault);
    }
}

TEST(ChildReports, TheTestMainFailsATestWhoseProgramReportedAndKeepsTheReport) {
    const Fault fault = faultsOfThisBuild().front();
    for (const char* kind : {fault.kind, "none"}) {
        SCOPED_TRACE(kind);
        const std::string kept = kxtest::scratchFolder(std::string("kept-") + kind);
        // Both are set before the program starts, since it inherits them. This process chose its
        // own report folder when its first test started, so the second variable does not move it.
        setenv("KX_FAULT_KIND", kind, 1);
        setenv("KX_SANITIZER_REPORTS", kept.c_str(), 1);
        kxtest::ChildProgram test("tests/support/child_report_probe", {});
        const int code = test.end(0);
        const std::string& output = test.output();
        std::size_t reports = 0;
        // Recursive, since a report lies two levels down: in the run's own fresh folder, and there
        // in a folder such as test1. Each matching name adds 1.
        for (const auto& f : std::filesystem::recursive_directory_iterator(kept))
            reports += f.path().filename().string().rfind("report.sanitizer_fault.", 0) == 0;
        if (kind == std::string("none")) {
            EXPECT_EQ(code, 0) << output;
            EXPECT_EQ(reports, 0u);
            // The test main removes the empty folder of each test and then the run's own, which
            // leaves nothing here.
            EXPECT_TRUE(std::filesystem::is_empty(kept)) << "a folder without reports stays";
            continue;
        }
        EXPECT_EQ(code, 1) << output;
        EXPECT_NE(output.find("a process started by this test wrote a sanitizer report while the test ran"),
                  std::string::npos)
            << output;
        EXPECT_NE(output.find(fault.says), std::string::npos) << output;
        EXPECT_NE(output.find("[  FAILED  ] ReportingChild.StartsTheFaultProgram"), std::string::npos) << output;
        EXPECT_NE(output.find("sanitizer reports kept in " + kept), std::string::npos) << output;
        EXPECT_EQ(reports, 1u);
    }
}

}  // namespace
