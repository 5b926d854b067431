// A test program of its own for ChildReports.TheTestMainFailsATestWhoseProgramReportedAndKeepsTheReport:
// its one test starts the fault program with the kind KX_FAULT_KIND names ("none": none).
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/support/child_program.h"

TEST(ReportingChild, StartsTheFaultProgram) {
    const char* kind = std::getenv("KX_FAULT_KIND");
    ASSERT_NE(kind, nullptr);
    kxtest::ChildProgram child("tests/support/sanitizer_fault", {kind});
    child.end(0);
}
