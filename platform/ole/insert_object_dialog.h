// The platform's insert-object dialog: the insertable classes of the class store by type
// name, one chosen to be made as a new embedded object (made from nothing: there is no file
// to make it from here).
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
    IDC_INSERT_TYPE_LIST = 2103,
    IDC_INSERT_RESULT = 2109,
};

class InsertObjectDialog : public ui::Dialog {
public:
    enum class Selection { createNewItem };

    explicit InsertObjectDialog(ui::Window* owner = nullptr);

    // After OK: the class chosen.
    const std::string& GetClassID() const { return clsid_; }
    Selection GetSelectionType() const { return Selection::createNewItem; }
    // Makes the chosen class's object in the item; false when no class was chosen or the
    // object could not be made (the item's result says why).
    [[nodiscard]] bool CreateItem(ClientItem* item);
    Result lastResult() const { return last_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnTypeChanged();

    std::vector<InsertableClass> classes_;
    std::string clsid_;
    Result last_ = S_OK;
};

}  // namespace platform::ole
