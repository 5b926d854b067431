/*
 * Runs dialogs from template to result: a dialog copies its template, builds its controls from the
 * entries, fills them through data exchange and then waits for its user, whose clicks come back as
 * notifications or commands. Modal and modeless dialogs share creation and ending, but only a
 * modal run destroys its window itself. Data exchange works in two directions with the same calls
 * and goes quiet after its first failure. The lists of top-level windows and running modal dialogs
 * are shared by the whole process, and a dialog's destructor takes it out of both.
 */
#include "platform/ui/dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/ui/app.h"
#include "platform/ui/effects.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/user.h"
#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"

namespace platform::ui {

// ---- misuse ----

namespace {
// The shared state lives in function-local statics, made on first use, so code that runs during
// static initialization can already reach it.
std::function<void(const std::string&)>& misuseHandler() {
    static std::function<void(const std::string&)> h;
    return h;
}
std::vector<int>& desktop() {
    static std::vector<int> v;
    return v;
}
std::vector<Dialog*>& modal() {
    static std::vector<Dialog*> v;
    return v;
}
}  // namespace

void reportMisuse(const std::string& what) {
    // Setting an empty handler brings the output on stderr back.
    if (misuseHandler()) {
        misuseHandler()(what);
        return;
    }
    std::fprintf(stderr, "window system: %s\n", what.c_str());
}

void setMisuseHandler(std::function<void(const std::string&)> handler) {
    misuseHandler() = std::move(handler);
}

// ---- Desktop ----

std::vector<Window*> Desktop::windows() {
    std::vector<Window*> r;
    // The list holds handles, not pointers, so an entry whose window can no longer be found is
    // skipped instead of being followed.
    for (int h : desktop())
        if (Window* w = Window::fromHandle(h)) r.push_back(w);
    return r;
}

void Desktop::add(Window* w) {
    // Adding a window twice keeps its first place, and with it the order of the picture.
    if (std::find(desktop().begin(), desktop().end(), w->handle()) == desktop().end())
        desktop().push_back(w->handle());
}

void Desktop::remove(Window* w) {
    desktop().erase(std::remove(desktop().begin(), desktop().end(), w->handle()), desktop().end());
}

std::vector<Dialog*> Desktop::modalStack() { return modal(); }
void Desktop::pushModal(Dialog* d) { modal().push_back(d); }
void Desktop::popModal(Dialog* d) {
    // Removes the dialog wherever it stands, not just from the top, and does nothing when it is
    // absent; both the end of a modal run and the destructor rely on that.
    modal().erase(std::remove(modal().begin(), modal().end(), d), modal().end());
}

std::string Desktop::picture() {
    std::string r;
    for (Window* w : windows()) r += w->picture();
    return r;
}

// ---- controls from templates ----

std::unique_ptr<Window> makeControl(const ControlEntry& s) {
    // Kind-specific construction comes first; the group, hidden and disabled styles and the
    // rectangle are then applied in one place, so custom controls get them too.
    std::unique_ptr<Window> w;
    switch (s.kind) {
    case ControlKind::Label: w = std::make_unique<StaticText>(s.id, s.text); break;
    case ControlKind::Icon: {
        auto st = std::make_unique<StaticText>(s.id, s.text);
        st->markIcon();
        w = std::move(st);
        break;
    }
    case ControlKind::GroupBox:
        w = std::make_unique<Button>(s.id, s.text, Button::Kind::GroupBox);
        break;
    case ControlKind::Button: w = std::make_unique<Button>(s.id, s.text, Button::Kind::Push); break;
    case ControlKind::DefaultButton:
        w = std::make_unique<Button>(s.id, s.text, Button::Kind::DefaultPush);
        break;
    case ControlKind::CheckBox:
        w = std::make_unique<Button>(s.id, s.text, Button::Kind::CheckBox, (s.style & kTriState) != 0);
        break;
    case ControlKind::Radio: w = std::make_unique<Button>(s.id, s.text, Button::Kind::Radio); break;
    case ControlKind::Edit: {
        auto e = std::make_unique<Edit>(s.id, s.style);
        // The qualified call goes past Edit::setText, so the template's text is stored without the
        // change notification.
        if (!s.text.empty()) e->Window::setText(s.text);
        w = std::move(e);
        break;
    }
    case ControlKind::Combo: w = std::make_unique<ComboBox>(s.id, s.style); break;
    case ControlKind::ListBox: w = std::make_unique<ListBox>(s.id, s.style); break;
    case ControlKind::ListView: w = std::make_unique<ListView>(s.id, s.style); break;
    case ControlKind::TreeView: w = std::make_unique<TreeView>(s.id, s.style); break;
    case ControlKind::Progress: w = std::make_unique<ProgressBar>(s.id); break;
    case ControlKind::Spin: {
        auto sp = std::make_unique<SpinControl>(s.id, (s.style & kBuddyInt) != 0);
        sp->setBuddy(s.buddy);
        w = std::move(sp);
        break;
    }
    case ControlKind::Custom: {
        // The entry's own factory wins over the class registered under its name. If neither yields
        // a control, a static text stands in, so the id still exists and the rest of the dialog is
        // built.
        ControlFactory f = s.factory ? s.factory : Resources::controlClass(s.classId);
        if (f) w = f(s);
        if (!w) {
            reportMisuse("no control class " + quoted(s.classId) + " for control " + std::to_string(s.id));
            w = std::make_unique<StaticText>(s.id, "(missing control " + s.classId + ")");
        }
        // A factory may have chosen another id; lookups by the template's id need this one.
        w->setId(s.id);
        break;
    }
    }
    if (auto* b = dynamic_cast<Button*>(w.get())) b->setGroupStart((s.style & kGroup) != 0);
    if (s.style & kHidden) w->show(false);
    if (s.style & kDisabled) w->enable(false);
    w->move(s.rect, false);
    return w;
}

void buildTemplateControls(Window& parent, const DialogTemplate& tmpl) {
    for (const ControlEntry& s : tmpl.controls()) {
        // Adopted before it is created, so the control has its parent by then. One that refuses
        // creation is reported but stays among the children. Template order becomes child order,
        // which radio groups and the first focus depend on.
        Window& c = parent.adopt(makeControl(s));
        if (!c.create())
            reportMisuse("control " + std::to_string(s.id) + " of dialog " + std::to_string(tmpl.id()) +
                         " refused to be created");
    }
}

// ---- DataExchange ----

Window* DataExchange::find(int id) {
    Window* w = dialog_.findControl(id);
    if (!w) reportMisuse("data exchange with control " + std::to_string(id) + ", which " +
                         dialog_.title() + " does not have");
    // Remembered for maxChars, minMax and fail, which take no id. Such a check must therefore
    // directly follow the exchange of the control it is about.
    last_ = id;
    return w;
}

void DataExchange::text(int id, std::string& value) {
    if (failed_) return;
    Window* w = find(id);
    if (!w) return;
    if (save_) value = w->text();
    else w->setText(value);
}

void DataExchange::text(int id, long& value) {
    if (failed_) return;
    Window* w = find(id);
    if (!w) return;
    if (!save_) {
        w->setText(std::to_string(value));
        return;
    }
    // Text that is no number ends the exchange with a message and leaves the variable as it was.
    const std::optional<long> v = platform::parseNumber<long>(w->text());
    if (!v) {
        fail("Please enter an integer.");
        return;
    }
    value = *v;
}

void DataExchange::text(int id, int& value) {
    // Goes through the long version, starting from the present value, so a missing control leaves
    // the variable unchanged.
    long v = value;
    text(id, v);
    if (!failed_) value = static_cast<int>(v);
}

void DataExchange::check(int id, int& value) {
    if (failed_) return;
    auto* b = dynamic_cast<Button*>(find(id));
    if (!b) return;
    if (save_) value = b->checked();
    else b->setCheck(value);
}

void DataExchange::radio(int firstId, int& value) {
    if (failed_) return;
    auto* first = dynamic_cast<Button*>(find(firstId));
    if (!first) return;
    // The variable holds a position in the group, not a control id: with three buttons and the
    // second checked it becomes 1, and with none checked -1. When filling, a value outside the
    // group clears every button.
    const std::vector<Button*> group = first->radioGroup();
    if (save_) {
        value = -1;
        for (std::size_t i = 0; i < group.size(); ++i)
            if (group[i]->checked()) value = static_cast<int>(i);
    } else {
        for (std::size_t i = 0; i < group.size(); ++i)
            group[i]->setCheck(static_cast<int>(i) == value ? 1 : 0);
    }
}

void DataExchange::comboIndex(int id, int& value) {
    if (failed_) return;
    auto* c = dynamic_cast<ComboBox*>(find(id));
    if (!c) return;
    if (save_) value = c->curSel();
    else c->setCurSel(value);
}

void DataExchange::comboText(int id, std::string& value) {
    if (failed_) return;
    auto* c = dynamic_cast<ComboBox*>(find(id));
    if (!c) return;
    if (save_) {
        value = c->text();
    } else if (c->editable()) {
        // An editable combo takes any text. Otherwise the text must match an item: an empty value
        // without a match clears the selection, while another unmatched value leaves the selection
        // alone.
        c->setText(value);
    } else if (c->selectString(-1, value) < 0 && value.empty()) {
        c->setCurSel(-1);
    }
}

void DataExchange::listIndex(int id, int& value) {
    if (failed_) return;
    auto* l = dynamic_cast<ListBox*>(find(id));
    if (!l) return;
    if (save_) value = l->curSel();
    else l->setCurSel(value);
}

void DataExchange::listText(int id, std::string& value) {
    if (failed_) return;
    auto* l = dynamic_cast<ListBox*>(find(id));
    if (!l) return;
    if (save_) value = l->itemText(l->curSel());
    else if (l->selectString(-1, value) < 0 && value.empty()) l->setCurSel(-1);
}

void DataExchange::maxChars(const std::string& value, int chars) {
    if (failed_) return;
    if (!save_) {
        // Filling sets the limit on the control, so typing is already cut there; saving checks the
        // length again, since text set by the program may be longer.
        if (auto* e = dynamic_cast<Edit*>(dialog_.findControl(last_))) e->limitText(chars);
        if (auto* c = dynamic_cast<ComboBox*>(dialog_.findControl(last_))) c->limitText(chars);
        return;
    }
    if (static_cast<int>(value.size()) > chars)
        fail("Enter no more than " + std::to_string(chars) + " characters.");
}

void DataExchange::minMax(long value, long lo, long hi) {
    if (failed_ || !save_) return;
    // Both bounds are allowed: with 1 and 10, the values 1 and 10 pass while 0 and 11 fail.
    if (value < lo || value > hi)
        fail("Please enter an integer between " + std::to_string(lo) + " and " + std::to_string(hi) + ".");
}

void DataExchange::fail(const std::string& message) {
    if (failed_) return;
    // The platform's own check messages carry the application's name.
    Application* app = Application::current();
    messageBox(&dialog_, message, app ? app->appName() : std::string(), MB_OK | MB_ICONWARNING);
    // From here on the remaining exchanges and checks return at once, so the user sees one message
    // and later variables keep their values.
    failed_ = true;
    if (Window* w = dialog_.findControl(last_)) {
        w->setFocus();
        // Selects the whole entry, ready to be replaced.
        if (auto* e = dynamic_cast<Edit*>(w)) e->setSel(0, -1);
    }
}

// ---- Dialog ----

Dialog::Dialog(int templateId, Window* owner) : Window(templateId), owner_(owner) {
    // The template is copied, so the dialog does not depend on the resource afterwards. An unknown
    // id gives an empty template, and the dialog opens without controls.
    if (const DialogTemplate* t = Resources::dialog(templateId)) tmpl_ = *t;
    else tmpl_ = DialogTemplate(templateId, {});
    Window::setText(tmpl_.caption());
}

// The base takes the id before the template is moved into the member; bases are initialized ahead
// of members.
Dialog::Dialog(DialogTemplate tmpl, Window* owner)
    : Window(tmpl.id()), tmpl_(std::move(tmpl)), owner_(owner) {
    Window::setText(tmpl_.caption());
}

Dialog::~Dialog() {
    // The modal list holds plain pointers, so a destroyed dialog must not stay in it.
    Desktop::popModal(this);
    Desktop::remove(this);
}

std::string Dialog::title() const {
    return "dialog " + std::to_string(templateId()) + (text().empty() ? "" : " " + quoted(text()));
}

void Dialog::buildControls() { buildTemplateControls(*this, tmpl_); }

bool Dialog::createWindow() {
    if (isCreated()) return true;
    // Clears what an earlier run left, so the same object can be opened again. An already created
    // window returns above and keeps its state.
    ended_ = false;
    result_ = 0;
    if (!create()) return false;
    buildControls();
    if (tmpl_.rect().width() > 0) move(tmpl_.rect(), false);
    if (!parent()) Desktop::add(this);
    // Runs once the controls exist, because it fills them. An override that returns false keeps
    // the focus it has set itself.
    if (OnInitDialog()) {
        // The platform gives the focus to the first control that takes it.
        for (const auto& c : children()) {
            auto* b = dynamic_cast<Button*>(c.get());
            // Texts, icons and group boxes take no input, so the search goes on to the next child.
            if (dynamic_cast<StaticText*>(c.get()) || (b && b->kind() == Button::Kind::GroupBox)) continue;
            if (c->isEnabled() && c->isVisible()) {
                c->setFocus();
                break;
            }
        }
    }
    return true;
}

void Dialog::destroyWindow() {
    // Makes a second call harmless, for instance when a handler destroys the window during a modal
    // run and the guard in DoModal then does the same.
    if (!isCreated()) return;
    destroy();
    destroyChildren();
    Desktop::remove(this);
}

bool Dialog::OnInitDialog() {
    // Filling the controls checks nothing.
    static_cast<void>(UpdateData(false));
    return true;
}

void Dialog::OnOK() {
    // A failed check keeps the dialog open, so the user can correct the entry.
    if (!UpdateData(true)) return;
    EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

void Dialog::EndDialog(int result) {
    // Only records the outcome. A modal window is destroyed when DoModal returns; a modeless one
    // is hidden and stays created until DestroyWindow.
    ended_ = true;
    result_ = result;
    if (!modal_) show(false);
}

int Dialog::DoModal() {
    // A program that has asked to end opens no more dialogs.
    if (platform::programEnd()) return IDCANCEL;
    if (!createWindow()) return -1;
    modal_ = true;
    show(true);
    // Takes the dialog off the modal list and destroys its window on every way out, exceptions
    // included. The result is read before this runs.
    struct Guard {
        Dialog* d;
        ~Guard() {
            Desktop::popModal(d);
            d->modal_ = false;
            d->destroyWindow();
        }
    } guard{this};
    Desktop::pushModal(this);
    // The dialog's own posts (wizard buttons, deferred work) land before the user acts.
    MessageQueue::instance().pumpPending();
    // Skipped when OnInitDialog or a pending message has already ended the dialog; the user is
    // then not asked.
    if (!ended_) currentUser().runModal(*this);
    // A user who returns without ending the dialog counts as cancelling it.
    if (!ended_) EndDialog(IDCANCEL);
    // Recorded at the end of the run, so dialogs opened from within this one appear before it, and
    // while the window still exists, so the caption is its latest.
    Effect e;
    e.kind = EffectKind::Dialog;
    e.a = templateId();
    e.text = text();
    e.answer = result_;
    Transcript::add(std::move(e));
    return result_;
}

bool Dialog::Create(Window* owner) {
    // Without an owner here, the one given to the constructor stays.
    if (owner) owner_ = owner;
    modal_ = false;
    if (!createWindow()) return false;
    show(true);
    Effect e;
    e.kind = EffectKind::Modeless;
    e.a = templateId();
    e.text = text();
    // Recorded before the user hears of the window, so that whatever the user does in response
    // follows it in the transcript.
    Transcript::add(std::move(e));
    currentUser().windowShown(*this);
    return true;
}

void Dialog::DestroyWindow() { destroyWindow(); }

void Dialog::updateWindow() {
    Window::updateWindow();
    // Modal dialogs are left out, since their user is already at work in runModal.
    if (!modal_ && isVisible()) currentUser().windowRepainted(*this);
}

bool Dialog::routeCommand(int id, CommandUpdate* update) {
    // The dialog's own handlers come first and can replace the standard OK and Cancel.
    if (ownCommand(id, update)) return true;
    if (id == IDOK || id == IDCANCEL) {
        // With an update record the caller only asks about the command's state: it is marked as
        // handled and nothing is carried out.
        if (update) {
            update->handled = true;
        } else if (id == IDOK) {
            OnOK();
        } else {
            OnCancel();
        }
        return true;
    }
    return false;
}

bool Dialog::OnNotify(Notification& n) {
    if (n.code != BN_CLICKED) return false;
    if (n.controlId == IDOK) {
        OnOK();
        return true;
    }
    if (n.controlId == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

UserResult Dialog::userPress(int buttonId) {
    auto* b = dynamic_cast<Button*>(findDescendant(buttonId));
    if (!b) return UserResult::fail(title() + " has no button " + std::to_string(buttonId));
    // Goes through the button's own click, so a hidden or disabled button refuses here as well.
    return b->userClick();
}

UserResult Dialog::userOk() {
    if (findDescendant(IDOK)) return userPress(IDOK);
    // Enter in a dialog without an OK button still asks the dialog for OK.
    routeCommand(IDOK, nullptr);
    return UserResult::ok();
}

UserResult Dialog::userCancel() {
    // An existing Cancel button decides: if it is disabled the user's cancel fails, and OnCancel
    // is not called behind its back.
    if (auto* b = dynamic_cast<Button*>(findDescendant(IDCANCEL))) return b->userClick();
    // Escape cancels a dialog that has no Cancel button.
    OnCancel();
    return UserResult::ok();
}

UserResult Dialog::userHelp() {
    sendMessage(WM_HELP, 0, 0);
    return UserResult::ok();
}

void Dialog::describe(PictureWriter& out) const {
    out.line(kindName() + " " + std::to_string(templateId()) + " " + quoted(text()) +
             (isModal() ? " modal" : "") + stateFlags());
    describeChildren(out);
}

}  // namespace platform::ui
