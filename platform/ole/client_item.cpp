/*
 * Runs an embedded or linked object for a container and keeps track of whether it is loaded, open
 * or active in place. DoVerb starts the object through run when there is none, then has
 * activateInPlace set up a window and menu in the container's view, or passes the verb on through
 * send. Leaving in-place activation undoes the user interface first, then the window and the view.
 * For an object in another process a thread polls the connection and posts its close to the
 * message queue; Release ends that thread before the object goes.
 */
#include "platform/ole/client_item.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/ole/registration.h"
#include "platform/ole/remote.h"
#include "platform/ole/running_objects.h"
#include "platform/ui/frame.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/resources.h"

namespace platform::ole {

namespace {
// Every item of the process, for the look-up of the one active in place in a view.
std::mutex g_itemsLock;
// Callers hold g_itemsLock for as long as they use the list.
std::vector<ClientItem*>& allItems() {
    // Never destroyed: an item may outlive the exit handlers.
    static auto* items = new std::vector<ClientItem*>;
    return *items;
}

bool inPlace(ItemState s) { return s == ItemState::active || s == ItemState::activeUI; }
}  // namespace

ClientItem::ClientItem(ui::Document* container) : container_(container) {
    std::lock_guard lk(g_itemsLock);
    allItems().push_back(this);
}

ClientItem::~ClientItem() {
    {
        // The item leaves the list first, so inPlaceActiveItem cannot hand it out while the rest
        // is torn down.
        std::lock_guard lk(g_itemsLock);
        std::erase(allItems(), this);
    }
    // No hooks of a derived class run any more: the window and menu go as they are.
    dropInPlaceWindow();
    restoreMenu();
    Release();
}

ClientItem* ClientItem::inPlaceActiveItem(const ui::Document* document, const ui::View* view) {
    std::lock_guard lk(g_itemsLock);
    // GetActiveView takes no lock, and must not: g_itemsLock is held here and is not recursive.
    for (ClientItem* item : allItems())
        if (item->container_ == document && inPlace(item->state_) && (!view || item->GetActiveView() == view))
            return item;
    return nullptr;
}

Result ClientItem::CreateNewItem(const std::string& clsid) {
    Release();
    linkSource_.clear();
    clsid_ = clsid;
    // On failure the class is forgotten too, so a later DoVerb answers E_FAIL instead of trying it
    // again.
    if (Result r = run(); failed(r)) {
        clsid_.clear();
        state_ = ItemState::empty;
        return r;
    }
    return S_OK;
}

Result ClientItem::CreateFromFile(const std::string& path, bool link) {
    std::string clsid;
    if (Result r = classOfFile(path, clsid); failed(r)) return r;
    if (Result r = CreateNewItem(clsid); failed(r)) return r;
    // Set last, because CreateNewItem clears the link source.
    if (link) linkSource_ = path;
    return S_OK;
}

Result ClientItem::UpdateLink() {
    if (!IsLinked()) return E_FAIL;
    std::string clsid;
    // The look-up serves only as a test of the source; the item keeps its own clsid_.
    if (failed(classOfFile(linkSource_, clsid))) return MK_E_UNAVAILABLE;
    if (object_ && !closed_) return S_OK;
    Release();
    return run();
}

Result ClientItem::SetLinkSource(const std::string& path) {
    std::string clsid;
    if (Result r = classOfFile(path, clsid); failed(r)) return r;
    // The old source's object goes quietly: the item stays, so no close is told.
    if (inPlace(state_)) Deactivate();
    Release();
    clsid_ = clsid;
    linkSource_ = path;
    state_ = ItemState::loaded;
    return S_OK;
}

// Any earlier object must have gone through Release: watchForClose assigns watcher_, and assigning
// over a thread that is still joinable ends the process. A failure leaves the item's fields as
// they were.
Result ClientItem::run() {
    std::shared_ptr<Dispatch> made;
    if (Result r = createInstance(clsid_, made); failed(r)) return r;
    if (!made) return CO_E_SERVER_EXEC_FAILURE;
    object_ = std::move(made);
    closed_ = false;
    state_ = ItemState::loaded;
    if (auto* remote = dynamic_cast<RemoteDispatch*>(object_.get())) watchForClose(remote->connectionFd());
    return S_OK;
}

// With no object both casts give null, so the answer is OLEOBJ_E_INVALIDVERB.
Result ClientItem::send(int verb) {
    if (auto* remote = dynamic_cast<RemoteDispatch*>(object_.get())) return remote->DoVerb(verb);
    if (auto* target = dynamic_cast<VerbTarget*>(object_.get())) return target->DoVerb(verb);
    return OLEOBJ_E_INVALIDVERB;
}

Result ClientItem::DoVerb(int verb, ui::View* view) {
    // One whose server went away takes no verb; a closed item runs again.
    if (object_ && closed_) return E_FAIL;
    if (!object_) {
        if (clsid_.empty()) return E_FAIL;
        if (Result r = run(); failed(r)) return r;
    }
    const bool showing = verb == OLEIVERB_PRIMARY || verb == OLEIVERB_SHOW || verb == OLEIVERB_UIACTIVATE ||
                         verb == OLEIVERB_INPLACEACTIVATE;
    if (showing && view) {
        if (inPlace(state_) && GetActiveView() == view) {
            // Already in place in this view, so nothing is sent to the server; at most the user
            // interface is added.
            if (state_ == ItemState::active && verb != OLEIVERB_INPLACEACTIVATE) OnActivateUI();
            return S_OK;
        }
        if (Result r = activateInPlace(view, verb); !failed(r)) return r;
        // Only in place means what these two ask.
        if (verb == OLEIVERB_UIACTIVATE || verb == OLEIVERB_INPLACEACTIVATE) return OLEOBJ_E_INVALIDVERB;
        // For example, the primary verb (0) from a view is first tried as OLEIVERB_UIACTIVATE
        // (-4); if that is refused it goes out as OLEIVERB_OPEN (-2) and the state ends as open.
        verb = OLEIVERB_OPEN;
    }
    if (inPlace(state_) && (verb == OLEIVERB_HIDE || verb == OLEIVERB_OPEN)) {
        // The server leaves in-place activation itself; the container follows.
        const Result r = send(verb);
        // The container leaves even when the server refused the verb. The state goes from activeUI
        // to active to loaded, and open is set last because both checks go by the in-place state.
        if (state_ == ItemState::activeUI) OnDeactivateUI(false);
        if (inPlace(state_)) OnDeactivate();
        if (!failed(r) && verb == OLEIVERB_OPEN) state_ = ItemState::open;
        return r;
    }
    const Result r = send(verb);
    if (failed(r)) return r;
    if (verb == OLEIVERB_HIDE) state_ = ItemState::loaded;
    else if (verb == OLEIVERB_OPEN || verb == OLEIVERB_SHOW || verb == OLEIVERB_PRIMARY) state_ = ItemState::open;
    return r;
}

// Looked up by handle at each call, so a view destroyed in the meantime gives null rather than a
// dangling pointer.
ui::View* ClientItem::activationView() const { return dynamic_cast<ui::View*>(ui::Window::fromHandle(view_)); }

ui::View* ClientItem::GetActiveView() const { return inPlace(state_) ? activationView() : nullptr; }

InPlaceObjectWindow* ClientItem::GetInPlaceWindow() const {
    return dynamic_cast<InPlaceObjectWindow*>(ui::Window::fromHandle(window_));
}

bool ClientItem::CanActivate() {
    ui::View* view = activationView();
    if (!view) return false;
    ui::FrameWindow* frame = view->parentFrame();
    return !frame || !frame->isMinimized();
}

Result ClientItem::activateInPlace(ui::View* view, int verb) {
    // In place in another view, it leaves that one first.
    Deactivate();
    // Set after Deactivate, which still needs the old view, and before CanActivate and OnActivate,
    // which find the new one through it. Each refusal below puts it back to 0.
    view_ = view->handle();
    if (!CanActivate()) {
        view_ = 0;
        return E_FAIL;
    }
    // The server activates itself in place, or refuses.
    if (Result r = send(verb == OLEIVERB_INPLACEACTIVATE ? OLEIVERB_INPLACEACTIVATE : OLEIVERB_UIACTIVATE); failed(r)) {
        view_ = 0;
        return r;
    }
    OnActivate();
    // OnActivate can be overridden or find the view gone, so the user interface follows only if
    // the state really became active.
    if (verb != OLEIVERB_INPLACEACTIVATE && state_ == ItemState::active) OnActivateUI();
    return S_OK;
}

void ClientItem::OnActivate() {
    ui::View* view = activationView();
    if (!view) return;
    // The state comes before the window: GetActiveView answers null until the item counts as in
    // place, and OnGetItemPosition, reached through SetItemRects, may ask for it.
    state_ = ItemState::active;
    auto& window = view->addChild<InPlaceObjectWindow>();
    window.setText("embedded " + clsid_);
    static_cast<void>(window.create());
    window_ = window.handle();
    SetItemRects();
}

void ClientItem::OnActivateUI() {
    state_ = ItemState::activeUI;
    ui::View* view = activationView();
    ui::FrameWindow* frame = view ? view->parentFrame() : nullptr;
    ui::DocTemplate* t = container_ ? container_->docTemplate() : nullptr;
    // A nonzero menuFrame_ means the menus are already swapped; without that test a second
    // activation would save the in-place menu over the frame's own.
    if (frame && t && t->containerInPlaceMenuId() && !menuFrame_) {
        if (std::optional<ui::Menu> menu = ui::Resources::menu(t->containerInPlaceMenuId())) {
            savedMenu_ = frame->menu() ? std::optional<ui::Menu>(*frame->menu()) : std::nullopt;
            menuFrame_ = frame->handle();
            frame->setMenu(std::move(menu));
        }
    }
    if (InPlaceObjectWindow* window = GetInPlaceWindow()) window->setFocus();
}

void ClientItem::OnDeactivateUI(bool) {
    if (state_ == ItemState::activeUI) state_ = ItemState::active;
    restoreMenu();
    // Focus moves to the view only if the in-place window had it, so focus the user has put
    // elsewhere stays there.
    if (ui::View* view = activationView(); view && GetInPlaceWindow() && GetInPlaceWindow()->hasFocus()) view->setFocus();
}

// Comes after OnDeactivateUI, which still needs the view and the window to hand back the focus.
void ClientItem::OnDeactivate() {
    if (inPlace(state_)) state_ = ItemState::loaded;
    dropInPlaceWindow();
    view_ = 0;
}

void ClientItem::restoreMenu() {
    if (!menuFrame_) return;
    // A frame that had no menu gets none back; if the frame is gone, the saved menu is simply
    // dropped.
    if (auto* frame = dynamic_cast<ui::FrameWindow*>(ui::Window::fromHandle(menuFrame_))) frame->setMenu(std::move(savedMenu_));
    savedMenu_.reset();
    menuFrame_ = 0;
}

void ClientItem::dropInPlaceWindow() {
    ui::Window* window = ui::Window::fromHandle(window_);
    // Cleared before destroy, so code that runs during it finds no in-place window.
    window_ = 0;
    if (!window) return;
    window->destroy();
    if (ui::Window* parent = window->parent()) static_cast<void>(parent->release(window));
}

void ClientItem::SetItemRects() {
    InPlaceObjectWindow* window = GetInPlaceWindow();
    if (!window) return;
    ui::Rect position;
    OnGetItemPosition(position);
    window->move(position);
}

bool ClientItem::OnChangeItemPosition(const ui::Rect& position) {
    InPlaceObjectWindow* window = GetInPlaceWindow();
    if (!window) return false;
    window->move(position);
    return true;
}

void ClientItem::DeactivateUI() {
    if (state_ == ItemState::activeUI) OnDeactivateUI(false);
}

void ClientItem::Deactivate() {
    if (!inPlace(state_)) return;
    DeactivateUI();
    // OnDeactivateUI can be overridden and may already have taken the item out of place.
    if (!inPlace(state_)) return;
    static_cast<void>(send(OLEIVERB_HIDE));
    OnDeactivate();
}

void ClientItem::Close() {
    // closing_ stops a hook called below from starting a second close.
    if (closing_ || !object_) return;
    closing_ = true;
    // The server's close takes the object out of place; the container follows step by step.
    if (state_ == ItemState::activeUI) OnDeactivateUI(false);
    if (inPlace(state_)) OnDeactivate();
    Release();
    state_ = ItemState::loaded;
    // The flags are settled before the notice, so OnChange sees a finished close and may call
    // DoVerb to run the object again.
    closed_ = true;
    closing_ = false;
    OnChange(ItemNotice::closed, 0);
}

void ClientItem::Release() {
    // The thread polls a descriptor taken from the object's connection, so it must have ended
    // before the object is let go.
    stopWatching();
    object_.reset();
    if (state_ != ItemState::empty) state_ = clsid_.empty() ? ItemState::empty : ItemState::loaded;
}

unsigned ClientItem::GetMiscStatus() const { return miscStatusOf(clsid_); }

bool ClientItem::Draw(ui::Canvas& canvas, const ui::Rect& rect) const {
    if (!object_) return false;
    canvas.fillRect(rect, ui::rgb(255, 255, 255));
    // The closed mark shows when the server went away by itself, since the object is then still
    // held; after Close there is no object and nothing is drawn.
    canvas.text(ui::Point{rect.left, rect.top},
                (IsLinked() ? "linked " + linkSource_ + " " : "embedded ") + clsid_ + (closed_ ? " (closed)" : ""));
    return true;
}

// The server's end of the connection going away is the object's close: a thread waits for
// it, without reading, beside the calls that use the connection.
void ClientItem::watchForClose(int fd) {
    wake_ = eventfd(0, EFD_CLOEXEC);
    if (wake_ < 0) return;
    const int wake = wake_;
    watching_ = std::make_shared<bool>(true);
    std::weak_ptr<bool> alive = watching_;
    // The thread works on its own copies of the descriptors and reads no field of the item; this
    // is only passed on to the posted call.
    watcher_ = std::thread([this, fd, wake, alive] {
        pollfd fds[2] = {{fd, POLLRDHUP, 0}, {wake, POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0) continue;
            // The wake-up is tested first, so a stop that coincides with a hang-up posts no
            // notice.
            if (fds[1].revents) return;
            if (fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) break;
        }
        ui::MessageQueue::instance().post([this, alive] {
            // The flag is gone or false once the item released this object, and this is not
            // touched before that is known.
            const auto flag = alive.lock();
            if (!flag || !*flag || closed_) return;
            closed_ = true;
            OnChange(ItemNotice::closed, 0);
        });
    });
}

void ClientItem::stopWatching() {
    if (watching_) *watching_ = false;
    watching_.reset();
    if (wake_ < 0) return;
    const std::uint64_t one = 1;
    static_cast<void>(!write(wake_, &one, sizeof one));
    // Joined before the close, or the descriptor number could be reused while the thread still
    // polls it.
    if (watcher_.joinable()) watcher_.join();
    close(wake_);
    wake_ = -1;
}

}  // namespace platform::ole
