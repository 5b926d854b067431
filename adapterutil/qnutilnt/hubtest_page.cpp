/*
 * Runs an echo test against an adapter on a worker thread, and on a second page displays adapter
 * registers. The test page's buttons change a pause flag guarded by a mutex and a stop flag shared
 * by the whole utility; the worker looks at both between passes and from a callback during a pass.
 * The worker touches controls through the message queue's invoke, so closing the page has to keep
 * pumping that queue until the worker has finished. The echo count is kept inside the test record
 * itself, next to the results a pass leaves there.
 */
#include "adapterutil/qnutilnt/hubtest_page.h"

#include <chrono>
#include <cstdio>

#include "adapterutil/qnutilnt/qnutilnt_app.h"
#include "adapterutil/qnutilnt/qnutilnt_ids.h"

namespace qnutilnt {

namespace ui = platform::ui;

namespace {

// The stop request: one for the whole utility, read and cleared by the worker.
std::atomic<bool> g_stopRequest{false};

// Like a plain eight-digit hex number but prefixed, so 255 gives "0x000000FF".
std::string hexWord(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "0x%08lX", static_cast<unsigned long>(v));
    return b;
}

void setValue(ui::ListView& l, int row, const std::string& v) { l.setItemText(row, 1, v); }

// The public fields carry the starting values in and the edited ones out. They change only in
// OnOK, so a cancelled dialog leaves them as they were given.
class CTestSettingsDlg : public ui::Dialog {
public:
    CTestSettingsDlg(int passes, std::uint32_t echoes, int compare)
        : Dialog(IDD_TEST_SETTINGS), passes(passes), echoes(echoes), compare(compare) {}
    int passes;
    std::uint32_t echoes;
    int compare;

protected:
    bool OnInitDialog() override {
        setItemText(IDC_PASS_COUNT, std::to_string(passes));
        setItemText(IDC_IOS_PER_PASS, std::to_string(static_cast<int>(echoes)));
        combo(IDC_PATTERN).addString("FFFFFFFF");
        combo(IDC_PATTERN).setCurSel(0);
        checkDlgButton(IDC_COMPARE, compare);
        return true;
    }
    void OnOK() override {
        int v = 0;
        // A blank or non-numeric field fails the test and keeps the earlier value. Parsing stops
        // at the first character that is not part of the number, so "12x" gives 12.
        if (const std::string t = itemText(IDC_PASS_COUNT); !t.empty() && std::sscanf(t.c_str(), "%d", &v) == 1) passes = v;
        if (const std::string t = itemText(IDC_IOS_PER_PASS); !t.empty() && std::sscanf(t.c_str(), "%d", &v) == 1)
            echoes = static_cast<std::uint32_t>(v);
        compare = isDlgButtonChecked(IDC_COMPARE);
        EndDialog(ui::IDOK);
    }
};

}  // namespace

// ---- hub test ----

CHubTestPage::CHubTestPage(CQnutilntView& view, int adapter) : CQnutilntPage(IDD_HUBTEST_PAGE, view, adapter) {
    setEchoCount(100);
    // OnDestroy raises this flag even when no test is running, and then no worker is there to
    // clear it. Without this reset the first test on a new page would end before its first pass.
    g_stopRequest = false;
    onClicked(IDC_START, &CHubTestPage::OnStart);
    onClicked(IDC_STOP, &CHubTestPage::OnStop);
    onClicked(IDC_PAUSE, &CHubTestPage::OnPause);
    onClicked(IDC_SETTINGS, &CHubTestPage::OnSettings);
}

// Destroying a std::thread that is still joinable ends the program, so the join here covers a page
// that goes away without OnDestroy having joined.
CHubTestPage::~CHubTestPage() {
    if (worker_.joinable()) worker_.join();
}

std::uint32_t CHubTestPage::echoCount() const {
    return platform::readWire<fcadapter::control::EchoTestData>(record_).repetitions.get();
}

// Reads the whole structure, changes one field and writes it back, so the other fields of the
// record keep their values.
void CHubTestPage::setEchoCount(std::uint32_t n) {
    auto echo = platform::readWire<fcadapter::control::EchoTestData>(record_);
    echo.repetitions.set(n);
    platform::writeWire(std::span(record_), echo);
}

bool CHubTestPage::OnInitDialog() {
    OnSize(clientRect().width(), clientRect().height());
    checkRadioButton(IDC_ECHO, IDC_READ_WRITE, IDC_ECHO);
    auto& results = listView(IDC_RESULTS);
    SetColumns(results, {{"Item", 50}, {"Value", 50}});
    FillSettings();
    return true;
}

