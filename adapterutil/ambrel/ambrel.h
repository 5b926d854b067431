// Ambrel, the driver-update tool: at start it installs the miniport's driver package for
// the adapters' PCI hardware ids, shows a short notice and ends.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "platform/base/clock.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"

namespace ambrel {

constexpr int kNoticeTemplate = 102;
constexpr int kNoticeText = 1000;
constexpr const char* kNoticeTextValue = "Updating Driver ...";
constexpr platform::Millis kNoticeDelayMs = 2'000;
constexpr std::size_t kMaxSystemDirectory = 260;

// The four hardware ids, in the order they are tried.
std::array<std::string, 4> HardwareIds();
// The system directory (at most 260 characters) and "\oemsetup.inf".
std::string PackagePath();

class UpdateNoticeDlg : public platform::ui::Dialog {
public:
    UpdateNoticeDlg();
    // The platform clock when the notice was shown (-1: not yet).
    platform::Millis shownAt() const { return shownAt_; }
    // Why the package was installed for no adapter; empty when it was.
    const std::string& failure() const { return failure_; }

protected:
    bool OnInitDialog() override;

private:
    platform::Millis shownAt_ = -1;
    std::string failure_;
};

class AmbrelApp : public platform::ui::Application {
public:
    AmbrelApp();
    bool InitInstance() override;
    int ExitInstance() override;
    UpdateNoticeDlg* notice() const { return notice_.get(); }

private:
    std::unique_ptr<UpdateNoticeDlg> notice_;
};

}  // namespace ambrel
