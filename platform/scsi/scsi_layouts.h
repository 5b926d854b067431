// The wire layouts the programs and the controller emulator exchange over SCSI, written once:
// the command blocks, the mode parameter headers, the controller's lock page 0x20 and the
// header of its CLI diagnostic page 0x80. Every layout is packed and its size checked, so that
// the window programs, the agent and the emulator cannot drift apart by a byte.
//
// A layout goes to and from bytes with wireBytes / readWire / writeWire (a copy: no byte
// buffer is ever looked at through a layout pointer).
#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "platform/base/clock.h"
#include "platform/scsi/scsi_types.h"

namespace platform {

// A big-endian number of N bytes, as SCSI carries lengths and offsets.
template <std::size_t N>
struct BigEndian {
    std::uint8_t b[N]{};
    constexpr std::uint32_t get() const {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < N; ++i) v = (v << 8) | b[i];
        return v;
    }
    constexpr void set(std::uint32_t v) {
        for (std::size_t i = N; i-- > 0; v >>= 8) b[i] = static_cast<std::uint8_t>(v);
    }
};
using Be16 = BigEndian<2>;
using Be24 = BigEndian<3>;

// A little-endian 32-bit number: the lock page's own fields, as its owners have always
// written them.
struct Le32 {
    std::uint8_t b[4]{};
    constexpr std::uint32_t get() const {
        return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
               std::uint32_t{b[3]} << 24;
    }
    constexpr void set(std::uint32_t v) {
        for (auto& x : b) x = static_cast<std::uint8_t>(v), v >>= 8;
    }
};

#pragma pack(push, 1)

// ---- command blocks ----

struct TestUnitReadyCdb {
    std::uint8_t op = kOpTestUnitReady;
    std::uint8_t reserved[4]{};
    std::uint8_t control = 0;
};

struct StartStopUnitCdb {
    std::uint8_t op = kOpStartStopUnit;
    std::uint8_t immediate = 0;
    std::uint8_t reserved[2]{};
    std::uint8_t start = 0;  // bit 0: start the unit
    std::uint8_t control = 0;
};

struct InquiryCdb {
    std::uint8_t op = kOpInquiry;
    std::uint8_t evpd = 0;
    std::uint8_t page = 0;
    Be16 allocation{};
    std::uint8_t control = 0;
};

constexpr std::uint8_t kModeSenseNoBlockDescriptors = 0x08;
constexpr std::uint8_t kPageFormat = 0x10;  // MODE SELECT and SEND DIAGNOSTIC

struct ModeSense6Cdb {
    std::uint8_t op = kOpModeSense6;
    std::uint8_t flags = 0;
    std::uint8_t pageCode = 0;  // bits 0-5 the page, 6-7 the kind of values
    std::uint8_t subpage = 0;
    std::uint8_t allocation = 0;
    std::uint8_t control = 0;
};

struct ModeSense10Cdb {
    std::uint8_t op = kOpModeSense10;
    std::uint8_t flags = 0;
    std::uint8_t pageCode = 0;
    std::uint8_t subpage = 0;
    std::uint8_t reserved[3]{};
    Be16 allocation{};
    std::uint8_t control = 0;
};

struct ModeSelect6Cdb {
    std::uint8_t op = kOpModeSelect6;
    std::uint8_t flags = kPageFormat;
    std::uint8_t reserved[2]{};
    std::uint8_t parameterLength = 0;
    std::uint8_t control = 0;
};

struct ModeSelect10Cdb {
    std::uint8_t op = kOpModeSelect10;
    std::uint8_t flags = kPageFormat;
    std::uint8_t reserved[5]{};
    Be16 parameterLength{};
    std::uint8_t control = 0;
};

struct SendDiagnosticCdb {
    std::uint8_t op = kOpSendDiagnostic;
    std::uint8_t flags = kPageFormat;
    std::uint8_t reserved = 0;
    Be16 parameterLength{};
    std::uint8_t control = 0;
};

struct ReceiveDiagnosticCdb {
    std::uint8_t op = kOpReceiveDiagnostic;
    std::uint8_t pageCodeValid = 0;
    std::uint8_t pageCode = 0;
    Be16 allocation{};
    std::uint8_t control = 0;
};

constexpr std::uint8_t kWriteBufferDownloadAndSave = 0x05;

// The agent has always sent a 32-bit offset from byte 2 on; its images are far below 16 MB,
// so the byte it shares with the buffer id is 0 there.
struct WriteBufferCdb {
    std::uint8_t op = kOpWriteBuffer;
    std::uint8_t mode = kWriteBufferDownloadAndSave;
    std::uint8_t bufferId = 0;
    Be24 offset{};
    Be24 length{};
    std::uint8_t control = 0;
};

// ---- mode parameters ----

