// The modeless status window (dialog 137, captioned as the program's profile says) that a
// long operation keeps open while it works: a title line and a status text, no buttons (the
// user cannot close it). The window exists exactly as long as the object, so an operation
// that ends early on any path leaves no window behind.
#pragma once
#include <string>

#include "platform/ui/dialog.h"

namespace kxwin {

class CStatusDlg : public platform::ui::Dialog {
public:
    static constexpr int kTemplateId = 137;
    static constexpr int kTitleControl = 1254;
    static constexpr int kStatusControl = 1255;

    // Created and shown at once, without a parent whatever is passed, with both lines empty.
    explicit CStatusDlg(platform::ui::Window* parent = nullptr);
    ~CStatusDlg() override;

    void SetTitle(const std::string& text);
    void SetStatus(const std::string& text);

    // Dialog 137 as the running program registered it (see Template(caption)); without a
    // program, as the reference program captions it.
    static platform::ui::DialogTemplate Template();
    // Dialog 137 with the program's caption, which a program registers as it starts.
    static platform::ui::DialogTemplate Template(const std::string& caption);

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    std::string m_status;
    std::string m_title;
};

}  // namespace kxwin
