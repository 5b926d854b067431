// The main frame's help commands in every program built on the shared frame: F1 (57670),
// Shift+F1 (57669), default help (57671) and Help Topics (57667) are offered and each opens
// the program's own help file in its install folder with the contents, for the main window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "cliterm/quenwick_app.h"
#include "cliterm/quenwick_profile.h"
#include "platform/ui/effects.h"
#include "tests/window/ui/applet_fixture.h"
#include "window/classic/classic_app.h"
#include "window/classic/classic_profile.h"
#include "window/kxb59/kxb59_app.h"
#include "window/kxb59/kxb59_profile.h"
#include "window/kxm/kxm_app.h"
#include "window/kxm/kxm_profile.h"
#include "window/kxm59/kxm59_app.h"
#include "window/kxm59/kxm59_profile.h"
#include "window/kxn/kxn_app.h"
#include "window/kxn/kxn_profile.h"
#include "window/kxr38/kxr38_app.h"
#include "window/kxr38/kxr38_profile.h"
#include "window/kxr59/kxr59_app.h"
#include "window/kxr59/kxr59_profile.h"

namespace {

namespace ui = platform::ui;

// Runs one test body over a table of programs built on the shared frame. Each row supplies a
// profile getter, an app factory and the help file expected; the fixture passes these to the
// common applet fixture through its overrides. The test then starts the app, shows the frame,
// sends four help commands and reads back the recorded help effects.
struct Program {
    const char* name;
    // Held as a function address, so building the table calls no profile code; the profile is
    // fetched when the fixture asks for it.
    const kxwin::ProgramProfile& (*profile)();
    std::function<std::unique_ptr<kxwin::CAppletApp>()> make;
    const char* helpFile;
};

// Returns a factory and not an app, because the table is built at test registration while each
// test needs an app of its own. The result is typed as the common base, so programs of different
// classes fit in one table.
template <class App>
std::function<std::unique_ptr<kxwin::CAppletApp>()> maker() {
    return [] { return std::make_unique<App>(); };
}

class FrameHelp : public kxtest::AppletTest, public ::testing::WithParamInterface<Program> {
protected:
    const kxwin::ProgramProfile& profile() const override { return GetParam().profile(); }
    std::unique_ptr<kxwin::CAppletApp> makeApp() const override { return GetParam().make(); }
    std::string programName() const override { return GetParam().name; }
};

// Started as a manager starts it, its frame shown: the user presses F1 and Shift+F1 and
// chooses the other two commands.
TEST_P(FrameHelp, EveryHelpCommandOpensTheProgramsContents) {
    ASSERT_TRUE(start({"-Embedding"})) << exitCode << ui::Transcript::text();
    ASSERT_NE(app->docTemplate(0)->OpenDocumentFile(false), nullptr);
    ASSERT_NE(frame(), nullptr);
    frame()->ShowWindow(ui::SW_SHOW);
    // Clearing after ShowWindow keeps start-up effects out of the exact count of four below.
    ui::Transcript::clear();
    ASSERT_TRUE(frame()->userKey("F1"));
    ASSERT_TRUE(frame()->userKey("Shift+F1"));
    ASSERT_TRUE(frame()->userCommand(ui::ID_DEFAULT_HELP));
    ASSERT_TRUE(frame()->userCommand(ui::ID_HELP_FINDER));
    const auto helps = ui::Transcript::of(ui::EffectKind::Help);
    ASSERT_EQ(helps.size(), 4u) << ui::Transcript::text();
    for (const ui::Effect& help : helps) {
        EXPECT_EQ(help.file, installFolder + "/" + GetParam().helpFile);
        // Shift+F1 and the default help command are held to the same HELP_FINDER call as F1 and
        // Help Topics.
        EXPECT_EQ(help.a, static_cast<int>(ui::HELP_FINDER));
        EXPECT_EQ(help.owner, frame()->text());
    }
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
}

// The name generator labels each case by program instead of by index. GoogleTest requires such
// names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Programs, FrameHelp,
    ::testing::Values(Program{"Kxr59Window", kxwin::kxr59Profile, maker<kxwin::CKxr59App>(), "brkxa.hlp"},
                      Program{"Kxr38Window", kxr38::kxr38Profile, maker<kxr38::CKxr38App>(), "brkxr38.hlp"},
                      Program{"Kxm59Window", kxm59::kxm59Profile, maker<kxm59::CKxm59App>(), "brkxw.hlp"},
                      Program{"Kxb59Window", kxb59::kxb59Profile, maker<kxb59::CKxb59App>(), "brkxb59.hlp"},
                      Program{"KxbWindow", classic::classicProfile, maker<classic::CKxbApp>(), "brkxb.hlp"},
                      Program{"KxmWindow", kxm::kxmProfile, maker<kxm::CKxmApp>(), "brkxm.hlp"},
                      Program{"KxnWindow", kxn::kxnProfile, maker<kxn::CKxnApp>(), "brkxn.hlp"},
                      Program{"Quenwick", quenwick::quenwickProfile, maker<quenwick::CAppletApp>(), "brcli.hlp"}),
    [](const ::testing::TestParamInfo<Program>& i) { return std::string(i.param.name); });

}  // namespace
