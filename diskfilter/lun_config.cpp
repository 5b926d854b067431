// LUN configuration at add-device: recognition of the array controller, identities, the
// port, LUN and subsystem records, and the filter's path slot with its preference.
#include <algorithm>
#include <cstring>
#include <new>

#include "diskfilter/kxxdisk.h"
#include "diskfilter/messages.h"
#include "platform/base/ascii_text.h"

namespace kxxdisk {

using namespace kernel;

namespace {

// Long enough for the highest bytes ConfigureLun reads: the identity word at offset 134 ends at
// byte 137, so 138 bytes are needed.
constexpr std::uint32_t kStandardInquiryLength = 138;
// ConfigureLun takes 16 identity bytes starting at offset 8 of the page, so the transfer has to
// reach byte 23.
constexpr std::uint32_t kIdentificationLength = 24;
constexpr std::uint8_t kIdentificationPage = 0x83;
constexpr std::uint32_t kPortInquiryBufferSize = 0x48000;
constexpr std::uint32_t kCommandTimeoutSeconds = 30;
constexpr std::uint8_t kCommandSenseLength = 18;

// One recognised inquiry identity. The text is the vendor field padded to 8 characters followed by
// the start of the product field; compared must not exceed the length of text, because that many
// characters are read from it. A modelClass of 0 means "not recognised" to ConfigureLun, so every
// row needs a nonzero one.
struct ControllerRow {
    const char* text;
    std::size_t compared;
    std::uint16_t modelClass;
    std::uint16_t identityKind;
};
// The first matching row wins. No row here is a prefix of another, so their order does not matter
// now; a longer, more specific text would have to stand before a shorter one it begins with.
constexpr ControllerRow kControllers[] = {
    {"ORVANE  KXT620", 14, 2, 3}, {"ORVANE  KXT630", 14, 2, 3}, {"QTV     KXR38", 13, 4, 3},
    {"QTV     KXR59", 13, 2, 3},  {"QTV     KXM48", 13, 1, 2},  {"QTV     PM8171", 14, 1, 2},
    {"QTV     PM9171", 14, 3, 2}, {"QTV     PF9171", 14, 2, 3}, {"WQM     TLVD", 12, 1, 2},
    {"WQM     TLVW-F", 14, 2, 3}, {"WQM     TLVW-S", 14, 3, 2},
};

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// A 10-character field read as a hexadecimal number (reading stops at a character that is
// no digit).
std::uint32_t hexField(const std::uint8_t* p) {
    // Leading blanks are skipped only while the value is still zero; a blank after a nonzero value
    // ends the number. "    1A2B  " gives 0x1A2B. Ten digits do not fit in 32 bits, so the
    // earliest ones shift out: "1234567890" leaves 0x34567890.
    std::uint32_t v = 0;
    for (int i = 0; i < 10; ++i) {
        const char c = platform::asciiLower(static_cast<char>(p[i]));
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) {
            if (c == ' ' && v == 0) continue;
            break;
        }
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    return v;
}

// Writes two upper-case digits per byte and a terminating zero. The bound k + 2 < N always leaves
// room for the terminator: 16 bytes exactly fill an array of 33, and 8 bytes one of 17. Surplus
// bytes are dropped.
template <std::size_t N>
void hexText(std::array<char16_t, N>& out, const std::uint8_t* bytes, std::size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    std::size_t k = 0;
    for (std::size_t i = 0; i < count && k + 2 < N; ++i) {
        out[k++] = static_cast<char16_t>(digits[bytes[i] >> 4]);
        out[k++] = static_cast<char16_t>(digits[bytes[i] & 0xF]);
    }
    out[k] = 0;
}

// Resets a new or free record for the filter that now owns it. Held requests, path slots and masks
// are all emptied, so it must not run on a record in use. State is left for the caller to set, and
// the First fields keep the address the record was created for. With keepSubsystem the record
// stays tied to its subsystem and identity, as needed when it was found through them.
void initialiseLun(LUN_INFO* lun, FILTER_EXTENSION* f, bool keepSubsystem) {
    SUBSYSTEM_INFO* sub = lun->Subsystem;
    auto identity = lun->LunIdentity;
    auto text = lun->LunIdentityText;
    const bool multipath = lun->Multipath;
    initializeListHead(lun->HeldRequests);
    lun->ReservationState = 0;
    lun->CurrentPath = -1;
    lun->PrimaryLun = f->Lun;
    lun->PrimaryTarget = f->TargetId;
    lun->PrimaryPath = f->PathId;
    lun->PrimaryPort = f->PortNumber;
    lun->PrimaryFilter = f;
    lun->Subsystem = nullptr;
    lun->ChangeFlag = false;
    lun->RetryBudget = lun->TransitionCount = lun->TransitionFailureCount = 0;
    lun->A = lun->B = lun->C = lun->D = lun->E = lun->F = 0;
    lun->NewA = lun->NewB = lun->NewC = lun->NewD = lun->NewE = lun->NewF = 0;
    lun->ChosenPhysicalPath = 0;
    lun->ChosenLowerDevice = nullptr;
    lun->ChosenSlot = -1;
    lun->Paths.fill(PATH_INFO{});
    if (keepSubsystem) {
        lun->Subsystem = sub;
        lun->LunIdentity = identity;
        lun->LunIdentityText = text;
        lun->Multipath = multipath;
    }
}

// Sends a release-queue request and waits for it. The SRB, event and status block live on this
// stack, so the function must not return before the request has completed.
Status releaseQueue(DeviceObject* device) {
    ScsiRequestBlock srb;
    srb.Length = sizeof srb;
    srb.Function = kSrbFunctionReleaseQueue;
    srb.PathId = srb.TargetId = srb.Lun = 0xFF;
    KernelEvent done(EventKind::Notification, false);
    IoStatusBlock iosb;
    Irp* irp = buildDeviceControlRequest(kIoctlScsiExecuteNone, device, nullptr, 0, nullptr, 0, true, &done, &iosb);
    if (!irp) return kStatusInsufficientResources;
    nextStackLocation(irp)->Parameters.Scsi.Srb = &srb;
    callDriver(device, irp);
    done.wait();
    return iosb.Status;
}

// Issues a 6-byte INQUIRY, either for the standard data or, with the EVPD bit set, for the
// identification page. The allocation length is a single CDB byte, so length must stay at or below
// 255; the callers pass 138 and 24.
bool readInquiry(FILTER_EXTENSION* f, std::uint8_t* data, std::uint32_t length, bool identificationPage) {
    ScsiRequestBlock srb;
    srb.CdbLength = 6;
    srb.Cdb[0] = 0x12;
    if (identificationPage) {
        srb.Cdb[1] = 0x01;
        srb.Cdb[2] = kIdentificationPage;
    }
    srb.Cdb[4] = static_cast<std::uint8_t>(length);
    srb.SrbFlags = kSrbFlagsDataIn;
    srb.DataTransferLength = length;
    return succeeded(SendScsiCommand(f, &srb, data));
}

PORT_INFO* findPort(std::uint32_t number) {
    for (PORT_INFO* p = driverState().Ports; p; p = p->Next)
        if (p->PortNumber == number) return p;
    return nullptr;
}

// Walks to the end through the address of each link, so an empty list needs no special case.
// ConfigureLun calls this only once the port has answered its inquiry request.
void appendPort(PORT_INFO* port) {
    PORT_INFO** at = &driverState().Ports;
    while (*at) at = &(*at)->Next;
    *at = port;
}

// Gives the index of the lowest set bit, or -1 for an empty mask: 0x0C gives 2.
int lowestBit(std::uint8_t mask) {
    for (int i = 0; i < kMaxPaths; ++i)
        if (mask & (1u << i)) return i;
    return -1;
}

}  // namespace

// Packs port, bus and target into the upper three bytes and leaves the low byte zero: port 2, bus
// 0, target 5 gives 0x02000500. PATH_INFO tests the top byte for an empty slot, and
// ReplacePrimaryPath and RemoveFilterPath unpack the same layout.
std::uint32_t physicalPathWord(const FILTER_EXTENSION* f) {
    return std::uint32_t(f->PortNumber) << 24 | std::uint32_t(f->PathId) << 16 | std::uint32_t(f->TargetId) << 8;
}

std::uint32_t lunAddressWord(const FILTER_EXTENSION* f) { return physicalPathWord(f) | f->Lun; }

// Accepts only direct-access devices (type 0) with qualifier 0 or 1, then compares the 24 bytes of
// vendor and product text, ignoring case, with each row's prefix. Short data or no match gives the
// zero Recognition, which ConfigureLun tests through modelClass.
Recognition RecognizeController(const std::uint8_t* inquiry, std::size_t length) {
    if (length < 36) return {};
    const std::uint8_t type = inquiry[0] & 0x1F;
    const std::uint8_t qualifier = inquiry[0] >> 5;
    if (type != 0 || qualifier > 1) return {};
    const std::string_view id(reinterpret_cast<const char*>(inquiry + 8), 24);
    for (const auto& row : kControllers)
        if (platform::iequals(id.substr(0, row.compared), std::string_view(row.text, row.compared)))
            return {row.modelClass, row.identityKind};
    return {};
}

// Sends one SRB to the filter's LowerDevice and waits for it, so LowerDevice must be set
// beforehand, as ConfigureLun does for the length of its work. The caller fills in the CDB, its
// length, the data direction and the transfer length; the rest is set here. Sense data is
// discarded with its buffer.
Status SendScsiCommand(FILTER_EXTENSION* f, ScsiRequestBlock* srb, void* data) {
    auto* sense = static_cast<std::uint8_t*>(allocateWithRetry(kCommandSenseLength, kSiteCommandSense, kDefaultPoolTag));
    if (!sense) return kStatusInsufficientResources;
    srb->Length = sizeof(ScsiRequestBlock);
    srb->Function = kSrbFunctionExecuteScsi;
    srb->PathId = srb->TargetId = srb->Lun = 0xFF;
    // The bits are added with OR so that the low five bits the caller set survive: the EVPD bit
    // 0x01 becomes 0xE1.
    srb->Cdb[1] |= 0xE0;
    srb->TimeOutValue = kCommandTimeoutSeconds;
    srb->SenseInfoBuffer = sense;
    srb->SenseInfoBufferLength = kCommandSenseLength;
    srb->DataBuffer = data;
    const std::uint32_t code = (srb->SrbFlags & kSrbFlagsDataIn)    ? kIoctlScsiExecuteIn
                               : (srb->SrbFlags & kSrbFlagsDataOut) ? kIoctlScsiExecuteOut
                                                                    : kIoctlScsiExecuteNone;
    KernelEvent done(EventKind::Notification, false);
    IoStatusBlock iosb;
    Irp* irp = buildDeviceControlRequest(code, f->LowerDevice, nullptr, 0, data, data ? srb->DataTransferLength : 0,
                                         true, &done, &iosb);
    if (!irp) {
        freePool(sense);
        return kStatusInsufficientResources;
    }
    nextStackLocation(irp)->Parameters.Scsi.Srb = srb;
    srb->OriginalRequest = irp;
    Status s = callDriver(f->LowerDevice, irp);
    done.wait();
    // The status block is meaningful only after the wait, so a pending answer is replaced by the
    // final status here.
    if (s == kStatusPending) s = iosb.Status;
    const std::uint8_t code6 = srbStatusCode(srb->SrbStatus);
    // An overrun status also reports a transfer of another length than asked for, so a device that
    // returns less inquiry data still counts. ConfigureLun zeroes its buffers first, and bytes not
    // delivered then read as zero.
    if (code6 == kSrbStatusSuccess || code6 == kSrbStatusDataOverrun) {
        s = kStatusSuccess;
    } else {
        // The request may succeed while the SRB reports an error; the SRB decides, so such a
        // success is turned into a device error.
        if (succeeded(s)) s = kStatusIoDeviceError;
        // A failed command can leave the device queue frozen, and later requests would wait behind
        // it until it is released.
        if (srb->SrbStatus & kSrbStatusQueueFrozen) releaseQueue(f->LowerDevice);
    }
    // The SRB belongs to the caller and outlives this buffer, so its pointer is cleared before the
    // buffer is freed.
    srb->SenseInfoBuffer = nullptr;
    freePool(sense);
    return s;
}

// Answers the subsystem in use with these identity words, else the first free entry, else nullptr
// when all are taken. A free entry is not claimed here: the caller must look at InUse and fill it
// in.
SUBSYSTEM_INFO* LookupSubsystem(std::uint32_t word1, std::uint32_t word2) {
    auto& table = driverState().Subsystems;
    for (auto& s : table)
        if (s.InUse && s.IdentityWord1 == word1 && s.IdentityWord2 == word2) return &s;
    for (auto& s : table)
        if (!s.InUse) return &s;
    return nullptr;
}

// Enters the LUN in the subsystem's table once; a LUN already there is accepted without a second
// entry. LunIdentity must be set before the call, because the text is made from it. False means
// the table is full, and the LUN's Subsystem is then unchanged.
bool AddLunToSubsystem(SUBSYSTEM_INFO* subsystem, LUN_INFO* lun) {
    for (LUN_INFO* l : subsystem->Luns)
        if (l == lun) {
            lun->Subsystem = subsystem;
            return true;
        }
    for (auto& entry : subsystem->Luns) {
        if (entry) continue;
        entry = lun;
        lun->Subsystem = subsystem;
        std::uint8_t forward[16];
        // The identity is stored with its last byte first, so it is turned round for display. An
        // identity taken from the identification page thus prints in the page's own byte order.
        for (int i = 0; i < 16; ++i) forward[i] = lun->LunIdentity[static_cast<std::size_t>(15 - i)];
        hexText(lun->LunIdentityText, forward, 16);
        if (driverState().settings.VerboseEventLogging)
            WriteLogEntry(driverState().Driver, nullptr, kMsgLunConfigured, lun->LunIdentityText.data());
        return true;
    }
    return false;
}

// Answers the slot that already holds this physical path, untouched, or else fills the first empty
// one; -1 means all are taken. Retired slots are not empty, so a returning path finds its old
// place and no other path is given it.
int AddPathSlot(LUN_INFO* lun, const PATH_INFO& path) {
    for (int i = 0; i < kMaxPaths; ++i)
        if (!lun->Paths[static_cast<std::size_t>(i)].empty() && lun->Paths[static_cast<std::size_t>(i)].PhysicalPath == path.PhysicalPath)
            return i;
    for (int i = 0; i < kMaxPaths; ++i) {
        PATH_INFO& slot = lun->Paths[static_cast<std::size_t>(i)];
        if (!slot.empty()) continue;
        slot = path;
        slot.History = 0;
        return i;
    }
    return -1;
}

// Adds the slot to B and works out A, D and F. The slot argument may carry kLockHeldBit, which
// stops the function from taking the LUN's spin lock a second time. Callers pass a slot from 0 to
// 7 that is already filled, since its serial number is compared below.
void SetPathPreference(LUN_INFO* lun, std::uint32_t slotArgument, bool preferred) {
    const DriverState& g = driverState();
    const bool loadDistribution = g.settings.LoadDistributionDefault != 0;
    const int n = static_cast<int>(slotArgument & ~kLockHeldBit);
    const bool lockHeld = (slotArgument & kLockHeldBit) != 0;
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << n);
    lun->B |= bit;
    // Until the driver is ready, preferred paths gather in F. Without load distribution only the
    // first of them enters A and D, and a path that is not preferred changes nothing but B.
    if (!g.Ready) {
        if (!preferred) return;
        lun->F |= bit;
        if (!loadDistribution && lun->A) return;
        lun->A |= bit;
        lun->D |= bit;
        return;
    }
    if (n == 0) {
        lun->A = lun->F = 1;
        if (preferred) lun->D = 1;
        return;
    }
    Irql old = 0;
    if (!lockHeld) old = lun->Lock.acquire();
    // The choice is made afresh over slots 0 to n. A preferred path selects the slots with its own
    // serial number; one that is not selects those with a different serial number. With serials X,
    // Y, Y and n = 2, preferred gives F = 0b110 and, without load distribution, A = D = 0b010; not
    // preferred gives 0b001 in all three.
    lun->A = lun->D = lun->F = 0;
    const PATH_INFO& mine = lun->Paths[static_cast<std::size_t>(n)];
    for (int i = 0; i <= n; ++i) {
        const PATH_INFO& p = lun->Paths[static_cast<std::size_t>(i)];
        if (p.empty() || p.retired()) continue;
        const bool same = std::memcmp(p.SerialNumber.data(), mine.SerialNumber.data(), p.SerialNumber.size()) == 0;
        if (same != preferred) continue;
        const std::uint8_t b = static_cast<std::uint8_t>(1u << i);
        lun->F |= b;
        if (loadDistribution) {
            lun->A |= b;
            lun->D |= b;
        } else {
            if (!lun->A) lun->A = b;
            if (!lun->D) lun->D = b;
        }
    }
    // Reached when a path that is not preferred finds no live slot of another serial number. All
    // configured paths then go into F, while D stays 0 to show that no preferred path is known.
    if (!lun->A) {
        lun->F = lun->B;
        if (loadDistribution) {
            lun->A = lun->B;
        } else {
            // Keeps slots 0 to n only: for n = 2 the mask is (2 << 2) - 1 = 0b111.
            const std::uint8_t within = static_cast<std::uint8_t>(lun->B & ((2u << n) - 1));
            const int lowest = lowestBit(within);
            if (lowest >= 0) lun->A = static_cast<std::uint8_t>(1u << lowest);
        }
    }
    if (!lockHeld) lun->Lock.release(old);
}

