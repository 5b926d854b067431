// Where UndefinedBehaviorSanitizer writes its reports when it runs beside AddressSanitizer. gcc
// links the two runtimes as libraries of their own, and the address sanitizer's exported
// functions stand in for the other's: the undefined behaviour runtime hands the log_path of its
// options to the address sanitizer's report file and goes on writing its own reports to
// standard error. Its own function, looked up in its library, sets its own.
#pragma once
#include <dlfcn.h>

namespace kxsan {

using SetReportPath = void (*)(const char*);

// The undefined behaviour runtime's own __sanitizer_set_report_path; nullptr when it is not a
// library of this process.
inline SetReportPath undefinedBehaviorReportPathSetter() {
    void* runtime = dlopen("libubsan.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!runtime) return nullptr;
    const auto set = reinterpret_cast<SetReportPath>(dlsym(runtime, "__sanitizer_set_report_path"));
    dlclose(runtime);  // only the count of the handle taken above: the runtime stays
    return set;
}

}  // namespace kxsan
