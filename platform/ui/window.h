// The window object every other object of the window system derives from: an id, a text,
// enabled and visible flags, a place, its children, and the tables that route commands,
// control notifications and messages to handlers.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/types.h"

namespace platform::ui {

class Window;
class Menu;
class PictureWriter;
class DataExchange;
class Edit;
class Button;
class ComboBox;
class ListBox;
class ListView;
class TreeView;
class StaticText;
class SpinControl;
class ProgressBar;

// A child window held by its parent: owned (made from a template, added) or attached (a
// member object of the parent's class, which the parent must not delete).
struct ChildDeleter {
    bool owned = true;
    void operator()(Window* w) const;
};
using ChildPtr = std::unique_ptr<Window, ChildDeleter>;

// What a control tells its parent.
struct Notification {
    int controlId = 0;
    int code = 0;
    Window* control = nullptr;
    int item = -1;        // list row, tree item or list index the notification is about
    unsigned oldState = 0;  // LVN_ITEMCHANGED: item states before and after, and which bits
    unsigned newState = 0;
    unsigned changed = 0;
    int key = 0;          // LVN_KEYDOWN: the key
    Point point;          // clicks: where, in the control's client coordinates
    int position = 0;     // UDN_DELTAPOS: the position before the change
    int delta = 0;        //              and the step asked for
    long result = 0;      // the handler's notification result
};

// The enable and check state that an update handler gives a menu item or tool-bar button.
class CommandUpdate {
public:
    explicit CommandUpdate(int id) : id_(id) {}
    int id() const { return id_; }
    void enable(bool on = true) { enabled_ = on; }
    void setCheck(int state = 1) { checked_ = state; }
    void setText(std::string text) { text_ = std::move(text); }
    // The menu item becomes a pop-up of these items (an object's verbs).
    void setPopup(std::shared_ptr<Menu> popup) { popup_ = std::move(popup); }
    bool enabled() const { return enabled_; }
    int checked() const { return checked_; }
    const std::string& text() const { return text_; }
    const std::shared_ptr<Menu>& popup() const { return popup_; }
    // Set by the routing when some handler answered.
    bool handled = false;
    // The routing looks for an update rule along the whole chain first; only when none has
    // one does a command handler (which enables its command) answer.
    bool byHandler = false;

private:
    int id_;
    bool enabled_ = true;
    int checked_ = 0;
    std::string text_;
    std::shared_ptr<Menu> popup_;
};

// The outcome of something a user did: empty error means it was done.
struct [[nodiscard]] UserResult {
    std::string error;
    explicit operator bool() const { return error.empty(); }
    static UserResult ok() { return {}; }
    static UserResult fail(std::string why) { return {std::move(why)}; }
};

class Window {
public:
    explicit Window(int id = 0, std::string text = {});
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // A number that names the window for posted messages; stays unique for the process.
    int handle() const { return handle_; }
    static Window* fromHandle(int handle);

    int id() const { return id_; }
    void setId(int id) { id_ = id; }
    const std::string& text() const { return text_; }
    // The window text; an edit control tells its parent (EN_CHANGE) when it changes.
    virtual void setText(std::string_view text);

    bool isEnabled() const { return enabled_; }
    void enable(bool on = true) { enabled_ = on; }
    bool isVisible() const { return visible_; }
    virtual void show(bool on = true) { visible_ = on; }
    // Enabled and visible, and so are all its parents: a user can reach it.
    bool isReachable() const;

    const Rect& rect() const { return rect_; }
    Rect clientRect() const { return Rect::xywh(0, 0, rect_.width(), rect_.height()); }
    // Moves the window; a window with a size handler hears the new size.
    void move(const Rect& r, bool repaint = true);

    Window* parent() const { return parent_; }
    void setParent(Window* p) { parent_ = p; }
    // The top-level window this one belongs to.
    Window* topLevel();

    // Child windows, owned by this one, in creation order.
    template <class T, class... Args>
    T& addChild(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        adopt(std::move(c));
        return ref;
    }
    Window& adopt(std::unique_ptr<Window> child);
    // A member object becomes a child without changing hands.
    void attach(Window& child);
    std::unique_ptr<Window> release(Window* child);
    // Destroys the children this window owns and lets go of attached ones.
    void destroyChildren();
    const std::vector<ChildPtr>& children() const { return children_; }
    // The direct child with this id, or nullptr.
    Window* item(int id) const;
    // Any child, grandchild, ... with this id, or nullptr.
    Window* findDescendant(int id) const;
    template <class T>
    T* itemAs(int id) const {
        return dynamic_cast<T*>(item(id));
    }

