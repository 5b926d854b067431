#include "platform/eventlog/eventlog.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/base/text_escape.h"

namespace platform::eventlog {

namespace {

std::mutex g_tablesMutex;
// Never destroyed: a thread that lives as long as the process may report while the exit
// handlers run.
std::map<std::string, std::map<std::uint32_t, std::string>, std::less<>>& tables() {
    static auto* t = new std::map<std::string, std::map<std::uint32_t, std::string>, std::less<>>;
    return *t;
}

const char* logFileName(Log log) {
    return log == Log::system ? "System.log" : "Application.log";
}

std::optional<std::uint64_t> parseNumber(std::string_view s, int base) {
    if (s.empty() || s.size() > 20) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else return std::nullopt;
        v = v * std::uint64_t(base) + std::uint64_t(d);
    }
    return v;
}

int syslogPriority(EventType type) {
    switch (type) {
        case EventType::error: case EventType::auditFailure: return LOG_ERR;
        case EventType::warning: return LOG_WARNING;
        default: return LOG_INFO;
    }
}

std::string localTimeText(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// The logs stay open for the life of the process: an entry is never lost for want of a
// descriptor once a log has been written to. A log that was deleted or replaced meanwhile is
// opened again; for that one descriptor is kept in reserve.
struct OpenLogs {
    std::mutex m;
    std::map<std::string, int> files;
    int reserve = -1;
    pid_t owner = 0;  // the process the descriptors were opened by
};

OpenLogs& openLogs() {
    static OpenLogs* logs = [] {
        auto* l = new OpenLogs;  // lives until the process ends
        // A child of fork() must not share its parent's open log: the log's lock belongs to
        // the open file, which both would hold at once.
        ::pthread_atfork([] { openLogs().m.lock(); }, [] { openLogs().m.unlock(); },
                         [] { openLogs().m.unlock(); });
        return l;
    }();
    return *logs;
}

int openLog(OpenLogs& logs, const std::string& path) {
    if (logs.owner != ::getpid()) {
        for (const auto& [name, fd] : logs.files) ::close(fd);
        if (logs.reserve >= 0 && logs.owner != 0) ::close(logs.reserve);
        logs.files.clear();
        logs.reserve = -1;
        logs.owner = ::getpid();
    }
    if (logs.reserve < 0) logs.reserve = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    auto it = logs.files.find(path);
    if (it != logs.files.end()) {
        struct stat open {}, named {};
        if (::fstat(it->second, &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_ino == named.st_ino &&
            open.st_dev == named.st_dev)
            return it->second;
        ::close(it->second);
        logs.files.erase(it);
    }
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) && logs.reserve >= 0) {
        ::close(logs.reserve);
        logs.reserve = -1;
        fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    }
    if (fd >= 0) logs.files[path] = fd;
    return fd;
}

bool writeAll(int fd, const char* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

bool readAt(int fd, char* data, std::size_t size, off_t at, std::size_t& got) {
    got = 0;
    while (got < size) {
        ssize_t n = ::pread(fd, data + got, size - got, at + off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += std::size_t(n);
    }
    return true;
}

bool writeAt(int fd, const char* data, std::size_t size, off_t at) {
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pwrite(fd, data + done, size - done, at + off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

// A full log drops its oldest entries, a quarter of its room at a time, so that not every
// entry rewrites it. The kept entries move to the front a piece at a time, so that trimming
// takes the same little memory whatever the log's size. Runs under the log's lock; the file
// stays the same file.
bool makeRoom(int fd, std::size_t incoming, std::size_t maximum) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    const std::size_t size = std::size_t(st.st_size);
    if (size + incoming <= maximum) return true;
    const std::size_t keepAtMost = maximum - std::min(maximum, incoming + maximum / 4);
    constexpr std::size_t kPiece = 64 * 1024;
    std::vector<char> piece(kPiece);
    // The first whole entry of the part kept: the one after the line end at or after the cut.
    std::size_t from = size > keepAtMost ? size - keepAtMost : 0;
    if (from > 0) {
        std::size_t at = from - 1;
        for (;;) {
            std::size_t got = 0;
            if (!readAt(fd, piece.data(), kPiece, off_t(at), got)) return false;
            const void* end = std::memchr(piece.data(), '\n', got);
            if (end) {
                from = at + std::size_t(static_cast<const char*>(end) - piece.data()) + 1;
                break;
            }
            if (got < kPiece) {
                from = size;
                break;
            }
            at += got;
        }
    }
    // Writes of this descriptor go to the end whatever the offset: the move writes in place.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_APPEND) != 0) return false;
    bool ok = true;
    std::size_t to = 0;
    for (std::size_t at = from; ok && at < size;) {
        std::size_t got = 0;
        ok = readAt(fd, piece.data(), std::min(kPiece, size - at), off_t(at), got) && got > 0 &&
             writeAt(fd, piece.data(), got, off_t(to));
        if (!ok) break;
        at += got;
        to += got;
    }
    // After a failed move what lies past the part moved is no whole entry: it goes too.
    ok = ::ftruncate(fd, off_t(to)) == 0 && ok;
    return ::fcntl(fd, F_SETFL, flags) == 0 && ok;
}

bool appendLine(const std::string& path, const std::string& line) {
    OpenLogs& logs = openLogs();
    std::lock_guard lk(logs.m);
    const int fd = openLog(logs, path);
    if (fd < 0) return false;
    // One write under the log's lock: entries of concurrent writers never mix.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    const long maximum = settingNumber("KX_EVENTLOG_MAX_SIZE", kDefaultMaxLogBytes);
    bool ok = true;
    if (maximum > 0) ok = makeRoom(fd, line.size(), std::size_t(maximum));
    ok = writeAll(fd, line.data(), line.size()) && ok;
    ::flock(fd, LOCK_UN);
    return ok;
}

}  // namespace

std::string eventTypeWord(EventType type) {
    switch (type) {
        case EventType::success: return "success";
        case EventType::error: return "error";
        case EventType::warning: return "warning";
        case EventType::information: return "information";
        case EventType::auditSuccess: return "audit-success";
        case EventType::auditFailure: return "audit-failure";
    }
    return "type-" + std::to_string(unsigned(type));
}

std::optional<EventType> eventTypeFromWord(std::string_view word) {
    for (EventType t : {EventType::success, EventType::error, EventType::warning,
                        EventType::information, EventType::auditSuccess, EventType::auditFailure})
        if (eventTypeWord(t) == word) return t;
    return std::nullopt;
}

void setMessageTable(std::string_view source, std::map<std::uint32_t, std::string> texts) {
    std::lock_guard lk(g_tablesMutex);
    tables()[std::string(source)] = std::move(texts);
}

std::string formatEventText(std::string_view source, std::uint32_t eventId,
                            const std::vector<std::string>& strings) {
    std::string message;
    bool haveMessage = false;
    {
        std::lock_guard lk(g_tablesMutex);
        auto t = tables().find(source);
        if (t != tables().end()) {
            auto m = t->second.find(eventId);
            if (m != t->second.end()) {
                message = m->second;
                haveMessage = true;
            }
        }
    }
    if (!haveMessage) {
        std::string joined;
        for (size_t i = 0; i < strings.size(); ++i) {
            if (i) joined += ", ";
            joined += strings[i];
        }
        return joined;
    }
    // %1 to %99 are the insertion strings; a number without a string stays as written.
    std::string r;
    for (size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '%' && i + 1 < message.size() && message[i + 1] >= '1' &&
            message[i + 1] <= '9') {
            size_t j = i + 1;
            unsigned n = 0;
            while (j < message.size() && j < i + 3 && message[j] >= '0' && message[j] <= '9')
                n = n * 10 + unsigned(message[j++] - '0');
            if (n >= 1 && n <= strings.size()) {
                r += strings[n - 1];
                i = j - 1;
                continue;
            }
        }
        r += message[i];
    }
    return r;
}

std::string logFilePath(Log log) { return joinPath(rootFolder("eventlog"), logFileName(log)); }

std::string formatEventLine(const EventEntry& e) {
    char id[16];
    std::snprintf(id, sizeof id, "0x%08X", unsigned(e.eventId));
    std::string line = escapeControlChars(e.time) + '\t' + escapeControlChars(e.source) + '\t' +
                       eventTypeWord(e.type) + '\t' + id + '\t' + std::to_string(e.category) +
                       '\t' + escapeControlChars(e.text);
    if (!e.data.empty()) {
        static const char* hex = "0123456789ABCDEF";
        line += "\tdata=";
        for (std::uint8_t b : e.data) {
            line += hex[b >> 4];
            line += hex[b & 15];
        }
    }
    return line;
}

std::optional<EventEntry> parseEventLine(std::string_view line) {
    auto f = splitTabs(line);
    if (f.size() != 6 && f.size() != 7) return std::nullopt;
    EventEntry e;
    auto time = unescapeControlChars(f[0]);
    auto source = unescapeControlChars(f[1]);
    auto type = eventTypeFromWord(f[2]);
    if (!time || !source || !type || f[3].size() != 10 || f[3].substr(0, 2) != "0x")
        return std::nullopt;
    auto id = parseNumber(f[3].substr(2), 16);
    auto category = parseNumber(f[4], 10);
    auto text = unescapeControlChars(f[5]);
    if (!id || !category || *category > 0xFFFF || !text) return std::nullopt;
    e.time = *time;
    e.source = *source;
    e.type = *type;
    e.eventId = std::uint32_t(*id);
    e.category = std::uint16_t(*category);
    e.text = *text;
    if (f.size() == 7) {
        std::string_view d = f[6];
        if (d.substr(0, 5) != "data=" || (d.size() - 5) % 2 != 0) return std::nullopt;
        for (size_t i = 5; i < d.size(); i += 2) {
            auto b = parseNumber(d.substr(i, 2), 16);
            if (!b) return std::nullopt;
            e.data.push_back(std::uint8_t(*b));
        }
    }
    return e;
}

bool reportEvent(Log log, std::string_view source, EventType type, std::uint16_t category,
                 std::uint32_t eventId, const std::vector<std::string>& strings,
                 const std::vector<std::uint8_t>& data) {
    EventEntry e;
    e.time = localTimeText(wallTime());
    e.source = std::string(source);
    e.type = type;
    e.eventId = eventId;
    e.category = category;
    e.text = formatEventText(source, eventId, strings);
    e.data = data;
    std::string line = formatEventLine(e) + '\n';

    if (setting("KX_EVENTLOG_SYSLOG", "0") == "1") {
        ::syslog(LOG_USER | syslogPriority(type), "%s: %s", escapeControlChars(source).c_str(),
                 escapeControlChars(e.text).c_str());
    }

    return appendLine(logFilePath(log), line);
}

std::unique_ptr<EventSource> EventSource::open(std::string_view source, Log log) {
    if (source.empty() || !ensureFolder(joinPath(platformRoot(), "eventlog"))) return nullptr;
    return std::unique_ptr<EventSource>(new EventSource(std::string(source), log));
}

bool EventSource::report(EventType type, std::uint16_t category, std::uint32_t eventId,
                         const std::vector<std::string>& strings,
                         const std::vector<std::uint8_t>& data) const {
    return reportEvent(log_, source_, type, category, eventId, strings, data);
}

std::vector<EventEntry> readEvents(Log log) {
    std::vector<EventEntry> r;
    std::string text;
    if (!readFile(logFilePath(log), text)) return r;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) break;  // a line still being written
        if (auto e = parseEventLine(std::string_view(text).substr(start, end - start)))
            r.push_back(std::move(*e));
        start = end + 1;
    }
    return r;
}

}  // namespace platform::eventlog
