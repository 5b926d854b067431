// The window of the modeless "Subsystem Status" dialog (template 137): a title line (1254)
// and a status text (1255), shown from construction to destruction, without a parent. The
// connection object's CStatusDlg and the composer's status displays show through it.
#pragma once
#include <string>

#include "platform/ui/dialog.h"

namespace kxwin {

class CStatusDlgWindow : public platform::ui::Dialog {
public:
    CStatusDlgWindow();
    ~CStatusDlgWindow() override;
    void SetTitle(const std::string& text);
    void SetStatus(const std::string& text);

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    // The user cannot close it.
    void OnCancel() override {}

private:
    std::string m_status;
    std::string m_title;
};

}  // namespace kxwin
