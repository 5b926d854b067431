/*
 * Implements the base window: a registry of live windows by handle, a tree of owned and attached
 * children, and the routes that messages, commands and notifications take to their handlers. Focus
 * and capture are stored as handles, so a window that is gone reads as null. Simulated mouse input
 * is sent to WindowProc, where registered handlers come before the On... methods, and then the
 * queue is pumped. Deleting an owned child held by a KeepAlive unlinks it at once and frees it
 * when the last hold ends. Pictures are built by walking the children with a PictureWriter.
 */
#include "platform/ui/window.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "platform/ui/keep_alive.h"
#include "platform/ui/message_queue.h"

namespace platform::ui {

namespace {
// Built on first use, so a window constructed during static initialisation can already register.
std::unordered_map<int, Window*>& liveWindows() {
    static std::unordered_map<int, Window*> m;
    return m;
}
// Handles start at 1, which leaves 0 free to mean no window in g_focus and g_capture.
int g_nextHandle = 1;
int g_focus = 0;
int g_capture = 0;
Cursor g_cursor = Cursor::Arrow;

// The 16-bit casts restore the sign: a low word of 0xFFFB reads as x = -5, not 65531.
Point pointOf(LParam l) {
    return {static_cast<int>(static_cast<std::int16_t>(l & 0xFFFF)),
            static_cast<int>(static_cast<std::int16_t>((l >> 16) & 0xFFFF))};
}
// Going through unsigned 16-bit values keeps a negative x from spilling into y: (-5, 3) packs to
// 0x0003FFFB. Coordinates outside -32768 to 32767 wrap.
LParam lparamOf(Point p) {
    return static_cast<LParam>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.y)) << 16) |
                               static_cast<std::uint16_t>(p.x));
}
}  // namespace

Window::Window(int id, std::string text) : handle_(g_nextHandle++), id_(id), text_(std::move(text)) {
    liveWindows()[handle_] = this;
}

namespace {
// Windows held by a KeepAlive: how many holds, and whether a deletion waits for their end.
struct Hold {
    int count = 0;
    bool deletePending = false;
};
std::unordered_map<const Window*, Hold>& holds() {
    static std::unordered_map<const Window*, Hold> m;
    return m;
}
}  // namespace

KeepAlive::KeepAlive(Window& w) : w_(w) { ++holds()[&w].count; }

// Holds nest, and the last one to end carries out a waiting deletion. The flag is read and the
// entry erased before the delete, so no entry is left under the address of a freed window.
KeepAlive::~KeepAlive() {
    auto it = holds().find(&w_);
    if (--it->second.count > 0) return;
    const bool deleteNow = it->second.deletePending;
    holds().erase(it);
    if (deleteNow) delete &w_;
}

// Attached children are left alone, since their owner is elsewhere. An owned child is deleted at
// once unless a KeepAlive holds it.
void ChildDeleter::operator()(Window* w) const {
    if (!owned) return;
    auto it = holds().find(w);
    if (it == holds().end()) {
        delete w;
        return;
    }
    // Out of its parent and out of the handles now; the object waits for its last hold.
    if (g_focus == w->handle()) g_focus = 0;
    if (g_capture == w->handle()) g_capture = 0;
    liveWindows().erase(w->handle());
    // The inner release() hands back a unique_ptr when the parent still lists the child as owned;
    // the outer one lets go of it, so the window is not deleted while held.
    if (Window* p = w->parent()) (void)p->release(w).release();  // ownership stays here
    w->setParent(nullptr);
    it->second.deletePending = true;
}

// Does not call destroy(), so OnDestroy runs just for windows destroyed explicitly beforehand.
Window::~Window() {
    if (g_focus == handle_) g_focus = 0;
    if (g_capture == handle_) g_capture = 0;
    liveWindows().erase(handle_);
    if (parent_) parent_->forget(this);
    while (!children_.empty()) {
        ChildPtr c = std::move(children_.back());
        children_.pop_back();
        // Cleared before the child goes at the end of the pass, so its destructor does not call
        // back into this window's list. An attached child lives on without a parent.
        c->parent_ = nullptr;
    }
}

// Lets go of the pointer before erasing the entry, so the deleter does not run: the child is
// either in its own destructor or moving to another parent.
void Window::forget(Window* child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() == child) {
            (void)it->release();
            children_.erase(it);
            return;
        }
    }
}

Window* Window::fromHandle(int handle) {
    auto it = liveWindows().find(handle);
    return it == liveWindows().end() ? nullptr : it->second;
}

void Window::setText(std::string_view text) { text_ = std::string(text); }

// One hidden or disabled ancestor is enough to make the window unreachable.
bool Window::isReachable() const {
    for (const Window* w = this; w; w = w->parent_)
        if (!w->enabled_ || !w->visible_) return false;
    return true;
}

