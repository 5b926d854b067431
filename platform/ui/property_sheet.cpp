/*
 * Shows a set of page dialogs one at a time inside a modal sheet, as tabs or as the steps of a
 * wizard. Button clicks arrive in OnNotify, which starts the apply pass, the cancel path or a
 * wizard move. A change of page goes through leaveActive, where the old page may refuse, and then
 * activate, which makes the new page's window on demand. Sheet and page point at each other
 * without ownership, so each destructor unhooks itself from the other. The shared state is
 * active_, an index into pages_, or -1 while no page is current.
 */
#include "platform/ui/property_sheet.h"

namespace platform::ui {

// ---- PropertyPage ----

PropertyPage::PropertyPage(int templateId) : Dialog(templateId) { caption_ = text(); }

PropertyPage::PropertyPage(DialogTemplate tmpl) : Dialog(std::move(tmpl)) { caption_ = text(); }

PropertyPage::~PropertyPage() {
    if (sheet_) {
        auto& pages = sheet_->pages_;
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (pages[i] == this) {
                pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(i));
                // Keeps active_ in step with the shorter list. With active_ 2, erasing page 1
                // gives 1, still the same page; erasing page 0 while it is active gives -1, no
                // page.
                if (sheet_->active_ >= static_cast<int>(i)) --sheet_->active_;
                break;
            }
    }
}

// Clearing the flag on one page does not by itself disable Apply: the sheet looks at the flags of
// all its pages again.
void PropertyPage::SetModified(bool changed) {
    modified_ = changed;
    if (sheet_) sheet_->pageModified();
}

bool PropertyPage::OnSetActive() {
    // The flag is used up by the first activation of a run; DoModal sets it again for the next
    // run.
    if (firstSetActive_) firstSetActive_ = false;
    // Filling the controls checks nothing.
    else static_cast<void>(UpdateData(false));
    return true;
}

// A false from the data exchange travels through leaveActive and keeps the user on this page.
bool PropertyPage::OnKillActive() { return UpdateData(true); }

// Passes through OnOK, so a page that saves its data there takes part in Apply unchanged. Only an
// override of OnApply itself can stop the pass, since this one returns true whatever OnOK did.
bool PropertyPage::OnApply() {
    OnOK();
    return true;
}

void PropertyPage::OnReset() { OnCancel(); }
bool PropertyPage::OnQueryCancel() { return true; }
int PropertyPage::OnWizardBack() { return kWizardDefault; }
int PropertyPage::OnWizardNext() { return kWizardDefault; }
bool PropertyPage::OnWizardFinish() { return true; }

void PropertyPage::describe(PictureWriter& out) const {
    out.line("page " + std::to_string(templateId()) + " " + quoted(caption_) +
             (modified_ ? " modified" : "") + stateFlags());
    describeChildren(out);
}

// ---- PropertySheet ----

PropertySheet::PropertySheet(std::string caption, Window* owner, int startPage)
    : Dialog(DialogTemplate(0, std::move(caption)), owner), start_(startPage) {}

PropertySheet::PropertySheet(int captionStringId, Window* owner, int startPage)
    : PropertySheet(Resources::string(captionStringId), owner, startPage) {}

PropertySheet::~PropertySheet() {
    // The pages may outlive the sheet (they often are made before it on the same stack).
    for (PropertyPage* p : pages_) {
        // Both links are cut, or a page destroyed later would search the page list of a sheet that
        // is gone.
        p->sheet_ = nullptr;
        p->setParent(nullptr);
    }
}

void PropertySheet::AddPage(PropertyPage* page) {
    page->sheet_ = this;
    page->setParent(this);
    pages_.push_back(page);
    // OnInitDialog hides the pages present at creation; one added afterwards has to be hidden
    // here, as only activate may show it.
    if (isCreated()) page->show(false);
}

// Answers null for an index out of range. That covers -1 too, so activePage() is null while no
// page is current.
PropertyPage* PropertySheet::page(int index) const {
    return index >= 0 && index < pageCount() ? pages_[static_cast<std::size_t>(index)] : nullptr;
}

int PropertySheet::pageIndex(const PropertyPage* p) const {
    for (int i = 0; i < pageCount(); ++i)
        if (pages_[static_cast<std::size_t>(i)] == p) return i;
    return -1;
}

void PropertySheet::SetTitle(const std::string& t, unsigned style) {
    setText((style & kPropTitle) ? "Properties for " + t : t);
}

// The flags take effect only when the queue delivers the message to WindowProc; until then
// wizardButtons() still gives the old ones.
void PropertySheet::SetWizardButtons(unsigned flags) { postMessage(PSM_SETWIZBUTTONS, 0, flags); }

