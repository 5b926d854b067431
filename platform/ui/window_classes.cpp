/*
 * Lets a second start of a program find and raise the frame that an earlier one published under a
 * class name. Publishing opens a local socket whose path comes from the class name; another
 * process connects to it, sends "activate" and waits for "ok", while the raising itself is posted
 * to the publisher's message queue. A start calls claim before it looks for a frame, and publish
 * gives the claim up once the frame can be found. One mutex guards the registered names, the
 * published frames and the claims.
 */
#include "platform/ui/window_classes.h"

#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/base/named_mutex.h"
#include "platform/base/paths.h"
#include "platform/ui/dialog.h"
#include "platform/ui/effects.h"
#include "platform/ui/frame.h"
#include "platform/ui/local_channel.h"
#include "platform/ui/message_queue.h"

namespace platform::ui {

namespace {
// The frame is kept as its handle, not as a pointer, so an entry or a queued request can outlive
// the window without dangling.
struct Published {
    int frame = 0;
    std::unique_ptr<LocalListener> listener;
};
std::mutex g_m;
std::set<std::string>& registered() {
    static std::set<std::string> s;
    return s;
}
std::map<std::string, Published>& published() {
    static std::map<std::string, Published> m;
    return m;
}
std::map<std::string, std::unique_ptr<platform::NamedSystemMutex>>& claims() {
    static std::map<std::string, std::unique_ptr<platform::NamedSystemMutex>> m;
    return m;
}

std::string socketPath(const std::string& name) {
    const std::string folder = platform::joinPath(platform::runtimeFolder(), "windows");
    platform::ensureFolder(folder);
    return platform::joinPath(folder, platform::escapeFileName(name) + ".sock");
}

// On the UI thread: restore and raise the frame, then the modal dialog that runs over it.
void bringToFront(int frameHandle) {
    // The handle is looked up only now because a posted request may run after the frame has gone;
    // the cast then yields null and nothing happens.
    auto* f = dynamic_cast<FrameWindow*>(Window::fromHandle(frameHandle));
    if (!f) return;
    if (f->isMinimized()) f->ShowWindow(SW_RESTORE);
    activateWindow(f);
    const auto modal = Desktop::modalStack();
    if (!modal.empty()) activateWindow(modal.back());
}
}  // namespace

bool WindowClasses::registerClass(const std::string& name) {
    std::lock_guard lk(g_m);
    return registered().insert(name).second;
}

bool WindowClasses::unregisterClass(const std::string& name) {
    std::lock_guard lk(g_m);
    return registered().erase(name) != 0;
}

bool WindowClasses::isRegistered(const std::string& name) {
    std::lock_guard lk(g_m);
    return registered().count(name) != 0;
}

void WindowClasses::publish(const std::string& name, FrameWindow* frame) {
    std::string error;
    auto listener = LocalListener::open(socketPath(name), error);
    if (!listener) {
        reportMisuse("window class " + quoted(name) + " cannot be published: " + error);
        return;
    }
    const int handle = frame->handle();
    listener->serve([handle](LocalConnection& c) {
        std::string req;
        if (!c.receive(req) || req != "activate") return;
        // Only the handle travels into the queue, and "ok" is sent once the request is queued, not
        // once the frame is in front.
        MessageQueue::instance().post([handle] { bringToFront(handle); });
        // A caller gone meanwhile has nothing left to be told.
        static_cast<void>(c.send("ok"));
    });
    {
        std::lock_guard lk(g_m);
        published()[name] = Published{handle, std::move(listener)};
    }
    // Comes after the entry is stored, so a start waiting on the claim finds the frame. It must
    // stay outside the block above: releaseClaim locks g_m itself, and a std::mutex cannot be
    // locked twice by one thread.
    releaseClaim(name);
}

void WindowClasses::claim(const std::string& name) {
    // The wait for the system mutex happens before g_m is taken, so a long wait does not block the
    // other functions here.
    auto held = std::make_unique<platform::NamedSystemMutex>("window class " + name);
    // A start that cannot claim looks without it, as it always could.
    if (!held->lock()) return;
    std::lock_guard lk(g_m);
    claims()[name] = std::move(held);
}

void WindowClasses::releaseClaim(const std::string& name) {
    // Declared before the lock so that it is destroyed after it: the system mutex is let go when
    // g_m is already free.
    std::unique_ptr<platform::NamedSystemMutex> gone;
    std::lock_guard lk(g_m);
    if (auto it = claims().find(name); it != claims().end()) {
        gone = std::move(it->second);
        claims().erase(it);
    }
}

void WindowClasses::unpublish(const std::string& name, FrameWindow* frame) {
    std::unique_ptr<LocalListener> gone;
    {
        std::lock_guard lk(g_m);
        auto it = published().find(name);
        // A frame may remove only its own entry; if another frame has since been published under
        // the name, that one stays.
        if (it == published().end() || it->second.frame != frame->handle()) return;
        gone = std::move(it->second.listener);
        published().erase(it);
    }
}

bool WindowClasses::exists(const std::string& name) {
    {
        std::lock_guard lk(g_m);
        if (published().count(name)) return true;
    }
    std::string error;
    return LocalConnection::connect(socketPath(name), error) != nullptr;
}

bool WindowClasses::activate(const std::string& name) {
    // Stays 0 when this process has not published the name, and the socket is then tried.
    int local = 0;
    {
        std::lock_guard lk(g_m);
        if (auto it = published().find(name); it != published().end()) local = it->second.frame;
    }
    if (local) {
        bringToFront(local);
        return true;
    }
    std::string error;
    auto c = LocalConnection::connect(socketPath(name), error);
    std::string reply;
    return c && c->send("activate") && c->receive(reply) && reply == "ok";
}

}  // namespace platform::ui