void Window::move(const Rect& r, bool repaint) {
    const bool resized = r.width() != rect_.width() || r.height() != rect_.height();
    rect_ = r;
    if (repaint) invalidate();
    // Sent after rect_ is updated, and not for a plain change of position. The height goes in the
    // high word: 300 by 200 packs as (200 << 16) | 300.
    if (resized) sendMessage(WM_SIZE, 0, (static_cast<LParam>(r.height()) << 16) | (r.width() & 0xFFFF));
}

Window* Window::topLevel() {
    Window* w = this;
    while (w->parent_) w = w->parent_;
    return w;
}

// Takes ownership; an entry under a former parent is removed without deleting the child.
Window& Window::adopt(std::unique_ptr<Window> child) {
    if (child->parent_) child->parent_->forget(child.get());
    child->parent_ = this;
    children_.push_back(ChildPtr(child.release(), ChildDeleter{true}));
    return *children_.back();
}

// Lists the child without owning it. A child already under this window is left as it is, so an
// adopted one stays owned.
void Window::attach(Window& child) {
    if (child.parent_ == this) return;
    if (child.parent_) child.parent_->forget(&child);
    child.parent_ = this;
    children_.push_back(ChildPtr(&child, ChildDeleter{false}));
}

// Unlinks the child and hands ownership to the caller. Null means either an attached child, now
// unlinked, or a window that was not a child here.
std::unique_ptr<Window> Window::release(Window* child) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->get() == child) {
            // Read before the entry is erased, because the deleter holding the flag goes with it.
            const bool owned = it->get_deleter().owned;
            Window* w = it->release();
            children_.erase(it);
            w->parent_ = nullptr;
            return owned ? std::unique_ptr<Window>(w) : nullptr;
        }
    }
    return nullptr;
}

void Window::destroyChildren() {
    while (!children_.empty()) {
        ChildPtr c = std::move(children_.back());
        // The child leaves the list before its OnDestroy runs, but keeps its parent pointer until
        // afterwards. Since the loop looks at the list afresh, a handler may change it.
        children_.pop_back();
        c->destroy();
        c->parent_ = nullptr;
    }
}

Window* Window::item(int id) const {
    for (const auto& c : children_)
        if (c->id_ == id) return c.get();
    return nullptr;
}

// Direct children are tried before any deeper level, so with duplicate ids a direct child wins.
Window* Window::findDescendant(int id) const {
    if (Window* w = item(id)) return w;
    for (const auto& c : children_)
        if (Window* w = c->findDescendant(id)) return w;
    return nullptr;
}

bool Window::create() {
    if (created_) return true;
    // Set before OnCreate, so a nested create() returns at once; a result of -1 takes it back, and
    // create() can be tried again.
    created_ = true;
    if (OnCreate() == -1) {
        created_ = false;
        return false;
    }
    return true;
}

// Does nothing for a window not created. The object and its handle remain, so it can be created
// again.
void Window::destroy() {
    if (!created_) return;
    OnDestroy();
    created_ = false;
    if (g_focus == handle_) g_focus = 0;
}

void Window::setCapture() { g_capture = handle_; }
void Window::releaseCapture() { g_capture = 0; }
Window* Window::capture() { return fromHandle(g_capture); }
void Window::setCursor(Cursor c) { g_cursor = c; }
Cursor Window::cursor() { return g_cursor; }

// Adds the offsets of the window and its ancestors: (1, 1) in a window at (10, 20) whose top-level
// parent is at (100, 50) gives (111, 71).
Point Window::clientToScreen(Point p) const {
    for (const Window* w = this; w; w = w->parent_) {
        p.x += w->rect_.left;
        p.y += w->rect_.top;
    }
    return p;
}

namespace {
// A window with the capture gets the message in place of `w`, without the check for being
// reachable. Posted messages are handled before returning, so the caller sees their effects.
UserResult mouse(Window& w, int msg, Point p) {
    Window* target = Window::capture() ? Window::capture() : &w;
    if (target == &w && !w.isReachable()) return UserResult::fail("cannot use the mouse in " + w.title() + ": it is hidden or disabled");
    target->sendMessage(msg, 0, lparamOf(p));
    MessageQueue::instance().pumpPending();
    return UserResult::ok();
}
}  // namespace

UserResult Window::userMouseDown(Point p) { return mouse(*this, WM_LBUTTONDOWN, p); }
UserResult Window::userMouseMove(Point p) { return mouse(*this, WM_MOUSEMOVE, p); }
UserResult Window::userMouseUp(Point p) { return mouse(*this, WM_LBUTTONUP, p); }
UserResult Window::userRightClick(Point p) { return mouse(*this, WM_RBUTTONDOWN, p); }

void Window::setTimer(int timerId, long long ms) { MessageQueue::instance().setTimer(handle_, timerId, ms); }
bool Window::killTimer(int timerId) { return MessageQueue::instance().killTimer(handle_, timerId); }

void Window::setFocus() {
    Window* old = focus();
    // Changed before OnSetFocus, so focus() inside the handler gives this window. `old` is null if
    // no live window had the focus.
    g_focus = handle_;
    if (old != this) OnSetFocus(old);
}
bool Window::hasFocus() const { return g_focus == handle_; }
Window* Window::focus() { return fromHandle(g_focus); }

