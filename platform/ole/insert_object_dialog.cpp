#include "platform/ole/insert_object_dialog.h"

namespace platform::ole {

namespace {
ui::DialogTemplate insertTemplate() {
    auto r = [](int x, int y, int w, int h) { return ui::Rect::xywh(x, y, w, h); };
    ui::DialogTemplate t(IDD_INSERT_OBJECT, "Insert Object", r(0, 0, 291, 150));
    t.radio(IDC_INSERT_CREATE_NEW, "Create &New", r(6, 18, 67, 10), ui::kGroup);
    t.label(-1, "Object &Type:", r(80, 6, 110, 8));
    t.listBox(IDC_INSERT_TYPE_LIST, r(80, 16, 132, 82));
    t.defaultButton(ui::IDOK, "OK", r(222, 6, 66, 14));
    t.button(ui::IDCANCEL, "Cancel", r(222, 23, 66, 14));
    t.groupBox(-1, "Result", r(6, 104, 206, 40));
    t.label(IDC_INSERT_RESULT, "", r(14, 116, 190, 24));
    return t;
}
}  // namespace

InsertObjectDialog::InsertObjectDialog(ui::Window* owner) : Dialog(insertTemplate(), owner) {
    onNotify(IDC_INSERT_TYPE_LIST, ui::LBN_SELCHANGE, &InsertObjectDialog::OnTypeChanged);
}

bool InsertObjectDialog::OnInitDialog() {
    static_cast<void>(Dialog::OnInitDialog());
    checkRadioButton(IDC_INSERT_CREATE_NEW, IDC_INSERT_CREATE_NEW, IDC_INSERT_CREATE_NEW);
    classes_ = insertableClasses();
    ui::ListBox& list = listBox(IDC_INSERT_TYPE_LIST);
    list.resetContent();
    for (std::size_t i = 0; i < classes_.size(); ++i) {
        const int at = list.addString(classes_[i].typeName);
        static_cast<void>(list.setItemData(at, static_cast<std::intptr_t>(i)));
    }
    // The first class is chosen until the user chooses another; with none, nothing can be.
    if (list.count() > 0) static_cast<void>(list.setCurSel(0));
    enableItem(ui::IDOK, list.count() > 0);
    OnTypeChanged();
    return true;
}

void InsertObjectDialog::OnTypeChanged() {
    const int sel = listBox(IDC_INSERT_TYPE_LIST).curSel();
    setItemText(IDC_INSERT_RESULT, sel < 0 ? std::string()
                                           : "Inserts a new " + listBox(IDC_INSERT_TYPE_LIST).itemText(sel) +
                                                 " object into your document.");
}

void InsertObjectDialog::OnOK() {
    ui::ListBox& list = listBox(IDC_INSERT_TYPE_LIST);
    const int sel = list.curSel();
    if (sel < 0) return;
    const auto index = static_cast<std::size_t>(list.itemData(sel));
    if (index >= classes_.size()) return;
    clsid_ = classes_[index].clsid;
    EndDialog(ui::IDOK);
}

bool InsertObjectDialog::CreateItem(ClientItem* item) {
    last_ = !item || clsid_.empty() ? E_FAIL : item->CreateNewItem(clsid_);
    return !failed(last_);
}

}  // namespace platform::ole