int ReplacePrimaryPath(LUN_INFO* lun, const PATH_INFO& path, bool preferred) {
    int n = -1;
    for (int i = 1; i < kMaxPaths && n < 0; ++i)
        if (lun->Paths[static_cast<std::size_t>(i)].empty()) n = i;
    if (n < 0) return -1;
    lun->Paths[static_cast<std::size_t>(n)] = lun->Paths[0];
    lun->Paths[0] = path;
    lun->Paths[0].History = 0;
    lun->PrimaryFilter = path.Filter;
    lun->PrimaryPort = static_cast<std::uint8_t>(path.PhysicalPath >> 24);
    lun->PrimaryPath = static_cast<std::uint8_t>(path.PhysicalPath >> 16);
    lun->PrimaryTarget = static_cast<std::uint8_t>(path.PhysicalPath >> 8);
    // Read before the masks move, since bit 0 of D is cleared by the move.
    const bool wasPreferred = (lun->D & 1) != 0;
    // Every mask bit of the moved path goes with it, so that no bit names the new path for
    // what the old one was; the new path then joins as any added path does.
    const auto move = [n](std::uint8_t& mask) {
        const auto bit = static_cast<std::uint8_t>(1u << n);
        mask = static_cast<std::uint8_t>(((mask & 1) ? (mask | bit) : (mask & ~bit)) & ~1u);
    };
    // With n = 2, a mask of 0b001 becomes 0b100 and 0b010 stays as it is; bit 0 is clear in every
    // mask afterwards.
    for (std::uint8_t* mask : {&lun->A, &lun->B, &lun->C, &lun->D, &lun->E, &lun->F}) move(*mask);
    SetPathPreference(lun, 0 | kLockHeldBit, preferred);
    // The moved path is evaluated last, with its old standing. If it was not preferred, it selects
    // slots of other serial numbers: old path X in slot 1 and new path Y in slot 0 give A = D = F
    // = 0b01 once the driver is ready, so the new path is chosen.
    SetPathPreference(lun, static_cast<std::uint32_t>(n) | kLockHeldBit, wasPreferred);
    // CurrentPath is a slot index, and slot 0 now holds another path, so the old value is dropped
    // before a new selection.
    lun->CurrentPath = -1;
    lun->CurrentPath = SelectPath(lun);
    return n;
}

