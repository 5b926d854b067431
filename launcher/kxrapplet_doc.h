// The launcher's document, on the window programs' server document: its automation interface
// embeds the window program of a subsystem as a client item and hands the connection on to
// that program's own SetupCommunications; showing the document opens that item. Beside it
// the client item, the launcher's own embedded picture, its container view and its frames.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ole/client_item.h"
#include "platform/ui/document.h"
#include "platform/ui/frame.h"
#include "window/ui/applet_doc.h"
#include "window/ui/applet_srvr_item.h"
#include "window/ui/inplace_frame.h"

namespace kxrapplet {

class CKXRAppletDoc;

// The embedded window program.
class CKXRAppletCntrItem : public platform::ole::ClientItem {
public:
    explicit CKXRAppletCntrItem(CKXRAppletDoc* container);
    CKXRAppletDoc* GetDocument() const;
    // A closed item ends the launcher; any other notice repaints the views.
    void OnChange(platform::ole::ItemNotice notice, unsigned long param) override;

    // Where the container draws it.
    platform::ui::Rect m_rect = platform::ui::Rect{10, 10, 210, 210};

protected:
    // Not while the launcher's own document is active in place in its container.
    bool CanActivate() override;
    // One item active in place per frame: any other in the frame is closed first.
    void OnActivate() override;
    // An inside-out object is hidden when its user interface goes.
    void OnDeactivateUI(bool undoable) override;
    void OnGetItemPosition(platform::ui::Rect& position) override;
};

class CKXRAppletDoc : public kxwin::CAppletDoc {
public:
    ~CKXRAppletDoc() override;

    // Embeds the window program of the subsystem's type, runs it hidden and calls its
    // SetupCommunications with connection type 2 (whatever type was given), the host (the
    // connection name), the subsystem and the caller's other arguments. False after the box
    // "Could not locate subsystem " or "Could not create".
    [[nodiscard]] bool SetupCommunications(long connectionType, const std::string& connectionName,
                                           const std::string& subsystemName, const std::string& windowTitle,
                                           const std::string& viewFiles, const std::string& serialSpeed, long number7,
                                           long number8, long number9, long viewFlags) override;
    // Does nothing.
    bool SetViewStatus(const std::string&) override { return true; }
    // The launcher's own frame stays hidden: showing opens the current item instead.
    void OnShowDocument(bool show) override;
    std::unique_ptr<platform::ole::ServerItem> OnGetEmbeddedItem() override;

    // The item of the document active in place in the view, or null.
    CKXRAppletCntrItem* GetInPlaceActiveItem(const platform::ui::View* view) const;
    // A new item of the document (Insert New Object); DiscardItem removes one.
    CKXRAppletCntrItem* AddItem();
    void DiscardItem(CKXRAppletCntrItem* item);

    // The item SetupCommunications made last, or null.
    CKXRAppletCntrItem* CurrentItem() const { return m_currentItem; }
    // The document's items, first made first.
    const std::vector<std::unique_ptr<CKXRAppletCntrItem>>& Items() const { return m_items; }

private:
    std::vector<std::unique_ptr<CKXRAppletCntrItem>> m_items;
    CKXRAppletCntrItem* m_currentItem = nullptr;
};

// The launcher's picture in a container: its first item in a corner of a 3,000 x 3,000 page.
class CKXRAppletSrvrItem : public kxwin::CAppletSrvrItem {
public:
    static constexpr platform::ui::Size kContentExtent{3000, 3000};
    explicit CKXRAppletSrvrItem(CKXRAppletDoc* document) : CAppletSrvrItem(document) {}
    bool OnGetExtent(int aspect, platform::ui::Size& size) override;
    bool OnDraw(platform::ui::Canvas& canvas, platform::ui::Size& size) override;
};

// The container view: an empty form that draws the selected item, inserts new objects and
// keeps the in-place item with the view's focus and size.
class CKXRAppletView : public platform::ui::FormView {
public:
    CKXRAppletView();
    CKXRAppletDoc* GetDocument() const;
    void OnInitialUpdate() override;
    void OnDraw(platform::ui::Canvas& canvas) override;
    // Whether the document's item is the one selected.
    bool IsSelected(const platform::ole::ClientItem* item) const { return item != nullptr && item == m_pSelection; }

    // Edit > Insert New Object: a new embedded item of the class the user chooses, shown
    // (in place here when it can be), and selected; string 102 when it cannot be made.
    void OnInsertObject();
    // Esc: the item active in place here is closed.
    void OnCancelEditCntr();
    // Edit > Links: the links dialog over the document's linked items, there while it has one.
    void OnEditLinks();
    void OnUpdateEditLinks(platform::ui::CommandUpdate& update);
    // Edit's object item: the selected item's verbs; choosing one runs it on that item here.
    void OnUpdateObjectVerbMenu(platform::ui::CommandUpdate& update);
    void OnObjectVerb(int command);

    CKXRAppletCntrItem* m_pSelection = nullptr;

protected:
    // The focus goes on to an item whose user interface is active here.
    void OnSetFocus(platform::ui::Window* old) override;
    // The item active in place here takes its position again.
    void OnSize(int cx, int cy) override;
    // The item active in place here leaves it.
    void OnDestroy() override;
};

class CMainFrame : public platform::ui::FrameWindow {
public:
    CMainFrame() { routeStandardHelp(); }
};

// While the launcher is active in place: the shared frame's resize bar and drop target, and
// no tool bar.
class CInPlaceFrame : public kxwin::CInPlaceFrame {
public:
    bool OnCreateControlBars(platform::ui::FrameWindow*, platform::ui::FrameWindow*) override { return true; }
};

}  // namespace kxrapplet
