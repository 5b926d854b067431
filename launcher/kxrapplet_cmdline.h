// The launcher's command line: "n" after "-" or "/" (either case) makes the next plain
// parameter the host; any other plain parameter is the subsystem, a later one replacing an
// earlier one; the platform's embedding and automation switches as the library reads them.
#pragma once
#include <string>
#include <vector>

#include "platform/ui/app.h"

namespace kxrapplet {

class CKXRAppletCommandLineInfo {
public:
    // Reads every parameter in turn; the library's parser sees each of them too.
    void Parse(const std::vector<std::string>& args);
    void ParseParam(const std::string& param, bool isFlag, bool isLast);

    std::string m_hostName;
    std::string m_subsystemName;
    platform::ui::CommandLineInfo m_library;

private:
    // Set by the flag, cleared by the host it names.
    bool m_hostNext = false;
};

}  // namespace kxrapplet
