// A controller attached to this host, reached through the SCSI port's pass-through: the
// candidate devices of the host, single SCSI commands with their data, CLI commands over the
// controller's diagnostic page 0x80 under the controller-resident lock, and controller
// software written with WRITE BUFFER.
#pragma once
#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "platform/scsi/scsi_device.h"
#include "platform/scsi/scsi_layouts.h"
#include "window/link/named_wait.h"
#include "window/link/scsi_exchange_rules.h"

namespace kxwin {

// One device of the host's list.
struct ScsiDeviceEntry {
    std::string name;  // "PhysicalDrive3" or "SCSI2: PTL000"
    int path = 0;
    int target = 0;
    int lun = 0;
    int kind = 0;     // 2 physical drive, 0 found on a SCSI port
    int claimed = 0;  // kind 0: a class driver has claimed the device
    std::string inquiry;  // standard INQUIRY data from byte 8, up to its first zero byte
    std::string vendor;   // characters 0 to 7 of the inquiry text
    std::string product;  // 8 to 23
    std::string revision; // 24 to 27
    std::string field1;   // 28 to 37 (INQUIRY bytes 36 to 45)
    std::string field2;   // 38 to 47 (INQUIRY bytes 46 to 55)
};

class CScsiDevice {
public:
    // Pass-through results.
    static constexpr int kOk = 0;
    static constexpr int kInvalidHandle = -1;  // also: cannot open
    static constexpr int kRefused = -2;        // the port refused the request or the address
    static constexpr int kFailed = -3;         // check condition, or retries exhausted
    // Only for requests that ask for it (the lock page's write): the controller refused
    // with RESERVATION CONFLICT because another program holds its lock.
    static constexpr int kConflict = -4;

    enum Direction : std::uint16_t { kDataNone = 0, kDataIn = 1, kDataOut = 2 };

    static constexpr int kMaxSends = 49;
    static constexpr LinkWait kRetryPause{"ScsiRetryPause", 1000};
    static constexpr LinkWait kRequestTimeout{"ScsiRequestTimeout", 10000};
    // The CLI exchange refreshes the controller lock after this long.
    static constexpr LinkWait kLockRefreshInterval{"ScsiLockRefresh", 10000};
    // The room a reply starts with; it grows up to platform::replyBound(), past which the
    // command fails (a reply is never cut).
    static constexpr size_t kReplyBufferSize = 100000;
    // A program's own starting room.
    void SetReplyStartSize(size_t size) { m_replyStartSize = size > 0 ? size : kReplyBufferSize; }
    // A program's own exchange rules (a piece size of 0 keeps the link's).
    void SetExchangeRules(const ScsiExchangeRules& rules);
    const ScsiExchangeRules& GetExchangeRules() const { return m_rules; }
    static constexpr size_t kDiagPageSize = 272;
    static constexpr size_t kMaxCommandText = kDiagPageSize - 6;
    static constexpr size_t kDeviceNameBuffer = 1028;  // the device-name query's buffer
    static constexpr size_t kMaxOpenName = 80;         // "\\.\" + name + terminating zero

    CScsiDevice();
    ~CScsiDevice();
    CScsiDevice(const CScsiDevice&) = delete;
    CScsiDevice& operator=(const CScsiDevice&) = delete;

    // 0; -1 cannot open; -2 no SCSI address.
    [[nodiscard]] int Open(const std::string& name);
    [[nodiscard]] int OpenPhysicalDrive(int drive);
    // Opens a port device ("\\.\Scsi2:") and addresses the given unit on it. 0 or -1.
    [[nodiscard]] int OpenByAddress(const std::string& portPath, int path, int target, int lun);
    int Close();
    bool IsOpen() const { return m_device != nullptr; }

    // Appends the host's candidate devices; `nameBufferSize` is the room of the device-name
    // query (a longer name list lists nothing).
    void EnumerateDevices(std::vector<ScsiDeviceEntry>& list,
                          size_t nameBufferSize = kDeviceNameBuffer);
    static int IsInList(const ScsiDeviceEntry& entry, const std::vector<ScsiDeviceEntry>& list);

