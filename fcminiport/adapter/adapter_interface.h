// The Fibre Channel adapter's hardware interface as the driver and the emulated adapter
// both see it: the register window, the mailbox, the host interface area and the port
// control block that second-generation (SLI-2) operation places in host memory.
#pragma once
#include <array>
#include <cstdint>

namespace fcadapter {

// PCI device ids of the adapter family, in the order the driver registers for them.
constexpr std::array<std::uint16_t, 6> kDeviceIds = {0x1AE5, 0xF700, 0xF800, 0xF900, 0xF085, 0xF095};

// Configuration-space offsets of the base address registers: the shared memory (SLIM)
// window, the register window and the I/O window, with unused upper halves between them.
constexpr std::uint8_t kBarSlim = 0x10;
constexpr std::uint8_t kBarSlimHigh = 0x14;
constexpr std::uint8_t kBarRegisters = 0x18;
constexpr std::uint8_t kBarRegistersHigh = 0x1C;
constexpr std::uint8_t kBarIo = 0x20;
constexpr std::uint32_t kSlimSize = 4096;
constexpr std::uint32_t kRegisterWindowSize = 256;
constexpr std::uint32_t kIoWindowSize = 256;

// Registers (offsets in the register window).
constexpr std::uint32_t kRegHostAttention = 0;
constexpr std::uint32_t kRegChipAttention = 4;
constexpr std::uint32_t kRegHostStatus = 8;
constexpr std::uint32_t kRegHostControl = 12;

// Host attention bits.
constexpr std::uint32_t kHaErrorAttention = 0x80000000;
constexpr std::uint32_t kHaMailboxAttention = 0x40000000;
constexpr std::uint32_t kHaLinkAttention = 0x20000000;
constexpr std::uint32_t kHaRing1Attention = 0x80;
constexpr std::uint32_t kHaRing0Attention = 0x08;

// Chip attention: a mailbox handed over; 0x08 << (4 * ring) for new ring commands.
constexpr std::uint32_t kCaMailbox = 0x40000000;
constexpr std::uint32_t kCaRing0 = 0x08;

// Host status.
constexpr std::uint32_t kHsMailboxReady = 0x00400000;
constexpr std::uint32_t kHsFirmwareReady = 0x00800000;
constexpr std::uint32_t kHsReady = kHsMailboxReady | kHsFirmwareReady;
constexpr std::uint32_t kHsErrorBits = 0x80000000;

// Host control.
constexpr std::uint32_t kHcErrorInterrupt = 0x80000000;
constexpr std::uint32_t kHcLinkInterrupt = 0x20000000;
constexpr std::uint32_t kHcReset = 0x08000000;
constexpr std::uint32_t kHcMailboxTimedOut = 0x04000000;
constexpr std::uint32_t kHcRing1Interrupt = 0x04;
constexpr std::uint32_t kHcRing0Interrupt = 0x02;
constexpr std::uint32_t kHcMailboxInterrupt = 0x01;

// Mailbox: byte 0 owner bits, byte 1 command, bytes 2-3 status, words from byte 4.
constexpr std::size_t kMailboxSize = 256;
constexpr std::size_t kMailboxAdapterBytes = 128;
constexpr std::uint8_t kOwnerAdapter = 0x01;  // cleared by the adapter when done
constexpr std::uint8_t kOwnerHost = 0x02;     // cleared by the driver after reading

enum MailboxCommand : std::uint8_t {
    kMbReadNv = 0x02,
    kMbInitLink = 0x05,
    kMbConfigLink = 0x07,
    kMbConfigRing = 0x09,
    kMbResetRing = 0x0A,
    kMbReadConfig = 0x0B,
    kMbReadRev = 0x11,
    kMbReadLinkStatus = 0x12,
    kMbUnregLogin = 0x14,
    kMbClearLa = 0x16,
    kMbRestart = 0x1A,
    kMbSetMask = 0x20,
    kMbSetSlim = 0x21,
    kMbConfigPort = 0x88,
    kMbReadSparm64 = 0x8D,
    kMbRegLogin64 = 0x93,
    kMbReadLa64 = 0x95,
    kMbSetIeeeAddress = 0x98,
};

// Completion statuses the adapter gives.
constexpr std::uint16_t kMbStatusSuccess = 0;
constexpr std::uint16_t kMbStatusRefused = 0x0002;       // a command the adapter will not run
constexpr std::uint16_t kMbStatusSpeedNotOffered = 0x11;  // INIT_LINK at a speed it lacks
constexpr std::uint16_t kMbStatusBadCommand = 0x0100;

// READ_REV: request byte 7 bit 7; reply byte 7 bit 6 when SLI-2 is offered, word 2 the
// interface revision, the SLI-2 check word at byte 72 (not 0), the feature level at byte 27,
// the model letter at byte 76 and the firmware version text at bytes 80-95.
constexpr std::size_t kRevFeatureLevel = 27;
constexpr std::size_t kRevCheckWord = 72;
constexpr std::size_t kRevModelLetter = 76;
constexpr std::size_t kRevFirmwareText = 80;
constexpr std::size_t kRevFirmwareTextLength = 16;
constexpr std::uint32_t kRevNo64BitDma = 0x1002106D;

// READ_NV: words 5 and 6 feed the CONFIG_PORT authentication word; bytes 28-35 port name.
constexpr std::size_t kNvPortName = 28;
// READ_CONFIG: byte 36 bit 3 when 2 Gb/s is offered.
constexpr std::size_t kConfigSpeeds = 36;

// The boot code's topology hint: "BIOS" and a hint byte at this SLIM offset.
constexpr std::uint32_t kSlimBiosHint = 0xC00;

// Host interface (SLI-2) area, offsets from its base.
constexpr std::uint32_t kSliMailbox = 0;
constexpr std::uint32_t kSliHostIndices = 128;     // 8 per ring: command put, response get
constexpr std::uint32_t kSliAdapterIndices = 224;  // 8 per ring: command get, response put
constexpr std::uint32_t kSliRing0Commands = 256;
constexpr std::uint32_t kSliRing0Responses = 3456;
constexpr std::uint32_t kSliRing1Commands = 6656;
constexpr std::uint32_t kSliRing1Responses = 7296;
constexpr std::uint32_t kSliAreaSize = 7936;
constexpr std::uint32_t kRing0Entries = 100;
constexpr std::uint32_t kRing1Entries = 20;
constexpr std::uint32_t kIocbSize = 32;

// Port control block: 20 little-endian words.
constexpr std::size_t kPcbWords = 20;
constexpr std::size_t kPcbSize = kPcbWords * 4;

// Adapter memory addresses the driver sets with SET_SLIM at initialisation.
constexpr std::uint32_t kSlimAddrTrafficCop = 0x50797;
constexpr std::uint32_t kSlimAddrLinkUp = 0x52198;
constexpr std::uint32_t kSlimAddrOption10 = 0x60700;

inline std::uint32_t getWord(const std::uint8_t* p, std::size_t byteOffset) {
    p += byteOffset;
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline void putWord(std::uint8_t* p, std::size_t byteOffset, std::uint32_t v) {
    p += byteOffset;
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}
inline std::uint16_t mailboxStatus(const std::uint8_t* mb) {
    return static_cast<std::uint16_t>(mb[2] | mb[3] << 8);
}

}  // namespace fcadapter