void CHubTestPage::OnSize(int cx, int cy) {
    if (ui::Window* l = findDescendant(IDC_RESULTS)) l->move(ui::Rect::xywh(10, 130, std::max(0, cx - 20), std::max(0, cy - 140)));
}

// Runs again after each settings dialog, so rows are replaced but the two untitled columns are
// added only the first time.
void CHubTestPage::FillSettings() {
    auto& l = listView(IDC_SETTINGS_LIST);
    l.deleteAllItems();
    if (l.columnCount() == 0) SetColumns(l, {{"", 50}, {"", 50}});
    AddRow(l, "Passes", std::to_string(passes_));
    AddRow(l, "I/O's Per Pass", std::to_string(static_cast<int>(echoCount())));
    AddRow(l, "Pattern", "FFFFFFFF");
    AddRow(l, "Compare", compare_ ? "Yes" : "No");
}

void CHubTestPage::OnSettings() {
    CTestSettingsDlg dlg(passes_, echoCount(), compare_);
    if (dlg.DoModal() == ui::IDOK) {
        passes_ = dlg.passes;
        setEchoCount(dlg.echoes);
        compare_ = dlg.compare;
    }
    FillSettings();
}

// A worker that ran to its end is still joinable, and assigning a new thread over it would end the
// program, hence the join. running_ is set before the thread starts so that a second click is
// ignored. Adapter and pass count are passed by value and stay fixed for this run.
void CHubTestPage::OnStart() {
    if (running_) return;
    if (worker_.joinable()) worker_.join();
    running_ = true;
    worker_ = std::thread(&CHubTestPage::Worker, this, adapter_, passes_);
}

// The flag changes under the mutex so that the change cannot fall between the worker's check of
// the condition and its going to sleep, which would lose the wake-up.
void CHubTestPage::Resume() {
    {
        std::lock_guard lk(m_);
        paused_ = false;
    }
    cv_.notify_all();
}

// The request is raised before the worker is woken, so a paused worker finds it on waking and does
// not begin another pass. This returns at once; the worker winds down by itself.
void CHubTestPage::OnStop() {
    g_stopRequest = true;
    if (paused_) Resume();
    cv_.notify_all();
}

void CHubTestPage::OnPause() {
    if (paused_) {
        Resume();
        setItemText(IDC_PAUSE, "Pause");
    } else {
        {
            std::lock_guard lk(m_);
            paused_ = true;
        }
        setItemText(IDC_PAUSE, "Resume");
    }
}

// Returns at once unless paused. A stop request also ends the wait, and the result is then false,
// whether or not the test had been paused.
bool CHubTestPage::WaitWhilePaused() {
    std::unique_lock lk(m_);
    cv_.wait(lk, [this] { return !paused_ || g_stopRequest; });
    return !g_stopRequest;
}

void CHubTestPage::TestEnded() {
    enableItem(IDC_START, true);
    enableItem(IDC_STOP, false);
    enableItem(IDC_PAUSE, false);
    enableItem(IDC_SETTINGS, true);
    enableItem(IDC_ECHO, true);
    enableItem(IDC_READ_WRITE, true);
}

// Body of the test thread. The first invoke prepares the result rows and fetches the list that
// later updates use; the lambdas capture locals by reference, so they rely on invoke having run
// them before the thread goes on. A pass count of zero or less skips the loop and just restores
// the buttons.
void CHubTestPage::Worker(int adapter, int passes) {
    auto& q = ui::MessageQueue::instance();
    ui::ListView* results = nullptr;
    q.invoke([&] {
        results = &listView(IDC_RESULTS);
        results->deleteAllItems();
        for (const char* item : {"Passes", "Complete Passes", "Parm Word", "Cmd Word", "Pass Count", "Bytes Xfered"})
            AddRow(*results, item, "");
        enableItem(IDC_START, false);
        enableItem(IDC_STOP, true);
        enableItem(IDC_PAUSE, true);
        enableItem(IDC_SETTINGS, false);
        enableItem(IDC_ECHO, false);
        enableItem(IDC_READ_WRITE, false);
    });
    long long bytes = 0;
    for (int p = 1; p <= passes; ++p) {
        if (!WaitWhilePaused() || g_stopRequest) {
            // The request is used up here so that it does not end the next test as well. The
            // caption is reset because the stop may have come while the button read "Resume".
            g_stopRequest = false;
            q.invoke([&] {
                TestEnded();
                setItemText(IDC_PAUSE, "Pause");
            });
            // Cleared after the last invoke: OnDestroy pumps the queue only while this is set, so
            // clearing it earlier could leave that call with nobody to carry it out.
            running_ = false;
            return;
        }
        // The callback lets a pause take hold within a pass. Its result is dropped, so a stop that
        // arrives there is acted on at the head of the loop, before the next pass.
        const int r = qnutil::RunEchoPass(record_, qnutil::AdapterHandle(adapter), [this] { WaitWhilePaused(); });
        // A failed pass is reported and the test moves on to the next one; its bytes are not
        // counted and the result rows keep the values of the last good pass.
        if (r != 0) {
            q.invoke([] { ui::appMessageBox("Test Failed"); });
            continue;
        }
        const std::uint32_t echoes = echoCount();
        // Each echo counts as 4,096 bytes, so the default 100 echoes add 409,600 per pass.
        // Widening before the multiplication matters: 1,048,576 echoes would already overflow 32
        // bits.
        bytes += static_cast<long long>(echoes) * 4'096;
        q.invoke([&] {
            setValue(*results, 0, std::to_string(p));
            const auto echo = platform::readWire<fcadapter::control::EchoTestData>(record_);
            setValue(*results, 1, std::to_string(echo.completed.get()));
            setValue(*results, 2, hexWord(echo.parameter.get()));
            setValue(*results, 3, hexWord(echo.word.get()));
            setValue(*results, 4, std::to_string(echoes));
            setValue(*results, 5, std::to_string(bytes));
        });
    }
    q.invoke([&] { TestEnded(); });
    running_ = false;
}

