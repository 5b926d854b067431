// A container's embedded object: an object of a class made by its server (in the server's
// own process when the class is served so), driven by verbs and by its automation interface,
// and a notice to the container when the object closes (its server let go of it or ended).
// Verbs reach the server's document, which shows or hides itself, or activates itself in
// place. Active in place, the object has a window of its own in the container's view, at the
// position the container gives it, and the container's frame shows the container's in-place
// menu while the object's user interface is active.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/ole/dispatch.h"
#include "platform/ui/canvas.h"
#include "platform/ui/document.h"
#include "platform/ui/menu.h"

namespace platform::ole {

enum : int {
    OLEIVERB_PRIMARY = 0,
    OLEIVERB_SHOW = -1,
    OLEIVERB_OPEN = -2,
    OLEIVERB_HIDE = -3,
    OLEIVERB_UIACTIVATE = -4,
    OLEIVERB_INPLACEACTIVATE = -5,
};
enum : Result { OLEOBJ_E_INVALIDVERB = static_cast<Result>(0x80040181) };

// What takes verbs on the server's side (a server document). The in-place verbs ask the
// object to activate itself in place; a server that cannot refuses them.
class VerbTarget {
public:
    virtual ~VerbTarget() = default;
    [[nodiscard]] virtual Result DoVerb(int verb) = 0;
};

// The notices a container gets of its item.
enum class ItemNotice { changed = 0, saved = 1, closed = 2, renamed = 3 };

// Where an item is: no object, an object that runs (or ran) without a window shown, open in
// its server's own window, active in place, active in place with its user interface.
enum class ItemState { empty, loaded, open, active, activeUI };

// The object's window in the container's view while it is active in place.
class InPlaceObjectWindow : public ui::Window {
public:
    std::string kindName() const override { return "in-place object"; }
};

class ClientItem {
public:
    explicit ClientItem(ui::Document* container);
    virtual ~ClientItem();
    ClientItem(const ClientItem&) = delete;
    ClientItem& operator=(const ClientItem&) = delete;

    ui::Document* GetDocument() const { return container_; }
    // A new embedded object of the class: S_OK, or why not (REGDB_E_CLASSNOTREG,
    // CO_E_SERVER_EXEC_FAILURE ...). The closed notice comes on the container's message loop.
    [[nodiscard]] Result CreateNewItem(const std::string& clsid);
    // An object of the class the file's extension is registered for (classOfFile). The
    // objects here keep no contents of their own, so none is read from the file; linked,
    // the item keeps the file as its source, which the container's links name.
    [[nodiscard]] Result CreateFromFile(const std::string& path, bool link);
    bool IsLinked() const { return !linkSource_.empty(); }
    const std::string& GetLinkSource() const { return linkSource_; }
    // A link updated when its source changes (else only by Update Now).
    bool IsAutomaticLink() const { return automaticLink_; }
    void SetAutomaticLink(bool automatic) { automaticLink_ = automatic; }
    // The link's object brought up to date: its source must still be there; an object not
    // running runs. MK_E_UNAVAILABLE when the source is gone.
    [[nodiscard]] Result UpdateLink();
    // Another source: its class's object runs from the next verb or update on.
    [[nodiscard]] Result SetLinkSource(const std::string& path);
    // The item keeps its object as an embedded one.
    void BreakLink() { linkSource_.clear(); }
    bool isCreated() const { return object_ != nullptr; }
    ItemState GetItemState() const { return state_; }
    // Hide, show, open, the in-place verbs (OLEIVERB_...), carried to the server's document.
    // From a view, show and the primary verb activate the object in place there when
    // CanActivate allows it and the server takes it, else open it in its server's window.
    // A closed item's object runs again first.
    [[nodiscard]] Result DoVerb(int verb, ui::View* view = nullptr);
    // The object's automation interface.
    std::shared_ptr<Dispatch> GetDispatch() const { return object_; }
    // Lets go of the object; its server goes on or ends as it decides.
    void Release();
    bool isClosed() const { return closed_; }

    // Leaves the in-place user interface; the object stays active in place.
    void DeactivateUI();
    // Leaves in-place activation: the server hides the object, which stays loaded.
    void Deactivate();
    // Ends any in-place or open state, lets go of the object (its server ends as it decides)
    // and tells the container it closed. The item stays loaded: a verb runs it again.
    void Close();

    // The view the object is active in place in, or null.
    ui::View* GetActiveView() const;
    // The object's window there, or null.
    InPlaceObjectWindow* GetInPlaceWindow() const;
    // The in-place window takes the item's position again (the view changed).
    void SetItemRects();
    // The server asks for another position: the default moves the in-place window; false
    // refuses.
    virtual bool OnChangeItemPosition(const ui::Rect& position);
    // The class's misc status (OLEMISC_...).
    unsigned GetMiscStatus() const;

    // The item of the document active in place in the view (in any view when null), or null.
    static ClientItem* inPlaceActiveItem(const ui::Document* document, const ui::View* view = nullptr);

    // After a notice; the default does nothing more.
    virtual void OnChange(ItemNotice notice, unsigned long param) {}
    // The item's picture in `rect` of the container's drawing.
    bool Draw(ui::Canvas& canvas, const ui::Rect& rect) const;
    const std::string& clsid() const { return clsid_; }

protected:
    // Whether the object may be activated in place in the view the verb came from: the
    // default allows it while the view's frame is not minimised.
    virtual bool CanActivate();
    // The view the activation under way is for (during CanActivate and OnActivate).
    ui::View* activationView() const;
    // The steps of in-place activation and of leaving it; the defaults keep the state, the
    // in-place window and the container's menu.
    virtual void OnActivate();
    virtual void OnActivateUI();
    virtual void OnDeactivateUI(bool undoable);
    virtual void OnDeactivate();
    // Where the object sits in the view; the default leaves the rectangle empty.
    virtual void OnGetItemPosition(ui::Rect& position) {}

private:
    [[nodiscard]] Result run();
    [[nodiscard]] Result send(int verb);
    [[nodiscard]] Result activateInPlace(ui::View* view, int verb);
    // The in-place window goes, and the container's own menu comes back.
    void dropInPlaceWindow();
    void restoreMenu();
    void watchForClose(int fd);
    void stopWatching();

    ui::Document* container_;
    std::shared_ptr<Dispatch> object_;
    std::string clsid_;
    std::string linkSource_;
    bool automaticLink_ = true;
    ItemState state_ = ItemState::empty;
    bool closed_ = false;
    bool closing_ = false;
    // Handles, not pointers: the view and the windows may go before the item hears of it.
    int view_ = 0;
    int window_ = 0;
    int menuFrame_ = 0;
    std::optional<ui::Menu> savedMenu_;
    // One per object watched, cleared when the item lets go of it: a notice posted just before
    // finds it gone (the item itself, or the object it watched).
    std::shared_ptr<bool> watching_;
    std::thread watcher_;
    int wake_ = -1;
};

}  // namespace platform::ole
