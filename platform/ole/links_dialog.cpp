/*
 * Shows a container's linked items in a list and carries out the user's commands on the selected
 * one. The rows are built by fill() from links_, and selected() leads from the current row back to
 * the item. The handlers act on that item at once. Those that alter what a row shows call fill()
 * again, which ends in OnSelect() to refresh the details and the buttons. The dialog holds plain
 * pointers to the items, so they must outlive it.
 */
#include "platform/ole/links_dialog.h"

#include "platform/ole/registration.h"
#include "platform/ui/effects.h"

namespace platform::ole {

namespace {
constexpr const char* kTitle = "Links";

ui::DialogTemplate linksTemplate() {
    auto r = [](int x, int y, int w, int h) { return ui::Rect::xywh(x, y, w, h); };
    ui::DialogTemplate t(IDD_EDIT_LINKS, kTitle, r(0, 0, 310, 170));
    t.label(-1, "&Links:", r(6, 6, 200, 8));
    t.listBox(IDC_LINKS_LIST, r(6, 16, 230, 90));
    t.label(-1, "Source:", r(6, 112, 30, 8));
    t.label(IDC_LINKS_SOURCE, "", r(40, 112, 196, 8));
    t.label(-1, "Type:", r(6, 124, 30, 8));
    t.label(IDC_LINKS_TYPE, "", r(40, 124, 196, 8));
    t.label(-1, "Update:", r(6, 140, 30, 8));
    t.radio(IDC_LINKS_AUTOMATIC, "&Automatic", r(40, 140, 50, 10), ui::kGroup);
    t.radio(IDC_LINKS_MANUAL, "&Manual", r(96, 140, 50, 10));
    // Close carries the cancel id: changes are made on the links as the user asks for them, so
    // nothing is left to confirm here.
    t.defaultButton(ui::IDCANCEL, "Close", r(244, 16, 60, 14));
    t.button(IDC_LINKS_UPDATE_NOW, "&Update Now", r(244, 34, 60, 14));
    t.button(IDC_LINKS_OPEN_SOURCE, "&Open Source", r(244, 52, 60, 14));
    t.button(IDC_LINKS_CHANGE_SOURCE, "&Change Source...", r(244, 70, 60, 14));
    t.button(IDC_LINKS_BREAK_LINK, "&Break Link", r(244, 88, 60, 14));
    return t;
}

const char* updateWord(const ClientItem& link) { return link.IsAutomaticLink() ? "Automatic" : "Manual"; }
}  // namespace

LinksDialog::LinksDialog(std::vector<ClientItem*> links, ui::View* view, ui::Window* owner)
    : Dialog(linksTemplate(), owner), links_(std::move(links)), view_(view) {
    onNotify(IDC_LINKS_LIST, ui::LBN_SELCHANGE, &LinksDialog::OnSelect);
    onClicked(IDC_LINKS_AUTOMATIC, &LinksDialog::OnAutomatic);
    onClicked(IDC_LINKS_MANUAL, &LinksDialog::OnManual);
    onClicked(IDC_LINKS_UPDATE_NOW, &LinksDialog::OnUpdateNow);
    onClicked(IDC_LINKS_OPEN_SOURCE, &LinksDialog::OnOpenSource);
    onClicked(IDC_LINKS_CHANGE_SOURCE, &LinksDialog::OnChangeSource);
    onClicked(IDC_LINKS_BREAK_LINK, &LinksDialog::OnBreakLink);
}

bool LinksDialog::OnInitDialog() {
    static_cast<void>(Dialog::OnInitDialog());
    fill();
    return true;
}

// One line a link: its source, its type and how it is updated.
void LinksDialog::fill() {
    ui::ListBox& list = listBox(IDC_LINKS_LIST);
    // Read before resetContent() empties the list, so that the same row can be selected again
    // after the rebuild.
    const int was = list.curSel();
    list.resetContent();
    for (std::size_t i = 0; i < links_.size(); ++i) {
        const ClientItem& link = *links_[i];
        const int at = list.addString(link.GetLinkSource() + "\t" + typeNameOf(link.clsid()) + "\t" + updateWord(link));
        // The row's item data is an index into links_, so links_ must not change without a fill()
        // after it.
        static_cast<void>(list.setItemData(at, static_cast<std::intptr_t>(i)));
    }
    // The old row is kept while it still exists, else the first is taken. With three links and row
    // 2 broken, two rows remain, 2 < 2 fails and row 0 is selected.
    if (list.count() > 0) static_cast<void>(list.setCurSel(was >= 0 && was < list.count() ? was : 0));
    // Also needed when the list is empty: it then blanks the source and type and disables the
    // buttons.
    OnSelect();
}

// Gives null when no row is selected or the stored index lies outside links_; the handlers check
// for null before they use the item.
ClientItem* LinksDialog::selected() {
    ui::ListBox& list = listBox(IDC_LINKS_LIST);
    const int sel = list.curSel();
    if (sel < 0) return nullptr;
    const auto index = static_cast<std::size_t>(list.itemData(sel));
    return index < links_.size() ? links_[index] : nullptr;
}

void LinksDialog::OnSelect() {
    ClientItem* link = selected();
    setItemText(IDC_LINKS_SOURCE, link ? link->GetLinkSource() : std::string());
    setItemText(IDC_LINKS_TYPE, link ? typeNameOf(link->clsid()) : std::string());
    // With no link there is no update mode to show, so the radio buttons keep their marks and are
    // just disabled below.
    if (link)
        checkRadioButton(IDC_LINKS_AUTOMATIC, IDC_LINKS_MANUAL,
                         link->IsAutomaticLink() ? IDC_LINKS_AUTOMATIC : IDC_LINKS_MANUAL);
    for (int id : {IDC_LINKS_AUTOMATIC, IDC_LINKS_MANUAL, IDC_LINKS_UPDATE_NOW, IDC_LINKS_OPEN_SOURCE,
                   IDC_LINKS_CHANGE_SOURCE, IDC_LINKS_BREAK_LINK})
        enableItem(id, link != nullptr);
}

// The list is rebuilt because the update word is part of the row's text.
void LinksDialog::OnAutomatic() {
    if (ClientItem* link = selected()) link->SetAutomaticLink(true);
    fill();
}

void LinksDialog::OnManual() {
    if (ClientItem* link = selected()) link->SetAutomaticLink(false);
    fill();
}

void LinksDialog::tell(const std::string& text) {
    static_cast<void>(ui::messageBox(this, text, kTitle, ui::MB_OK | ui::MB_ICONWARNING));
}

void LinksDialog::OnUpdateNow() {
    if (ClientItem* link = selected(); link && failed(link->UpdateLink()))
        tell("The link source is not available: " + link->GetLinkSource());
}

void LinksDialog::OnOpenSource() {
    ClientItem* link = selected();
    if (!link) return;
    // A failure leaves the dialog open after the message, so the user can choose another source or
    // break the link.
    if (failed(link->DoVerb(OLEIVERB_OPEN, view_))) {
        tell("The link source is not available: " + link->GetLinkSource());
        return;
    }
    // The source is open in its own window: the dialog has done its part.
    EndDialog(ui::IDOK);
}

void LinksDialog::OnChangeSource() {
    ClientItem* link = selected();
    if (!link) return;
    ui::FileDialogRequest request;
    request.owner = this;
    request.fileName = link->GetLinkSource();
    request.hideReadOnly = true;
    const std::optional<std::string> chosen = ui::fileDialog(request);
    if (!chosen) return;
    // A refused source skips fill(), so the rows stay as they were.
    if (failed(link->SetLinkSource(*chosen))) {
        tell("No program is registered for the file: " + *chosen);
        return;
    }
    fill();
}

void LinksDialog::OnBreakLink() {
    ClientItem* link = selected();
    if (!link) return;
    // Any answer but Yes leaves the link alone.
    if (ui::messageBox(this, "Are you sure you want to break the selected link?", kTitle,
                       ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES)
        return;
    link->BreakLink();
    // Takes the pointer out of the list but does not delete the item. The stored indices are stale
    // from here until fill() writes new ones.
    std::erase(links_, link);
    fill();
}

}  // namespace platform::ole