// Identifies the disk under a new filter and ties the filter to a LUN record. A multipath disk
// whose identity is known joins the existing record; otherwise the record at its address is
// created or reused and entered in a subsystem. LunInfo is set only when a record accepts the
// filter, and a full path table still answers kConfigureMultipath without it.
Status ConfigureLun(FILTER_EXTENSION* f) {
    DriverState& g = driverState();
    // The lower device is needed only for the commands sent here. Every exit goes through answer,
    // which clears the pointer and drops the reference.
    DeviceObject* configurationLower = attachedDeviceReference(f->PhysicalDevice);
    f->LowerDevice = configurationLower;
    auto answer = [&](Status s) {
        f->LowerDevice = nullptr;
        dereferenceObject(configurationLower);
        return s;
    };

    ScsiAddressRecord address;
    if (!succeeded(sendDeviceControlAndWait(kIoctlScsiGetAddress, configurationLower, nullptr, 0, &address,
                                            sizeof address)))
        return answer(kConfigureFailed);
    f->AddressLength = address.Length;
    f->PortNumber = address.PortNumber;
    f->PathId = address.PathId;
    f->TargetId = address.TargetId;
    f->Lun = address.Lun;

    std::uint8_t inquiry[kStandardInquiryLength] = {};
    if (!readInquiry(f, inquiry, sizeof inquiry, false)) return answer(kConfigureFailed);
    const Recognition recognised = RecognizeController(inquiry, sizeof inquiry);
    if (recognised.modelClass == 0) return answer(kConfigureNotRecognised);

    PORT_INFO* port = findPort(f->PortNumber);
    if (!port) {
        void* memory = allocateWithRetry(sizeof(PORT_INFO), kSitePortInfo);
        if (!memory) return answer(kConfigureFailed);
        port = new (memory) PORT_INFO;
        // The whole table, whatever MaximumLuns says: a later record of a larger LUN
        // number must not find a stale pointer.
        std::fill(std::begin(port->LunTable), std::end(port->LunTable), nullptr);
        port->PortNumber = f->PortNumber;
        // Only the status of this request matters; the returned data is freed unread. A port that
        // fails is destroyed before it enters the list, so the next disk on it tries again.
        void* buffer = allocateWithRetry(kPortInquiryBufferSize, kSitePortInquiry, kDefaultPoolTag);
        Status s = buffer ? sendDeviceControlAndWait(kIoctlScsiGetInquiryData, configurationLower, nullptr, 0,
                                                     buffer, kPortInquiryBufferSize)
                          : kStatusInsufficientResources;
        if (buffer) freePool(buffer);
        if (!succeeded(s)) {
            port->~PORT_INFO();
            freePool(port);
            return answer(s);
        }
        appendPort(port);
    }

    const std::uint32_t pathWord = physicalPathWord(f);
    // Path and target are checked against the table's dimensions before lunTableIndex is used.
    // With the default MaximumLuns of 8, LUN 7 is accepted and LUN 8 is turned away.
    if (f->PathId >= kPathIds || f->TargetId >= kTargetIds || f->Lun >= g.settings.MaximumLuns) {
        WriteLogEntry(g.Driver, f->OwnDevice, kMsgLunAboveMaximum, nullptr, nullptr, nullptr, pathWord);
        return answer(kConfigureFailed);
    }
    // Takes the 16-byte product name and the 4-byte revision that follows it.
    std::memcpy(f->DeviceIdentity.data(), inquiry + 16, f->DeviceIdentity.size());

    // The identities come first, so that a path of a LUN already known joins its record.
    std::uint32_t word1 = 0, word2 = 0;
    std::array<std::uint8_t, 16> identity{};
    if (recognised.identityKind == 3) {
        word1 = bigEndian32(inquiry + 134);
        word2 = bigEndian32(inquiry + 130);
        std::uint8_t page[kIdentificationLength] = {};
        if (!readInquiry(f, page, sizeof page, true)) {
            WriteLogEntry(g.Driver, f->OwnDevice, kMsgIdentificationFailed, nullptr, nullptr, nullptr, lunAddressWord(f));
            return answer(kConfigureFailed);
        }
        for (std::size_t i = 0; i < 16; ++i) identity[i] = page[8 + 15 - i];
    } else {
        // Sorting the two numbers gives one subsystem identity whichever order the fields come in:
        // 0x200 and 0x100 give word1 = 0x100 and word2 = 0x200, as do 0x100 and 0x200.
        const std::uint32_t a = hexField(inquiry + 38), b = hexField(inquiry + 48);
        word1 = std::min(a, b);
        word2 = std::max(a, b);
        // Target and LUN are part of this identity, so paths join one record only if they reach
        // the disk at the same target and LUN. Target 1, LUN 2 gives 0x102 in the first word.
        const std::uint32_t words[4] = {std::uint32_t(f->TargetId) * 256 + f->Lun, 0, word1, word2};
        std::memcpy(identity.data(), words, sizeof words);
    }
    const bool multipath = (inquiry[96] & 0x20) != 0;
    // Byte 97 holds one bit per LUN: 0x08 marks LUN 3 as preferred on this path. LUNs from 8 up
    // have no bit and count as not preferred.
    const bool preferred = f->Lun < 8 && (inquiry[97] >> f->Lun & 1);

    PATH_INFO path;
    path.PhysicalPath = pathWord;
    // The remaining bytes of SerialNumber stay zero, which lets SetPathPreference compare the
    // whole array.
    std::memcpy(path.SerialNumber.data(), inquiry + 36, 10);
    path.Filter = f;
    const std::size_t entry = lunTableIndex(f->PathId, f->TargetId, f->Lun);

    if (multipath) {
        // LookupSubsystem is not used here because it may answer a free entry, and only a
        // subsystem already in use can hold a known LUN.
        SUBSYSTEM_INFO* known = nullptr;
        for (auto& s : g.Subsystems)
            if (s.InUse && s.IdentityWord1 == word1 && s.IdentityWord2 == word2) known = &s;
        LUN_INFO* lun = nullptr;
        if (known)
            for (LUN_INFO* l : known->Luns)
                if (l && l->Multipath && l->LunIdentity == identity) lun = l;
        if (lun) {
            Irql old = lun->Lock.acquire();
            // A record freed with its last path stays in its subsystem's table and is found again
            // by identity. Its old slots and masks are wiped before the new path goes in.
            if (lun->State == 1) initialiseLun(lun, f, true);
            bool returning = false;
            for (const PATH_INFO& p : lun->Paths) returning = returning || (!p.empty() && p.PhysicalPath == path.PhysicalPath);
            // The LUN's preferred path comes after a path that is not: it becomes the primary.
            // One record serves the LUN's paths on every port, so the path seen first is not
            // necessarily the one its controller owns.
            const bool replaces = !returning && preferred && !lun->Paths[0].empty() && !(lun->D & 1);
            const int slot = replaces ? ReplacePrimaryPath(lun, path, preferred) : AddPathSlot(lun, path);
            if (slot >= 0 && replaces) {
                lun->State = 0;
            } else if (slot >= 0) {
                PATH_INFO& p = lun->Paths[static_cast<std::size_t>(slot)];
                const std::uint8_t bit = static_cast<std::uint8_t>(1u << slot);
                p.Filter = f;  // a returning path takes its slot back
                p.History = 0;
                std::memcpy(p.SerialNumber.data(), path.SerialNumber.data(), p.SerialNumber.size());
                // Undoes the C and E marks that RemoveFilterPath sets on a slot it retires;
                // SetPathPreference then puts the slot back into B.
                lun->C &= static_cast<std::uint8_t>(~bit);
                lun->E &= static_cast<std::uint8_t>(~bit);
                SetPathPreference(lun, static_cast<std::uint32_t>(slot) | kLockHeldBit, preferred);
                lun->State = 0;
            }
            lun->Lock.release(old);
            if (slot < 0) {
                WriteLogEntry(g.Driver, f->OwnDevice, kMsgTooManyPaths, lun->LunIdentityText.data());
                return answer(kConfigureMultipath);
            }
            // The entry belongs to this path's own address, so one LUN record may stand in several
            // entries and in several ports' tables.
            port->LunTable[entry] = lun;
            f->LunInfo = lun;
            return answer(kConfigureMultipath);
        }
    }

    LUN_INFO* lun = port->LunTable[entry];
    // A free record at this address is reused without its former subsystem, since another disk may
    // answer here now. A record still in use is left as it is.
    if (lun && lun->State == 1) {
        initialiseLun(lun, f, false);
    } else if (!lun) {
        void* memory = allocateWithRetry(sizeof(LUN_INFO), kSiteLunInfo);
        if (!memory) return answer(kConfigureFailed);
        lun = new (memory) LUN_INFO;
        lun->FirstLun = f->Lun;
        lun->FirstTarget = f->TargetId;
        lun->FirstPath = f->PathId;
        lun->FirstPort = f->PortNumber;
        initialiseLun(lun, f, false);
    }
    port->LunTable[entry] = lun;

    // The LUN is served without a path slot. RemoveFilterPath later finds no slot for such a
    // filter and simply marks the record free.
    auto singlePath = [&](bool noEntry) {
        if (noEntry) WriteLogEntry(g.Driver, f->OwnDevice, kMsgNoLunInfo, nullptr, nullptr, nullptr, pathWord);
        f->LunInfo = lun;
        lun->State = 0;
        return answer(kConfigureSinglePath);
    };
    SUBSYSTEM_INFO* sub = lun->Subsystem ? lun->Subsystem : LookupSubsystem(word1, word2);
    if (!sub) return singlePath(true);
    if (!sub->InUse) {
        *sub = SUBSYSTEM_INFO{};
        sub->InUse = true;
        sub->ModelClass = recognised.modelClass;
        sub->IdentityKind = recognised.identityKind;
        sub->IdentityWord1 = word1;
        sub->IdentityWord2 = word2;
        const std::uint64_t both = std::uint64_t(word2) << 32 | word1;
        std::uint8_t bytes[8];
        // Most significant byte first, with word2 leading: word1 = 1 and word2 = 0xAB give
        // "000000AB00000001".
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(both >> (56 - 8 * i));
        hexText(sub->IdentityText, bytes, 8);
        sub->LoadDistribution = g.settings.LoadDistributionDefault ? 1 : 0;
        sub->AutoFailback = g.settings.AutoFailbackDefault ? 1 : 0;
        sub->PathVerification = g.settings.PathVerificationDefault ? 1 : 0;
        sub->PathChange = &BeginPathChange;
        if (g.settings.VerboseEventLogging)
            WriteLogEntry(g.Driver, nullptr, kMsgSubsystemConfigured, sub->IdentityText.data());
    }
    // Both must be set before the LUN enters the table: the identity text is built there, and a
    // later path is matched on these two fields.
    lun->LunIdentity = identity;
    lun->Multipath = multipath;
    if (!AddLunToSubsystem(sub, lun)) return singlePath(true);
    if (!multipath) return singlePath(false);

    f->LunInfo = lun;
    const int slot = AddPathSlot(lun, path);
    // The LUN lock is not held on this route, so the slot goes in without kLockHeldBit.
    if (slot >= 0) SetPathPreference(lun, static_cast<std::uint32_t>(slot), preferred);
    lun->State = 0;
    return answer(kConfigureMultipath);
}