LParam PropertySheet::WindowProc(int msg, WParam w, LParam l) {
    if (msg == PSM_SETWIZBUTTONS) {
        wizButtons_ = static_cast<unsigned>(l);
        layoutButtons();
        return 0;
    }
    return Dialog::WindowProc(msg, w, l);
}

void PropertySheet::layoutButtons() {
    if (!isCreated()) return;
    if (wizard_) {
        // Next and Finish replace each other. PSWIZB_DISABLEDFINISH alone shows Finish greyed and
        // hides Next; PSWIZB_FINISH shows it enabled.
        const bool finish = (wizButtons_ & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
        if (Window* b = item(ID_WIZBACK)) b->enable((wizButtons_ & PSWIZB_BACK) != 0);
        if (Window* n = item(ID_WIZNEXT)) {
            n->show(!finish);
            n->enable((wizButtons_ & PSWIZB_NEXT) != 0);
        }
        if (Window* f = item(ID_WIZFINISH)) {
            f->show(finish);
            f->enable((wizButtons_ & PSWIZB_FINISH) != 0);
        }
    } else if (Window* a = item(ID_APPLY_NOW)) {
        a->enable(applyEnabled());
    }
}

bool PropertySheet::applyEnabled() const {
    for (PropertyPage* p : pages_)
        if (p->modified_) return true;
    return false;
}

void PropertySheet::pageModified() { layoutButtons(); }

int PropertySheet::DoModal() {
    active_ = -1;
    for (PropertyPage* p : pages_) {
        p->firstSetActive_ = true;
        p->modified_ = false;
    }
    // Runs when DoModal is left, by return or by exception. Destroying the page windows makes the
    // next run create them afresh, and show(true) undoes the hiding done while the sheet ran.
    struct Guard {
        PropertySheet* s;
        ~Guard() {
            for (PropertyPage* p : s->pages_) {
                p->destroyWindow();
                p->show(true);
            }
            s->active_ = -1;
        }
    } guard{this};
    return Dialog::DoModal();
}

// The order matters: the buttons must exist before layoutButtons looks them up by id, and the
// pages must all be hidden before activate shows one.
bool PropertySheet::OnInitDialog() {
    // A push button has no creation step that could refuse.
    auto button = [this](int id, std::string text, Button::Kind kind = Button::Kind::Push) {
        static_cast<void>(adopt(std::make_unique<Button>(id, std::move(text), kind)).create());
    };
    if (wizard_) {
        button(ID_WIZBACK, "< &Back");
        button(ID_WIZNEXT, "&Next >", Button::Kind::DefaultPush);
        button(ID_WIZFINISH, "Finish");
        button(IDCANCEL, "Cancel");
        button(IDHELP, "&Help");
    } else {
        button(IDOK, "OK", Button::Kind::DefaultPush);
        button(IDCANCEL, "Cancel");
        button(ID_APPLY_NOW, "&Apply");
        button(IDHELP, "Help");
    }
    for (PropertyPage* p : pages_) p->show(false);
    layoutButtons();
    // A start page out of range falls back to the first: 5 in a sheet of three pages opens page 0.
    // If that page refuses, the later ones are tried in turn.
    const int first = start_ >= 0 && start_ < pageCount() ? start_ : 0;
    if (pageCount() > 0) activate(first, 1);
    return true;
}

// For Next from page 0, where page 1 refuses and page 2 accepts, active_ goes 0, 1, 0, 2.
bool PropertySheet::activate(int index, int direction) {
    const int old = active_;
    for (int i = index; i >= 0 && i < pageCount(); i += direction) {
        PropertyPage* p = page(i);
        if (!p->isCreated() && !p->createWindow()) continue;
        if (PropertyPage* prev = page(active_)) prev->show(false);
        // Set before OnSetActive is asked, so the page's handler already finds itself as the
        // sheet's active page.
        active_ = i;
        p->show(true);
        if (p->OnSetActive()) {
            layoutButtons();
            return true;
        }
        // A page that refuses to be shown is passed over in the direction of travel.
        p->show(false);
        active_ = old;
        if (direction == 0) break;
    }
    // No page accepted, so the old one is shown again, without another OnSetActive.
    if (PropertyPage* prev = page(old)) prev->show(true);
    active_ = old;
    return false;
}

bool PropertySheet::leaveActive() {
    PropertyPage* p = activePage();
    return !p || p->OnKillActive();
}

bool PropertySheet::SetActivePage(int index) {
    if (index == active_) return true;
    // Tested before the active page is asked to leave, so a wrong index causes no data exchange.
    if (!page(index)) return false;
    if (!leaveActive()) return false;
    return activate(index, 0);
}

UserResult PropertySheet::userSelectPage(int index) {
    if (wizard_) return UserResult::fail(title() + " is a wizard: it has no tabs");
    if (!isReachable()) return UserResult::fail(title() + " is hidden or disabled");
    if (!page(index))
        return UserResult::fail(title() + " has no page " + std::to_string(index) + " (it has " +
                                std::to_string(pageCount()) + ")");
    // A page that refuses to be left keeps the sheet on it, as the user then sees it.
    static_cast<void>(SetActivePage(index));
    return UserResult::ok();
}

Window* PropertySheet::findControl(int id) const {
    if (PropertyPage* p = activePage())
        if (Window* w = p->findDescendant(id)) return w;
    return findDescendant(id);
}

// The modified flags are cleared only after every created page has agreed. If page 0 applies and
// page 1 refuses, page 0 stays applied, but the flags and the Apply button remain as they were.
// Pages never shown have no window and are skipped.
bool PropertySheet::applyPass() {
    if (!leaveActive()) return false;
    for (PropertyPage* p : pages_) {
        if (!p->isCreated()) continue;
        if (!p->OnApply()) return false;
    }
    for (PropertyPage* p : pages_) p->modified_ = false;
    layoutButtons();
    return true;
}

void PropertySheet::OnOK() {
    // A wizard ends through Finish or Cancel, so an OK that reaches it is ignored.
    if (wizard_) return;
    if (applyPass()) EndDialog(IDOK);
}

void PropertySheet::OnCancel() {
    // The veto comes before any reset, so a refused Cancel leaves all pages untouched.
    if (PropertyPage* p = activePage(); p && !p->OnQueryCancel()) return;
    for (PropertyPage* p : pages_)
        if (p->isCreated()) p->OnReset();
    EndDialog(IDCANCEL);
}

// The page is asked for its answer first and for leave to go second, so OnWizardNext runs before
// the data exchange of OnKillActive.
void PropertySheet::wizardMove(bool forward) {
    PropertyPage* p = activePage();
    if (!p) return;
    const int r = forward ? p->OnWizardNext() : p->OnWizardBack();
    if (r == kWizardStay) return;
    int target;
    if (r == kWizardDefault) {
        target = active_ + (forward ? 1 : -1);
    } else {
        // Turns a dialog id into an index: with pages 101, 102 and 103, the answer 103 gives 2. An
        // id that matches no page leaves -1, and the wizard stays where it is, as it does for Back
        // on the first page.
        target = -1;
        for (int i = 0; i < pageCount(); ++i)
            if (page(i)->templateId() == r) target = i;
    }
    if (!page(target)) return;
    if (!leaveActive()) return;
    activate(target, forward ? 1 : -1);
}

// Finish does not pass through leaveActive or OnApply. A page that needs its edits at this point
// has to fetch them in its own OnWizardFinish.
void PropertySheet::wizardFinish() {
    PropertyPage* p = activePage();
    if (p && !p->OnWizardFinish()) return;
    EndDialog(ID_WIZFINISH);
}

bool PropertySheet::OnNotify(Notification& n) {
    if (n.code != BN_CLICKED) return false;
    switch (n.controlId) {
    case IDOK: OnOK(); return true;
    case IDCANCEL: OnCancel(); return true;
    case ID_APPLY_NOW: applyPass(); return true;
    case ID_WIZBACK: wizardMove(false); return true;
    case ID_WIZNEXT: wizardMove(true); return true;
    case ID_WIZFINISH: wizardFinish(); return true;
    // Help always answers: the click has nothing to report.
    case IDHELP: static_cast<void>(userHelp()); return true;
    default: return false;
    }
}

UserResult PropertySheet::userHelp() {
    // A nonzero answer means the page dealt with the help request; otherwise the sheet gets it.
    if (PropertyPage* p = activePage(); p && p->sendMessage(WM_HELP, 0, 0) != 0) return UserResult::ok();
    sendMessage(WM_HELP, 0, 0);
    return UserResult::ok();
}

void PropertySheet::describe(PictureWriter& out) const {
    std::string tabs;
    // Lists all captions in page order with a star before the active one; only the active page's
    // contents follow, one level further in.
    for (int i = 0; i < pageCount(); ++i)
        tabs += std::string(i ? " " : "") + (i == active_ ? "*" : "") + quoted(page(i)->caption());
    out.line(kindName() + " " + quoted(text()) + (isModal() ? " modal" : "") + " pages " + tabs +
             stateFlags());
    describeChildren(out);
    if (PropertyPage* p = activePage()) {
        out.indent();
        p->describe(out);
        out.outdent();
    }
}

}  // namespace platform::ui
