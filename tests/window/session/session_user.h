// The user of the window system for the connection tests: a scripted user that fails the test
// on any box it was not told of, can run a check while a box is up, and the transcript's
// boxes and beeps.
#pragma once
#include <functional>
#include <vector>

#include "platform/ui/effects.h"
#include "tests/support/ui_test_user.h"

namespace kxtest {

class SessionUser : public TestUser {
public:
    SessionUser() { platform::ui::Transcript::clear(); }
    int messageBox(const platform::ui::MessageBoxRequest& box) override {
        if (onBox) onBox();
        return TestUser::messageBox(box);
    }
    std::function<void()> onBox;  // runs while a box is up

    static std::vector<platform::ui::Effect> boxes() { return platform::ui::Transcript::boxes(); }
    static std::vector<platform::ui::Effect> beeps() {
        return platform::ui::Transcript::of(platform::ui::EffectKind::Beep);
    }
    static int waitCursorsShown() {
        int n = 0;
        for (const auto& e : platform::ui::Transcript::of(platform::ui::EffectKind::WaitCursor))
            n += e.a == 1;
        return n;
    }
};

}  // namespace kxtest
