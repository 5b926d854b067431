// The scripted user of the window system for tests: every failure it sees (an unexpected
// dialog or box, an action it cannot do, a dialog left open, an expectation that never came,
// a program fault the window system notices) fails the running test with its description.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/scripted_user.h"

namespace kxtest {

class TestUser : public platform::ui::ScriptedUser {
public:
    TestUser() {
        setFailureHandler([](const std::string& what) { ADD_FAILURE() << "user: " << what; });
    }
};

}  // namespace kxtest
