/*
 * Reads the program file's path from the OLE server key, turns a failed read into a message box
 * and offers small path helpers. The status icons and the window class name are process-wide state
 * that callers can change in place.
 */
#include "window/ui/applet_globals.h"

#include "platform/base/settings.h"
#include "platform/registry/registry.h"
#include "platform/ui/effects.h"
#include "window/profile/program_profile.h"

namespace kxwin {

int g_statusIcons[4] = {0, 1, 2, 3};

std::string& windowClassName() {
    static std::string name;
    return name;
}

std::string serverKeyPath(const ProgramProfile& profile) {
    return profile.progId + "\\protocol\\StdFileEditing\\server";
}

// Writes path on success alone; after a failure the caller's old value is still there.
ServerPath readServerPath(const ProgramProfile& profile, std::string& path) {
    using namespace platform::registry;
    constexpr std::size_t kNameRoom = 256;
    constexpr std::size_t kDataRoom = 80;
    Key key;
    if (Key::open(Root::classesRoot, serverKeyPath(profile), key) != kRegistryOk) return ServerPath::noKey;
    std::string name;
    Value value;
    if (key.enumValue(0, name, value) != kRegistryOk) return ServerPath::noValue;
    // Data of 79 characters plus the zero fills the 80 and passes; 80 characters are refused.
    // Names pass up to 255.
    if (name.size() >= kNameRoom || value.text.size() + 1 > kDataRoom) return ServerPath::noValue;
    if (value.type != ValueType::string && value.type != ValueType::expandString) return ServerPath::noValue;
    path = value.text;
    return ServerPath::ok;
}

bool readServerPathOrSay(const ProgramProfile& p, platform::ui::Window* owner, std::string& path, unsigned icon) {
    namespace ui = platform::ui;
    switch (readServerPath(p, path)) {
    case ServerPath::noKey:
        ui::messageBox(owner, "Registry does not contain key " + p.progId, p.appTitle, ui::MB_OK | icon);
        return false;
    case ServerPath::noValue:
        ui::messageBox(owner, "Registry does not contain entries under key " + p.progId, p.appTitle, ui::MB_OK | icon);
        return false;
    case ServerPath::ok: break;
    }
    return true;
}

std::string placeholderPassword() {
    return platform::setting("KX_AGENT_PLACEHOLDER_PASSWORD", "quoxtail");
}

// "C:\a\b.exe" gives "C:\a", a second call "C:", a third an empty text.
std::string cutLastElement(const std::string& path) {
    const auto pos = path.find_last_of("\\/");
    return pos == std::string::npos ? std::string() : path.substr(0, pos);
}

// "C:\a" and "b" give "C:\a/b"; an empty folder gives the bare name, not a path from the root.
std::string folderFile(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    return last == '/' || last == '\\' ? folder + name : folder + "/" + name;
}

}  // namespace kxwin
