// The typed control accessors and the platform's control helpers of every window.
#include "platform/ui/dialog.h"

namespace platform::ui {

Edit& Window::edit(int id) { return ctl<Edit>(id); }
Button& Window::button(int id) { return ctl<Button>(id); }
ComboBox& Window::combo(int id) { return ctl<ComboBox>(id); }
ListBox& Window::listBox(int id) { return ctl<ListBox>(id); }
ListView& Window::listView(int id) { return ctl<ListView>(id); }
TreeView& Window::tree(int id) { return ctl<TreeView>(id); }
StaticText& Window::label(int id) { return ctl<StaticText>(id); }
SpinControl& Window::spin(int id) { return ctl<SpinControl>(id); }
ProgressBar& Window::progress(int id) { return ctl<ProgressBar>(id); }

void Window::reportMissing(int id, const std::string& kind) const {
    // Looks the control up again to tell the two cases apart: one that exists but is of another
    // kind, and one that is not there at all.
    Window* w = findControl(id);
    reportMisuse(w ? "control " + std::to_string(id) + " of " + title() + " is a " + w->kindName() + ", not a " + kind
                   : "no " + kind + " control " + std::to_string(id) + " in " + title());
}

void Window::setItemText(int id, std::string_view text) {
    if (Window* w = findControl(id)) w->setText(text);
    else reportMisuse("no control " + std::to_string(id) + " in " + title());
}

std::string Window::itemText(int id) {
    if (Window* w = findControl(id)) return w->text();
    reportMisuse("no control " + std::to_string(id) + " in " + title());
    return {};
}

void Window::enableItem(int id, bool on) {
    if (Window* w = findControl(id)) w->enable(on);
    else reportMisuse("no control " + std::to_string(id) + " in " + title());
}

void Window::showItem(int id, bool on) {
    if (Window* w = findControl(id)) w->show(on);
    else reportMisuse("no control " + std::to_string(id) + " in " + title());
}

namespace {
// The buttons below a window (a sheet's active page counts as below it).
void collectButtons(const Window& w, std::vector<Button*>& out) {
    // Walks depth first in creation order, and goes into buttons as well as other windows, so
    // nested groups are found too.
    for (const auto& c : w.children()) {
        if (auto* b = dynamic_cast<Button*>(c.get())) out.push_back(b);
        collectButtons(*c, out);
    }
}
std::vector<Button*> buttonsOf(const Window& w, int someId) {
    std::vector<Button*> r;
    const Window* host = &w;
    // Narrows the search to the parent of the named control, so that equal ids elsewhere below the
    // window are not touched. If the control is not found, the whole window is searched.
    if (Window* c = w.findControl(someId); c && c->parent()) host = c->parent();
    collectButtons(*host, r);
    return r;
}
}  // namespace

void Window::checkRadioButton(int first, int last, int id) {
    // With first 10, last 12 and id 11, buttons 10 and 12 get state 0 and button 11 gets 1. The
    // search starts from the group of `id`, so that button decides which siblings are changed.
    for (Button* b : buttonsOf(*this, id))
        if (b->id() >= first && b->id() <= last) b->setCheck(b->id() == id ? 1 : 0);
}

int Window::checkedRadioButton(int first, int last) {
    // The group is located through `first`. If several buttons in the range are checked, the
    // earliest in creation order wins.
    for (Button* b : buttonsOf(*this, first))
        if (b->id() >= first && b->id() <= last && b->checked()) return b->id();
    return 0;
}

void Window::checkDlgButton(int id, int state) { button(id).setCheck(state); }
int Window::isDlgButtonChecked(int id) { return button(id).checked(); }

void Window::gotoDlgCtrl(int id) {
    Window* w = findControl(id);
    if (!w) {
        reportMisuse("no control " + std::to_string(id) + " in " + title());
        return;
    }
    w->setFocus();
    // Start 0 with end -1 selects the whole text.
    if (auto* e = dynamic_cast<Edit*>(w)) e->setSel(0, -1);
}

bool Window::UpdateData(bool save) {
    // DoDataExchange returns nothing, so a failed check is remembered in dx and read from there
    // afterwards.
    DataExchange dx(*this, save);
    DoDataExchange(dx);
    return !dx.failed();
}

}  // namespace platform::ui