// Asks the worker to stop and wakes it if paused, then waits for it while still serving the queue.
// Joining straight away could hang, with the worker waiting for an invoke that this thread would
// no longer run.
void CHubTestPage::OnDestroy() {
    g_stopRequest = true;
    if (paused_) Resume();
    cv_.notify_all();
    // The worker's last changes to the controls are carried out while it is waited for.
    auto& q = ui::MessageQueue::instance();
    while (running_) {
        q.pumpPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (worker_.joinable()) worker_.join();
    // The application's pointer is cleared only if it still refers to this page, so a newer page's
    // registration is left alone.
    if (auto* app = CQnutilntApp::instance(); app && app->hubTest == this) app->hubTest = nullptr;
}

// ---- debug ----

CDebugPage::CDebugPage(CQnutilntView& view, int adapter) : CQnutilntPage(IDD_DEBUG_PAGE, view, adapter) {
    for (int id : {IDC_MAILBOX_MODE, IDC_REGISTERS_MODE}) onClicked(id, [this, id] { OnMode(id); });
}

bool CDebugPage::OnInitDialog() {
    OnSize(clientRect().width(), clientRect().height());
    checkRadioButton(IDC_MAILBOX_MODE, IDC_REGISTERS_MODE, IDC_MAILBOX_MODE + view_.debugMode);
    Fill();
    return true;
}

void CDebugPage::OnSize(int cx, int cy) {
    if (ui::Window* l = findDescendant(IDC_DEBUG_LIST)) l->move(ui::Rect::xywh(10, 10, std::max(0, cx - 120), std::max(0, cy - 20)));
    int y = 10;
    for (int id : {IDC_MAILBOX_MODE, IDC_REGISTERS_MODE, IDC_ISSUE_MBOX, IDC_CLEAR}) {
        if (ui::Window* w = findDescendant(id)) w->move(ui::Rect::xywh(std::max(0, cx - 100), y, 90, 18));
        y += 22;
    }
}

// Mode 0 sets up headings and no rows. The other mode reads the four registers once per fill, so
// the values are a snapshot.
void CDebugPage::Fill() {
    auto& l = listView(IDC_DEBUG_LIST);
    l.deleteAllItems();
    while (l.columnCount() > 0) l.deleteColumn(0);
    if (view_.debugMode == 0) {
        SetColumns(l, {{"Item", 33}, {"Value 1", 33}, {"Value 2", 34}});
        return;
    }
    SetColumns(l, {{"Register", 50}, {"Value", 50}});
    // The second number is the offset passed to ReadCtlReg; the registers lie four bytes apart,
    // one 32-bit word each.
    const std::pair<const char*, std::uint32_t> regs[] = {{"Host Attention Register", 0},
                                                          {"Chip Attention Register", 4},
                                                          {"Control Register", 8},
                                                          {"Status Register", 12}};
    for (const auto& [name, offset] : regs) {
        std::uint32_t v = 0;
        // The condition is evaluated before either branch, so v already holds the register when it
        // is formatted. A failed read shows "Error" in its own row and the remaining registers are
        // still read.
        AddRow(l, name, qnutil::ReadCtlReg(adapter_, v, offset) == 0 ? hexWord(v) : "Error");
    }
}

// The subtraction gives 0 or 1 because the two button ids are consecutive, and OnInitDialog
// reverses it to check the right button.
void CDebugPage::OnMode(int id) {
    view_.debugMode = id - IDC_MAILBOX_MODE;
    Fill();
}

}  // namespace qnutilnt
