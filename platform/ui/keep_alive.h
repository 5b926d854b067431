// Held while a window tells its parent something (a notification, a user's action on it):
// a handler that deletes the window, as it may, has the deletion done when the outermost
// hold ends, as window systems defer destroying a window that is in use.
#pragma once

namespace platform::ui {

class Window;

class KeepAlive {
public:
    explicit KeepAlive(Window& w);
    ~KeepAlive();
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    Window& w_;
};

}  // namespace platform::ui
