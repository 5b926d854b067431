// KXRApplet's application: from a command line it asks the host agent for the named
// subsystem's type and starts the window program registered for that type with "-n", the
// host and the subsystem, then ends; started by OLE it registers its class factory and waits
// for its document's automation calls.
#pragma once
#include <string>

#include "platform/base/command_line.h"
#include "platform/ole/server_document.h"
#include "platform/ui/app.h"

namespace kxrapplet {

// The launcher's OLE class.
inline constexpr const char* kLauncherClassId = "{6F1A3C20-5B2E-4D7A-9C11-0A59E8511201}";
inline constexpr const char* kLauncherProgId = "KXRApplet.Document";

// Exit codes: the program started (or the launcher served its client), an error box ended it
// (or the host could not be resolved), its command line was refused.
enum : int { kExitDone = 0, kExitError = 1 };

class CKXRAppletApp : public platform::ui::Application {
public:
    CKXRAppletApp();

    bool InitInstance() override;
    int ExitInstance() override;

    std::string m_hostName;
    std::string m_subsystemName;

    // The launcher's resources, registered once per process.
    static void RegisterResources();
    platform::ProgramOptions CommandLineOptions() const;

private:
    // Starts the type's window program for the host and subsystem; false after its box.
    [[nodiscard]] bool StartWindowProgram(const std::string& type);

    platform::ole::TemplateServer m_server;
};

// The box texts of a failed start, by the system's error number; nullptr for a number
// without one.
const char* StartFailureText(int errorNumber);
// The launcher's boxes: OK, titled with its name.
void LauncherBox(const std::string& text);

}  // namespace kxrapplet
