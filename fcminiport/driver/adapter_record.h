// The per-adapter record, kept in the port driver's device extension: the mapped windows,
// the parameters, the PCI header copy, and from the adapter state on everything that each
// initialisation builds afresh. The tag table (and in the normal instance the per-LUN
// command counters) follow the record in the extension.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "fcminiport/driver/driver_params.h"
#include "platform/scsiport/miniport.h"

namespace orvvlnqa {

using platform::scsiport::MappedAddress;
using platform::scsiport::PhysicalAddress;

// Extension sizes of the two instances, and their tag counts and ELS contexts.
constexpr std::uint32_t kRecordSizeNormal = 293'256;
constexpr std::uint32_t kRecordSizeDump = 25'608;
constexpr std::uint32_t kTagsNormal = 640;
constexpr std::uint32_t kTagsDump = 256;
constexpr std::uint32_t kElsContextsNormal = 4;
constexpr std::uint32_t kElsContextsDump = 1;
constexpr std::uint32_t kRequestExtensionSize = 3'172;
constexpr std::uint32_t kTargetSlots = 256;
constexpr std::uint32_t kLunsPerSlot = 255;

// Tags above the I/O tags, relative to N (the number of I/O tags).
constexpr std::uint32_t kTagTestReceive = 1;
constexpr std::uint32_t kTagEcho = 2;
constexpr std::uint32_t kTagRing0Receive = 3;  // three
constexpr std::uint32_t kTagEls = 7;           // the ELS contexts
constexpr std::uint32_t kTagTargetReceive = 12;  // eight
constexpr std::uint32_t kTagsAboveN = 20;

// Tag states.
constexpr std::uint16_t kTagFree = 1;
constexpr std::uint16_t kTagInUse = 2;
constexpr std::uint16_t kTagAborted = 3;
constexpr std::uint16_t kTagReserved = 4;

struct TagEntry {
    std::uint32_t next;       // free-list link
    std::uint32_t context;    // owning context (0: none)
    std::uint16_t field1;
    std::uint16_t field2;
    std::uint16_t state;
    std::uint16_t reserved;
};
static_assert(sizeof(TagEntry) == 16);

constexpr std::uint16_t kNoLogin = 0xFFFE;

struct TargetSlot {
    std::uint16_t state;          // 1 free or absent
    std::uint16_t rejectCount;
    std::uint16_t flags;
    std::uint16_t loginHandle;
    std::uint32_t portId;
    std::uint8_t portName[8];
    std::uint8_t nodeName[8];
};
static_assert(sizeof(TargetSlot) == 28);

// Adapter states.
constexpr std::uint32_t kAdapterReady = 1;
constexpr std::uint32_t kAdapterInitialising = 2;
constexpr std::uint32_t kAdapterLinkDown = 4;
constexpr std::uint32_t kAdapterTakenDown = 5;
constexpr std::uint32_t kDiscoveryReady = 48;

// Flags word.
constexpr std::uint32_t kFlagLinkUpDiscovered = 1u << 0;
constexpr std::uint32_t kFlagFabric = 1u << 1;        // point-to-point or fabric
constexpr std::uint32_t kFlagNoFabric = 1u << 2;      // loop addresses are scanned
constexpr std::uint32_t kFlagLinkReinit = 1u << 3;
constexpr std::uint32_t kFlagReadLaPending = 1u << 4;
constexpr std::uint32_t kFlagInitLinkPending = 1u << 6;
constexpr std::uint32_t kFlagFullRediscovery = 1u << 7;
constexpr std::uint32_t kFlagSli2Active = 1u << 8;
constexpr std::uint32_t kFlagMailboxBusy = 1u << 9;
constexpr std::uint32_t kFlagTprloPending = 1u << 10;
constexpr std::uint32_t kFlagInitLinkIssued = 1u << 11;
constexpr std::uint32_t kFlagLinkPhysicallyUp = 1u << 12;
constexpr std::uint32_t kFlagFeatureLevel2 = 1u << 14;
constexpr std::uint32_t kFlagBusyWhileDown = 1u << 15;

// Target slot flags.
constexpr std::uint16_t kSlotLoginRegistered = 1u << 0;
constexpr std::uint16_t kSlotPrliAccepted = 3u << 1;
constexpr std::uint16_t kSlotLoggedIn = 1u << 3;
constexpr std::uint16_t kSlotMapped = 1u << 4;
constexpr std::uint16_t kSlotNodeTimer = 1u << 5;
constexpr std::uint16_t kSlotRemovalPending = 1u << 6;
constexpr std::uint16_t kSlotChanged = 1u << 7;
constexpr std::uint16_t kSlotFlatLun = 1u << 8;
constexpr std::uint16_t kSlotFcp2 = 1u << 9;
constexpr std::uint16_t kSlotLoginBits = kSlotLoginRegistered | 1u << 1 | kSlotLoggedIn;

// Option-word bits of the parameters the set-up reads.
constexpr std::uint32_t kOptRwTest = 1u << 5;
constexpr std::uint32_t kOptSimulateDevice = 1u << 4;
constexpr std::uint32_t kOptScanDown = 1u << 7;
constexpr std::uint32_t kOptTrafficCop = 1u << 10;
constexpr std::uint32_t kOptInitialDelay = 1u << 22;
constexpr std::uint32_t kOptMapBus0 = 1u << 28;
constexpr std::uint32_t kOptCrfIntrpt = 1u << 29;
constexpr std::uint32_t kOptRetryIoTimeOut = 1u << 2;
constexpr std::uint32_t kOptRegFcpType = 1u << 3;
constexpr std::uint32_t kOptSnsAll = 1u << 6;
constexpr std::uint32_t kOptQueueTarget = 1u << 11;
constexpr std::uint32_t kOptRetryNodePurge = 1u << 12;
constexpr std::uint32_t kOptElsTimeOut = 1u << 14;
constexpr std::uint32_t kOptLogErrors = 1u << 15;
constexpr std::uint32_t kOptResetFF = 1u << 16;
constexpr std::uint32_t kOptHardAddress = 1u << 21;
constexpr std::uint32_t kOptMapNodeName = 1u << 23;
constexpr std::uint32_t kOptLipFFrecovery = 1u << 24;
constexpr std::uint32_t kOptSendEcho = 1u << 13;
constexpr std::uint32_t kOptResetTprlo = 1u << 17;
// NerithOption bit 9: after CLEAR_LA, REPORT LUNS to each logged-in target (flat LUN addressing).
constexpr std::uint32_t kNerithReportLuns = 1u << 9;
constexpr unsigned kOptClassShift = 0;
constexpr unsigned kOptTopologyShift = 8;
constexpr unsigned kOptTargetEnableShift = 18;
constexpr unsigned kOptDiscoveryDelayShift = 25;
constexpr unsigned kOptQueueActionShift = 30;

// Layout of the uncached block.
namespace uncached {
constexpr std::uint32_t kOwnServiceParams = 0;
constexpr std::uint32_t kFabricServiceParams = 112;
constexpr std::uint32_t kNameServerServiceParams = 224;
constexpr std::uint32_t kReceiveContexts = 336;  // three of kRequestExtensionSize
constexpr std::uint32_t kEchoContext = kReceiveContexts + 3 * kRequestExtensionSize;
constexpr std::uint32_t kLoopMap = kEchoContext + kRequestExtensionSize;
constexpr std::uint32_t kPortControlBlock = kLoopMap + 128;
constexpr std::uint32_t kSliAreaPart = kPortControlBlock + 80;  // the area starts at its first 32-byte boundary
constexpr std::uint32_t kEchoBuffers = kSliAreaPart + 32 + 7936;  // request and answer, 2,048 each
constexpr std::uint32_t kElsContexts = 25'468;
constexpr std::uint32_t kBaseNormal = kElsContexts + kElsContextsNormal * kRequestExtensionSize;
constexpr std::uint32_t kBaseDump = kElsContexts + kElsContextsDump * kRequestExtensionSize;
constexpr std::uint32_t kTestBuffer = 131'072;  // 64 KB aligned to 2 KB
constexpr std::uint32_t kTargetReceiveBuffers = 8 * kRequestExtensionSize;
static_assert(kEchoBuffers + 2 * 2048 <= kElsContexts);
static_assert(kBaseNormal == 38'156 && kBaseDump == 28'640);
}  // namespace uncached

struct RingState {
    std::uint8_t* commands;
    std::uint8_t* responses;
    PhysicalAddress commandsPhys;
    PhysicalAddress responsesPhys;
    std::uint32_t commandEntries;
    std::uint32_t responseEntries;
    std::uint32_t commandPut;
    std::uint32_t responseGet;
    struct RequestContext* waitingHead;
    struct RequestContext* waitingTail;
};

// What an ELS context is doing during discovery.
struct ElsState {
    std::uint8_t busy;       // an exchange is out
    std::uint8_t code;       // the ELS (or 0 for a name-server request) it sent
    std::uint8_t retries;    // time-outs left
    std::uint8_t rejects;    // busy rejects taken
    std::uint16_t work;      // the work-array entry it serves (0xFFFF: none)
    std::uint16_t parked;    // waiting for the timer to send it again
    std::uint32_t destination;
    std::uint16_t ctCommand;
    std::uint16_t reserved;
};

constexpr std::uint32_t kAffectedPorts = 256;
constexpr std::uint32_t kAffectedAreas = 10;

// Everything initialisation builds afresh (cleared from the adapter state on).
struct AdapterRuntime {
    std::uint32_t adapterState;
    std::uint32_t discoveryState;
    std::uint32_t flags;
    std::uint32_t ownPortId;
    std::uint32_t linkEventTag;
    std::uint32_t edTov;  // milliseconds
    std::uint32_t raTov;  // seconds
    std::uint32_t savedHostControl;
    std::uint8_t portName[8];
    std::uint32_t freeHead;
    std::uint32_t freeTail;
    std::uint32_t abortedTags;
    TargetSlot slots[kTargetSlots];
    TargetSlot fabric;
    TargetSlot nameServer;
    TargetSlot testLogin;
    TargetSlot work[kTargetSlots];  // the node array's shadow, discovery's work array
    RingState rings[2];
    std::uint32_t ringCount;
    std::uint8_t* sliArea;
    PhysicalAddress sliAreaPhys;
    std::uint8_t* testBuffer;
    std::uint8_t* targetStorage;
    std::uint8_t* targetReceive;
    std::uint32_t linkDownTime;
    std::uint32_t tickCount;
    bool discoveryCompletedOnce;
    bool sli2Path;  // mailbox completions come in host memory once SLI-2 runs
    char symbolicName[256];

