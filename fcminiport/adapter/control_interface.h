// ORVVLNQA's private control interface, written once for its three parties: the driver that
// answers it, the adapter utility that asks, and the adapter emulator that runs the
// mailboxes passed through it. A request is the 28-byte header, then the code's data; every
// layout is packed, of little-endian fields, and its size and offsets are checked, so that
// the parties cannot drift apart by a byte.
//
// Layouts go to and from bytes with platform::readWire / writeWire (a copy: no byte buffer
// is looked at through a layout pointer).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "fcminiport/adapter/adapter_interface.h"
#include "platform/scsi/scsi_layouts.h"

namespace fcadapter::control {

using platform::Le32;

// A little-endian 16-bit number.
struct Le16 {
    std::uint8_t b[2]{};
    constexpr std::uint16_t get() const { return static_cast<std::uint16_t>(b[0] | b[1] << 8); }
    constexpr void set(std::uint16_t v) {
        b[0] = static_cast<std::uint8_t>(v);
        b[1] = static_cast<std::uint8_t>(v >> 8);
    }
};

// The signature: the driver compares its first six bytes; the last two are not compared.
constexpr char kSignature[] = "QN2000";
constexpr std::size_t kSignatureCompared = sizeof kSignature - 1;

enum Code : std::uint32_t {
    kGetRevision = 0x80000003,
    kReinitialize = 0x80000006,
    kGetAdapterState = 0x80000100,
    kIssueMailbox = 0x80000106,
    kTakeAdapterDown = 0x80000107,
    kReadRegister = 0x80000108,
    kWriteRegister = 0x80000109,
    kReadSlim = 0x8000010A,
    kWriteSlim = 0x8000010B,
    kGetInterfaceLevel = 0x8000010C,
    kEchoTest = 0x8000010E,
    kTransmitTest = 0x8000010F,
    kResetBus = 0x80000110,
    kResetTarget = 0x80000111,
    kForceLip = 0x80000112,
    kNop = 0x80000113,
    kSetTraceWord = 0x80000114,
    kGetParameter = 0x80000115,
    kSetParameters = 0x80000116,
    kListParameters = 0x80000117,
    kEnableTargetMode = 0x80000118,
    kListStringParameters = 0x80000119,
    kGetTargetMapping = 0x8000011A,
};

#pragma pack(push, 1)

// The header every request begins with. The driver reads the signature, the time-out and
// the code only; it compares minimum lengths with the whole request's length.
struct RequestHeader {
    Le32 headerLength{};
    char signature[8]{};
    Le32 timeoutSeconds{};  // 0: 10 s
    Le32 code{};
    Le32 returnCode{};
    Le32 dataLength{};
};

// A mailbox command in the adapter's format (kMailboxSize bytes, of which the adapter reads
// kMailboxAdapterBytes): owner bits (kOwnerAdapter, kOwnerHost), command, completion
// status, then the command's words.
struct MailboxHead {
    std::uint8_t owner = 0;
    std::uint8_t command = 0;
    Le16 status{};
};
constexpr std::size_t kMailboxBytes = kMailboxSize;
using AdapterMailbox = std::array<std::uint8_t, kMailboxBytes>;

// GetRevision: the revision text, NUL-terminated.
struct RevisionReply {
    char text[80]{};
};
constexpr std::size_t kRevisionCopied = 70;

// GetAdapterState.
constexpr std::uint32_t kSnapshotMarker = 0xFF;
struct AdapterSnapshot {
    Le32 ownPortId{};
    Le32 discoveryState{};
    Le32 adapterState{};
    Le32 linkEventTag{};
    Le32 discoveryCompletedOnce{};
    Le32 linkUpDiscovered{};
    Le32 fabricTopology{};
    std::uint8_t reserved28[4]{};
    Le32 linkTimeOut{};
    std::uint8_t reserved36[12]{};
    Le32 queueDepth{};
    std::uint8_t frameSizeMsb = 0;
    std::uint8_t reserved53[7]{};
    Le32 marker{};  // kSnapshotMarker
    std::uint8_t loopMap[128]{};
    Le32 busNumber{};
    Le32 slotNumber{};
    std::uint8_t pciHeader[256]{};
    Le32 registerBase{};  // the memory-mapped register window
    Le32 ioBase{};        // the register window in I/O space
    Le32 slimBase{};      // the adapter's shared-memory window
    std::uint8_t reserved468[8]{};
    Le32 retryInterval{};
    std::uint8_t reserved480[8]{};
};
// The part of the snapshot the utility keeps: up to and with the SLIM window's base.
constexpr std::size_t kSnapshotKeptBytes = offsetof(AdapterSnapshot, slimBase) + sizeof(Le32);

// IssueMailbox, ReadSlim and WriteSlim share one layout: 4,096 bytes (a mailbox, or the
// words moved), then an address and a count.
struct MailboxOrSlimData {
    std::uint8_t bytes[4096]{};
    Le32 address{};  // ReadSlim, WriteSlim
    Le32 count{};    // IssueMailbox: the mailbox's length; ReadSlim, WriteSlim: words
};

// ReadRegister, WriteRegister.
struct RegisterAccess {
    Le32 address{};
    Le32 selector{};  // 0: the memory window first
    Le32 value{};
};

// GetInterfaceLevel, SetTraceWord.
struct WordData {
    Le32 value{};
};

// ForceLip.
struct ForceLipData {
    std::uint8_t loopAddress = 0;
};
constexpr std::size_t kForceLipDataBytes = 488;

// GetParameter: the index asked and the parameter count; the entry of index i follows at
// entries + i.
struct ParamSummaryEntry {
    char name[16]{};
    Le32 minimum{};
    Le32 maximum{};
    Le32 defaultValue{};
    Le32 current{};
};
struct GetParameterHead {
    Le32 index{};
    Le32 count{};
};

// ListParameters: the count, then the entries.
struct DriverParamEntry {
    ParamSummaryEntry summary{};
    Le16 firstFlag{};  // 1: offered to the user
    Le16 secondFlag{};
    char description[80]{};
};
struct ListHead {
    Le32 count{};
};

// ListStringParameters: the count, then the entries.
struct StringParamEntry {
    char name[16]{};
    Le32 maximumLength{};
    Le16 firstFlag{};
    Le16 secondFlag{};
    Le32 destination{};  // the caller's: where in the data the value may go (0: nowhere)
    char description[80]{};
};

// EchoTest.
struct EchoTestData {
    Le32 repetitions{};  // 0: 1
    Le32 completed{};
    Le32 linkEventTag{};
    std::uint8_t mailbox[kMailboxBytes]{};
    Le32 ownPortId{};
    Le32 word{};
    Le32 parameter{};
    std::uint8_t reserved280[4]{};
    std::uint8_t payload[2044]{};
    std::uint8_t answer[2048]{};
    std::uint8_t reserved4376[4]{};
};

// TransmitTest: the counters and results, then the 64 KB pattern.
constexpr std::uint32_t kTransmitRunning = 1, kTransmitLinkDown = 2, kTransmitError = 3;
constexpr std::size_t kTransmitExchanges = 16;
constexpr std::size_t kTransmitPatternBytes = 65'536;
struct TransmitTestData {
    Le32 toReceive{};  // 0: 300; raised to a multiple of 3
    Le32 received{};
    std::uint8_t reserved8 = 0;
    std::uint8_t inFlight = 0;  // 0: 6
    std::uint8_t reserved10[2]{};
    Le32 transmitErrors{};
    Le32 receiveErrors{};
    Le32 sent{};
    Le32 exchangeCount{};
    Le16 exchanges[kTransmitExchanges]{};
    Le32 linkEventTag{};
    std::uint8_t mailbox[kMailboxBytes]{};
    Le32 ownPortId{};
    Le32 word{};
    Le32 parameter{};
    Le32 result{};
};
struct TransmitTestRequest {
    TransmitTestData head{};
    std::uint8_t pattern[kTransmitPatternBytes]{};
};

// EnableTargetMode.
struct TargetModeData {
    char vendor[8]{};
    char product[16]{};
    std::uint8_t peripheral = 0;
    char revision[4]{};
    std::uint8_t reserved29[3]{};
    Le32 bufferOffset{};
    Le32 capacity{};   // out
    Le32 storageId{};  // out
};

// GetTargetMapping.
constexpr std::uint32_t kMappingInUse = 1, kMappingLoggedIn = 2, kMappingLinkDown = 4;
struct TargetMappingData {
    Le32 path{};
    Le32 target{};
    Le32 reserved8{};
    Le32 flags{};
    Le32 portId{};
    std::uint8_t nodeName[8]{};
    std::uint8_t portName[8]{};
};

#pragma pack(pop)

constexpr std::size_t kHeaderBytes = sizeof(RequestHeader);
// The most a request carries: the transmit test's.
constexpr std::size_t kLargestRequestBytes = kHeaderBytes + sizeof(TransmitTestRequest);

static_assert(sizeof(Le16) == 2);
static_assert(sizeof(RequestHeader) == 28);
static_assert(offsetof(RequestHeader, signature) == 4 && offsetof(RequestHeader, timeoutSeconds) == 12 &&
              offsetof(RequestHeader, code) == 16 && offsetof(RequestHeader, dataLength) == 24);
static_assert(sizeof(MailboxHead) == 4);
static_assert(sizeof(RevisionReply) == 80);
static_assert(sizeof(AdapterSnapshot) == 488);
static_assert(offsetof(AdapterSnapshot, linkTimeOut) == 32 && offsetof(AdapterSnapshot, queueDepth) == 48 &&
              offsetof(AdapterSnapshot, frameSizeMsb) == 52 && offsetof(AdapterSnapshot, marker) == 60 &&
              offsetof(AdapterSnapshot, loopMap) == 64 && offsetof(AdapterSnapshot, busNumber) == 192 &&
              offsetof(AdapterSnapshot, pciHeader) == 200 && offsetof(AdapterSnapshot, registerBase) == 456 &&
              offsetof(AdapterSnapshot, ioBase) == 460 && offsetof(AdapterSnapshot, slimBase) == 464 &&
              offsetof(AdapterSnapshot, retryInterval) == 476);
static_assert(kSnapshotKeptBytes == 468);
static_assert(sizeof(MailboxOrSlimData) == 4104 && offsetof(MailboxOrSlimData, address) == 4096 &&
              offsetof(MailboxOrSlimData, count) == 4100);
static_assert(sizeof(RegisterAccess) == 12 && offsetof(RegisterAccess, value) == 8);
static_assert(sizeof(ParamSummaryEntry) == 32 && offsetof(ParamSummaryEntry, current) == 28);
static_assert(sizeof(GetParameterHead) == 8);
static_assert(sizeof(DriverParamEntry) == 116 && offsetof(DriverParamEntry, firstFlag) == 32 &&
              offsetof(DriverParamEntry, secondFlag) == 34 && offsetof(DriverParamEntry, description) == 36);
static_assert(sizeof(StringParamEntry) == 108 && offsetof(StringParamEntry, destination) == 24 &&
              offsetof(StringParamEntry, description) == 28);
static_assert(sizeof(EchoTestData) == 4380 && offsetof(EchoTestData, mailbox) == 12 &&
              offsetof(EchoTestData, ownPortId) == 268 && offsetof(EchoTestData, word) == 272 &&
              offsetof(EchoTestData, parameter) == 276 && offsetof(EchoTestData, payload) == 284 &&
              offsetof(EchoTestData, answer) == 2328);
static_assert(sizeof(TransmitTestData) == 336 && offsetof(TransmitTestData, inFlight) == 9 &&
              offsetof(TransmitTestData, transmitErrors) == 12 && offsetof(TransmitTestData, exchangeCount) == 24 &&
              offsetof(TransmitTestData, exchanges) == 28 && offsetof(TransmitTestData, linkEventTag) == 60 &&
              offsetof(TransmitTestData, mailbox) == 64 && offsetof(TransmitTestData, ownPortId) == 320 &&
              offsetof(TransmitTestData, result) == 332);
static_assert(sizeof(TransmitTestRequest) == 65'872 && kLargestRequestBytes == 65'900);
static_assert(sizeof(TargetModeData) == 44 && offsetof(TargetModeData, peripheral) == 24 &&
              offsetof(TargetModeData, revision) == 25 && offsetof(TargetModeData, bufferOffset) == 32 &&
              offsetof(TargetModeData, capacity) == 36 && offsetof(TargetModeData, storageId) == 40);
static_assert(sizeof(TargetMappingData) == 36 && offsetof(TargetMappingData, flags) == 12 &&
              offsetof(TargetMappingData, nodeName) == 20 && offsetof(TargetMappingData, portName) == 28);

// Each code with the least length of a request (header and data) the driver takes.
struct CodeRow {
    Code code;
    std::uint32_t minimum;
};
constexpr std::uint32_t withHeader(std::size_t dataBytes) { return static_cast<std::uint32_t>(kHeaderBytes + dataBytes); }
constexpr CodeRow kCodes[] = {
    {kGetRevision, withHeader(sizeof(RevisionReply))},
    {kReinitialize, 0},
    {kGetAdapterState, withHeader(sizeof(AdapterSnapshot))},
    {kIssueMailbox, withHeader(sizeof(MailboxOrSlimData))},
    {kTakeAdapterDown, 0},
    {kReadRegister, withHeader(sizeof(RegisterAccess))},
    {kWriteRegister, withHeader(sizeof(RegisterAccess))},
    {kReadSlim, withHeader(sizeof(MailboxOrSlimData))},
    {kWriteSlim, withHeader(sizeof(MailboxOrSlimData))},
    {kGetInterfaceLevel, withHeader(sizeof(WordData))},
    {kEchoTest, withHeader(sizeof(EchoTestData))},
    {kTransmitTest, withHeader(sizeof(TransmitTestRequest))},
    {kResetBus, 0},
    {kResetTarget, 0},
    {kForceLip, withHeader(kForceLipDataBytes)},
    {kNop, 0},
    {kSetTraceWord, withHeader(sizeof(WordData))},
    {kGetParameter, withHeader(sizeof(GetParameterHead))},
    {kSetParameters, withHeader(1)},
    {kListParameters, withHeader(sizeof(ListHead))},
    {kEnableTargetMode, withHeader(sizeof(TargetModeData))},
    {kListStringParameters, withHeader(sizeof(ListHead))},
    {kGetTargetMapping, withHeader(sizeof(TargetMappingData))},
};
static_assert(kCodes[0].minimum == 108 && kCodes[2].minimum == 516 && kCodes[3].minimum == 4132 &&
              kCodes[5].minimum == 40 && kCodes[9].minimum == 32 && kCodes[10].minimum == 4408 &&
              kCodes[14].minimum == 516 && kCodes[17].minimum == 36 && kCodes[18].minimum == 29 &&
              kCodes[19].minimum == 32 && kCodes[20].minimum == 72 && kCodes[22].minimum == 64);

// The data of a request: the bytes after its header.
inline std::span<std::uint8_t> dataOf(std::span<std::uint8_t> request) {
    return request.size() > kHeaderBytes ? request.subspan(kHeaderBytes) : std::span<std::uint8_t>{};
}

// The i-th entry of a table of `Entry` that starts `head` bytes into `data`.
template <class Entry>
std::span<std::uint8_t> entryAt(std::span<std::uint8_t> data, std::size_t head, std::size_t i) {
    const std::size_t at = head + sizeof(Entry) * i;
    return at < data.size() ? data.subspan(at) : std::span<std::uint8_t>{};
}

}  // namespace fcadapter::control
