// Linked into every program and library of the AddressSanitizer build: the undefined behaviour
// runtime writes its reports where UBSAN_OPTIONS' log_path says (see report_path.h).
#include <cstdlib>
#include <string>

#include "tools/sanitizer/report_path.h"

namespace {

// The last log_path in the options, as the runtime reads them ("" when there is none).
std::string logPath(const std::string& options) {
    std::string path;
    for (std::size_t at = 0; at < options.size();) {
        const std::size_t end = options.find_first_of(": ,\t\n", at);
        const std::string option = options.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (option.rfind("log_path=", 0) == 0) path = option.substr(9);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return path;
}

__attribute__((constructor)) void sendUndefinedBehaviorReportsToTheirLog() {
    const char* options = std::getenv("UBSAN_OPTIONS");
    if (!options) return;
    const std::string path = logPath(options);
    if (path.empty()) return;
    if (const kxsan::SetReportPath set = kxsan::undefinedBehaviorReportPathSetter()) set(path.c_str());
}

}  // namespace