    // Discovery.
    ElsState els[kElsContextsNormal];
    std::uint32_t elsOutstanding;
    std::uint32_t nextCandidate;
    std::uint32_t nsStep;          // the name-server request of state 41/42 in progress
    std::uint32_t discoveryDelay;  // seconds left before the candidate list is built
    bool rediscovery;              // a state-change rediscovery runs (state 47)
    bool resetInProgress;
    bool dumpLink;
    std::uint8_t busMarks;         // buses to report as changed (bit per bus)
    std::uint32_t affectedPorts[kAffectedPorts];
    std::uint32_t affectedCount;
    std::uint32_t affectedAreas[kAffectedAreas];
    std::uint32_t areaCount;

    // Timer.
    std::uint32_t busyCount[3];  // link re-initialisation, INIT_LINK, link-attention read
    std::uint32_t hardLinkDownTime;
    std::uint32_t nsQueryTime;
    std::uint32_t ringStall;             // seconds ring 0's waiting queue has not moved
    const void* ringStallHead;           // its head at the last look
    std::uint32_t mailboxStuck;          // seconds the outstanding mailbox has not changed
    std::uint32_t mailboxSeen;           // its first word at the last look
    bool echoBusy;                       // the periodic echo is out
    struct RequestContext* transmitTest; // the transmit test that runs (its control request)
    std::uint32_t transmitAge;           // seconds it has run
    std::uint16_t transmitExchangesOut;  // its recorded exchanges a sequence is out on (bit per entry)
    platform::scsiport::Srb* heldRequest;  // before the first discovery
    std::uint32_t heldWait;
    std::uint8_t heldAddress[4];  // its path, target, LUN and queue tag (0xFF: untagged)
};

struct AdapterRecord {
    // Mapped windows.
    MappedAddress slim;
    MappedAddress registers;
    MappedAddress ioWindow;
    // The uncached block.
    std::uint8_t* uncachedBlock;
    PhysicalAddress uncachedPhys;
    std::uint32_t uncachedSize;
    bool dump;
    bool initialisedOnce;
    std::uint32_t tagCount;     // N
    std::uint32_t elsContexts;
    TagEntry* tags;             // N + kTagsAboveN entries, after the record
    std::uint32_t* lunCounters; // kTargetSlots x kLunsPerSlot (none in the dump instance)

