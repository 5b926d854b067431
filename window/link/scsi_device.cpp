/*
 * Sends single SCSI commands to a controller through the platform's pass-through and builds larger
 * exchanges from them. Each command method writes a CDB with putCdb, describes the data phase with
 * SetupCommand and runs both through ExecutePassThrough, which owns the retries and leaves status,
 * sense and error text in the object. These members are shared by every request, so one request
 * must finish before the next is prepared. ExecCli carries a command and its reply over
 * alternating send and receive diagnostics, with the controller lock around them when the rules
 * ask for it. EnumerateDevices uses device objects of its own to list what answers an INQUIRY.
 */
#include "window/link/scsi_device.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include "platform/base/settings.h"
#include "platform/base/system_error.h"
#include "platform/base/system_text.h"
#include "platform/scsi/scsi_layouts.h"
#include "platform/scsi/scsi_registry.h"
#include "window/link/scsi_lock.h"

namespace kxwin {

namespace {
// Larger than the default transfer of 255 bytes, so that the last 11 bytes keep the zeros
// inquiryRaw puts there and the text has an end.
constexpr size_t kInquiryBuffer = 266;
constexpr std::uint8_t kInquiryLength = 0xFF;
constexpr std::uint8_t kModeSenseLength = 0xFF;

// The controller's serial number: inquiry bytes 36 to 45, trimmed.
std::string serialOf(const std::vector<std::uint8_t>& inquiry) {
    // The same ten bytes appear as field1 in the device list, at character 28 there because the
    // list's text starts at inquiry byte 8.
    return platform::scsiTextField(inquiry, 36, 10);
}

// substr throws when the start lies past the end, so a short inquiry text gives an empty field
// instead. With 20 characters, the field at 8 of length 16 comes back with 12 and the field at 24
// is empty.
std::string part(const std::string& s, size_t from, size_t n) {
    return from < s.size() ? s.substr(from, n) : std::string();
}

// The open error names the device, what it stands for and the system's reason, so that the
// person sees which entry of the device map to look at.
std::string openErrorText(const std::string& device, int systemError) {
    return "SCSI Open Error: " + device + ": " + platform::systemErrorLine(systemError);
}

// Keeps the error of the request that ended an exchange while the lock is given back.
class KeepError {
public:
    // Copies are taken because Release sends its own MODE SENSE and MODE SELECT through the same
    // device, and a failure there would overwrite the text and code.
    explicit KeepError(CScsiDevice& d) : d_(d), text_(d.GetErrorText()), code_(d.GetErrorCode()) {}
    // Runs at the end of the enclosing scope, so the object must be created before Release is
    // called in that scope.
    ~KeepError() { d_.SetError(text_, code_); }

private:
    CScsiDevice& d_;
    std::string text_;
    int code_;
};
}  // namespace

CScsiDevice::CScsiDevice() = default;

void CScsiDevice::SetExchangeRules(const ScsiExchangeRules& rules) {
    m_rules = rules;
    // With a piece of 0 bytes WriteBuffer would read nothing, leave its loop at once and send only
    // the closing write.
    if (m_rules.writeBufferPiece == 0) m_rules.writeBufferPiece = ScsiExchangeRules{}.writeBufferPiece;
}
CScsiDevice::~CScsiDevice() = default;

// Any device already open is closed first, so after a failure the object is closed and not still
// on the old device.
int CScsiDevice::Open(const std::string& name) {
    m_device.reset();
    const std::string full = "\\\\.\\" + name;
    // The limit counts the terminating zero and the 4-character prefix: at 80, a name of up to 75
    // characters passes. The error text shows only the first 40 characters of the full name.
    if (full.size() + 1 > kMaxOpenName) {
        SetError(openErrorText(full.substr(0, 40) + "...: the name is longer than the system takes",
                               platform::kErrorInvalidParameter),
                 platform::kErrorInvalidParameter);
        return -1;
    }
    platform::ScsiOpenResult r = platform::openScsiDevice(full);
    if (!r) {
        SetError(openErrorText(platform::describeScsiName(full), r.systemError), r.systemError);
        return -1;
    }
    const auto& address = r.device->address();
    // The new handle is still in r here, so returning closes it and leaves the object without a
    // device.
    if (!address) {
        SetError("DeviceIOControl Error: Getting SCSI address", platform::kErrorInvalidFunction);
        return -2;
    }
    // The port number stands in the path place, as the port driver's address has always
    // been read here; a handle on a unit addresses that unit whatever the request says.
    m_path = address->port;
    m_target = address->target;
    m_lun = address->lun;
    m_device = std::move(r.device);
    return 0;
}

int CScsiDevice::OpenPhysicalDrive(int drive) { return Open("PhysicalDrive" + std::to_string(drive)); }

// The unit comes from the caller and is not asked of the handle, since one port device serves many
// units. Whether the unit answers shows only with the first command.
int CScsiDevice::OpenByAddress(const std::string& portPath, int path, int target, int lun) {
    m_device.reset();
    platform::ScsiOpenResult r = platform::openScsiDevice(portPath);
    if (!r) {
        SetError(openErrorText(platform::describeScsiName(portPath), r.systemError), r.systemError);
        return -1;
    }
    m_device = std::move(r.device);
    m_path = path;
    m_target = target;
    m_lun = lun;
    return 0;
}

// Closing twice is an error that replaces the stored text, so callers that are not sure test
// IsOpen first.
int CScsiDevice::Close() {
    if (!m_device) {
        SetError("SCSI Close Error:", platform::kErrorInvalidHandle);
        return -1;
    }
    m_device.reset();
    return 0;
}

// Only the pointer is kept, so the buffer must live until ExecutePassThrough returns. A null
// buffer or kDataNone forces the length to 0, and the request then keeps its default direction.
// The CDB is not touched here.
void CScsiDevice::SetupCommand(std::uint16_t cdbLength, std::uint16_t direction, void* data,
                               std::uint16_t length) {
    m_cdbLength = cdbLength;
    m_direction = direction;
    m_data = static_cast<std::uint8_t*>(data);
    m_dataLength = data ? length : 0;
    if (direction == kDataNone) m_dataLength = 0;
}

// Sends the prepared request up to kMaxSends times. kOk is returned only for a GOOD status, so
// m_scsiStatus is GOOD whenever kOk comes back; a refusal by the port is not retried.
int CScsiDevice::ExecutePassThrough(bool conflictEnds) {
    if (!m_device) {
        SetError("Invalid file handle", 0);
        return kInvalidHandle;
    }
    platform::ScsiRequest req;
    std::copy(m_cdb.begin(), m_cdb.end(), req.cdb.begin());
    req.cdbLength = static_cast<std::uint8_t>(m_cdbLength);
    if (m_direction == kDataIn && m_dataLength > 0) {
        req.direction = platform::ScsiDirection::In;
        req.dataIn = std::span<std::uint8_t>(m_data, m_dataLength);
    } else if (m_direction == kDataOut && m_dataLength > 0) {
        req.direction = platform::ScsiDirection::Out;
        req.dataOut = std::span<const std::uint8_t>(m_data, m_dataLength);
    }
    req.senseLength = 255;
    req.timeout = kRequestTimeout.ms();
    req.unit = {m_path, m_target, m_lun};

    for (int send = 1;; ++send) {
        platform::ScsiResult r = m_device->execute(req);
        // Cleared for each send, so that a shorter sense block cannot leave bytes of the previous
        // one at the positions read below.
        m_sense.fill(0);
        std::copy_n(r.sense.begin(), std::min(r.sense.size(), m_sense.size()), m_sense.begin());
        if (r.refused()) {
            m_scsiStatus = r.status;
            SetError("DeviceIOControl Error:", r.systemError);
            return kRefused;
        }
        m_scsiStatus = r.status;
        if (r.status == platform::kScsiGood) return kOk;
        // This comes before the status is looked at, so neither the sense data nor conflictEnds
        // plays a part under this rule. The pause also follows the last send: 49 sends make 49
        // pauses.
        if (m_rules.retriesEveryStatus) {
            platform::sleepMs(kRetryPause.ms());
            if (send < kMaxSends) continue;
            SetError("DeviceIOControl Error: Retries exhausted", 0);
            return kFailed;
        }
        if (r.status == platform::kScsiCheckCondition) {
            char text[96];
            std::snprintf(text, sizeof text, "Sense key: %02x,   ASC: %02x,   ASCQ: %02x\n",
                          m_sense[2], m_sense[12], m_sense[13]);
            // The text stays set when a later send succeeds, so success must be judged by the
            // return code and not by an empty error text.
            SetError(std::string("Check Condition: ") + text, 0);
            if (m_sense[2] != platform::kSenseUnitAttention) return kFailed;
        } else if (conflictEnds && r.status == platform::kScsiReservationConflict) {
            SetError("DeviceIOControl Error: Reservation conflict", 0);
            return kConflict;
        }
        // Reached after a UNIT ATTENTION and after other statuses such as BUSY. The test stands
        // before the pause, so 49 sends make 48 pauses, about 48 seconds at 1000 ms each besides
        // the requests themselves.
        if (send >= kMaxSends) {
            SetError("DeviceIOControl Error: Retries exhausted", 0);
            return kFailed;
        }
        platform::sleepMs(kRetryPause.ms());
    }
}

int CScsiDevice::testUnitReady() {
    putCdb(platform::TestUnitReadyCdb{});
    SetupCommand(6, kDataNone, nullptr, 0);
    return ExecutePassThrough();
}

int CScsiDevice::StartUnit() {
    platform::StartStopUnitCdb cdb;
    cdb.start = 1;
    putCdb(cdb);
    SetupCommand(6, kDataNone, nullptr, 0);
    return ExecutePassThrough();
}

// The buffer is zeroed first, so whatever the device does not send reads as zeros. On return
// m_data still points into the caller's vector, which matters only until the next SetupCommand.
int CScsiDevice::inquiryRaw(std::vector<std::uint8_t>& data) {
    data.assign(kInquiryBuffer, 0);
    platform::InquiryCdb cdb;
    cdb.allocation.set(kInquiryLength);
    putCdb(cdb);
    // The CDB keeps asking for 255 bytes; the rules change only the length of the transfer, which
    // is held to the buffer.
    SetupCommand(6, kDataIn, data.data(), static_cast<std::uint16_t>(std::min<std::size_t>(m_rules.inquiryDataLength, kInquiryBuffer)));
    return ExecutePassThrough();
}

// The text begins at byte 8, where the vendor field starts, and stops at the first zero byte. On
// failure the caller's string is left as it was.
int CScsiDevice::Inquiry(std::string& text) {
    std::vector<std::uint8_t> data;
    int rc = inquiryRaw(data);
    if (rc == kOk) {
        // The buffer is longer than what was asked for, so a zero byte always ends it.
        text.assign(reinterpret_cast<const char*>(data.data() + 8));
    }
    return rc;
}

bool CScsiDevice::readSerialNumber(std::string& serial) {
    std::vector<std::uint8_t> data;
    if (inquiryRaw(data) != kOk) return false;
    serial = serialOf(data);
    return true;
}

// On a failed request the caller's page is left unchanged; on success it is replaced, possibly by
// an empty one.
int CScsiDevice::ModeSense(std::uint8_t pageCode, std::vector<std::uint8_t>& page) {
    std::array<std::uint8_t, 255> data{};
    platform::ModeSense6Cdb cdb;
    cdb.flags = platform::kModeSenseNoBlockDescriptors;
    cdb.pageCode = pageCode;
    cdb.allocation = kModeSenseLength;
    putCdb(cdb);
    SetupCommand(6, kDataIn, data.data(), kModeSenseLength);
    int rc = ExecutePassThrough();
    if (rc != kOk || m_scsiStatus != platform::kScsiGood) return rc;
    // The page follows the 4-byte header and any block descriptors; what the controller
    // says about lengths is held to the bytes actually there.
    size_t at = sizeof(platform::ModeHeader6) +
                platform::readWire<platform::ModeHeader6>(data).blockDescriptorLength;
    page.clear();
    // The page code and length bytes must both lie within the 255 bytes read. Otherwise the result
    // is kOk with an empty page, so callers have to check the size as well.
    if (at + 2 > data.size()) return rc;
    // The length byte does not count itself or the page code, hence the 2. With an 8-byte block
    // descriptor the page starts at 12, and a length byte of 10 gives 12 bytes; at offset 4, a
    // length byte of 255 is cut from 257 to 251.
    size_t n = std::min<size_t>(data[at + 1] + 2u, data.size() - at);
    page.assign(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
    return rc;
}

int CScsiDevice::ModeSelect(const std::uint8_t* params, const platform::ModeSelect6Cdb& cdb,
                            bool conflictEnds) {
    putCdb(cdb);
    // The cast only fits SetupCommand's signature: with kDataOut the bytes are passed on as a
    // const span and not written. The transfer length is taken from the CDB so that the two agree.
    SetupCommand(6, kDataOut, const_cast<std::uint8_t*>(params), cdb.parameterLength);
    return ExecutePassThrough(conflictEnds);
}

int CScsiDevice::SendDiag(const std::uint8_t* params, std::uint16_t length) {
    platform::SendDiagnosticCdb cdb;
    cdb.parameterLength.set(length);
    putCdb(cdb);
    SetupCommand(6, kDataOut, const_cast<std::uint8_t*>(params), length);
    return ExecutePassThrough();
}

int CScsiDevice::RecvDiag(std::uint8_t* buffer, int pageCodeValid, std::uint8_t pageCode) {
    // The caller's buffer must hold all kDiagPageSize bytes. Clearing it keeps a short answer from
    // being read together with the rest of an earlier piece.
    std::memset(buffer, 0, kDiagPageSize);
    platform::ReceiveDiagnosticCdb cdb;
    cdb.pageCodeValid = static_cast<std::uint8_t>(pageCodeValid ? 1 : 0);
    cdb.pageCode = pageCode;
    cdb.allocation.set(kDiagPageSize);
    putCdb(cdb);
    SetupCommand(6, kDataIn, buffer, kDiagPageSize);
    return ExecutePassThrough();
}

bool CScsiDevice::PadCommand(std::string& text) {
    while (text.size() < 6 || text.size() % 4 != 2) text.push_back('\n');
    // A text of 5 bytes grows to 6, one of 7 to 10. The limit of 266 is itself 2 more than a
    // multiple of 4, so 263 to 266 bytes end at 266 and fit, while 267 grows to 270 and is
    // refused. The text stays padded even then.
    return text.size() <= kMaxCommandText;
}

std::vector<std::uint8_t> CScsiDevice::commandPage(const std::string& padded) const {
    platform::DiagPageHeader header;
    // The page length also counts the two header bytes that follow the length field: a command
    // padded to 6 bytes gives 8.
    header.pageLength.set(static_cast<std::uint32_t>(padded.size() + 2));
    header.kind = platform::kCliKindCommand;
    std::vector<std::uint8_t> page(sizeof header + padded.size(), 0);
    platform::writeWire(page, header);
    std::memcpy(page.data() + sizeof header, padded.data(), padded.size());
    return page;
}

// Sends the command piece, then alternates receiving a reply piece with sending a continue piece
// until the controller marks one as last. The reply is returned whole or not at all: a failure on
// the way drops the text gathered so far.
std::string CScsiDevice::ExecCli(const std::string& command) {
    const platform::Millis start = platform::tickCount();
    std::string padded = command;
    if (!(m_rules.padCommand ? PadCommand(padded) : padded.size() <= kMaxCommandText)) {
        SetError("CLI command too long for the diagnostic page", 0);
        return {};
    }
    const std::vector<std::uint8_t> commandPiece = commandPage(padded);
    std::array<std::uint8_t, sizeof(platform::DiagPageHeader) + 2> continuePiece{};
    {
        platform::DiagPageHeader header;
        header.pageLength.set(2);
        header.kind = platform::kCliKindContinue;
        platform::writeWire(continuePiece, header);
    }

    std::string reply;
    reply.reserve(m_replyStartSize);
    const size_t bound = platform::replyBound();
    bool textEnded = false;  // a zero byte ends the reply's text; later pieces add nothing
    std::optional<CScsiLock> lock;
    if (m_rules.controllerLock) {
        lock.emplace(*this);
        // Acquire also succeeds when the controller does not offer the lock page, and the exchange
        // then runs without a lock. When it fails nothing is held, so there is nothing to give
        // back.
        if (!lock->Acquire()) return {};
    }
    // Every way out below gives the lock back (keeping the error of the failed request), so
    // that the controller is never left locked by a command that has ended.
    auto fail = [&]() -> std::string {
        KeepError keep(*this);
        if (lock) lock->Release();
        return {};
    };

    // The same controller must answer every piece: a failover to the other controller of the
    // pair during the reply would mix two controllers' texts.
    std::string serial;
    // If this first INQUIRY fails there is no serial number to compare with, and the exchange goes
    // on without the check.
    const bool checkSerial = m_rules.sameControllerCheck && readSerialNumber(serial);

    // Counted from before the lock was taken, so a long wait in Acquire can only bring the first
    // refresh forward.
    platform::Millis lastRefresh = start;
    bool first = true;
    std::array<std::uint8_t, kDiagPageSize> page{};
    for (;;) {
        // Refreshed between a received piece and the next send, so that a long reply does not
        // leave the lock looking stale to other programs, which break it when its page stops
        // changing.
        if (lock && platform::tickCount() - lastRefresh > kLockRefreshInterval.ms()) {
            if (!lock->Refresh()) return fail();
            lastRefresh = platform::tickCount();
        }
        int rc = first ? SendDiag(commandPiece.data(), static_cast<std::uint16_t>(commandPiece.size()))
                       : SendDiag(continuePiece.data(), continuePiece.size());
        first = false;
        if (rc != kOk || m_scsiStatus != platform::kScsiGood) return fail();
        // Without a valid page code the controller answers with the result of the last SEND
        // DIAGNOSTIC, so nothing else may send one between the two calls.
        rc = RecvDiag(page.data(), 0, 0);
        if (rc != kOk || m_scsiStatus != platform::kScsiGood) return fail();

        const auto header = platform::readWire<platform::DiagPageHeader>(page);
        // The controller states the pause in tenths of a second: 5 waits 500 ms. It is observed
        // after the last piece too.
        platform::sleepMs(static_cast<platform::Millis>(header.pause) * 100);
        const size_t pageLength = header.pageLength.get();
        // The length includes two header bytes, so text exists only above 2; the test also keeps
        // the unsigned subtraction below from wrapping. A length of 102 gives 100 text bytes.
        if (pageLength > 2 && !textEnded) {
            // Held to the bytes the page can carry.
            const size_t n = std::min(pageLength - 2, kDiagPageSize - sizeof header);
            const auto* text = reinterpret_cast<const char*>(page.data() + sizeof header);
            // Without a zero byte find returns the end and the whole piece counts. A zero at
            // position 40 of 100 bytes appends 40 and ends the text.
            const size_t length = std::find(text, text + n, '\0') - text;
            textEnded = length < n;
            // Tested before appending, so the reply may reach the bound exactly but not pass it.
            if (reply.size() + length > bound) {
                SetError("Device communication error: the reply is longer than " +
                             std::to_string(bound) + " bytes",
                         0);
                return fail();
            }
            reply.append(text, length);
        }
        // Only the controller's mark ends the exchange. After the text has ended, the remaining
        // pieces are still fetched and their text is ignored.
        if (header.kind == platform::kCliKindLast) break;
        if (checkSerial) {
            std::string now;
            if (!readSerialNumber(now)) return fail();
            // Checked before the next continue piece goes out, since another controller would be
            // continuing a reply it did not begin.
            if (now != serial) {
                SetError("Device communication error: a different controller answered", 0);
                return fail();
            }
        }
    }
    if (lock) {
        KeepError keep(*this);
        // The result is not looked at: the reply is complete, so a failure to give the lock back
        // does not discard it.
        lock->Release();
    }
    return reply;
}

void CScsiDevice::SendCli(const std::string& command) {
    std::string padded = command;
    if (!(m_rules.padCommand ? PadCommand(padded) : padded.size() <= kMaxCommandText)) {
        SetError("CLI command too long for the diagnostic page", 0);
        return;
    }
    const std::vector<std::uint8_t> piece = commandPage(padded);
    // A failed send stays the device's error, which the reply's read reports.
    if (!m_rules.controllerLock) {
        static_cast<void>(SendDiag(piece.data(), static_cast<std::uint16_t>(piece.size())));
        return;
    }
    CScsiLock lock(*this);
    // Without the lock the command is not sent, and the caller learns of it only through the
    // stored error.
    if (!lock.Acquire()) return;
    static_cast<void>(SendDiag(piece.data(), static_cast<std::uint16_t>(piece.size())));
    KeepError keep(*this);
    lock.Release();
}

int CScsiDevice::WriteBuffer(std::istream& image, std::uint8_t bufferId) {
    auto writeBuffer = [&](std::uint32_t offset, std::uint8_t* data, std::uint32_t length) {
        platform::WriteBufferCdb cdb;
        cdb.bufferId = bufferId;
        cdb.offset.set(offset);
        cdb.length.set(length);
        putCdb(cdb);
        SetupCommand(10, length ? kDataOut : kDataNone, data, static_cast<std::uint16_t>(length));
        int rc = ExecutePassThrough();
        if (rc != kOk) return rc;
        // Pass-through failures are negative and SCSI statuses positive, so the caller can tell
        // them apart in one number.
        return m_scsiStatus == platform::kScsiGood ? 0 : static_cast<int>(m_scsiStatus);
    };

    // A stream read to its end earlier carries the fail bit, with which seekg would do nothing;
    // clearing it first lets the same image be written again.
    image.clear();
    image.seekg(0);
    std::uint32_t offset = 0;
    std::vector<std::uint8_t> piece(m_rules.writeBufferPiece);
    while (image) {
        image.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
        const auto got = static_cast<std::uint32_t>(image.gcount());
        // Reached when the image is a whole number of pieces: 1024 bytes in pieces of 512 need a
        // third read that gets nothing. An image of 1200 bytes goes out as 512, 512 and 176 at
        // offsets 0, 512 and 1024, and the short read ends the loop.
        if (got == 0) break;
        // The closing write commits what arrived: after a failed piece it would load a cut
        // image, so nothing more is sent.
        if (int result = writeBuffer(offset, piece.data(), got); result != 0) return result;
        offset += got;
    }
    return writeBuffer(0, nullptr, 0);
}

// Two entries are the same device when path, target and unit agree; name and kind are not
// compared.
int CScsiDevice::IsInList(const ScsiDeviceEntry& entry, const std::vector<ScsiDeviceEntry>& list) {
    for (const auto& e : list)
        if (e.path == entry.path && e.target == entry.target && e.lun == entry.lun) return 1;
    return 0;
}

namespace {
void fillInquiryParts(ScsiDeviceEntry& e, const std::string& text) {
    e.inquiry = text;
    e.vendor = part(text, 0, 8);
    e.product = part(text, 8, 16);
    e.revision = part(text, 24, 4);
    // Character 28 is inquiry byte 36, as the text starts at byte 8. If a zero byte ended the text
    // earlier, this field and the next are empty.
    e.field1 = part(text, 28, 10);
    e.field2 = part(text, 38, 10);
}
}  // namespace

// Works in two passes over the names, physical drives first and then the units behind each SCSI
// port. Entries are appended without clearing the list, and this object's own device and error are
// not touched.
void CScsiDevice::EnumerateDevices(std::vector<ScsiDeviceEntry>& list, size_t nameBufferSize) {
    // The names come back as one block of zero-terminated names ended by one more zero; a
    // block larger than the buffer fails the query, and nothing is listed.
    const std::vector<std::string> names = platform::scsiDeviceNames();
    // Starts at 1 for the closing zero. The names PhysicalDrive0 and Scsi2: need 1 + 15 + 7 = 23
    // bytes.
    size_t block = 1;
    for (const auto& n : names) block += n.size() + 1;
    if (block > nameBufferSize) return;

    for (const auto& name : names) {
        auto at = name.find("PhysicalDrive");
        // The word is 13 characters long, so the drive's digit stands at offset 13 and a name that
        // ends there has none.
        if (at == std::string::npos || at + 13 >= name.size()) continue;
        const char digit = name[at + 13];
        if (digit < '0' || digit > '9') continue;
        CScsiDevice drive;
        std::string text;
        // A drive that cannot be opened or does not answer is left out, and the search goes on.
        if (drive.OpenPhysicalDrive(digit - '0') == 0 && drive.Inquiry(text) == kOk) {
            ScsiDeviceEntry e;
            e.name = std::string("PhysicalDrive") + digit;
            e.kind = 2;
            e.path = drive.m_path;
            e.target = drive.m_target;
            e.lun = drive.m_lun;
            fillInquiryParts(e, text);
            if (!IsInList(e, list)) list.push_back(e);
        }
        if (drive.IsOpen()) drive.Close();
    }

    for (const auto& name : names) {
        if (name.find("Scsi") == std::string::npos || name.size() <= 4) continue;
        const char digit = name[4];
        // For the name Scsi2: the character at index 4 is 2, which selects the port to open.
        const std::string portPath = std::string("\\\\.\\Scsi") + digit + ":";
        platform::ScsiOpenResult port = platform::openScsiDevice(portPath);
        if (!port) continue;
        platform::ScsiPortInquiry buses = port.device->inquiryData();
        if (buses.systemError != 0) continue;
        for (const auto& bus : buses.buses) {
            for (const auto& unit : bus.units) {
                // Each unit gets a device object with its own handle on the port, while the handle
                // used for the bus data stays open.
                CScsiDevice dev;
                std::string text;
                if (dev.OpenByAddress(portPath, unit.unit.path, unit.unit.target, unit.unit.lun) != 0) continue;
                if (dev.Inquiry(text) == kOk) {
                    char entryName[32];
                    // Port 2 with path 0, target 1 and unit 0 gives SCSI2: PTL010.
                    std::snprintf(entryName, sizeof entryName, "SCSI%c: PTL%d%d%d", digit, unit.unit.path,
                                  unit.unit.target, unit.unit.lun);
                    ScsiDeviceEntry e;
                    e.name = entryName;
                    e.kind = 0;
                    e.path = unit.unit.path;
                    e.target = unit.unit.target;
                    e.lun = unit.unit.lun;
                    e.claimed = unit.claimed ? 1 : 0;
                    fillInquiryParts(e, text);
                    // Added without the IsInList test, so a unit already listed as a physical
                    // drive can appear again with kind 0 and its claimed mark.
                    list.push_back(e);
                }
                dev.Close();
            }
        }
    }
}

}  // namespace kxwin