    // Controls by id, anywhere below this window. A missing control, or one of another kind,
    // is reported as a fault of the program (see setMisuseHandler) and a stand-in comes back,
    // so the program goes on.
    template <class T>
    T& ctl(int id) {
        if (T* c = dynamic_cast<T*>(findControl(id))) return *c;
        auto made = std::make_unique<T>(id);
        T& ref = *made;
        reportMissing(id, ref.kindName());
        standIns_.push_back(std::move(made));
        return ref;
    }
    Edit& edit(int id);
    Button& button(int id);
    ComboBox& combo(int id);
    ListBox& listBox(int id);
    ListView& listView(int id);
    TreeView& tree(int id);
    StaticText& label(int id);
    SpinControl& spin(int id);
    ProgressBar& progress(int id);
    // Where the user (and ctl) finds a control: below this window; a property sheet looks on
    // its active page first.
    virtual Window* findControl(int id) const { return findDescendant(id); }

    // The platform's helpers for a window's controls.
    void setItemText(int id, std::string_view text);
    std::string itemText(int id);
    void enableItem(int id, bool on = true);
    void showItem(int id, bool on = true);
    // Checks `id` and unchecks the other buttons with ids in [first, last] (no notification).
    void checkRadioButton(int first, int last, int id);
    // The checked button with an id in [first, last], or 0.
    [[nodiscard]] int checkedRadioButton(int first, int last);
    void checkDlgButton(int id, int state);
    [[nodiscard]] int isDlgButtonChecked(int id);
    // Gives a control the focus (an edit's whole text selected, as tabbing does).
    void gotoDlgCtrl(int id);

    // Data exchange between the window's members and its controls: DoDataExchange both
    // ways; false when a check failed (its box was shown, the focus is on the control).
    [[nodiscard]] bool UpdateData(bool save = true);
    virtual void DoDataExchange(DataExchange& dx) {}

    // How messages name the window: "dialog 132 \"Connection Selection\"".
    virtual std::string title() const;

    // Creation state: a window exists (is "created") between create() and destroy().
    bool isCreated() const { return created_; }
    // Runs OnCreate; false when it refuses (returns -1).
    [[nodiscard]] bool create();
    // Runs OnDestroy and forgets the window's state as a window (the object stays).
    void destroy();

    void setFocus();
    bool hasFocus() const;
    static Window* focus();

    // The mouse: a window that captures it gets its moves and releases; the cursor is one for
    // the whole process.
    void setCapture();
    static void releaseCapture();
    static Window* capture();
    static void setCursor(Cursor c);
    static Cursor cursor();
    // A point of this window's client area on the screen (the windows' places added up).
    Point clientToScreen(Point p) const;
    // What the user does with the mouse, at a point of the window's client area (to the
    // window that has captured the mouse, if any).
    UserResult userMouseDown(Point p);
    UserResult userMouseMove(Point p);
    UserResult userMouseUp(Point p);
    UserResult userRightClick(Point p);

    // Timers of this window: WM_TIMER with the id every `ms` of platform time.
    void setTimer(int timerId, long long ms);
    bool killTimer(int timerId);

    // Messages: sent (handled now) or posted (handled by the queue's pump).
    LParam sendMessage(int msg, WParam w = 0, LParam l = 0);
    void postMessage(int msg, WParam w = 0, LParam l = 0);

    // Routes a command id as the platform does (for a frame: view, frame, application).
    // With an update record it asks the update handlers instead of running the command.
    virtual bool routeCommand(int id, CommandUpdate* update = nullptr);
    // Runs a command now if its update handler leaves it enabled; false when nothing ran.
    [[nodiscard]] bool doCommand(int id);
    // Whether the command would run: its update handler's answer, or, without one,
    // whether any handler takes it.
    CommandUpdate queryCommand(int id);

    // Delivers a control notification to this window's handlers.
    bool handleNotification(Notification& n);

    // Drawing outside a paint (a splitter's tracker) goes to the window's own recording
    // canvas.
    Canvas& deviceContext();

    // Repaint requests are counted, not drawn.
    void invalidate(bool erase = true);
    void updateWindow();
    int invalidateCount() const { return invalidates_; }
    int updateCount() const { return repaints_; }

    // The window as text: its own line and its children's, indented.
    std::string picture() const;
    virtual void describe(PictureWriter& out) const;
    // A short word for the kind of window in the picture ("edit", "dialog", ...).
    virtual std::string kindName() const { return "window"; }