    // Parameters: the option word, the fields, where each row is stored and its value.
    std::uint32_t optionWord;
    std::uint8_t abortStatus;
    std::uint8_t crfMsCnt;
    std::uint8_t crfRspCnt;
    std::uint8_t elsRetryCount;
    std::uint8_t elsRjtCount;
    std::uint8_t frameSizeMsb;
    std::uint8_t hlinkTimeOut;
    std::uint8_t nodeTimeOut;
    std::uint8_t retryInterval;
    std::uint32_t arbTov;
    std::uint32_t debugMask;
    std::uint32_t nerithOption;
    std::uint32_t enableDpc;
    std::uint32_t hardAlPa;
    std::uint32_t linkSpeed;
    std::uint32_t linkTimeOut;
    std::uint32_t queueDepth;
    std::uint32_t rtTov;
    std::uint32_t targetBlkSize;
    void* paramField[kParamCount];
    std::uint32_t paramValue[kParamCount];
    std::uint32_t paramRows;
    char hostName[kHostNameLength];
    bool scanDescending;

    // Internal target defaults.
    std::uint32_t targetBufferBase;
    char targetVendor[8];
    char targetProduct[16];
    char targetRevision[4];
    std::uint8_t targetPeripheral;
    bool targetModeEnabled;  // by EnableTargetMode
    bool targetInquirySet;   // the inquiry data came by request

