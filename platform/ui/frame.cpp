/*
 * Carries a top-level window from its resources to its end, and plays the user's menu, key and
 * close actions on it. LoadFrame fills the menu and key table, enters the frame on the desktop and
 * creates it, the view being made on the way; DestroyWindow takes the same entries back. A key is
 * turned into its command id, so keys and menu choices meet the same checks of window state, modal
 * dialogs and update handlers. The active view is kept as a handle and looked up at each use.
 */
#include "platform/ui/frame.h"

#include <algorithm>

#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/effects.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/resources.h"
#include "platform/ui/user.h"
#include "platform/ui/window_classes.h"

namespace platform::ui {

FrameWindow::FrameWindow() { show(false); }

// A frame may be deleted without DestroyWindow, so the entries that hold its address are dropped
// here as well. Waits it still has open are ended, or the shared wait count would stay raised.
FrameWindow::~FrameWindow() {
    Desktop::remove(this);
    if (!className_.empty()) WindowClasses::unpublish(className_, this);
    while (waits_ > 0) EndWaitCursor();
}

bool FrameWindow::LoadFrame(int resourceId, CreateContext* context) {
    // An id without a menu, or without accelerators, leaves whatever setMenu or setAccelerators
    // put there before.
    if (auto m = Resources::menu(resourceId)) menu_ = std::move(*m);
    if (auto k = Resources::accelerators(resourceId)) keys_ = std::move(*k);
    CreateStruct cs;
    // A refusal here comes before the frame is on the desktop, so there is nothing to undo.
    if (!PreCreateWindow(cs)) return false;
    className_ = cs.className;
    createStyle_ = cs.style;
    // A width of 0 means PreCreateWindow chose no place, and the frame keeps the one it has.
    if (cs.rect.width() > 0) move(cs.rect, false);
    // OnCreate takes no argument, so the context reaches it through this member. It is the
    // caller's object and is forgotten as soon as create() returns, whether that worked or not.
    context_ = context;
    Desktop::add(this);
    const bool ok = create();
    context_ = nullptr;
    if (!ok) {
        Desktop::remove(this);
        return false;
    }
    // Published only after creation succeeded, so a refused frame never stands for its class.
    if (!className_.empty()) WindowClasses::publish(className_, this);
    return true;
}

// The -1 makes LoadFrame fail. A frame loaded without a context comes up without a view.
int FrameWindow::OnCreate() {
    if (context_ && !OnCreateClient(*context_)) return -1;
    return 0;
}

// A context without a view factory is a success with no view; a factory that returns nothing is a
// failure. The frame owns the view from adopt() on, and the document is told of it before the view
// is created.
bool FrameWindow::OnCreateClient(CreateContext& ctx) {
    if (!ctx.newView) return true;
    std::unique_ptr<View> v = ctx.newView();
    if (!v) return false;
    View& view = static_cast<View&>(adopt(std::move(v)));
    if (ctx.document) ctx.document->AddView(&view);
    if (!view.create()) return false;
    // Set directly and not through SetActiveView, so the first view gets no OnActivateView call
    // from here.
    activeView_ = view.handle();
    return true;
}

View* FrameWindow::GetActiveView() const { return dynamic_cast<View*>(Window::fromHandle(activeView_)); }

// The handle changes before anyone is told, so a handler that asks for the active view already
// gets the new one. Activating the view that is active already skips the deactivation and passes
// null as the old view.
void FrameWindow::SetActiveView(View* view, bool notify) {
    View* old = GetActiveView();
    activeView_ = view ? view->handle() : 0;
    if (!notify) return;
    if (old && old != view) old->OnActivateView(false, view, old);
    if (view) view->OnActivateView(true, view, old == view ? nullptr : old);
}

Document* FrameWindow::GetActiveDocument() const {
    View* v = GetActiveView();
    return v ? v->GetDocument() : nullptr;
}

void FrameWindow::ShowWindow(int cmd) {
    switch (cmd) {
    case SW_HIDE: show(false); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
        minimized_ = true;
        // SW_MINIMIZE leaves a hidden frame hidden, while SW_SHOWMINIMIZED shows it.
        show(cmd != SW_MINIMIZE || isVisible());
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWMAXIMIZED:
        minimized_ = false;
        show(true);
        break;
    // Other commands show the frame but leave minimized_ as it is, so SW_SHOW does not restore a
    // minimised one.
    default: show(true);
    }
}

void FrameWindow::ActivateFrame(int cmd) {
    ShowWindow(cmd == -1 ? (minimized_ ? SW_RESTORE : SW_SHOW) : cmd);
}

// Nothing is moved; only the number of requests is kept, for layoutCount().
void FrameWindow::RecalcLayout() { ++layouts_; }

void FrameWindow::DestroyWindow() {
    if (!isCreated()) return;
    // Taken before destroy(), so that nothing the destroy handlers do can change the answer.
    const bool wasMain = mainWindow() == this;
    destroy();
    Desktop::remove(this);
    if (!className_.empty()) WindowClasses::unpublish(className_, this);
    if (wasMain) MessageQueue::instance().postQuit(0);
}

void FrameWindow::OnClose() { DestroyWindow(); }
void FrameWindow::OnDestroy() {
    // Its views go with it, each hearing of it as a window does.
    for (const auto& c : children())
        if (auto* view = dynamic_cast<View*>(c.get())) view->destroy();
}

void FrameWindow::BeginWaitCursor() {
    ++waits_;
    beginWaitCursor();
}

void FrameWindow::EndWaitCursor() {
    // An end without a begin of this frame is ignored, so it cannot close a wait that someone else
    // opened.
    if (waits_ == 0) return;
    --waits_;
    endWaitCursor();
}

StatusBar* FrameWindow::statusBar() const { return dynamic_cast<StatusBar*>(item(kStatusBarId)); }
ToolBar* FrameWindow::toolBar() const { return dynamic_cast<ToolBar*>(item(kToolBarId)); }

// Without a status bar, or with one that has no panes, the text is dropped.
void FrameWindow::SetMessageText(const std::string& t) {
    if (StatusBar* s = statusBar(); s && s->paneCount() > 0) s->SetPaneText(0, t);
}

std::string FrameWindow::GetMessageString(int id) const {
    const std::string text = Resources::string(id);
    // "Opens a file\nOpen" gives "Opens a file"; without a line break find() returns npos and the
    // whole string is taken.
    return text.substr(0, text.find('\n'));
}

void FrameWindow::ShowIdleMessage() { SetMessageText(Resources::string(kIdleMessageId)); }

UserResult FrameWindow::userHighlightMenuItem(int id) {
    if (!isCreated()) return UserResult::fail(title() + " is gone");
    if (!isVisible() || minimized_) return UserResult::fail(title() + " is not shown");
    if (!Desktop::modalStack().empty()) return UserResult::fail("a modal dialog is up: " + Desktop::modalStack().back()->title());
    if (!menu_ || !menu_->find(id)) return UserResult::fail("the menu of " + title() + " has no item " + std::to_string(id));
    tracking_ = id;
    SetMessageText(GetMessageString(id));
    return UserResult::ok();
}

UserResult FrameWindow::userCloseMenu() {
    if (!isCreated()) return UserResult::fail(title() + " is gone");
    if (tracking_ == 0) return UserResult::fail("no menu of " + title() + " is open");
    tracking_ = 0;
    ShowIdleMessage();
    return UserResult::ok();
}

// The first taker ends the search, so a view's handler hides one of the same id in the frame or
// application.
bool FrameWindow::routeCommand(int id, CommandUpdate* update) {
    if (View* v = GetActiveView(); v && v->routeCommand(id, update)) return true;
    if (ownCommand(id, update)) return true;
    if (Application* app = Application::current()) return app->routeCommand(id, update);
    return false;
}

// The handlers look up the application when they run, not now, so this may be called before there
// is one.
void FrameWindow::routeStandardHelp() {
    auto contents = [] {
        if (Application* app = Application::current()) app->OnHelpFinder();
    };
    auto context = [] {
        if (Application* app = Application::current()) app->WinHelp(0, HELP_CONTEXT);
    };
    onCommand(ID_HELP_FINDER, contents);
    onCommand(ID_DEFAULT_HELP, contents);
    onCommand(ID_HELP, context);
    onCommand(ID_CONTEXT_HELP, context);
}

UserResult FrameWindow::userCommand(int id) {
    if (!isCreated()) return UserResult::fail(title() + " is gone");
    if (!isVisible() || minimized_) return UserResult::fail(title() + " is not shown");
    if (!Desktop::modalStack().empty()) return UserResult::fail("a modal dialog is up: " + Desktop::modalStack().back()->title());
    if (!queryCommand(id).enabled()) {
        // An id that no menu item and no key stands for is a mistyped one, not a disabled one.
        const bool keyed = std::any_of(keys_.begin(), keys_.end(), [id](const auto& k) { return k.second == id; });
        if (!keyed && (!menu() || !menu()->find(id)))
            return UserResult::fail("command " + std::to_string(id) + " does not exist: no menu item or key of " +
                                    title() + " has it");
        return UserResult::fail("command " + std::to_string(id) + " is disabled");
    }
    // Choosing closes a menu the user was moving over.
    if (tracking_) {
        // Done before the command runs; afterwards, the idle text would overwrite a message the
        // command left in the pane.
        tracking_ = 0;
        ShowIdleMessage();
    }
    if (!doCommand(id)) return UserResult::fail("command " + std::to_string(id) + " runs nothing");
    MessageQueue::instance().pumpPending();
    return UserResult::ok();
}

// A key needs no menu item, but its command can still be refused as disabled or unhandled.
UserResult FrameWindow::userKey(const std::string& keyName) {
    auto it = keys_.find(keyName);
    if (it == keys_.end()) return UserResult::fail(title() + " has no key " + quoted(keyName));
    return userCommand(it->second);
}

// Goes through WM_CLOSE, so an overridden OnClose may keep the window open. The ok means that
// closing was asked for, not that the frame is gone.
UserResult FrameWindow::userClose() {
    if (!isCreated()) return UserResult::fail(title() + " is gone");
    sendMessage(WM_CLOSE);
    MessageQueue::instance().pumpPending();
    return UserResult::ok();
}

std::string FrameWindow::menuPicture() {
    if (!menu_) return {};
    // Worked on as a copy, so states, texts and pop-ups filled in for the picture do not stay in
    // the real menu.
    Menu shown = *menu_;
    for (int id : shown.commands()) {
        CommandUpdate u = queryCommand(id);
        Menu::Item* item = shown.find(id);
        if (!item) continue;
        item->enabled = u.enabled();
        item->checked = u.checked() != 0;
        // An update handler that sets no text leaves the item's own.
        if (!u.text().empty()) item->text = u.text();
        if (!u.popup()) continue;
        // The item stands for a pop-up now, whose commands are asked in turn (its items are
        // shown as they are, even where one shares the command of the item it replaced).
        Menu popup = *u.popup();
        for (int sub : popup.commands()) popup.enableItem(sub, queryCommand(sub).enabled());
        item->id = 0;
        item->popup = std::make_shared<Menu>(std::move(popup));
    }
    return shown.picture();
}

void FrameWindow::describe(PictureWriter& out) const {
    std::string s = kindName() + " " + quoted(text());
    if (!className_.empty()) s += " class " + quoted(className_);
    if (minimized_) s += " minimized";
    out.line(s + stateFlags());
    out.indent();
    if (menu_) {
        std::string bar = "menu";
        for (int i = 0; i < menu_->itemCount(); ++i) bar += " " + quoted(menu_->at(i).text);
        out.line(bar);
    }
    out.outdent();
    describeChildren(out);
}

}  // namespace platform::ui
