// "Security Check": asks for the agent's password before a change; it checks nothing itself.
#pragma once
#include <string>

#include "platform/ui/dialog.h"

namespace kxwin {

class CSecurityCheckDlg : public platform::ui::Dialog {
public:
    static constexpr int kPasswordLimit = 16;

    explicit CSecurityCheckDlg(platform::ui::Window* parent = nullptr);
    ~CSecurityCheckDlg() override;

    // A copy of the password entered.
    std::string GetPassword() const { return m_password; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnHelpInfo() override;

private:
    std::string m_password;
};

}  // namespace kxwin
