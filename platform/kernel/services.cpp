/*
 * Gives drivers system time, registry reads, error-log packets and the bug check, built on the
 * platform's clock, registry and event log. Registry handles carry just a path, and the key is
 * opened again for each query. An error-log packet goes from allocateErrorLogEntry, which records
 * its size and source, through the driver's own filling to writeErrorLogEntry, which reports and
 * frees it. The packet records, the injected failures and the bug check handler share one mutex.
 */
#include "platform/kernel/services.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/base/ascii_text.h"
#include "platform/base/clock.h"
#include "platform/eventlog/eventlog.h"
#include "platform/kernel/objects.h"
#include "platform/registry/registry.h"

namespace kernel {

namespace {

// Seconds from 1601 to 1970.
constexpr std::int64_t kEpochDifference = 11'644'473'600LL;
constexpr std::int64_t kUnitsPerSecond = 10'000'000;
constexpr std::int64_t kUnitsPerMilli = 10'000;

// Strips the machine root and the backslashes after it, so "\Registry\Machine\System" gives
// "System" and the bare root gives an empty path with `ok` true. The character after the prefix
// must be a backslash or the end, which refuses "\Registry\MachineX".
std::string machinePath(const std::string& name, bool& ok) {
    static const std::string prefix = "\\registry\\machine";
    ok = platform::istartsWith(name, prefix) &&
         (name.size() == prefix.size() || name[prefix.size()] == '\\');
    if (!ok) return {};
    std::string rest = name.substr(prefix.size());
    while (!rest.empty() && rest.front() == '\\') rest.erase(rest.begin());
    return rest;
}

// Low byte first, whatever the host's byte order: 0x01020304 is appended as 04 03 02 01.
void putU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Widens each byte to a 16-bit unit with a zero high byte and adds a wide zero, so "AB" takes six
// bytes: 41 00 42 00 00 00.
void putWide(std::vector<std::uint8_t>& b, const std::string& s) {
    for (unsigned char c : s) {
        b.push_back(c);
        b.push_back(0);
    }
    b.push_back(0);
    b.push_back(0);
}

struct PacketInfo {
    std::string source;
    std::string objectName;
    std::size_t size;
};

struct LogState {
    std::mutex m;
    std::map<ErrorLogPacket*, PacketInfo> packets;
    int failures = 0;
    std::function<void(std::uint32_t)> bugCheckHandler;
};

LogState& logState() {
    static LogState* s = new LogState;
    return *s;
}

// Undoes the prefix that loadDriver puts before the service name: "\Driver\Foo" gives "Foo". A
// name without the prefix is used whole.
std::string serviceNameOf(const DriverObject* driver) {
    if (!driver) return "kernel";
    static const std::string prefix = "\\Driver\\";
    return driver->name.rfind(prefix, 0) == 0 ? driver->name.substr(prefix.size()) : driver->name;
}

}  // namespace

std::int64_t querySystemTime() {
    // The wall time when the clock was installed, moved on by the clock's ticks.
    static std::mutex m;
    static const platform::Clock* base = nullptr;
    static std::int64_t baseUnits = 0;
    static platform::Millis baseTick = 0;
    std::lock_guard g(m);
    platform::Clock& c = platform::clock();
    // A different clock object starts a new base. Wall time is read once per base and later calls
    // add elapsed ticks, so 1500 ms after the base the result has grown by 15,000,000 units.
    if (&c != base) {
        base = &c;
        baseUnits = (static_cast<std::int64_t>(c.wallTime()) + kEpochDifference) * kUnitsPerSecond;
        baseTick = c.now();
    }
    return baseUnits + (c.now() - baseTick) * kUnitsPerMilli;
}

Status openRegistryKey(const std::string& name, RegistryKeyHandle& out) {
    out = {};
    bool ok = false;
    std::string path = machinePath(name, ok);
    if (!ok) return kStatusObjectNameInvalid;
    // Opened just to learn whether the key exists; the handle keeps the path, not this object.
    platform::registry::Key key;
    if (platform::registry::Key::open(platform::registry::Root::localMachine, path, key) != 0)
        return kStatusObjectNameNotFound;
    out.path = path;
    out.open = true;
    return kStatusSuccess;
}

void closeRegistryKey(RegistryKeyHandle& key) { key = {}; }

Status queryValuePartial(const RegistryKeyHandle& handle, const std::string& valueName,
                         void* buffer, std::uint32_t length, std::uint32_t* resultLength) {
    if (!handle.open) return kStatusInvalidParameter;
    platform::registry::Key key;
    // Because the key is opened anew, one removed since openRegistryKey is reported as not found
    // here.
    if (platform::registry::Key::open(platform::registry::Root::localMachine, handle.path, key) != 0)
        return kStatusObjectNameNotFound;
    platform::registry::Value v;
    if (key.readValue(valueName, v) != 0) return kStatusObjectNameNotFound;
    std::vector<std::uint8_t> data;
    using platform::registry::ValueType;
    switch (v.type) {
        case ValueType::number: putU32(data, v.number); break;
        case ValueType::string:
        case ValueType::expandString: putWide(data, v.text); break;
        case ValueType::multiString:
            for (const auto& s : v.list) putWide(data, s);
            // One more wide zero closes the list after the strings' own terminators: "a" and "bc"
            // take 4 + 6 + 2 = 12 bytes.
            data.push_back(0);
            data.push_back(0);
            break;
        case ValueType::binary: data = v.bytes; break;
    }
    std::vector<std::uint8_t> info;
    putU32(info, 0);
    putU32(info, static_cast<std::uint32_t>(v.type));
    putU32(info, static_cast<std::uint32_t>(data.size()));
    const std::uint32_t needed = kPartialInfoHeader + static_cast<std::uint32_t>(data.size());
    // Set before the length checks, so a caller whose buffer is too short learns the size to retry
    // with. For a number, 16 bytes are needed: a length of 11 leaves the buffer untouched, 12 to
    // 15 get the header alone, and 16 gets everything.
    if (resultLength) *resultLength = needed;
    if (length < kPartialInfoHeader) return kStatusBufferTooSmall;
    std::memcpy(buffer, info.data(), kPartialInfoHeader);
    if (length < needed) return kStatusBufferOverflow;
    if (!data.empty()) std::memcpy(static_cast<std::uint8_t*>(buffer) + kPartialInfoHeader, data.data(), data.size());
    return kStatusSuccess;
}

ErrorLogPacket* allocateErrorLogEntry(DriverObject* driver, DeviceObject* device,
                                      std::size_t size) {
    // Accepts 40 to 240 bytes. A refused size does not use up an injected failure, since that
    // check comes later.
    if (size < sizeof(ErrorLogPacket) || size > kErrorLogMaximumSize) return nullptr;
    LogState& s = logState();
    std::lock_guard g(s.m);
    if (s.failures > 0) {
        --s.failures;
        return nullptr;
    }
    void* p = std::calloc(1, size);
    if (!p) return nullptr;
    auto* packet = static_cast<ErrorLogPacket*>(p);
    // Names are copied now, so writing the entry later does not need the device or driver to exist
    // still.
    PacketInfo info;
    info.size = size;
    if (device) {
        info.source = serviceNameOf(device->driver);
        info.objectName = device->name;
    } else {
        info.source = serviceNameOf(driver);
        info.objectName = driver ? driver->name : std::string();
    }
    s.packets[packet] = info;
    return packet;
}

void writeErrorLogEntry(ErrorLogPacket* packet) {
    PacketInfo info;
    {
        LogState& s = logState();
        std::lock_guard g(s.m);
        auto it = s.packets.find(packet);
        // A null or unknown pointer is ignored and not freed. Taking the record out under the lock
        // lets just one caller go on to report and free the packet.
        if (it == s.packets.end()) return;
        info = it->second;
        s.packets.erase(it);
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(packet);
    std::vector<std::uint8_t> dump;
    // The driver's count is cut to the packet's real size: with 48 bytes allocated and
    // DumpDataSize 16, the dump is the 8 bytes from 40 to 47.
    std::size_t dumpEnd = std::min(info.size, kErrorLogDumpOffset + packet->DumpDataSize);
    if (dumpEnd > kErrorLogDumpOffset) dump.assign(bytes + kErrorLogDumpOffset, bytes + dumpEnd);
    // The object's name goes in even when empty, so the packet's own strings keep their places
    // from %2 on.
    std::vector<std::string> strings{info.objectName};
    std::size_t at = packet->StringOffset;
    // Reading a character needs two bytes inside the packet, hence `at + 1`. A string cut off by
    // the packet's end is kept as far as it goes, and units from 0x80 up become '?'.
    for (int i = 0; i < packet->NumberOfStrings && at + 1 < info.size; ++i) {
        std::string s;
        while (at + 1 < info.size) {
            std::uint16_t ch = static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
            at += 2;
            if (ch == 0) break;
            s += ch < 0x80 ? static_cast<char>(ch) : '?';
        }
        strings.push_back(s);
    }
    const std::uint32_t id = packet->ErrorCode;
    using platform::eventlog::EventType;
    static const EventType bySeverity[4] = {EventType::success, EventType::information,
                                            EventType::warning, EventType::error};
    // The top two bits of a 32-bit code give 0 to 3, which stays within the table: 0xC0000001
    // gives 3, an error.
    platform::eventlog::reportEvent(platform::eventlog::Log::system, info.source, bySeverity[id >> 30],
                                    0, id, strings, dump);
    std::free(packet);
}

void registerMessageTable(const std::string& driverServiceName,
                          std::map<std::uint32_t, std::string> texts) {
    platform::eventlog::setMessageTable(driverServiceName, std::move(texts));
}

void injectErrorLogFailures(int count) {
    LogState& s = logState();
    std::lock_guard g(s.m);
    // Replaces the count still pending instead of adding to it, so 0 ends the injection.
    s.failures = count;
}

void bugCheck(std::uint32_t code, std::uintptr_t p1, std::uintptr_t p2, std::uintptr_t p3,
              std::uintptr_t p4) {
    std::function<void(std::uint32_t)> handler;
    {
        LogState& s = logState();
        std::lock_guard g(s.m);
        // Copied so that it runs without the lock; a handler that calls setBugCheckHandler or
        // writes a log entry would otherwise deadlock.
        handler = s.bugCheckHandler;
    }
    // A handler that returns does not keep the process alive: control falls through to the message
    // and abort.
    if (handler) handler(code);
    std::fprintf(stderr, "*** STOP: 0x%08X (0x%zX, 0x%zX, 0x%zX, 0x%zX)\n", code,
                 static_cast<std::size_t>(p1), static_cast<std::size_t>(p2),
                 static_cast<std::size_t>(p3), static_cast<std::size_t>(p4));
    std::fflush(stderr);
    std::abort();
}

void setBugCheckHandler(std::function<void(std::uint32_t)> handler) {
    LogState& s = logState();
    std::lock_guard g(s.m);
    s.bugCheckHandler = std::move(handler);
}

}  // namespace kernel