    // Handler tables. A member function of the derived class, bound to this object.
    template <class D>
    void onCommand(int id, void (D::*fn)()) {
        commands_[id] = [this, fn] { (static_cast<D*>(this)->*fn)(); };
    }
    template <class D>
    void onCommandRange(int first, int last, void (D::*fn)(int)) {
        for (int id = first; id <= last; ++id)
            commands_[id] = [this, fn, id] { (static_cast<D*>(this)->*fn)(id); };
    }
    template <class D>
    void onUpdateCommand(int id, void (D::*fn)(CommandUpdate&)) {
        updates_[id] = [this, fn](CommandUpdate& u) { (static_cast<D*>(this)->*fn)(u); };
    }
    template <class D>
    void onNotify(int controlId, int code, void (D::*fn)(Notification&)) {
        notifies_[{controlId, code}] = [this, fn](Notification& n) {
            (static_cast<D*>(this)->*fn)(n);
        };
    }
    template <class D>
    void onNotify(int controlId, int code, void (D::*fn)()) {
        notifies_[{controlId, code}] = [this, fn](Notification&) {
            (static_cast<D*>(this)->*fn)();
        };
    }
    template <class D>
    void onClicked(int controlId, void (D::*fn)()) {
        onNotify(controlId, BN_CLICKED, fn);
    }
    template <class D>
    void onMessage(int msg, LParam (D::*fn)(WParam, LParam)) {
        messages_[msg] = [this, fn](WParam w, LParam l) {
            return (static_cast<D*>(this)->*fn)(w, l);
        };
    }
    // The same with plain functions.
    void onCommand(int id, std::function<void()> fn) { commands_[id] = std::move(fn); }
    void onUpdateCommand(int id, std::function<void(CommandUpdate&)> fn) {
        updates_[id] = std::move(fn);
    }
    void onClicked(int controlId, std::function<void()> fn) {
        onNotify(controlId, BN_CLICKED, [fn = std::move(fn)](Notification&) { fn(); });
    }
    void onNotify(int controlId, int code, std::function<void(Notification&)> fn) {
        notifies_[{controlId, code}] = std::move(fn);
    }
    void onMessage(int msg, std::function<LParam(WParam, LParam)> fn) {
        messages_[msg] = std::move(fn);
    }
    bool hasCommandHandler(int id) const { return commands_.count(id) != 0; }

protected:
    // Handles one message: the message table first, then the built-in meanings.
    virtual LParam WindowProc(int msg, WParam w, LParam l);
    // Hooks of the window's life; OnCreate returns 0 to go on or -1 to refuse.
    virtual int OnCreate() { return 0; }
    virtual void OnDestroy() {}
    virtual void OnSize(int cx, int cy) {}
    // The window got the focus from `old` (null for none); it may pass it on.
    virtual void OnSetFocus(Window* old) {}
    virtual void OnTimer(int timerId) {}
    virtual void OnLButtonDown(Point p) {}
    virtual void OnMouseMove(Point p) {}
    virtual void OnLButtonUp(Point p) {}
    virtual void OnRButtonDown(Point p) {}
    virtual void OnClose() { destroy(); }
    // F1: true when handled.
    virtual bool OnHelpInfo() { return false; }
    // Control notifications that no table entry took.
    virtual bool OnNotify(Notification& n) { return false; }
    // Only this window's own tables (routing is routeCommand's business).
    bool ownCommand(int id, CommandUpdate* update);

    void describeChildren(PictureWriter& out) const;
    void reportMissing(int id, const std::string& kind) const;
    // Removes a child from the list without deleting it.
    void forget(Window* child);
    // "disabled", "hidden", "focus" as the picture shows them.
    std::string stateFlags() const;

private:
    int handle_;
    int id_;
    std::string text_;
    bool enabled_ = true;
    bool visible_ = true;
    bool created_ = false;
    Rect rect_;
    Window* parent_ = nullptr;
    std::vector<ChildPtr> children_;
    std::vector<std::unique_ptr<Window>> standIns_;
    std::unique_ptr<Canvas> dc_;
    int invalidates_ = 0;
    int repaints_ = 0;
    std::map<int, std::function<void()>> commands_;
    std::map<int, std::function<void(CommandUpdate&)>> updates_;
    std::map<std::pair<int, int>, std::function<void(Notification&)>> notifies_;
    std::map<int, std::function<LParam(WParam, LParam)>> messages_;
};

// Quotes a text for the picture: "..." with \n, \t, \" and \\ escaped.
std::string quoted(std::string_view text);

// Writes the picture with indentation.
class PictureWriter {
public:
    void line(const std::string& text);
    void indent() { ++depth_; }
    void outdent() {
        if (depth_ > 0) --depth_;
    }
    const std::string& text() const { return out_; }

private:
    int depth_ = 0;
    std::string out_;
};

}  // namespace platform::ui
