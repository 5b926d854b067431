#include "window/ui/cmd_line_param.h"

#include <cctype>
#include <vector>

#include "platform/ui/effects.h"
#include "window/profile/program_profile.h"
#include "platform/base/ascii_text.h"

namespace kxwin {

namespace ui = platform::ui;

namespace {

const char kUsage[] = "ERROR - Please enter parameters as follows: -n hostname subsysname or -s devicename";
const char kUsageN[] = "ERROR - Please enter parameters as follows: -n hostname subsysname";
const char kUsageS[] = "ERROR - Please enter parameters as follows: -s devicename";

std::string trimLeft(const std::string& s) { return std::string(platform::trimLeft(s)); }

// The text up to its first blank (all of it when there is none).
std::string firstWord(const std::string& s) {
    const auto blank = s.find(' ');
    return blank == std::string::npos ? s : s.substr(0, blank);
}

using platform::iequals;

bool isSwitch(const std::string& word) { return iequals(word, "-n") || iequals(word, "-s"); }

// The second line of a refusal when a switch stands where a name belongs ("-n -s lab"): the
// program would otherwise look for a host or device named after the switch. Words after the
// names are ignored, as they always were.
std::string causeLine(const std::vector<std::string>& names) {
    for (const std::string& n : names)
        if (isSwitch(n)) return "\n" + n + " is a switch, not a name";
    return std::string();
}

}  // namespace

int CCmdLineParam::Refuse(const std::string& text) const {
    ui::messageBox(nullptr, text, m_profile.appTitle, ui::MB_OK | ui::MB_ICONWARNING);
    return -1;
}

int CCmdLineParam::Parse(const std::string& commandLine) {
    if (commandLine.empty() || commandLine.find("Embedding") != std::string::npos) return 0;
    const auto blank = commandLine.find(' ');
    if (blank == std::string::npos) return Refuse(kUsage);
    const std::string option = commandLine.substr(0, blank);
    std::string rest = trimLeft(commandLine.substr(blank + 1));
    if (rest.empty()) return Refuse(kUsage);

    if (iequals(option, "-s")) {
        SetOperation("d");
        const std::string device = trimLeft(firstWord(rest));
        if (device.empty()) return Refuse(kUsageS);
        if (const std::string cause = causeLine({device}); !cause.empty()) return Refuse(kUsageS + cause);
        SetDevice(device);
        return 0;
    }
    if (!iequals(option, "-n")) return Refuse("ERROR - Unknow command line operation: " + option);

    SetOperation("n");
    const auto hostEnd = rest.find(' ');
    if (hostEnd == std::string::npos) return Refuse(kUsageN);
    SetHost(rest.substr(0, hostEnd));
    rest = trimLeft(rest.substr(hostEnd + 1));
    if (rest.empty()) return Refuse(kUsageN);
    SetSubsystem(trimLeft(firstWord(rest)));
    if (m_host.empty() || m_subsystem.empty()) return Refuse(kUsageN);
    if (const std::string cause = causeLine({m_host, m_subsystem}); !cause.empty()) return Refuse(kUsageN + cause);
    return 0;
}

}  // namespace kxwin
