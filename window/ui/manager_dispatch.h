// The client of the outside manager program's automation object ("Zelt.MGR.1"), found in the
// running object table for each report: the subsystem's status word, the view-definition
// files and the view flags.
#pragma once
#include <string>

#include "platform/ui/types.h"

namespace platform::ui {
class Window;
}

namespace kxwin {

struct ProgramProfile;

class CManagerDispatch {
public:
    // The boxes of a manager object that cannot be found: for the view reports and the status
    // report, and for the report of a failed first scan.
    static constexpr const char* kAcquireFailedText = "Error - Could not acquire Zelt.Mgr.1 object";
    static constexpr const char* kAcquireFailedTextScan = "Error - Could not acquire Zelt.MGR.1 object";
    enum : int { DISPID_REPORT_STATUS = 1, DISPID_REPORT_VIEW_FILES = 2, DISPID_REPORT_VIEW_FLAGS = 3 };

    // The manager's ProgID and the program's title come from the profile, which outlives the
    // object.
    explicit CManagerDispatch(const ProgramProfile& profile);
    ~CManagerDispatch();
    CManagerDispatch(const CManagerDispatch&) = delete;
    CManagerDispatch& operator=(const CManagerDispatch&) = delete;

    // Finds the manager's running object; without one shows `failureText` (title of the
    // program, `icon`) owned by `owner` and gives false: the report that follows does nothing.
    [[nodiscard]] bool Acquire(platform::ui::Window* owner, const std::string& failureText,
                               unsigned icon = platform::ui::MB_ICONERROR);

    void ReportStatus(const std::string& host, const std::string& subsystem, const std::string& status);
    void ReportViewFiles(const std::string& host, const std::string& subsystem, const std::string& files);
    void ReportViewFlags(const std::string& host, const std::string& subsystem, long flags);

private:
    struct Driver;
    const ProgramProfile& m_profile;
    Driver* m_driver = nullptr;
};

}  // namespace kxwin