// The filter must not be null, because empty and retired slots hold a null Filter and would match.
int FilterSlot(const LUN_INFO* lun, const FILTER_EXTENSION* f) {
    int slot = -1;
    for (int i = 0; i < kMaxPaths; ++i)
        if (lun->Paths[static_cast<std::size_t>(i)].Filter == f) slot = i;
    return slot;
}

// B holds the configured slots, and retired ones have left it: B = 0b101 with slot 2 leaves 0b001,
// so another path remains. A filter without a slot gets false.
bool OtherPathsRemain(const LUN_INFO* lun, int slot) {
    return slot >= 0 && (lun->B & ~(1u << slot)) != 0;
}

// LunInfo must be set, since its lock is taken at once. The record itself is never released here,
// only marked free, so that ConfigureLun can find and reuse it.
void RemoveFilterPath(FILTER_EXTENSION* f) {
    LUN_INFO* lun = f->LunInfo;
    Irql old = lun->Lock.acquire();
    const int slot = FilterSlot(lun, f);
    const std::uint8_t bit = slot >= 0 ? static_cast<std::uint8_t>(1u << slot) : 0;
    if (OtherPathsRemain(lun, slot)) {
        // Other paths remain: this slot keeps its place but leaves every choice. Marking
        // the record free would let the next add-device set it up anew under those paths.
        const auto keep = static_cast<std::uint8_t>(~bit);
        lun->A &= keep;
        lun->B &= keep;
        lun->D &= keep;
        lun->F &= keep;
        lun->C |= bit;
        lun->E |= bit;
        lun->Paths[static_cast<std::size_t>(slot)].Filter = nullptr;
        // No replacement is chosen here; -1 leaves CurrentPath without a slot.
        if (lun->CurrentPath == slot) lun->CurrentPath = -1;
        if (lun->PrimaryFilter == f) {
            // B has already lost this slot and OtherPathsRemain found another bit in it, so
            // lowestBit cannot answer -1.
            const PATH_INFO& next = lun->Paths[static_cast<std::size_t>(lowestBit(lun->B))];
            lun->PrimaryFilter = next.Filter;
            lun->PrimaryPort = static_cast<std::uint8_t>(next.PhysicalPath >> 24);
            lun->PrimaryPath = static_cast<std::uint8_t>(next.PhysicalPath >> 16);
            lun->PrimaryTarget = static_cast<std::uint8_t>(next.PhysicalPath >> 8);
        }
    } else {
        lun->State = 1;
    }
    lun->Lock.release(old);
    // Only this address's entry goes.
    for (PORT_INFO* p = driverState().Ports; p; p = p->Next) {
        if (p->PortNumber != f->PortNumber) continue;
        // The entry is cleared only if it still points to this record, so a different record at
        // the same address is left in place.
        LUN_INFO*& e = p->LunTable[lunTableIndex(f->PathId, f->TargetId, f->Lun)];
        if (e == lun) e = nullptr;
    }
    f->LunInfo = nullptr;
}

}  // namespace kxxdisk
