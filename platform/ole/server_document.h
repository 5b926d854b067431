// The OLE server side of a window program: its document as an automation object, the item a
// container embeds (its extent and picture are recorded, not drawn), the template server that
// makes the document when a client creates the object, and in-place activation as a container
// does it.
#pragma once
#include <memory>
#include <string>

#include "platform/ole/client_item.h"
#include "platform/ole/dispatch.h"
#include "platform/ui/app.h"
#include "platform/ui/canvas.h"

namespace platform::ole {

enum : int { DVASPECT_CONTENT = 1, DVASPECT_THUMBNAIL = 2, DVASPECT_ICON = 4, DVASPECT_DOCPRINT = 8 };

// What a document or item writes into, or reads from, when it is saved or loaded.
struct Archive {
    bool storing = true;
    std::string data;
};

class ServerDocument;

class ServerItem {
public:
    explicit ServerItem(ServerDocument* document) : doc_(document) {}
    virtual ~ServerItem() = default;
    ServerDocument* GetDocument() const { return doc_; }
    bool IsLinkedItem() const { return false; }
    // The item's size for an aspect (HIMETRIC units); false when it has none of its own.
    virtual bool OnGetExtent(int aspect, ui::Size& size) { return false; }
    virtual bool OnDraw(ui::Canvas& canvas, ui::Size& size) { return false; }
    virtual void Serialize(Archive& archive) {}

private:
    ServerDocument* doc_;
};

// The application's OLE lock: a server process stays while it is held.
void lockApp();
void unlockApp();
int appLockCount();

class ServerDocument : public ui::Document, public Dispatch, public VerbTarget {
public:
    // Enables automation and locks the application.
    ServerDocument();
    ~ServerDocument() override;

    DispatchMap& dispatchMap() { return map_; }
    Result Invoke(int dispid, unsigned flags, std::vector<Variant>& args, Variant* result) override {
        return map_.Invoke(dispid, flags, args, result);
    }
    // The embedded item, made by OnGetEmbeddedItem on first asking and kept by the document.
    ServerItem* GetEmbeddedItem();
    virtual std::unique_ptr<ServerItem> OnGetEmbeddedItem() { return nullptr; }
    virtual void Serialize(Archive& archive) {}
    // A container's verb: hide hides the document (out of place first), open shows it in
    // its own frame (out of place first), show and the primary verb show it unless it is
    // active in place, and the in-place verbs activate it in place.
    Result DoVerb(int verb) override;
    // The default shows or hides the template's frame.
    virtual void OnShowDocument(bool show);

    // In place in a container: the template's in-place frame with the in-place menu, its
    // creation and OnCreateControlBars run with the container's frame (null for a container
    // of another process, whose frame is not here), shown, its commands routed to the
    // document's first view; nullptr when either refuses. Again while active: the frame
    // there is.
    ui::InPlaceFrame* ActivateInPlace(ui::FrameWindow* containerFrame);
    void DeactivateInPlace();
    bool IsInPlaceActive() const { return frame_ != nullptr; }
    ui::InPlaceFrame* inPlaceFrame() const { return frame_.get(); }

    std::string kindName() const override { return "server document"; }

private:
    DispatchMap map_;
    std::unique_ptr<ServerItem> item_;
    std::unique_ptr<ui::InPlaceFrame> frame_;
};

// Joins a document template to a class id: a client that creates an object of the class gets
// the template's document (made with its frame, not shown) as its dispatch interface. When
// the client lets go and the frame was never shown, the frame is closed, and the program
// ends as its frame's closing says.
class TemplateServer {
public:
    ~TemplateServer();
    // multiInstance: each object a new server process (a single-use class factory).
    void ConnectTemplate(std::string clsid, ui::DocTemplate* docTemplate, bool multiInstance);
    // Registers the class factory (an embedding or automation start does this).
    bool RegisterAll();
    void RevokeAll();
    // Writes the class's registry entries as an in-place server: the ProgID and type name
    // from the template's document string, the program's own path. 0 or a registry error.
    int UpdateRegistry(const std::string& programPath = {});
    const std::string& clsid() const { return clsid_; }

private:
    std::string clsid_;
    ui::DocTemplate* template_ = nullptr;
    bool multi_ = false;
    unsigned cookie_ = 0;
};

// Registers a window as a target of drag and drop; nothing is ever dropped here.
class DropTarget {
public:
    bool Register(ui::Window* window) {
        window_ = window;
        return window != nullptr;
    }
    ui::Window* window() const { return window_; }

private:
    ui::Window* window_ = nullptr;
};

// A container's side of an embedded document, for tests and recording: the extent it asks
// for, the item's picture, and activation in place in the container's frame.
class EmbeddingSite {
public:
    explicit EmbeddingSite(ServerDocument& document) : doc_(document) {}
    ~EmbeddingSite();
    bool extent(int aspect, ui::Size& size);
    std::string picture();
    // The document in place in the container's frame (ServerDocument::ActivateInPlace).
    ui::InPlaceFrame* activateInPlace(ui::FrameWindow& containerFrame);
    void deactivate();
    ui::InPlaceFrame* inPlaceFrame() const { return active_ ? doc_.inPlaceFrame() : nullptr; }

private:
    ServerDocument& doc_;
    bool active_ = false;
};

}  // namespace platform::ole
