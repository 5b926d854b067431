/*
 * Passes a subsystem's status word, view files and view flags to the outside manager program
 * through its automation object. Acquire looks the object up among the running ones and attaches
 * it to the single dispatch driver, and each report then calls its own dispatch id on that driver.
 * A report without an attached object returns silently, so Acquire has to succeed first.
 */
#include "window/ui/manager_dispatch.h"

#include <memory>

#include "platform/ole/dispatch.h"
#include "platform/ole/running_objects.h"
#include "platform/ui/effects.h"
#include "window/profile/program_profile.h"

namespace kxwin {

namespace ui = platform::ui;
namespace ole = platform::ole;

// The header only declares this type, which keeps the OLE headers out of it; code that creates or
// deletes a Driver must therefore stay where this definition is visible.
struct CManagerDispatch::Driver {
    ole::DispatchDriver driver;
};

CManagerDispatch::CManagerDispatch(const ProgramProfile& profile) : m_profile(profile), m_driver(new Driver) {}

CManagerDispatch::~CManagerDispatch() {
    m_driver->driver.ReleaseDispatch();
    delete m_driver;
}

bool CManagerDispatch::Acquire(ui::Window* owner, const std::string& failureText, unsigned icon) {
    std::shared_ptr<ole::Dispatch> manager;
    // A success code with a null object also counts as not found.
    if (ole::failed(ole::getActiveObjectByProgId(m_profile.managerProgId, manager)) || !manager) {
        ui::messageBox(owner, failureText, m_profile.appTitle, ui::MB_OK | icon);
        return false;
    }
    m_driver->driver.AttachDispatch(std::move(manager));
    return true;
}

void CManagerDispatch::ReportStatus(const std::string& host, const std::string& subsystem, const std::string& status) {
    if (!m_driver->driver.isAttached()) return;
    // By-reference arguments need writable strings that outlive the call, so the const parameters
    // are copied into locals first.
    std::string h = host, s = subsystem, w = status;
    m_driver->driver.call(DISPID_REPORT_STATUS,
                          {ole::Variant::byRef(&h), ole::Variant::byRef(&s), ole::Variant::byRef(&w)});
}

void CManagerDispatch::ReportViewFiles(const std::string& host, const std::string& subsystem, const std::string& files) {
    if (!m_driver->driver.isAttached()) return;
    std::string h = host, s = subsystem, f = files;
    m_driver->driver.call(DISPID_REPORT_VIEW_FILES,
                          {ole::Variant::byRef(&h), ole::Variant::byRef(&s), ole::Variant::byRef(&f)});
}

void CManagerDispatch::ReportViewFlags(const std::string& host, const std::string& subsystem, long flags) {
    if (!m_driver->driver.isAttached()) return;
    std::string h = host, s = subsystem;
    m_driver->driver.call(DISPID_REPORT_VIEW_FLAGS,
                          {ole::Variant::byRef(&h), ole::Variant::byRef(&s), ole::Variant(static_cast<std::int32_t>(flags))});
}

}  // namespace kxwin
