// The platform's insert-object dialog: a new object of one of the insertable classes of the
// class store, listed by type name; or an object of the class a file is of (its extension's
// class), embedded or linked to the file.
#pragma once
#include <string>
#include <vector>

#include "platform/ole/client_item.h"
#include "platform/ole/registration.h"
#include "platform/ui/dialog.h"

namespace platform::ole {

// The dialog's template and controls.
enum : int {
    IDD_INSERT_OBJECT = 1000,
    IDC_INSERT_CREATE_NEW = 2100,
    IDC_INSERT_CREATE_FROM_FILE = 2101,
    IDC_INSERT_TYPE_LIST = 2103,
    IDC_INSERT_FILE = 2104,
    IDC_INSERT_BROWSE = 2105,
    IDC_INSERT_LINK = 2106,
    IDC_INSERT_RESULT = 2109,
};

class InsertObjectDialog : public ui::Dialog {
public:
    enum class Selection { createNewItem, insertFromFile, linkToFile };

    explicit InsertObjectDialog(ui::Window* owner = nullptr);

    // After OK: the class chosen (a new object), or the file and whether it is linked.
    const std::string& GetClassID() const { return clsid_; }
    const std::string& GetPathName() const { return path_; }
    Selection GetSelectionType() const { return selection_; }
    // Makes the chosen object in the item; false when nothing was chosen or the object could
    // not be made (the item's result says why).
    [[nodiscard]] bool CreateItem(ClientItem* item);
    Result lastResult() const { return last_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnChoiceChanged();
    void OnBrowse();
    bool fromFile();

    std::vector<InsertableClass> classes_;
    std::string clsid_;
    std::string path_;
    Selection selection_ = Selection::createNewItem;
    Result last_ = S_OK;
};

}  // namespace platform::ole
