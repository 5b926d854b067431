// Window classes by name, as the programs register them, and the one rule the programs build
// on them: a frame created with a class name can be found, and brought to the front, by
// another process of the same user (a second start of a program for the same subsystem).
#pragma once
#include <string>

namespace platform::ui {

class FrameWindow;

class WindowClasses {
public:
    // false when the name is registered already (in this process).
    [[nodiscard]] static bool registerClass(const std::string& name);
    static bool unregisterClass(const std::string& name);
    static bool isRegistered(const std::string& name);

    // Done by the frame: a frame of a named class can be found from other processes.
    static void publish(const std::string& name, FrameWindow* frame);
    static void unpublish(const std::string& name, FrameWindow* frame);

    // Holds the class for this start, from its look for a running window of the class until
    // its own frame of the class is published (or releaseClaim()): another start that claims
    // it meanwhile waits, and then finds that frame instead of missing it and running beside it.
    static void claim(const std::string& name);
    static void releaseClaim(const std::string& name);

    // Whether a window of the class is up, in this process or in another of this user's.
    [[nodiscard]] static bool exists(const std::string& name);
    // Brings that window to the front, restored when minimised, with its last active pop-up
    // (a modal dialog) in front of it; false when no window of the class answers.
    [[nodiscard]] static bool activate(const std::string& name);
};

}  // namespace platform::ui
