// The Fibre Channel adapter's hardware interface as the driver and the emulated adapter
// both see it: the register window, the mailbox, the host interface area and the port
// control block that second-generation (SLI-2) operation places in host memory.
#pragma once
#include <array>
#include <atomic>
#include <bit>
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
// The ring indices in host memory change under the running adapter. The driver reads an index
// with acquire and writes one with release, so that the ring entries behind an index are seen
// whole, as the bus's write ordering guarantees on the machine itself.
inline std::uint32_t getSharedWord(const std::uint8_t* p, std::size_t byteOffset) {
    auto* word = const_cast<std::uint8_t*>(p + byteOffset);
    if (reinterpret_cast<std::uintptr_t>(word) % alignof(std::uint32_t) != 0) return getWord(p, byteOffset);
    const std::uint32_t v = std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(word)).load(std::memory_order_acquire);
    if constexpr (std::endian::native == std::endian::little) return v;
    return (v >> 24) | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | (v << 24);
}
inline void putSharedWord(std::uint8_t* p, std::size_t byteOffset, std::uint32_t v) {
    std::uint8_t* word = p + byteOffset;
    if (reinterpret_cast<std::uintptr_t>(word) % alignof(std::uint32_t) != 0) return putWord(p, byteOffset, v);
    if constexpr (std::endian::native != std::endian::little)
        v = (v >> 24) | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | (v << 24);
    std::atomic_ref<std::uint32_t>(*reinterpret_cast<std::uint32_t*>(word)).store(v, std::memory_order_release);
}
inline std::uint16_t mailboxStatus(const std::uint8_t* mb) {
    return static_cast<std::uint16_t>(mb[2] | mb[3] << 8);
}

// ---- command and response rings -------------------------------------------------------------

// IOCB words: 0-2 a buffer descriptor (size in bits 0-23, flags in 24-31, address low and
// high), 3-5 by command, 6 the I/O tag (bits 0-15) with the login handle or exchange
// (bits 16-31), 7 the last-entry bit (1), the descriptor count (bits 2-3), the status
// (bits 4-7), the command (bits 8-15), the class (bits 16-18).
constexpr std::uint32_t kIocbLastEntry = 0x02;
enum IocbCommand : std::uint8_t {
    kIocbRcvSequence = 0x81,     // a received sequence in a posted buffer
    kIocbXmitSequence = 0x82,    // a sequence (name-server request) to send
    kIocbXmitSequenceCx = 0x83,  // a sequence on an exchange (word 6 bits 16-31); 0x82's answer
    kIocbQueueBuffer = 0x86,     // posts a receive buffer
    kIocbElsRequest = 0x8A,      // answered 0x8A without an exchange, else 0x8B
    kIocbElsRequestCx = 0x8B,
    kIocbRcvElsRequest = 0x8D,   // a received ELS request in a posted buffer
    kIocbAbort = 0x0E,           // answered 0x0E when nothing was aborted, else 0x0F
    kIocbAbortCx = 0x0F,
    kIocbElsResponse = 0x95,
    kIocbTargetSend = 0x9F,      // target mode: data to the initiator of an exchange
    kIocbTargetReceive = 0xA1,   // target mode: data from it
    kIocbTargetResponse = 0xA3,  // target mode: the FCP response that ends the exchange
    kIocbFcpWrite = 0x98,        // answered +1 with an exchange, unchanged without one
    kIocbFcpRead = 0x9A,
    kIocbFcpCommand = 0x9C,
};
// Completion statuses of a response IOCB (word 7 bits 4-7), reasons in word 4 bits 0-7.
constexpr std::uint8_t kIocbSuccess = 0;
constexpr std::uint8_t kIocbFcpResponse = 1;
constexpr std::uint8_t kIocbLocalReject = 3;
constexpr std::uint8_t kLrSequenceTimeout = 0x02;
constexpr std::uint8_t kLrNoResources = 0x11;
constexpr std::uint8_t kLrAborted = 0x16;
constexpr std::uint8_t kLrLoginRequired = 0x18;  // also: FLOGI without a fabric
constexpr std::uint8_t kLrNoDestination = 0x0C;
constexpr std::uint8_t kLrNoExchange = 0x0E;  // a sequence on an exchange the adapter does not hold
// A received frame's IOCB: word 0 bits 0-23 its length, words 1-2 the posted buffer's
// address, word 6 bits 16-31 the exchange to answer on; word 5 the sender's port identifier
// for a received ELS request, the frame type in bits 16-23 for a received sequence.
constexpr unsigned kFrameTypeShift = 16;
constexpr std::uint8_t kFrameTypeEls = 0x01;
constexpr std::uint8_t kFrameTypeFcp = 0x08;
constexpr std::uint8_t kFrameTypeCt = 0x20;
constexpr std::uint8_t kFrameTypeTest = 0xF0;

// ELS codes (first payload byte) and the name-server CT commands.
enum ElsCode : std::uint8_t {
    kElsLsRjt = 0x01, kElsLsAcc = 0x02, kElsPlogi = 0x03, kElsFlogi = 0x04, kElsLogo = 0x05,
    kElsEcho = 0x10, kElsPrli = 0x20, kElsPrlo = 0x21, kElsTprlo = 0x24, kElsPdisc = 0x50,
    kElsRscn = 0x61, kElsScr = 0x62,
};
constexpr std::uint16_t kCtRnnId = 0x0213, kCtRsnnNn = 0x0239, kCtRftId = 0x0217,
                        kCtGidFt = 0x0171, kCtGidPt = 0x01A1, kCtAccept = 0x8002, kCtReject = 0x8001;
constexpr std::uint32_t kFabricPort = 0xFFFFFE, kFabricController = 0xFFFFFD, kNameServer = 0xFFFFFC;
// Service parameters (the 116-byte PLOGI/FLOGI payload): R_A_TOV (ms) at 12, E_D_TOV at 16,
// port name at 20, node name at 28, the class-3 page at 68 (byte 68 bit 7: valid).
constexpr std::size_t kSparmRaTov = 12, kSparmEdTov = 16, kSparmPortName = 20, kSparmNodeName = 28,
                      kSparmClass3 = 68, kSparmReceiveSize = 10;
constexpr std::size_t kElsPayloadLogin = 116;

// READ_LA64 reply: word 1 the event tag, byte 8 the attention type (1 up, 2 down), byte 9
// the topology (1 loop, 2 point-to-point), byte 10 the granted address, byte 11 bit 0 when
// a link-down is to be logged; the 128-byte loop map goes to the descriptor at 16-27.
constexpr std::uint16_t kMbStatusStaleEventTag = 0x1601;  // CLEAR_LA with an old tag

inline std::uint32_t getBe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
inline void putBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

}  // namespace fcadapter