struct ModeHeader6 {
    std::uint8_t dataLength = 0;
    std::uint8_t mediumType = 0;
    std::uint8_t deviceSpecific = 0;
    std::uint8_t blockDescriptorLength = 0;
};

struct ModeHeader10 {
    Be16 dataLength{};
    std::uint8_t mediumType = 0;
    std::uint8_t deviceSpecific = 0;
    std::uint8_t reserved[2]{};
    Be16 blockDescriptorLength{};
};

struct BlockDescriptor {
    std::uint8_t density = 0;
    Be24 blocks{};
    std::uint8_t reserved = 0;
    Be24 blockLength{};
};

// ---- the controller's lock, vendor mode page 0x20 ----

constexpr std::uint8_t kLockPageCode = 0x20;
constexpr std::uint8_t kLockHeld = 0x01;  // in LockPage::flags

// Who holds the lock: the host's IPv4 address in network order and a process number.
struct LockOwner {
    std::uint8_t address[4]{};
    Le32 processId{};
};

struct LockPage {
    std::uint8_t pageCode = kLockPageCode;
    std::uint8_t pageLength = 0;  // bytes after this one
    std::uint8_t flags = 0;
    LockOwner owner{};
    Le32 lockTime{};               // the holder's lock time, with the owner its identity
    std::uint8_t reserved[5]{};
    Le32 refreshCount{};           // raised on every refresh while a long reply runs
    std::uint8_t vendor[10]{};
};
// A holder is alive while any of these bytes changes; a page shorter than the counter's end
// cannot carry the lock.
constexpr std::size_t kLockPageBytes = 34;
constexpr std::size_t kLockPageMinBytes = offsetof(LockPage, refreshCount) + sizeof(Le32);

// ---- the CLI exchange, diagnostic page 0x80 ----

constexpr std::uint8_t kCliPageCode = 0x80;
// DiagPageHeader::kind of a page sent to the controller.
constexpr std::uint8_t kCliKindContinue = 1;
constexpr std::uint8_t kCliKindCommand = 2;
// DiagPageHeader::kind of a page received: more pieces follow, or this one was the last.
constexpr std::uint8_t kCliKindMore = 0;
constexpr std::uint8_t kCliKindLast = 2;

struct DiagPageHeader {
    std::uint8_t pageCode = kCliPageCode;
    std::uint8_t reserved = 0;
    Be16 pageLength{};         // bytes after this field: kind, pause and the text
    std::uint8_t kind = 0;
    std::uint8_t pause = 0;    // received: tenths of a second to wait before the next read
};

#pragma pack(pop)

static_assert(sizeof(TestUnitReadyCdb) == 6);
static_assert(sizeof(StartStopUnitCdb) == 6);
static_assert(sizeof(InquiryCdb) == 6);
static_assert(sizeof(ModeSense6Cdb) == 6);
static_assert(sizeof(ModeSense10Cdb) == 10);
static_assert(sizeof(ModeSelect6Cdb) == 6);
static_assert(sizeof(ModeSelect10Cdb) == 10);
static_assert(sizeof(SendDiagnosticCdb) == 6);
static_assert(sizeof(ReceiveDiagnosticCdb) == 6);
static_assert(sizeof(WriteBufferCdb) == 10);
static_assert(sizeof(ModeHeader6) == 4);
static_assert(sizeof(ModeHeader10) == 8);
static_assert(sizeof(BlockDescriptor) == 8);
static_assert(sizeof(LockOwner) == 8);
static_assert(sizeof(LockPage) == kLockPageBytes);
static_assert(offsetof(LockPage, flags) == 2 && offsetof(LockPage, owner) == 3 &&
              offsetof(LockPage, lockTime) == 11 && offsetof(LockPage, refreshCount) == 20);
static_assert(kLockPageMinBytes == 24);
static_assert(sizeof(DiagPageHeader) == 6);

template <class T>
concept WireLayout = std::is_trivially_copyable_v<T> && std::alignment_of_v<T> == 1;

template <WireLayout T>
std::array<std::uint8_t, sizeof(T)> wireBytes(const T& v) {
    return std::bit_cast<std::array<std::uint8_t, sizeof(T)>>(v);
}
// The layout from the first bytes; bytes missing at the end read as zero.
template <WireLayout T>
T readWire(std::span<const std::uint8_t> bytes) {
    T v{};
    std::array<std::uint8_t, sizeof(T)> raw{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), sizeof(T)), raw.begin());
    std::memcpy(&v, raw.data(), sizeof(T));
    return v;
}
// Writes the layout over the first bytes, as many as there is room for.
template <WireLayout T>
void writeWire(std::span<std::uint8_t> out, const T& v) {
    const auto raw = wireBytes(v);
    std::copy_n(raw.begin(), std::min(out.size(), raw.size()), out.begin());
}

}  // namespace platform
