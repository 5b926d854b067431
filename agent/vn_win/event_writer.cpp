#include "agent/vn_win/event_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "agent/vn_win/vn_win.h"
#include "platform/base/paths.h"
#include "platform/eventlog/eventlog.h"

namespace agent {

namespace ev = platform::eventlog;

namespace {

// The message table of the source: each id's text is its one insertion string.
void registerMessageTable() {
    static std::once_flag once;
    std::call_once(once, [] {
        ev::setMessageTable(kEventSource, {{kEventIdInformation, "%1"},
                                           {kEventIdWarning, "%1"},
                                           {kEventIdCritical, "%1"}});
    });
}

// The system's words for the error, on one line, and the folder of the logs it concerns.
std::string failureLine(int error) {
    std::string text = FormatSysError(error);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text + " - event logs in " + platform::joinPath(platform::platformRoot(), "eventlog");
}

}  // namespace

int writeAgentEvent(EventKind kind, int category, unsigned eventId, const std::string& text) {
    registerMessageTable();
    auto source = ev::EventSource::open(kEventSource);
    if (!source) {
        std::fprintf(stderr, "RegisterEventSource(): %s\n", failureLine(errno).c_str());
        return 0;
    }
    const ev::EventType type = kind == EventKind::Information ? ev::EventType::information
                               : kind == EventKind::Warning   ? ev::EventType::warning
                                                              : ev::EventType::error;
    if (!source->report(type, static_cast<std::uint16_t>(category), eventId, {text})) {
        std::fprintf(stderr, "ReportEvent(): %s\n", failureLine(errno).c_str());
        return 0;
    }
    return 1;
}

}  // namespace agent
