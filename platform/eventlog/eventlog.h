// The event log: the application and system logs that programs and drivers report to under
// a source name. Each log is one file under the platform root's "eventlog" folder with one
// line per entry:
//
//   2024-05-01 12:00:00<TAB>torvel<TAB>warning<TAB>0x80000005<TAB>2<TAB>WARNING: ... (tag)
//
// (local time, source, type, event id, category, text), followed by "<TAB>data=<hex>" when
// the entry carries data. Control characters in stored text are escaped, so an entry is
// always one line. With the setting KX_EVENTLOG_SYSLOG=1 entries also go to syslog.
//
// A log holds at most KX_EVENTLOG_MAX_SIZE bytes (kDefaultMaxLogBytes; 0 for no limit): when
// an entry would not fit, the oldest entries are overwritten, as the system's own log does.
#pragma once
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::eventlog {

enum class Log { application, system };

constexpr long kDefaultMaxLogBytes = 20L << 20;

// The platform's event type numbers.
enum class EventType : std::uint16_t {
    success = 0,
    error = 1,
    warning = 2,
    information = 4,
    auditSuccess = 8,
    auditFailure = 16,
};

// "error", "warning", "information", ...; and back (none for an unknown word).
std::string eventTypeWord(EventType type);
[[nodiscard]] std::optional<EventType> eventTypeFromWord(std::string_view word);

// The message texts of a source, by event id, as its message table gives them: "%1" to
// "%99" stand for the insertion strings. In-process: the program that reports registers
// its own table. Without a text for an id the entry's text is its strings joined by ", ".
void setMessageTable(std::string_view source, std::map<std::uint32_t, std::string> texts);
// The entry text for an id and its strings, as report() stores it.
std::string formatEventText(std::string_view source, std::uint32_t eventId,
                            const std::vector<std::string>& strings);

// Writes one entry; false when the log cannot be written (the caller goes on).
bool reportEvent(Log log, std::string_view source, EventType type, std::uint16_t category,
                 std::uint32_t eventId, const std::vector<std::string>& strings,
                 const std::vector<std::uint8_t>& data = {});

// A registered event source: the handle a program opens, reports through and closes.
class EventSource {
public:
    // None when the name is empty or the log folder cannot be made.
    static std::unique_ptr<EventSource> open(std::string_view source, Log log = Log::application);

    bool report(EventType type, std::uint16_t category, std::uint32_t eventId,
                const std::vector<std::string>& strings,
                const std::vector<std::uint8_t>& data = {}) const;
    const std::string& name() const { return source_; }
    Log log() const { return log_; }

private:
    EventSource(std::string source, Log log) : source_(std::move(source)), log_(log) {}
    std::string source_;
    Log log_;
};

// ---- reading back (tests and tools) --------------------------------------------------

struct EventEntry {
    std::string time;  // "YYYY-MM-DD HH:MM:SS", local time
    std::string source;
    EventType type = EventType::information;
    std::uint32_t eventId = 0;
    std::uint16_t category = 0;
    std::string text;
    std::vector<std::uint8_t> data;
};

std::string logFilePath(Log log);
// Every readable entry of a log, oldest first; lines that are not entries are skipped.
std::vector<EventEntry> readEvents(Log log);
// One stored line as an entry, and an entry as its line (without the line end).
[[nodiscard]] std::optional<EventEntry> parseEventLine(std::string_view line);
std::string formatEventLine(const EventEntry& entry);

}  // namespace platform::eventlog
