// A container's embedded object: an object of a class made by its server (in the server's
// own process when the class is served so), driven by verbs and by its automation interface,
// and a notice to the container when the object closes (its server let go of it or ended).
// Verbs reach the server's document, which shows or hides itself.
#pragma once
#include <memory>
#include <string>
#include <thread>

#include "platform/ole/dispatch.h"
#include "platform/ui/canvas.h"
#include "platform/ui/document.h"

namespace platform::ole {

enum : int { OLEIVERB_PRIMARY = 0, OLEIVERB_SHOW = -1, OLEIVERB_OPEN = -2, OLEIVERB_HIDE = -3 };
enum : Result { OLEOBJ_E_INVALIDVERB = static_cast<Result>(0x80040181) };

// What takes verbs on the server's side (a server document).
class VerbTarget {
public:
    virtual ~VerbTarget() = default;
    [[nodiscard]] virtual Result DoVerb(int verb) = 0;
};

// The notices a container gets of its item.
enum class ItemNotice { changed = 0, saved = 1, closed = 2, renamed = 3 };

class ClientItem {
public:
    explicit ClientItem(ui::Document* container) : container_(container) {}
    virtual ~ClientItem();
    ClientItem(const ClientItem&) = delete;
    ClientItem& operator=(const ClientItem&) = delete;

    ui::Document* GetDocument() const { return container_; }
    // A new embedded object of the class: S_OK, or why not (REGDB_E_CLASSNOTREG,
    // CO_E_SERVER_EXEC_FAILURE ...). The closed notice comes on the container's message loop.
    [[nodiscard]] Result CreateNewItem(const std::string& clsid);
    bool isCreated() const { return object_ != nullptr; }
    // Hide, show, open (OLEIVERB_...): carried to the server's document.
    [[nodiscard]] Result DoVerb(int verb);
    // The object's automation interface.
    std::shared_ptr<Dispatch> GetDispatch() const { return object_; }
    // Lets go of the object; its server goes on or ends as it decides.
    void Release();
    bool isClosed() const { return closed_; }

    // After a notice; the default does nothing more.
    virtual void OnChange(ItemNotice notice, unsigned long param) {}
    // The item's picture in `rect` of the container's drawing.
    bool Draw(ui::Canvas& canvas, const ui::Rect& rect) const;
    const std::string& clsid() const { return clsid_; }

private:
    void watchForClose(int fd);
    void stopWatching();

    ui::Document* container_;
    std::shared_ptr<Dispatch> object_;
    std::string clsid_;
    bool closed_ = false;
    // One per object watched, cleared when the item lets go of it: a notice posted just before
    // finds it gone (the item itself, or the object it watched).
    std::shared_ptr<bool> watching_;
    std::thread watcher_;
    int wake_ = -1;
};

}  // namespace platform::ole