// Runs the handler before returning, whereas postMessage queues the message under the window's
// handle.
LParam Window::sendMessage(int msg, WParam w, LParam l) { return WindowProc(msg, w, l); }

void Window::postMessage(int msg, WParam w, LParam l) {
    MessageQueue::instance().post(handle_, msg, w, l);
}

LParam Window::WindowProc(int msg, WParam w, LParam l) {
    // A registered handler replaces the default handling below, including that of WM_COMMAND and
    // WM_CLOSE.
    if (auto it = messages_.find(msg); it != messages_.end()) return it->second(w, l);
    switch (msg) {
    case WM_COMMAND:
        return doCommand(static_cast<int>(w)) ? 1 : 0;
    case WM_TIMER:
        OnTimer(static_cast<int>(w));
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case WM_HELP:
        return OnHelpInfo() ? 1 : 0;
    case WM_SIZE:
        OnSize(static_cast<int>(l & 0xFFFF), static_cast<int>((l >> 16) & 0xFFFF));
        return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(pointOf(l)); return 0;
    case WM_MOUSEMOVE: OnMouseMove(pointOf(l)); return 0;
    case WM_LBUTTONUP: OnLButtonUp(pointOf(l)); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(pointOf(l)); return 0;
    default:
        return 0;
    }
}

// Does one of three jobs: with `update` it asks the updater, or, if byHandler is set, notes
// whether a handler exists without running it; with null it runs the handler.
bool Window::ownCommand(int id, CommandUpdate* update) {
    if (update) {
        if (!update->byHandler) {
            if (auto it = updates_.find(id); it != updates_.end()) {
                it->second(*update);
                update->handled = true;
                return true;
            }
            return false;
        }
        if (commands_.count(id)) {
            update->handled = true;
            return true;
        }
        return false;
    }
    if (auto it = commands_.find(id); it != commands_.end()) {
        // Copied: the handler may replace the table entry.
        auto fn = it->second;
        fn();
        return true;
    }
    return false;
}

bool Window::routeCommand(int id, CommandUpdate* update) { return ownCommand(id, update); }

// Routes twice, so an updater found anywhere on the route is preferred to the mere presence of a
// handler.
CommandUpdate Window::queryCommand(int id) {
    CommandUpdate u(id);
    routeCommand(id, &u);
    if (!u.handled) {
        u.byHandler = true;
        routeCommand(id, &u);
    }
    // A command no handler takes is shown disabled.
    if (!u.handled) u.enable(false);
    return u;
}

// The command's state is asked first, so a command its updater disables is not run even if it has
// a handler.
bool Window::doCommand(int id) {
    if (!queryCommand(id).enabled()) return false;
    return routeCommand(id, nullptr);
}

// A handler registered for this control and code takes the notification; the rest go to OnNotify.
// The handler is copied because it may replace its own table entry.
bool Window::handleNotification(Notification& n) {
    if (auto it = notifies_.find({n.controlId, n.code}); it != notifies_.end()) {
        auto fn = it->second;
        fn(n);
        return true;
    }
    return OnNotify(n);
}

Canvas& Window::deviceContext() {
    if (!dc_) dc_ = std::make_unique<Canvas>();
    return *dc_;
}

// Repaint requests are just counted here; nothing is painted.
void Window::invalidate(bool) { ++invalidates_; }
void Window::updateWindow() { ++repaints_; }

std::string Window::picture() const {
    PictureWriter out;
    describe(out);
    return out.text();
}

std::string Window::stateFlags() const {
    std::string f;
    if (!visible_) f += " hidden";
    if (!enabled_) f += " disabled";
    if (hasFocus()) f += " focus";
    return f;
}

void Window::describe(PictureWriter& out) const {
    out.line(kindName() + (id_ ? " " + std::to_string(id_) : std::string()) +
             (text_.empty() ? std::string() : " " + quoted(text_)) + stateFlags());
    describeChildren(out);
}

// Id 0 and empty text are left out: kind "tree" with id 7 and no text gives tree 7.
std::string Window::title() const {
    return kindName() + (id_ ? " " + std::to_string(id_) : std::string()) +
           (text_.empty() ? std::string() : " " + quoted(text_));
}

void Window::describeChildren(PictureWriter& out) const {
    out.indent();
    for (const auto& c : children_) c->describe(out);
    out.outdent();
}

// Escaping line breaks keeps each item on one line of the picture; escaping the backslash keeps a
// typed \n distinct from a real line break.
std::string quoted(std::string_view text) {
    std::string r = "\"";
    for (char c : text) {
        switch (c) {
        case '\n': r += "\\n"; break;
        case '\r': r += "\\r"; break;
        case '\t': r += "\\t"; break;
        case '"': r += "\\\""; break;
        case '\\': r += "\\\\"; break;
        default: r += c;
        }
    }
    return r + "\"";
}

void PictureWriter::line(const std::string& text) {
    // Two spaces for each level: depth 2 indents by four.
    out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
    out_ += text;
    out_ += '\n';
}

}  // namespace platform::ui
