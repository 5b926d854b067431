// The agent's one message formatter and event-log writer, and the small utilities its
// modules share. Every report goes to the application event log under the source "torvel"
// and comes back as text, so that the request protocol can send the same words to a client.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "protocol/password/endian.h"

namespace agent {

constexpr const char* kEventSource = "torvel";
constexpr unsigned kEventIdInformation = 0x40000004u;
constexpr unsigned kEventIdWarning = 0x80000005u;
constexpr unsigned kEventIdCritical = 0xC0000006u;
constexpr int kCategoryInformation = 3;
constexpr int kCategoryWarning = 2;
constexpr int kCategoryCritical = 1;
// The categories of tandle's message table, by category number: "Level #3" (1),
// "Level #2" (2), "Level #1" (3). vnerror reports with them.
constexpr int kVnerrorCategoryInformation = 1;
constexpr int kVnerrorCategoryWarning = 2;
constexpr int kVnerrorCategoryCritical = 3;

// Formats "%s: %s - %s (%s)" (severity, message, detail, tag), or "%s: %s (%s)" when the
// detail is empty, into `out` and writes it with the writer of the severity ("CRITICAL",
// "WARNING", "INFORMATION", compared exactly; any other word writes nothing). Returns the
// writer's result (0 when nothing was written).
int ReportMessage(std::string& out, std::string_view severity, std::string_view message,
                  std::string_view detail, std::string_view tag);
int ReportMessage(std::string_view severity, std::string_view message, std::string_view detail,
                  std::string_view tag);

// Events that a client can cause over and over (a connection it resets, a command of its
// that fails): while a thread serves a client, the counter of a ClientEventScope takes them,
// so that the first few of a host are written and the rest summed up. On a thread without
// one they are written as ReportMessage writes them.
using ClientEventCounter = std::function<void(std::string& out, std::string_view severity, std::string_view message,
                                              std::string_view detail, std::string_view tag)>;
class ClientEventScope {
public:
    explicit ClientEventScope(ClientEventCounter counter);
    ~ClientEventScope();
    ClientEventScope(const ClientEventScope&) = delete;
    ClientEventScope& operator=(const ClientEventScope&) = delete;

private:
    ClientEventCounter previous_;
};
// Formats as ReportMessage does, into `out`; written by this thread's counter, if any.
void ReportClientEvent(std::string& out, std::string_view severity, std::string_view message,
                       std::string_view detail, std::string_view tag);

// The text of this thread's last CRITICAL or WARNING report, empty before one: what a
// console line that ends the agent names as its cause.
std::string LastFailureReport();
// Forgets it, so that a step's failure is not explained by an earlier step's report.
void ForgetFailureReport();

// tandle's variant for other programs: "%s %s (%s)" (message, detail, tag), or "%s %s"
// (message, tag) when the detail is empty, without the severity word; written with the
// event of the severity and tandle's own categories (1 information, 2 warning, 3 critical).
// An unknown severity writes nothing. Returns the writer's result.
int vnerror(std::string& out, std::string_view severity, std::string_view message,
            std::string_view detail, std::string_view tag);

// Write one event under the source "torvel"; 1 when it was written, 0 when not. The log
// stores control characters escaped, so a peer's text in a report cannot forge entries.
int EventInfo(std::string_view text);
int EventWarning(std::string_view text);
int EventCritical(std::string_view text);

// "Error=%5d " followed by the system's text for the error number.
std::string FormatSysError(int error);

// Lower-cases the ASCII letters in place.
void StrLower(std::string& text);

void SleepSeconds(int seconds);
void SleepMillis(long milliseconds);

}  // namespace agent
