/*
 * Lets a container drive a window program through the launcher's document, which holds that
 * program's object as an embedded item. SetupCommunications finds the type through the agent,
 * creates the object, hides it and passes the settings on by automation; OnShowDocument later
 * opens it, and its closing ends the message loop. The view adds the usual container commands for
 * inserting, activating and drawing objects. The document owns the items, while its current item
 * and the views' selections are plain pointers that must be cleared before an item is destroyed.
 */
#include "launcher/kxrapplet_doc.h"

#include "launcher/kxrapplet_agent.h"
#include "launcher/kxrapplet_app.h"
#include "launcher/kxrapplet_ids.h"
#include "platform/ole/insert_object_dialog.h"
#include "platform/ole/links_dialog.h"
#include "platform/ole/registration.h"
#include "platform/ole/verb_menu.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/resources.h"

namespace kxrapplet {

namespace ui = platform::ui;
namespace ole = platform::ole;

CKXRAppletCntrItem::CKXRAppletCntrItem(CKXRAppletDoc* container) : ClientItem(container) {}

// The cast holds because the constructor accepts only a CKXRAppletDoc as container.
CKXRAppletDoc* CKXRAppletCntrItem::GetDocument() const { return static_cast<CKXRAppletDoc*>(ClientItem::GetDocument()); }

// The closing of any item ends the launcher with the success code, not just that of the current
// one; other notices only repaint the views.
void CKXRAppletCntrItem::OnChange(ole::ItemNotice notice, unsigned long param) {
    ClientItem::OnChange(notice, param);
    if (notice == ole::ItemNotice::closed) {
        ui::MessageQueue::instance().postQuit(kExitDone);
        return;
    }
    if (CKXRAppletDoc* doc = GetDocument()) doc->UpdateAllViews(nullptr);
}

bool CKXRAppletCntrItem::CanActivate() {
    // In place inside an object that is itself in place in its container does not work.
    if (CKXRAppletDoc* doc = GetDocument(); doc && doc->IsInPlaceActive()) return false;
    return ClientItem::CanActivate();
}

void CKXRAppletCntrItem::OnActivate() {
    if (CKXRAppletDoc* doc = GetDocument()) {
        // A view keeps one object active in place at a time, so another one found there is closed
        // before this one is activated.
        CKXRAppletCntrItem* other = doc->GetInPlaceActiveItem(activationView());
        if (other && other != this) other->Close();
    }
    ClientItem::OnActivate();
}

void CKXRAppletCntrItem::OnDeactivateUI(bool undoable) {
    ClientItem::OnDeactivateUI(undoable);
    // An outside-in object stays as it is; an inside-out one is hidden.
    if (GetMiscStatus() & ole::OLEMISC_INSIDEOUT) static_cast<void>(DoVerb(ole::OLEIVERB_HIDE));
}

// Each item gets the same fixed place, whatever size its object asks for.
void CKXRAppletCntrItem::OnGetItemPosition(ui::Rect& position) { position = ui::Rect{10, 10, 210, 210}; }

CKXRAppletDoc::~CKXRAppletDoc() {
    // The items let go of their programs before the document goes.
    m_currentItem = nullptr;
    m_items.clear();
}

// The result is null when nothing is active in place in that view or the active item is of another
// class, so callers must test it.
CKXRAppletCntrItem* CKXRAppletDoc::GetInPlaceActiveItem(const ui::View* view) const {
    return dynamic_cast<CKXRAppletCntrItem*>(ole::ClientItem::inPlaceActiveItem(this, view));
}

// The document keeps ownership. The returned pointer survives later additions, because the vector
// moves only the unique_ptrs and not the items, and it ends with DiscardItem or the document.
CKXRAppletCntrItem* CKXRAppletDoc::AddItem() {
    m_items.push_back(std::make_unique<CKXRAppletCntrItem>(this));
    return m_items.back().get();
}

// The plain pointers to the item are cleared first, since erasing destroys it and a later draw or
// open would otherwise use a dead object. The caller's own pointer is dead afterwards too.
void CKXRAppletDoc::DiscardItem(CKXRAppletCntrItem* item) {
    if (m_currentItem == item) m_currentItem = nullptr;
    for (ui::View* v : views())
        if (auto* view = dynamic_cast<CKXRAppletView*>(v); view && view->m_pSelection == item) view->m_pSelection = nullptr;
    std::erase_if(m_items, [item](const auto& p) { return p.get() == item; });
}

// The first number is ignored; the program gets a fixed value in its place. The other numbers are
// passed on as 32-bit integers and must fit that range. False comes back after a box, when the
// type has no window program or the object cannot be created.
bool CKXRAppletDoc::SetupCommunications(long, const std::string& connectionName, const std::string& subsystemName,
                                        const std::string& windowTitle, const std::string& viewFiles,
                                        const std::string& serialSpeed, long number7, long number8, long number9,
                                        long viewFlags) {
    ui::FrameWindow* frame = docTemplate() ? docTemplate()->frame() : nullptr;
    if (frame) frame->BeginWaitCursor();
    // Each return after this point goes through here, so that the wait cursor is ended as often as
    // it was begun.
    auto end = [frame](bool result) {
        if (frame) frame->EndWaitCursor();
        return result;
    };
    CKXRAppletCntrItem* item = AddItem();
    // A second call makes its new item the current one; the earlier item stays in the document.
    m_currentItem = item;

    const std::string type = GetSubsystemType(connectionName, subsystemName);
    const std::optional<WindowProgram> program = WindowProgramOf(type);
    if (!program) {
        // The item goes, and with it the current item: nothing is left to open.
        DiscardItem(item);
        LauncherBox(NotLocatedText(connectionName, subsystemName, type));
        return end(false);
    }
    std::string clsid;
    // CreateNewItem runs only once the ProgID has given a class id. Type "KXR38", for example,
    // leads through "QuillaneWindow.KXR38.1" to its class, without the registry path that the
    // command line way uses.
    if (ole::failed(ole::clsidFromProgId(program->progId, clsid)) || ole::failed(item->CreateNewItem(clsid))) {
        DiscardItem(item);
        LauncherBox("Could not create");
        return end(false);
    }
    for (ui::View* v : views())
        if (auto* view = dynamic_cast<CKXRAppletView*>(v)) view->m_pSelection = item;
    // The object stays hidden while it receives its settings; OnShowDocument opens it.
    static_cast<void>(item->DoVerb(ole::OLEIVERB_HIDE));

    constexpr std::int32_t kThroughTheAgent = 2;
    // An empty connection name becomes the local host's name here, so the program is told the same
    // host the agent was asked on.
    const std::string host = HostToAsk(connectionName);
    // The program's answer changes nothing here: it reports its own failures.
    static_cast<void>(ole::DispatchDriver(item->GetDispatch())
                          .call(kxwin::CAppletDoc::DISPID_SETUP_COMMUNICATIONS,
                                {ole::Variant(kThroughTheAgent), ole::Variant(host), ole::Variant(subsystemName),
                                 ole::Variant(windowTitle), ole::Variant(viewFiles), ole::Variant(serialSpeed),
                                 ole::Variant(static_cast<std::int32_t>(number7)),
                                 ole::Variant(static_cast<std::int32_t>(number8)),
                                 ole::Variant(static_cast<std::int32_t>(number9)),
                                 ole::Variant(static_cast<std::int32_t>(viewFlags))}));
    return end(true);
}

// Hiding needs no action, and without a current item, before a setup or after a failed one, there
// is nothing to open. The open verb shows the object in its own window rather than in place.
void CKXRAppletDoc::OnShowDocument(bool show) {
    if (!show || !m_currentItem) return;
    static_cast<void>(m_currentItem->DoVerb(ole::OLEIVERB_OPEN));
}

std::unique_ptr<ole::ServerItem> CKXRAppletDoc::OnGetEmbeddedItem() { return std::make_unique<CKXRAppletSrvrItem>(this); }

// Only the content aspect has the fixed size that OnDraw also uses; other aspects, such as an
// icon, are left to the library.
bool CKXRAppletSrvrItem::OnGetExtent(int aspect, ui::Size& size) {
    if (aspect != ole::DVASPECT_CONTENT) return ServerItem::OnGetExtent(aspect, size);
    size = kContentExtent;
    return true;
}

bool CKXRAppletSrvrItem::OnDraw(ui::Canvas& canvas, ui::Size&) {
    constexpr int kAnisotropic = 8;
    // The mode is set before the extents because GDI honours a window extent only in a scalable
    // mode. The drawing then stretches to whatever area the container gives.
    canvas.setMapMode(kAnisotropic);
    canvas.setWindowOrg(0, 0);
    canvas.setWindowExt(kContentExtent.cx, kContentExtent.cy);
    auto* doc = static_cast<CKXRAppletDoc*>(GetDocument());
    // The first item alone represents the document in its container; an empty document draws
    // nothing and still reports success.
    if (doc && !doc->Items().empty()) doc->Items().front()->Draw(canvas, ui::Rect{10, 10, 1010, 1010});
    return true;
}

CKXRAppletView::CKXRAppletView() : FormView(IDD_KXRAPPLET_FORM) {
    onCommand(ID_OLE_INSERT_NEW, &CKXRAppletView::OnInsertObject);
    onCommand(ID_CANCEL_EDIT_CNTR, &CKXRAppletView::OnCancelEditCntr);
    onCommand(ID_OLE_EDIT_LINKS, &CKXRAppletView::OnEditLinks);
    onUpdateCommand(ID_OLE_EDIT_LINKS, &CKXRAppletView::OnUpdateEditLinks);
    onCommandRange(ID_OLE_VERB_FIRST, ID_OLE_VERB_LAST, &CKXRAppletView::OnObjectVerb);
    // Update handlers are registered one id at a time, so the loop must cover the same range as
    // the command above, its last id included.
    for (int id = ID_OLE_VERB_FIRST; id <= ID_OLE_VERB_LAST; ++id)
        onUpdateCommand(id, &CKXRAppletView::OnUpdateObjectVerbMenu);
}

CKXRAppletDoc* CKXRAppletView::GetDocument() const { return static_cast<CKXRAppletDoc*>(View::GetDocument()); }

void CKXRAppletView::OnInitialUpdate() {
    m_pSelection = nullptr;
    FormView::OnInitialUpdate();
}

// Just the selected item is drawn; the document's other items stay unseen in this view.
void CKXRAppletView::OnDraw(ui::Canvas& canvas) {
    if (m_pSelection) m_pSelection->Draw(canvas, m_pSelection->m_rect);
}

void CKXRAppletView::OnInsertObject() {
    ole::InsertObjectDialog dlg(this);
    if (dlg.DoModal() != ui::IDOK) return;
    CKXRAppletDoc* doc = GetDocument();
    if (!doc) return;
    ui::FrameWindow* frame = parentFrame();
    if (frame) frame->BeginWaitCursor();
    // The item has to be in the document before the dialog can create an object in it, so a failed
    // creation must take it out again.
    CKXRAppletCntrItem* item = doc->AddItem();
    if (dlg.CreateItem(item)) {
        // Shown where it can be: in place here, else in its server's own window. A verb the
        // object refuses leaves it inserted, as the server reports its own failures.
        if (dlg.GetSelectionType() == ole::InsertObjectDialog::Selection::createNewItem)
            static_cast<void>(item->DoVerb(ole::OLEIVERB_SHOW, this));
        // This changes the view's selection but not the document's current item, so OnShowDocument
        // still opens the object made by SetupCommunications.
        m_pSelection = item;
        doc->UpdateAllViews(nullptr);
    } else {
        doc->DiscardItem(item);
        LauncherBox(ui::Resources::string(IDP_FAILED_TO_CREATE));
    }
    if (frame) frame->EndWaitCursor();
}

void CKXRAppletView::OnCancelEditCntr() {
    if (CKXRAppletDoc* doc = GetDocument())
        if (CKXRAppletCntrItem* item = doc->GetInPlaceActiveItem(this)) item->Close();
}

namespace {
// The pointers are borrowed from the document, so the list is built anew for each use and must not
// outlive the items. A null document gives an empty list.
std::vector<ole::ClientItem*> linksOf(const CKXRAppletDoc* doc) {
    std::vector<ole::ClientItem*> links;
    if (doc)
        for (const auto& item : doc->Items())
            if (item->IsLinked()) links.push_back(item.get());
    return links;
}
}  // namespace

void CKXRAppletView::OnEditLinks() {
    ole::LinksDialog dlg(linksOf(GetDocument()), this, this);
    static_cast<void>(dlg.DoModal());
    if (CKXRAppletDoc* doc = GetDocument()) doc->UpdateAllViews(nullptr);
}

void CKXRAppletView::OnUpdateEditLinks(ui::CommandUpdate& update) { update.enable(!linksOf(GetDocument()).empty()); }

void CKXRAppletView::OnUpdateObjectVerbMenu(ui::CommandUpdate& update) {
    // The first id stands for the whole verb entry, which the library rebuilds for the selection.
    // A later id is enabled by its distance from the first: two places on, it needs a class with
    // at least three verbs.
    if (update.id() == ID_OLE_VERB_FIRST) {
        ole::updateObjectVerbMenu(update, m_pSelection, ID_OLE_VERB_FIRST, ID_OLE_VERB_LAST);
        return;
    }
    // A verb of the pop-up: there while the selected item's class has it.
    update.enable(m_pSelection &&
                  ole::verbsOf(m_pSelection->clsid()).size() > static_cast<std::size_t>(update.id() - ID_OLE_VERB_FIRST));
}

void CKXRAppletView::OnObjectVerb(int command) {
    // A verb the object refuses leaves it as it is: its server reports its own failures.
    static_cast<void>(ole::doObjectVerb(m_pSelection, command, ID_OLE_VERB_FIRST, this));
}

// While an object is being edited in place, the keyboard belongs to its window, so focus given to
// the view is passed on and the base class is skipped.
void CKXRAppletView::OnSetFocus(ui::Window* old) {
    CKXRAppletDoc* doc = GetDocument();
    CKXRAppletCntrItem* item = doc ? doc->GetInPlaceActiveItem(this) : nullptr;
    if (item && item->GetItemState() == ole::ItemState::activeUI)
        if (ui::Window* window = item->GetInPlaceWindow()) {
            window->setFocus();
            return;
        }
    FormView::OnSetFocus(old);
}

void CKXRAppletView::OnSize(int cx, int cy) {
    FormView::OnSize(cx, cy);
    // The object active in place has a window of its own, which must be told its new place once
    // the view has its new size.
    if (CKXRAppletDoc* doc = GetDocument())
        if (CKXRAppletCntrItem* item = doc->GetInPlaceActiveItem(this)) item->SetItemRects();
}

void CKXRAppletView::OnDestroy() {
    // An object active in this view is deactivated before the base class finishes the destruction,
    // while the view it sits in still exists; one active in another view is left alone.
    if (CKXRAppletDoc* doc = GetDocument())
        if (CKXRAppletCntrItem* item = doc->GetInPlaceActiveItem(this); item && item->GetActiveView() == this)
            item->Deactivate();
    FormView::OnDestroy();
}

}  // namespace kxrapplet
