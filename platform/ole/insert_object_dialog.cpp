/*
 * Lets the user pick either a new object of an insertable class or an object made from a file,
 * then makes it in a container item. OnInitDialog fills the type list from the class store. A
 * change of radio button, link box or list row goes through OnChoiceChanged, which keeps the
 * visible controls, the OK button and the result text in step. OnOK copies the choice out of the
 * controls into clsid_, path_ and selection_, and CreateItem works from those members alone, so it
 * is called after the dialog has ended with OK.
 */
#include "platform/ole/insert_object_dialog.h"

#include "platform/ui/effects.h"

namespace platform::ole {

namespace {
// The type list and the file's controls share the area that starts at x 80, y 16, so they must not
// be visible together; OnChoiceChanged shows one set and hides the other.
ui::DialogTemplate insertTemplate() {
    auto r = [](int x, int y, int w, int h) { return ui::Rect::xywh(x, y, w, h); };
    ui::DialogTemplate t(IDD_INSERT_OBJECT, "Insert Object", r(0, 0, 291, 150));
    t.radio(IDC_INSERT_CREATE_NEW, "Create &New", r(6, 18, 67, 10), ui::kGroup);
    t.radio(IDC_INSERT_CREATE_FROM_FILE, "Create from &File", r(6, 36, 67, 10));
    t.label(-1, "Object &Type:", r(80, 6, 110, 8));
    t.listBox(IDC_INSERT_TYPE_LIST, r(80, 16, 132, 82));
    t.label(-1, "Fil&e:", r(80, 6, 110, 8));
    t.edit(IDC_INSERT_FILE, r(80, 16, 132, 12));
    t.button(IDC_INSERT_BROWSE, "&Browse...", r(80, 32, 48, 14));
    t.checkBox(IDC_INSERT_LINK, "&Link", r(140, 34, 40, 10));
    t.defaultButton(ui::IDOK, "OK", r(222, 6, 66, 14));
    t.button(ui::IDCANCEL, "Cancel", r(222, 23, 66, 14));
    t.groupBox(-1, "Result", r(6, 104, 206, 40));
    t.label(IDC_INSERT_RESULT, "", r(14, 116, 190, 24));
    return t;
}
}  // namespace

InsertObjectDialog::InsertObjectDialog(ui::Window* owner) : Dialog(insertTemplate(), owner) {
    onNotify(IDC_INSERT_TYPE_LIST, ui::LBN_SELCHANGE, &InsertObjectDialog::OnChoiceChanged);
    onClicked(IDC_INSERT_CREATE_NEW, &InsertObjectDialog::OnChoiceChanged);
    onClicked(IDC_INSERT_CREATE_FROM_FILE, &InsertObjectDialog::OnChoiceChanged);
    onClicked(IDC_INSERT_LINK, &InsertObjectDialog::OnChoiceChanged);
    onClicked(IDC_INSERT_BROWSE, &InsertObjectDialog::OnBrowse);
}

bool InsertObjectDialog::OnInitDialog() {
    static_cast<void>(Dialog::OnInitDialog());
    checkRadioButton(IDC_INSERT_CREATE_NEW, IDC_INSERT_CREATE_FROM_FILE, IDC_INSERT_CREATE_NEW);
    classes_ = insertableClasses();
    ui::ListBox& list = listBox(IDC_INSERT_TYPE_LIST);
    list.resetContent();
    // Each row carries its index into classes_ as item data, so OnOK finds the class by that index
    // and not by the row's position.
    for (std::size_t i = 0; i < classes_.size(); ++i) {
        const int at = list.addString(classes_[i].typeName);
        static_cast<void>(list.setItemData(at, static_cast<std::intptr_t>(i)));
    }
    // The first class is chosen until the user chooses another.
    if (list.count() > 0) static_cast<void>(list.setCurSel(0));
    // Called directly so that the controls fit the first choice before the user has touched
    // anything.
    OnChoiceChanged();
    return true;
}

bool InsertObjectDialog::fromFile() { return isDlgButtonChecked(IDC_INSERT_CREATE_FROM_FILE) == 1; }

void InsertObjectDialog::OnChoiceChanged() {
    const bool file = fromFile();
    // The class list for a new object, the file's controls for one from a file.
    showItem(IDC_INSERT_TYPE_LIST, !file);
    for (int id : {IDC_INSERT_FILE, IDC_INSERT_BROWSE, IDC_INSERT_LINK}) showItem(id, file);
    const int sel = listBox(IDC_INSERT_TYPE_LIST).curSel();
    // With no class, only a file can be inserted.
    enableItem(ui::IDOK, file || sel >= 0);
    // Stays empty for a new object with no class selected, which clears the text shown before.
    std::string result;
    if (!file && sel >= 0)
        result = "Inserts a new " + listBox(IDC_INSERT_TYPE_LIST).itemText(sel) + " object into your document.";
    else if (file && isDlgButtonChecked(IDC_INSERT_LINK) == 1)
        result = "Inserts a picture of the file contents into your document. The picture will be linked to the "
                 "file so that changes to the file will be reflected in your document.";
    else if (file)
        result = "Inserts the contents of the file as an object into your document so that you may activate it "
                 "using the program which created it.";
    setItemText(IDC_INSERT_RESULT, result);
}

void InsertObjectDialog::OnBrowse() {
    ui::FileDialogRequest request;
    request.owner = this;
    request.fileName = itemText(IDC_INSERT_FILE);
    request.hideReadOnly = true;
    // A cancelled file dialog gives no value, and the name already in the field stays.
    if (std::optional<std::string> chosen = ui::fileDialog(request)) setItemText(IDC_INSERT_FILE, *chosen);
}

// A return without EndDialog keeps the dialog open. The member that does not belong to the choice
// is cleared, so after OK just one of clsid_ and path_ is filled.
void InsertObjectDialog::OnOK() {
    if (fromFile()) {
        path_ = itemText(IDC_INSERT_FILE);
        // A file name is needed; the dialog stays until one is given.
        if (path_.empty()) return;
        clsid_.clear();
        selection_ = isDlgButtonChecked(IDC_INSERT_LINK) == 1 ? Selection::linkToFile : Selection::insertFromFile;
        EndDialog(ui::IDOK);
        return;
    }
    ui::ListBox& list = listBox(IDC_INSERT_TYPE_LIST);
    const int sel = list.curSel();
    if (sel < 0) return;
    const auto index = static_cast<std::size_t>(list.itemData(sel));
    if (index >= classes_.size()) return;
    clsid_ = classes_[index].clsid;
    path_.clear();
    selection_ = Selection::createNewItem;
    EndDialog(ui::IDOK);
}

// Before any OK, selection_ is createNewItem and clsid_ is empty, so the result is E_FAIL and the
// item is left alone.
bool InsertObjectDialog::CreateItem(ClientItem* item) {
    if (!item) {
        last_ = E_FAIL;
    } else if (selection_ == Selection::createNewItem) {
        last_ = clsid_.empty() ? E_FAIL : item->CreateNewItem(clsid_);
    } else {
        last_ = item->CreateFromFile(path_, selection_ == Selection::linkToFile);
    }
    return !failed(last_);
}

}  // namespace platform::ole
