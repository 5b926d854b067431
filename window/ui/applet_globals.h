// The program-wide values of a window program: the status bar's pane
// images, the main window class, and the OLE server key that names the program file.
#pragma once
#include <string>

namespace platform::ui {
class Window;
}

namespace kxwin {

struct ProgramProfile;

// The image each icon pane 1 to 4 of the status bar shows (power supply, fan, temperature,
// cache battery); 0, 1, 2, 3 (all good) at start.
extern int g_statusIcons[4];

// The main window class: the application sets the profile's default, and a "-n" start names
// its own.
std::string& windowClassName();

// "<ProgID>\protocol\StdFileEditing\server" under HKEY_CLASSES_ROOT.
std::string serverKeyPath(const ProgramProfile& profile);

enum class ServerPath { ok, noKey, noValue };
// The first value of the server key: the program file's full path. The value's name is read
// with room for 256 characters and its data with room for 80 bytes (terminating zero
// included); a longer one counts as missing.
ServerPath readServerPath(const ProgramProfile& profile, std::string& path);
// readServerPath with its box (owner `owner`, the program's title, OK and `icon`): "Registry
// does not contain key <ProgID>" or "Registry does not contain entries under key <ProgID>".
[[nodiscard]] bool readServerPathOrSay(const ProgramProfile& profile, platform::ui::Window* owner, std::string& path,
                                       unsigned icon);
// The text before its last path separator ("\" or "/"); empty when it has none.
std::string cutLastElement(const std::string& path);
// The placeholder password of the view-level agent login (a level-1 login never sends it):
// setting KX_AGENT_PLACEHOLDER_PASSWORD, default "quoxtail".
std::string placeholderPassword();

// A file name in a folder.
std::string folderFile(const std::string& folder, const std::string& name);

}  // namespace kxwin
