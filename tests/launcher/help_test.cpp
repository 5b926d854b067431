// KXRApplet's frame takes the library's help commands: F1 (57670), Shift+F1 (57669), default
// help (57671) and Help Topics (57667) each end in the application's help file, the program's
// name beside it.
#include <gtest/gtest.h>

#include "platform/base/paths.h"
#include "platform/ui/app.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

namespace ui = platform::ui;

class LauncherHelp : public kxtest::LauncherTest {};

TEST_F(LauncherHelp, TheFramesHelpCommandsOpenTheLaunchersHelpFile) {
    ASSERT_NE(embed(), nullptr);
    ui::FrameWindow* frame = app->docTemplate(0)->frame();
    ASSERT_NE(frame, nullptr);
    frame->ShowWindow(ui::SW_SHOW);
    ui::Transcript::clear();
    for (int command : {ui::ID_HELP, ui::ID_CONTEXT_HELP, ui::ID_DEFAULT_HELP, ui::ID_HELP_FINDER})
        ASSERT_TRUE(frame->userCommand(command)) << command;
    const auto helps = ui::Transcript::of(ui::EffectKind::Help);
    ASSERT_EQ(helps.size(), 4u) << ui::Transcript::text();
    for (const ui::Effect& help : helps)
        EXPECT_EQ(help.file, platform::joinPath(platform::moduleFolder(), "KXRApplet.hlp"));
    EXPECT_EQ(helps[0].a, static_cast<int>(ui::HELP_CONTEXT));
    EXPECT_EQ(helps[3].a, static_cast<int>(ui::HELP_FINDER));
}

}  // namespace
