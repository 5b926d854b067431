// QNUTILNT in the test process: its application, frame and view over ORVVLNQA and emulated
// adapters (on the test clock), driven by the scripted user.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "adapterutil/qnutilnt/qnutilnt_app.h"
#include "adapterutil/qnutilnt/qnutilnt_ids.h"
#include "adapterutil/qnutilnt/qnutilnt_view.h"
#include "tests/adapterutil/adapter_fixture.h"
#include "tests/support/ui_test_user.h"

namespace kxtest {

class QnutilntTest : public AdapterUtilTest {
protected:
    void SetUp() override {
        setenv("KX_SCSI_SG", "off", 1);
        platform::ui::setMisuseHandler([](const std::string& what) { ADD_FAILURE() << "window system: " << what; });
        platform::ui::MessageQueue::instance().bindToThisThread();
    }
    void TearDown() override {
        stop();
        platform::ui::setMisuseHandler(nullptr);
        AdapterUtilTest::TearDown();
    }

    // Starts the program (after the adapters are up); false when it refused to start.
    bool start(std::vector<std::string> args = {}) {
        qnutil::CloseAdapters();
        app_ = std::make_unique<qnutilnt::CQnutilntApp>();
        app_->setCommandLine(std::move(args));
        return app_->InitInstance();
    }
    void stop() {
        if (!app_) return;
        if (auto* f = qnutilnt::MainFrame(); f && f->isCreated()) f->DestroyWindow();
        platform::ui::MessageQueue::instance().clearQuit();
        app_->ExitInstance();
        app_.reset();
        platform::ui::Resources::clear();
    }

    qnutilnt::CQnutilntApp& app() { return *app_; }
    qnutilnt::CQnutilntView& view() { return *app_->view(); }
    qnutilnt::CMainFrame& frame() { return *qnutilnt::MainFrame(); }
    template <class P>
    P& page() {
        auto* p = dynamic_cast<P*>(view().page());
        if (!p) throw std::runtime_error("the page shown is not the one asked for");
        return *p;
    }
    platform::ui::TreeView& tree() { return view().tree(qnutilnt::IDC_TREE); }
    platform::ui::ComboBox& categories() { return view().combo(qnutilnt::IDC_CATEGORY); }
    platform::ui::ListView& list(int id) { return view().listView(id); }
    platform::ui::Button& button(int id) { return view().button(id); }

    // Chooses a category in the category bar as a user does.
    void showCategory(int index) { ASSERT_TRUE(categories().userSelect(index)); }
    // The rows of a report list: its first two columns.
    static std::vector<std::pair<std::string, std::string>> rows(const platform::ui::ListView& l) {
        std::vector<std::pair<std::string, std::string>> r;
        for (int i = 0; i < l.itemCount(); ++i) r.emplace_back(l.itemText(i, 0), l.itemText(i, 1));
        return r;
    }
    static std::string value(const platform::ui::ListView& l, const std::string& item) {
        for (int i = 0; i < l.itemCount(); ++i)
            if (l.itemText(i, 0) == item) return l.itemText(i, 1);
        return "(no row " + item + ")";
    }

    // Lets the test clock run on until `until` holds (it may ask the driver); false when it
    // never does.
    bool advanceUntil(const std::function<bool()>& until, platform::Millis stepMs = 250, int maxSteps = 2'000) {
        for (int i = 0; i < maxSteps; ++i) {
            if (until()) return true;
            clock_.clock().advance(stepMs);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // The adapter's state word in its snapshot (1 up, 5 taken down).
    static std::uint32_t adapterState(int n) {
        qnutil::Snapshot snap{};
        return qnutil::GetSnapshot(qnutil::AdapterHandle(n), snap) == 0 ? qnutil::wordAt(snap.data(), 8) : 0xFFFFFFFF;
    }

    TestUser user;

private:
    std::unique_ptr<qnutilnt::CQnutilntApp> app_;
};

}  // namespace kxtest
