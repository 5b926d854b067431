/*
 * Reads torvel.cfg into the state shared by the dialog and the pages, forms paths below the
 * install folder, and words the messages that explain a file failure. readConfigFile has to
 * succeed before etcFile and dataFile are useful, since they start from the install folder it
 * sets.
 */
#include "agenttools/config/config_state.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "agent/vn_agent/agent.h"
#include "agent/vn_agent/agent_files.h"
#include "protocol/password/vn_passwd.h"
#include "platform/base/paths.h"
#include "platform/ui/effects.h"

namespace agentconfig {

namespace ui = platform::ui;

const char* const kRestartMessage =
    "If you click OK, you must Stop and Restart the TORVEL Agent\n"
    "for these changes to take effect.To do, go to \n"
    "For WIN NT  :Start->Settings->Control Panel->Services\n"
    "For WIN 2000:Start->Programs->Administrative Tools->Services\n";

const char* const kBadNameMessage =
    "A name cannot hold \"|\" or a line end, nor begin with \"#\" or \"!\".";

// With the install folder /opt/agent, client.ini gives /opt/agent/etc/client.ini.
std::string ConfigState::etcFile(const std::string& name) const {
    return platform::joinPath(platform::joinPath(installFolder, "etc"), name);
}

std::string ConfigState::dataFile(const std::string& name) const {
    return platform::joinPath(platform::joinPath(installFolder, "data"), name);
}

bool readConfigFile(ConfigState& state) {
    std::string text;
    if (!platform::readFile(state.configPath, text)) return false;
    const auto cfg = agent::parseConfigLines(text);
    if (!cfg) return false;
    // The fields are assigned after both the read and the parse have succeeded, so a failure
    // leaves the state as it was.
    state.installFolder = cfg->installFolder;
    state.storedPassword = cfg->storedPassword;
    state.manufacturer = cfg->manufacturer;
    state.enterpriseOid = cfg->enterpriseOid;
    return true;
}

std::string fileReadCause(const std::string& path) {
    if (::access(path.c_str(), R_OK) != 0) {
        // errno is turned into text at once, before the calls below can change it.
        const std::string why = std::strerror(errno);
        // The places looked at before it had no file either.
        std::string cause;
        for (const std::string& candidate : agent::configFileCandidates()) {
            if (candidate == path) break;
            cause += "File: " + candidate + " (looked at first: not there)\n";
        }
        return cause + "File: " + path + " (" + why + ")";
    }
    return "File: " + path + " (its lines are not those of torvel.cfg: five lines, the install folder second)";
}

std::string fileWriteCause(const std::string& path) {
    // A name without a slash lies in the current folder: "torvel.cfg" gives ".",
    // "/opt/agent/torvel.cfg" gives "/opt/agent". The folder is tested first, as replacing a file
    // whole needs write access to it.
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    if (::access(folder.c_str(), W_OK) != 0) return "File: " + path + " (folder " + folder + ": " + std::strerror(errno) + ")";
    // A file that is not there yet is no obstacle, so its own write access is tested when it
    // exists.
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
        return "File: " + path + " (" + std::strerror(errno) + ")";
    return "File: " + path + " (it could not be written)";
}

std::string placeholderWord() { return kxpass::placeholderStoredForm(); }

void configurationError(ui::Window* owner, const std::string& text) {
    ui::messageBox(owner, text, "Configuration Error", ui::MB_OK | ui::MB_ICONERROR);
}

bool isStorableName(const std::string& name) {
    // An empty text passes: CStoragePage::OnModify relies on this for an empty device, and tests a
    // required name for emptiness itself.
    if (name.empty()) return true;
    if (name[0] == '#' || name[0] == '!') return false;
    return name.find_first_of("|\r\n") == std::string::npos;
}

}  // namespace agentconfig