    // PCI.
    std::uint32_t busNumber;
    std::uint32_t slotNumber;
    std::uint8_t pciHeader[256];

    // The driver's own mailbox buffer.
    std::uint8_t mailbox[256];
    std::uint32_t mailboxCompletions;  // taken by the interrupt side, over the adapter's life

    AdapterRuntime rt;

    std::uint32_t option(unsigned shift, std::uint32_t mask) const { return (optionWord >> shift) & mask; }
    std::uint32_t topology() const { return option(kOptTopologyShift, 3); }
    std::uint32_t targetEnable() const { return option(kOptTargetEnableShift, 3); }
    bool has(std::uint32_t bit) const { return (optionWord & bit) != 0; }
};

constexpr std::size_t tagTableOffset() { return (sizeof(AdapterRecord) + 15) / 16 * 16; }
constexpr std::size_t extensionNeeded(std::uint32_t tags, bool counters) {
    return tagTableOffset() + (tags + kTagsAboveN) * sizeof(TagEntry) +
           (counters ? std::size_t{kTargetSlots} * kLunsPerSlot * 4 : 0);
}
static_assert(extensionNeeded(kTagsNormal, true) <= kRecordSizeNormal);
static_assert(extensionNeeded(kTagsDump, false) <= kRecordSizeDump);

inline AdapterRecord& recordOf(void* extension) {
    return *static_cast<AdapterRecord*>(extension);
}

}  // namespace orvvlnqa
