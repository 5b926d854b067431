/*
 * Turns a severity, message, detail and tag into one line of text, hands it to the event log
 * writer and leaves the same text in the caller's string. Two thread-local values steer this: the
 * last warning or critical report, which LastFailureReport reads back, and a counter that
 * ReportClientEvent calls in place of ReportMessage while a ClientEventScope is alive. Both belong
 * to the calling thread, so they need no lock, and one thread does not see another's report.
 */
#include "agent/vn_win/vn_win.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "agent/vn_win/event_writer.h"
#include "platform/base/clock.h"
#include "platform/base/ascii_text.h"

namespace agent {

namespace {
// Per thread: a start-up step and the listener each explain their own failure, whatever the
// monitors report meanwhile.
thread_local std::string t_lastReport;
// Per thread: the client whose events a connection's thread counts, if it serves one.
thread_local ClientEventCounter t_clientEvents;
}  // namespace

// Scopes may nest: the counter in force is moved aside here and put back by the destructor. A
// scope must therefore end on the thread that made it, inner before outer.
ClientEventScope::ClientEventScope(ClientEventCounter counter) : previous_(std::move(t_clientEvents)) {
    t_clientEvents = std::move(counter);
}

ClientEventScope::~ClientEventScope() { t_clientEvents = std::move(previous_); }

void ReportClientEvent(std::string& out, std::string_view severity, std::string_view message,
                       std::string_view detail, std::string_view tag) {
    // The counter stays installed during its own call. One that reported through ReportClientEvent
    // would call itself again, so it has to write through ReportMessage.
    if (t_clientEvents)
        t_clientEvents(out, severity, message, detail, tag);
    else
        ReportMessage(out, severity, message, detail, tag);
}

std::string LastFailureReport() { return t_lastReport; }

void ForgetFailureReport() { t_lastReport.clear(); }

int ReportMessage(std::string& out, std::string_view severity, std::string_view message,
                  std::string_view detail, std::string_view tag) {
    // The string is cleared before the parts are read, so none of the views may point into it.
    out.clear();
    out.append(severity).append(": ").append(message);
    if (!detail.empty()) out.append(" - ").append(detail);
    out.append(" (").append(tag).append(")");
    // Kept before the write, so the cause can still be named when the event log cannot be written.
    if (severity == "CRITICAL" || severity == "WARNING") t_lastReport = out;
    if (severity == "CRITICAL") return EventCritical(out);
    if (severity == "WARNING") return EventWarning(out);
    if (severity == "INFORMATION") return EventInfo(out);
    return 0;
}

int ReportMessage(std::string_view severity, std::string_view message, std::string_view detail,
                  std::string_view tag) {
    std::string text;
    return ReportMessage(text, severity, message, detail, tag);
}

// Does not touch the thread's last report: a failure written here is not returned by
// LastFailureReport.
int vnerror(std::string& out, std::string_view severity, std::string_view message,
            std::string_view detail, std::string_view tag) {
    out.clear();
    out.append(message).append(" ");
    if (!detail.empty()) out.append(detail).append(" (").append(tag).append(")");
    else out.append(tag);
    const std::string text = out;
    if (severity == "CRITICAL")
        return writeAgentEvent(EventKind::Error, kVnerrorCategoryCritical, kEventIdCritical, text);
    if (severity == "WARNING")
        return writeAgentEvent(EventKind::Warning, kVnerrorCategoryWarning, kEventIdWarning, text);
    if (severity == "INFORMATION")
        return writeAgentEvent(EventKind::Information, kVnerrorCategoryInformation,
                               kEventIdInformation, text);
    return 0;
}

int EventInfo(std::string_view text) {
    return writeAgentEvent(EventKind::Information, kCategoryInformation, kEventIdInformation,
                           std::string(text));
}
int EventWarning(std::string_view text) {
    return writeAgentEvent(EventKind::Warning, kCategoryWarning, kEventIdWarning,
                           std::string(text));
}
int EventCritical(std::string_view text) {
    return writeAgentEvent(EventKind::Error, kCategoryCritical, kEventIdCritical,
                           std::string(text));
}

std::string FormatSysError(int error) {
    char head[32];
    // The number is padded to five places, so error 2 gives "Error=    2 ".
    std::snprintf(head, sizeof head, "Error=%5d ", error);
    std::string text = std::strerror(error);
    if (text.size() > 128) text.resize(128);
    return head + text + "\n";
}

void StrLower(std::string& text) {
    text = platform::asciiLowered(text);
}

void SleepSeconds(int seconds) { platform::sleepMs(static_cast<platform::Millis>(seconds) * 1000); }
void SleepMillis(long milliseconds) { platform::sleepMs(milliseconds); }

}  // namespace agent
