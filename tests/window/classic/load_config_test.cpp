// KxbWindow's restore command over the maintenance port of the emulated KXB37 pair: the "Load
// Configuration" choice (dialog 303) through the scripted user, then the file's controller
// settings through the generation's host-port chain, "run config", the devices, sets and
// units, every command read back from the pair's log.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/window/classic/classic_fixture.h"
#include "tests/window/session/emptied_subsystem.h"
#include "window/classic/classic_command.h"
#include "window/classic/classic_load_config_dlg.h"
#include "window/classic/ids/load_config_ids.h"
#include "window/ui/applet_resources.h"

namespace {

namespace ui = platform::ui;
namespace ids = classic::load_config_ids;
using classic::CConfigurationCommands;
using LoadEnd = CConfigurationCommands::LoadEnd;
using Lines = std::vector<std::string>;

// The generation's frame: every composer it makes is the host-port composer, or, for
// `plainComposer`, the replaying one, which leaves the controllers' chain to the load.
class RestoreFrame : public kxtest::ClassicFrame {
public:
    using FamilyFrame::FamilyFrame;
    std::unique_ptr<kxwin::CCliCommand> MakeComposer() override {
        if (plainComposer) return std::make_unique<classic::CReplayCommand>(*this);
        return std::make_unique<classic::CHostPortCommands>(*this);
    }
    bool plainComposer = false;
};

class ClassicRestore : public kxtest::ClassicEmulated {
protected:
    void SetUp() override {
        ClassicEmulated::SetUp();
        kxwin::registerSharedResources(classic::classicProfile());
    }
    std::unique_ptr<RestoreFrame> frameOver(std::unique_ptr<kxwin::CSubsystemSession> s) {
        auto frame = std::make_unique<RestoreFrame>(std::move(s));
        EXPECT_TRUE(frame->link.Scan()) << frame->session->GetErrorTextRaw();
        pair->clearCommands();
        return frame;
    }
    // The pair's configuration saved over the maintenance port; the line stays up.
    std::string savedFile(RestoreFrame& frame) {
        const std::string path = kxtest::scratchFolder("cfg") + "/pair.cfg";
        user.file(path);
        EXPECT_TRUE(CConfigurationCommands(frame, *frame.session).Save());
        pair->clearCommands();
        return path;
    }
    Lines sent() { return kxtest::commandTexts(*pair); }
    long at(const Lines& in, const std::string& command) {
        return std::find(in.begin(), in.end(), command) - in.begin();
    }
};

// Cancel sends nothing and asks for no file; OK untouched loads only (nothing initialised);
// "initialize virtual disks" initialises the sets again.
TEST_F(ClassicRestore, TheChoiceDecidesWhetherSetsAreInitialised) {
    kxtest::ManualClockScope clock;
    makePair();
    auto frame = frameOver(session(0));
    const std::string path = savedFile(*frame);
    auto empty = [&] {
        pair->with([](kxsim::Subsystem& s) {
            s = kxtest::emptied(std::move(s));
            return 0;
        });
        // The frame shows the pair as it now is.
        EXPECT_TRUE(frame->link.Scan());
        pair->clearCommands();
    };
    empty();

    user.dialog(classic::CLoadConfigDlg::kTemplateId).cancel();
    CConfigurationCommands commands(*frame, *frame->session);
    EXPECT_EQ(classic::RestoreConfiguration(commands, nullptr), LoadEnd::NotStarted);
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_TRUE(sent().empty()) << sent().front();

    struct Case {
        const char* what;
        bool initialise;
    };
    for (const Case& c : {Case{"untouched", false}, Case{"initialise", true}}) {
        SCOPED_TRACE(c.what);
        empty();
        auto& dialog = user.dialog(classic::CLoadConfigDlg::kTemplateId);
        if (c.initialise) dialog.click(ids::IDC_LOAD_AND_INITIALIZE);
        dialog.ok();
        user.file(path).box(ui::IDNO, "WARNING: Controller restart is needed for all your changes to");
        // Loaded only, the units on the set's partitions, which were not made again, are
        // refused; initialised, the device's partitions are not made again, so its unit is.
        if (!c.initialise)
            for (const char* box : {"Error 2060: R1 has no partition 1", "Error 2060: R1 has no partition 2"})
                user.box(ui::IDOK, box);
        else
            user.box(ui::IDOK, "Error 2060: DISK50000 has no partition 1");
        EXPECT_EQ(classic::RestoreConfiguration(commands, nullptr), LoadEnd::Replayed);
        EXPECT_TRUE(user.done()) << user.pending();
        const Lines log = sent();
        const bool initialised = std::any_of(log.begin(), log.end(), [](const std::string& l) {
            return l.rfind("init ", 0) == 0;
        });
        EXPECT_EQ(initialised, c.initialise);
        EXPECT_LT(at(log, "run config"), static_cast<long>(log.size()));
    }
}

// The file's controller settings go through the host-port chain before "run config", with
// the composer the frame makes or, when that is not the generation's own, one made for it;
// "No" to the restart question leaves them applied and the replay goes on.
TEST_F(ClassicRestore, TheControllersSettingsGoThroughTheHostPortChainFirst) {
    kxtest::ManualClockScope clock;
    makePair();
    auto frame = frameOver(session(0));
    const std::string path = savedFile(*frame);
    const Lines chain = {"set failedset noautospare", "set this cache_ups", "set other cache_ups",
                         "set this cache_flush_timer=10", "set other cache_flush_timer=10", "run config"};
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "replaying composer" : "host-port composer");
        frame->plainComposer = plain;
        pair->with([](kxsim::Subsystem& s) {
            s = kxtest::emptied(std::move(s));
            for (auto& c : s.controllers) c.cacheFlushTimer = "30";
            return 0;
        });
        EXPECT_TRUE(frame->link.Scan());
        pair->clearCommands();
        // Initialised, the device's partitions are not made again, so the unit on one is refused.
        user.file(path)
            .box(ui::IDNO, "WARNING: Controller restart is needed for all your changes to")
            .box(ui::IDOK, "Error 2060: DISK50000 has no partition 1");
        EXPECT_EQ(CConfigurationCommands(*frame, *frame->session).Load(false), LoadEnd::Replayed);
        EXPECT_TRUE(user.done()) << user.pending();
        const Lines log = sent();
        ASSERT_GE(log.size(), chain.size());
        EXPECT_EQ(Lines(log.begin(), log.begin() + static_cast<long>(chain.size())), chain);
        EXPECT_EQ(at(log, "restart this"), static_cast<long>(log.size()));
        EXPECT_EQ(pair->snapshot().controllers[1].cacheFlushTimer, "10");
    }
}

}  // namespace
