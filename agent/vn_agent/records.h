// The agent's records: one per listed storage subsystem (storage.ini row or bus-scan find),
// one per access device of a subsystem, one per client.ini line.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/timed_lock.h"

namespace agent {

struct AccessDeviceNode {
    std::string name;
    std::uint16_t reserved = 0;  // set: skipped by the access-device sweep and by failover
    std::uint8_t port = 0, path = 0, target = 0, lun = 0;  // filled by the bus scan
};

// The open access device of a subsystem. The SCSI layer owns the meaning of the handle.
struct DeviceHandleBlock {
    int handle = -1;
    std::uint8_t pathId = 0, targetId = 0, lun = 0;
};

// The controller-resident lock state kept per subsystem.
struct ControllerLockArea {
    bool held = false;
    std::array<std::uint8_t, 8> identity{};  // this host's IPv4 address (network order), process id
    std::uint32_t lockTime = 0;
    std::uint32_t refreshCount = 0;
};

// One 36-byte cabinet state block of a smart cabinet, as last seen by the monitor.
using CabinetRecord = std::array<std::uint8_t, 36>;

constexpr std::size_t kSerialChars = 10;
constexpr std::size_t kFirmwareChars = 4;
constexpr std::size_t kProductChars = 16;
constexpr std::size_t kReleasePrefixChars = 3;
constexpr int kHandAddedModelType = 99;  // rows the configuration wizard adds by hand
constexpr const char* kHandAddedSerial = "unknown";
constexpr const char* kStatusAtStart = "99999999999";  // not known: no poll has run (lately)
constexpr const char* kFanTextAtStart = "9999999999, 9999999999, 9999999999, 9999999999";
constexpr const char* kPowerTextAtStart = "99999999, 99999999, 99999999, 99999999";
constexpr const char* kTempTextAtStart = "999, 999, 999, 999";

// The texts the monitor keeps current for the request protocol: the status text (eleven
// hexadecimal digits) and the cabinet fan, power and temperature texts. The monitor writes
// them while request threads read them, so both go through these accessors.
class MonitorTexts {
public:
    std::string status() const { return get(status_); }
    std::string fan() const { return get(fan_); }
    std::string power() const { return get(power_); }
    std::string temp() const { return get(temp_); }
    void setStatus(std::string text) { set(status_, std::move(text)); }
    void setCabinet(std::string fan, std::string power, std::string temp) {
        std::lock_guard g(m_);
        fan_ = std::move(fan);
        power_ = std::move(power);
        temp_ = std::move(temp);
    }

private:
    std::string get(const std::string& t) const {
        std::lock_guard g(m_);
        return t;
    }
    void set(std::string& t, std::string v) {
        std::lock_guard g(m_);
        t = std::move(v);
    }
    mutable std::mutex m_;
    std::string status_ = kStatusAtStart;
    std::string fan_, power_, temp_;
};

struct SubsystemRecord {
    // Held by each monitor poll, each CLI command and code load, and by a connection from
    // request 201 to 202 (or 211 to 212). Re-entrant for its holder. Its waits are bounded:
    // a connection's by the connection's end, a poll's by the monitor's lock wait.
    platform::TimedCriticalSection subsystemLock;
    std::string name;
    int monitorInterval = 0;  // seconds; negative: no monitor thread
    int reservedNumber = 0;   // carried through unchanged
    int modelType = 0;
    int cabinetMonitorType = 0;  // 0 none, 1 classic, 2 smart
    std::string thisSerial;
    std::string otherSerial;
    std::string productId;  // INQUIRY product identification, or "Data unavailable"
    std::string firmware;
    std::string currentDevice;  // changed by failover
    std::uint16_t reservedFlag = 0;
    std::optional<std::string> blnDevice;
    std::string releasePrefix;
    int deviceCount = 0;
    std::vector<AccessDeviceNode> devices;
    // A row added by hand in the configuration wizard: listed and served, but not polled
    // until a bus scan finds its controller and fills in its identity.
    bool handAdded = false;

    // Written by the monitor, read by the request threads.
    MonitorTexts texts;

    DeviceHandleBlock* openDevice = nullptr;  // null while closed
    DeviceHandleBlock deviceBlock;
    const void* lockHolder = nullptr;  // the connection that holds the subsystem lock
    std::array<std::unique_ptr<CabinetRecord>, 4> cabinets;
    std::atomic<int> requestFlags{0};  // bit 0: forced poll asked for
    ControllerLockArea controllerLock;
    bool controllerLockEnabled = true;
};

constexpr int kForcedPollFlag = 1;

struct ClientRecord {
    std::string name;
    int notificationKind = 0;  // 0 none, 1 TCP notices, 2 SNMP traps, 3 both
    int accessLevel = 0;       // 0 overall status, 1 detailed status, 2 configuration
    int notificationPort = 0;  // 0: the services-file entry "vngui"
};

using SubsystemList = std::vector<std::unique_ptr<SubsystemRecord>>;
using ClientList = std::vector<ClientRecord>;

}  // namespace agent
