// The hub test (echo passes on a worker thread) and the debug page.
#include <gtest/gtest.h>

#include <cstdlib>

#include "adapterutil/qnutilnt/hubtest_page.h"
#include "tests/adapterutil/qnutilnt/qnutilnt_fixture.h"

namespace {

using namespace kxtest;
using namespace qnutilnt;
namespace ui = platform::ui;

// Runs the hub test page against a simulated adapter while a worker thread does the echoes. The
// worker's progress reaches the page through the message queue, so a test must pump that queue to
// see rows or buttons change; pumpUntil does so with a time limit. The usual path is settings,
// Start, pumping until running() is false, then a look at the results and at the buttons. Pause,
// Stop and leaving the page are tried on runs too long to end by themselves.
class HubTestTest : public QnutilntTest {
protected:
    void SetUp() override {
        // The base fixture comes first, since bringUp and start build on it. The switch -d starts
        // the utility with its diagnostic pages.
        QnutilntTest::SetUp();
        bringUp();
        ASSERT_TRUE(start({"-d"}));
        showCategory(kCatHubTest);
        ASSERT_EQ(app().hubTest, view().page());
    }
    CHubTestPage& hub() { return page<CHubTestPage>(); }
    // Pumps the queue (the worker's changes) until the condition holds; false after 20 s.
    static bool pumpUntil(const std::function<bool()>& cond) {
        auto& q = ui::MessageQueue::instance();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            // Pumps before testing, so that changes already queued count at the first look.
            q.pumpPending();
            if (cond()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    void settings(const std::string& passes, const std::string& echoes) {
        // An empty text leaves that setting as it was. The dialog's answers are queued before the
        // click that opens it.
        user.dialog(IDD_TEST_SETTINGS).set(IDC_PASS_COUNT, passes).set(IDC_IOS_PER_PASS, echoes).ok();
        ASSERT_TRUE(button(IDC_SETTINGS).userClick());
    }
    // The state of the buttons before a run, which must also come back after a finished, an empty
    // and a stopped one.
    void expectStartStates() {
        EXPECT_TRUE(button(IDC_START).isEnabled());
        EXPECT_FALSE(button(IDC_STOP).isEnabled());
        EXPECT_FALSE(button(IDC_PAUSE).isEnabled());
        EXPECT_TRUE(button(IDC_SETTINGS).isEnabled());
        EXPECT_TRUE(button(IDC_ECHO).isEnabled());
        EXPECT_EQ(button(IDC_PAUSE).text(), "Pause");
    }
};

TEST_F(HubTestTest, FivePassesOfAHundredEchoesMoveTwoMillionBytes) {
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(rows(list(IDC_SETTINGS_LIST)),
              (Rows{{"Passes", "100"}, {"I/O's Per Pass", "100"}, {"Pattern", "FFFFFFFF"}, {"Compare", "No"}}));
    settings("5", "100");
    EXPECT_EQ(value(list(IDC_SETTINGS_LIST), "Passes"), "5");
    ASSERT_TRUE(button(IDC_START).userClick());
    ASSERT_TRUE(pumpUntil([&] { return !hub().running(); }));
    const auto& r = list(IDC_RESULTS);
    EXPECT_EQ(value(r, "Passes"), "5");
    EXPECT_EQ(value(r, "Complete Passes"), "100");
    EXPECT_EQ(value(r, "Pass Count"), "100");
    // 5 passes of 100 echoes make 500 echoes at 4096 bytes, which is 2,048,000.
    EXPECT_EQ(value(r, "Bytes Xfered"), "2048000");
    EXPECT_EQ(value(r, "Cmd Word").substr(0, 2), "0x");
    expectStartStates();
}

TEST_F(HubTestTest, APassCountOfZeroOnlySetsUpRowsAndButtons) {
    settings("0", "");
    EXPECT_EQ(hub().echoCount(), 100u) << "an empty field changes nothing";
    ASSERT_TRUE(button(IDC_START).userClick());
    ASSERT_TRUE(pumpUntil([&] { return !hub().running(); }));
    const auto& r = list(IDC_RESULTS);
    // The six rows are set up even without a pass, but the byte count stays blank instead of
    // reading 0.
    ASSERT_EQ(r.itemCount(), 6);
    EXPECT_EQ(r.itemText(5, 0), "Bytes Xfered");
    EXPECT_EQ(r.itemText(5, 1), "");
    expectStartStates();
}

TEST_F(HubTestTest, StopWhilePausedReturnsTheButtonsToTheirStartStates) {
    // So many passes that the run cannot end by itself before Pause and Stop are clicked.
    settings("100000", "1");
    ASSERT_TRUE(button(IDC_START).userClick());
    // At least one pass: a loaded machine may show several at the first look.
    ASSERT_TRUE(pumpUntil([&] { return std::atoi(value(list(IDC_RESULTS), "Passes").c_str()) >= 1 || !hub().running(); }));
    ASSERT_TRUE(button(IDC_PAUSE).userClick());
    EXPECT_EQ(button(IDC_PAUSE).text(), "Resume");
    EXPECT_TRUE(hub().paused());
    // Paused: no pass goes on.
    auto pumpAWhile = [] {
        for (int i = 0; i < 50; ++i) {
            ui::MessageQueue::instance().pumpPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    // The first round lets a pass under way at the click finish and its queued rows arrive. The
    // number is noted after that, and the second round must not change it.
    pumpAWhile();
    const std::string pausedAt = value(list(IDC_RESULTS), "Passes");
    pumpAWhile();
    EXPECT_EQ(value(list(IDC_RESULTS), "Passes"), pausedAt);
    // The worker is waiting in its pause here, so Stop has to end the pause as well or the run
    // would never finish.
    ASSERT_TRUE(button(IDC_STOP).userClick());
    EXPECT_FALSE(hub().paused());
    ASSERT_TRUE(pumpUntil([&] { return !hub().running(); }));
    expectStartStates();
    EXPECT_NE(value(list(IDC_RESULTS), "Passes"), "100000");
}

TEST_F(HubTestTest, ClosingThePageDuringATestEndsTheWorker) {
    settings("100000", "1");
    ASSERT_TRUE(button(IDC_START).userClick());
    // Any text in the row shows that the worker has begun to report, so the page is closed during
    // a run and not before it.
    ASSERT_TRUE(pumpUntil([&] { return value(list(IDC_RESULTS), "Passes") != ""; }));
    CHubTestPage& running = hub();
    showCategory(kCatDebug);
    EXPECT_FALSE(running.running());
    EXPECT_EQ(app().hubTest, nullptr);
    // The debug page's registers.
    ASSERT_TRUE(button(IDC_REGISTERS_MODE).userClick());
    const auto& l = list(IDC_DEBUG_LIST);
    ASSERT_EQ(l.itemCount(), 4);
    EXPECT_EQ(l.itemText(3, 0), "Status Register");
    EXPECT_EQ(l.itemText(3, 1).substr(0, 2), "0x");
    EXPECT_FALSE(button(IDC_CLEAR).isEnabled());
    showCategory(kCatHubTest);
    EXPECT_EQ(value(list(IDC_SETTINGS_LIST), "Passes"), "100") << "settings start afresh";
    showCategory(kCatDebug);
    // The debug page keeps its mode across a change of page, unlike the hub test settings, which
    // go back to 100 passes.
    EXPECT_EQ(view().button(IDC_REGISTERS_MODE).checked(), 1);
}

}  // namespace
