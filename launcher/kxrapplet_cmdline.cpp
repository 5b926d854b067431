/*
 * Takes the arguments in order, strips one leading switch character and lets a mark kept between
 * calls decide where the next plain parameter goes.
 */
#include "launcher/kxrapplet_cmdline.h"

namespace kxrapplet {

void CKXRAppletCommandLineInfo::Parse(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool isFlag = !a.empty() && (a[0] == '-' || a[0] == '/');
        ParseParam(isFlag ? a.substr(1) : a, isFlag, i + 1 == args.size());
    }
    m_library = platform::ui::parseCommandLine(args);
}

void CKXRAppletCommandLineInfo::ParseParam(const std::string& param, bool isFlag, bool) {
    if (isFlag) {
        // Other switches leave the mark set: "-n -Embedding hostA" still makes hostA the host.
        if (param == "n" || param == "N") m_hostNext = true;
        return;
    }
    if (m_hostNext) {
        m_hostName = param;
        m_hostNext = false;
    } else {
        m_subsystemName = param;
    }
}

}  // namespace kxrapplet