    // Prepares a request from the CDB in GetCdb(); the caller's buffer serves the data phase.
    void SetupCommand(std::uint16_t cdbLength, std::uint16_t direction, void* data,
                      std::uint16_t length);
    std::uint8_t* GetCdb() { return m_cdb.data(); }
    // Runs the prepared request with the retry rules: 0, -1, -2, -3 (and -4 when asked).
    [[nodiscard]] int ExecutePassThrough(bool conflictEnds = false);

    [[nodiscard]] int testUnitReady();
    [[nodiscard]] int StartUnit();
    [[nodiscard]] int Inquiry(std::string& text);
    // The page's bytes from its page-code byte on (page length + 2 of them).
    [[nodiscard]] int ModeSense(std::uint8_t pageCode, std::vector<std::uint8_t>& page);
    // `conflictEnds`: a RESERVATION CONFLICT answers -4 at once instead of being retried.
    [[nodiscard]] int ModeSelect(const std::uint8_t* params, const platform::ModeSelect6Cdb& cdb,
                   bool conflictEnds = false);
    [[nodiscard]] int SendDiag(const std::uint8_t* params, std::uint16_t length);
    // `buffer` takes the 272 bytes of the result page.
    [[nodiscard]] int RecvDiag(std::uint8_t* buffer, int pageCodeValid, std::uint8_t pageCode);

    // Runs a CLI command (ending with its carriage return) over diagnostic page 0x80 and
    // returns the reply; empty when the exchange failed (the error says why).
    std::string ExecCli(const std::string& command);
    // Sends the command without reading a reply (restarts, shutdowns).
    void SendCli(const std::string& command);
    // Writes the image in pieces of the exchange rules' size, then a zero-length write that
    // closes it: 0, a pass-through result or a SCSI status. After a failed piece nothing more
    // is sent (the closing write would commit a cut image).
    [[nodiscard]] int WriteBuffer(std::istream& image, std::uint8_t bufferId);

    const std::string& GetErrorText() const { return m_errorText; }
    int GetErrorCode() const { return m_errorCode; }
    void SetError(const std::string& text, int code) {
        m_errorText = text;
        m_errorCode = code;
    }
    int GetPath() const { return m_path; }
    int GetTarget() const { return m_target; }
    int GetLun() const { return m_lun; }
    std::uint8_t GetScsiStatus() const { return m_scsiStatus; }
    const std::array<std::uint8_t, 256>& GetSense() const { return m_sense; }

    // The command text padded with line feeds to at least 6 bytes and 2 more than a multiple
    // of 4, so that the page is a whole number of 4-byte words; false when it cannot fit.
    [[nodiscard]] static bool PadCommand(std::string& text);

private:
    size_t m_replyStartSize = kReplyBufferSize;
    ScsiExchangeRules m_rules;
    template <class Cdb>
    void putCdb(const Cdb& cdb) {
        m_cdb.fill(0);
        platform::writeWire(m_cdb, cdb);
    }
    [[nodiscard]] int inquiryRaw(std::vector<std::uint8_t>& data);
    [[nodiscard]] bool readSerialNumber(std::string& serial);
    std::vector<std::uint8_t> commandPage(const std::string& padded) const;

    std::string m_errorText;
    int m_errorCode = 0;
    std::unique_ptr<platform::ScsiDevice> m_device;
    int m_path = 0;
    int m_target = 0;
    int m_lun = 0;
    std::array<std::uint8_t, 16> m_cdb{};
    std::uint16_t m_cdbLength = 6;
    std::uint16_t m_direction = kDataNone;
    std::uint8_t* m_data = nullptr;
    std::uint16_t m_dataLength = 0;
    std::array<std::uint8_t, 256> m_sense{};
    std::uint8_t m_scsiStatus = 0;
};

}  // namespace kxwin
