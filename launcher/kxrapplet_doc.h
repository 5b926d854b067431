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
};

class CKXRAppletDoc : public kxwin::CAppletDoc {
public:
    ~CKXRAppletDoc() override;

    // Embeds the window program of the subsystem's type, runs it hidden and calls its
    // SetupCommunications with connection type 2 (whatever type was given), the host (the
    // connection name), the subsystem and the caller's other arguments. False after the box
    // "Could not locate subsystem " or "Could not create".
    bool SetupCommunications(long connectionType, const std::string& connectionName,
                             const std::string& subsystemName, const std::string& windowTitle,
                             const std::string& viewFiles, const std::string& serialSpeed, long number7,
                             long number8, long number9, long viewFlags) override;
    // Does nothing.
    bool SetViewStatus(const std::string&) override { return true; }
    // The launcher's own frame stays hidden: showing opens the current item instead.
    void OnShowDocument(bool show) override;
    std::unique_ptr<platform::ole::ServerItem> OnGetEmbeddedItem() override;

    // The item SetupCommunications made last, or null.
    CKXRAppletCntrItem* CurrentItem() const { return m_currentItem; }
    // The document's items, first made first.
    const std::vector<std::unique_ptr<CKXRAppletCntrItem>>& Items() const { return m_items; }

private:
    void DiscardItem(CKXRAppletCntrItem* item);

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

// The container view: an empty form that draws the selected item.
class CKXRAppletView : public platform::ui::FormView {
public:
    CKXRAppletView();
    void OnDraw(platform::ui::Canvas& canvas) override;
    CKXRAppletCntrItem* m_pSelection = nullptr;
};

class CMainFrame : public platform::ui::FrameWindow {};

// While the launcher is active in place: the shared frame's resize bar and drop target, and
// no tool bar.
class CInPlaceFrame : public kxwin::CInPlaceFrame {
public:
    bool OnCreateControlBars(platform::ui::FrameWindow*, platform::ui::FrameWindow*) override { return true; }
};

}  // namespace kxrapplet
