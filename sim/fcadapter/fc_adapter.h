// The emulated Fibre Channel adapter: a PCI function with its shared memory (SLIM), register
// and I/O windows, the mailbox its firmware answers (through SLIM, and after CONFIG_PORT
// through the host memory the port control block names), its ready and link timing on the
// platform clock, and faults to inject. Every transfer to or from host memory goes through
// the physical-address map, so the adapter reaches only what the driver registered.
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fcminiport/adapter/adapter_settings.h"
#include "platform/base/clock.h"
#include "platform/scsiport/pci_bus.h"
#include "platform/scsiport/physical_map.h"
#include "sim/fcadapter/fc_flash.h"
#include "sim/fcadapter/fc_world.h"

namespace fcsim {

struct FcAdapterOptions {
    std::uint16_t deviceId = 0xF800;
    char modelLetter = 'D';
    std::string firmwareVersion = "3.92A2";
    bool offers2Gb = true;  // READ_REV feature level 2 and READ_CONFIG's 2 Gb/s bit
    bool link = true;       // a link attention follows INIT_LINK
    bool refuseForcedSpeed = false;  // INIT_LINK with a forced speed is refused (0x11)
    platform::Micros readyDelay = 2'000;  // firmware ready this long after a reset ends
    platform::Micros linkDelay = 0;       // link attention this long after INIT_LINK
    std::optional<std::uint8_t> biosHint;  // "BIOS" and this byte at SLIM 0xC00
    std::uint64_t portName = 0x20000000C9A10001ull;
    std::uint32_t nvWord5 = 0x1A2B3C4D;
    std::uint32_t nvWord6 = 0x00C9A100;
    std::uint32_t revCheckWord = 0x07131A29;  // the SLI-2 firmware revision
    std::uint32_t interfaceRevision = 0x10021071;
    FcWorld world = defaultWorld();
    FcFlashOptions flash;  // what the adapter utility reaches (fc_flash.h)

    // Faults.
    bool neverReady = false;       // the firmware never comes back from a reset
    bool noSli2 = false;           // READ_REV does not offer SLI-2
    bool barHighAllOnes = false;   // the upper BAR halves read 0xFFFFFFFF until written
    std::optional<std::uint8_t> hangOnCommand;   // this mailbox command never completes (0xFF: any)
    std::optional<std::uint8_t> errorOnCommand;  // this command raises an error attention
    std::optional<std::size_t> echoAnswerBytes;  // the own port answers an ECHO with only this many bytes
};

// One mailbox command as the adapter took it.
struct MailboxRecord {
    std::uint8_t command = 0;
    std::uint16_t status = 0;
    bool completed = false;
    bool fromHostMemory = false;  // read from the host interface area, not SLIM
    std::array<std::uint8_t, 128> request{};
    std::uint32_t word(std::size_t i) const;
};

// One IOCB the adapter took from a command ring, with what its buffer list named.
struct IocbRecord {
    int ring = 0;
    std::array<std::uint32_t, 8> words{};
    std::vector<std::array<std::uint32_t, 3>> bufferList;  // the entries, as read
    std::vector<std::uint8_t> fcpCommand;                  // FCP commands: the 32 bytes
    std::uint8_t command() const { return static_cast<std::uint8_t>(words[7] >> 8); }
    std::uint16_t tag() const { return static_cast<std::uint16_t>(words[6]); }
};

// One frame the adapter sent on the driver's behalf, or answered for it.
struct FrameRecord {
    std::uint32_t destination = 0;
    std::uint8_t els = 0;        // ELS code (0 for a name-server request)
    std::uint16_t ctCommand = 0;
    std::vector<std::uint8_t> payload;
    bool response = false;       // an ELS response the driver sent
};

// What the next FCP command answers instead of its plain result.
struct FcpFault {
    enum Kind {
        underrun,       // FCP response with the under-run flag, residual `value`, GOOD
        overrun,        // the over-run flag
        sense,          // CHECK CONDITION with `value` sense bytes
        busy,           // SCSI status BUSY
        shortResponse,  // a response of `value` bytes, shorter than its flags demand
        localReject,    // local reject with reason `value`
        spread,         // the response over two entries, only the second with the last bit
        hold,           // no answer until releaseHeld()
        firstEntryOnly, // the first of two entries now, the last one at releaseHeld()
    } kind;
    std::uint32_t value = 0;
};

// What a remote initiator got back for an FCP command it sent to the adapter's own port.
struct TargetAnswer {
    bool done = false;               // the FCP response came
    std::uint8_t status = 0;         // the SCSI status in it
    std::vector<std::uint8_t> data;  // the data the adapter sent
    std::vector<std::uint8_t> response;
};

class FcAdapter : public platform::scsiport::PciFunction {
public:
    using Iocb = std::array<std::uint32_t, 8>;

    explicit FcAdapter(FcAdapterOptions options = {},
                       platform::scsiport::PhysicalMap& memory = platform::scsiport::physicalMemory());

    std::vector<platform::scsiport::PciBar> bars() const override;
    void readConfig(std::size_t offset, std::span<std::uint8_t> out) override;
    void writeConfig(std::size_t offset, std::span<const std::uint8_t> in) override;
    std::uint32_t read32(int bar, std::uint32_t offset) override;
    void write32(int bar, std::uint32_t offset, std::uint32_t value) override;
    [[nodiscard]] bool interruptAsserted() override;

    // Raises an error attention now (the firmware has failed).
    void raiseErrorAttention();
    // Lets timed events (a due link attention) happen; register reads do this too.
    void poll();

    // Events of the world (each raises what the adapter would).
    void dropLink();
    void raiseLink();  // a new link attention (a LIP), also when the link is up
    // Moves a remote port to another address; a loop goes through a LIP, a fabric sends an
    // RSCN for the port. false when no port has that address.
    [[nodiscard]] bool movePort(std::uint32_t from, std::uint32_t to);
    // Sends an RSCN with these 4-byte entries (format in bits 24-25, address below).
    void sendRscn(const std::vector<std::uint32_t>& entries);
    // Any ELS request, as the payload stands, from `sender`.
    void sendElsRequest(std::vector<std::uint8_t> payload, std::uint32_t sender);
    // Takes a remote port off the world; a loop goes through a LIP, a fabric sends an RSCN.
    [[nodiscard]] bool removePort(std::uint32_t address);
    // The next mailbox with this command is taken and never completed (a hung firmware).
    void stallMailbox(std::uint8_t command);
    // The adapter takes no further commands from this ring until it is reset.
    void stallRing(int ring);
    // The name server answers none of the next `count` requests of this command (their
    // sequences go out).
    void loseNameServerAnswers(std::uint16_t ctCommand, std::size_t count);
    void injectFcpFault(FcpFault fault);
    // A remote initiator at `address` (none of the world's ports) logs in to the adapter's
    // own port: PLOGI, then PRLI, as ELS requests the driver receives.
    void initiatorLogin(std::uint32_t address);
    // Whether the adapter holds a login for that address (the driver registered it).
    [[nodiscard]] bool hasLogin(std::uint32_t address) const;
    // The initiator sends an FCP command to the adapter's own port, answered through ring 1;
    // false (nothing sent) while the adapter holds no login for it.
    [[nodiscard]] bool initiatorCommand(std::uint32_t address, const std::vector<std::uint8_t>& cdb, std::uint32_t length,
                                        std::vector<std::uint8_t> dataOut = {}, std::array<std::uint8_t, 8> lun = {});
    TargetAnswer targetAnswer() const;
    // The transmit test's sequences as the adapter looped them back to its own port.
    [[nodiscard]] std::size_t testSequences() const;
    std::vector<std::uint8_t> lastTestSequence() const;
    // Of those, the ones sent on an exchange an earlier one came back on.
    [[nodiscard]] std::size_t testSequencesOnExchange() const;
    // The next test sequence fails to go out (a transmit error).
    void failTestSequence();
    void releaseHeld();
    std::vector<IocbRecord> iocbLog() const;
    std::vector<FrameRecord> frameLog() const;
    [[nodiscard]] std::size_t heldCount() const;
    FcWorld world() const;

    std::vector<MailboxRecord> mailboxLog() const;
    std::vector<std::uint8_t> commandsSeen() const;
    std::uint32_t hostControl() const;
    [[nodiscard]] bool sli2Active() const;
    [[nodiscard]] bool linkUp() const;
    std::uint32_t debugMask() const;
    std::map<std::uint32_t, std::uint32_t> slimSettings() const;
    const FcAdapterOptions& options() const { return options_; }
    FcFlash flash() const;

private:
    std::uint32_t hostStatusLocked() const;
    void evaluateLocked();
    [[nodiscard]] bool assertedLocked() const;
    void enterReset();
    void leaveReset();
    [[nodiscard]] bool ready() const;
    // Runs the mailbox; true when an interrupt may have become pending.
    [[nodiscard]] bool runMailboxLocked();
    std::uint16_t execute(std::uint8_t* mb, MailboxRecord& rec, bool& answerInHost);
    std::uint16_t executeLinkCommand(std::uint8_t command, const std::uint8_t* request, std::uint8_t* mb);

    // Rings (fc_rings.cpp); all with m_ held.
    struct Posted {
        std::uint64_t address;
        std::uint32_t size;
    };
    struct Held {
        int ring;
        std::vector<Iocb> responses;
    };
    [[nodiscard]] bool serviceRingsLocked(std::uint32_t rings);
    void runIocbLocked(int ring, const Iocb& iocb);
    void respondLocked(int ring, const Iocb& response);
    bool flushResponsesLocked();
    void runFcpLocked(int ring, const Iocb& iocb, IocbRecord& rec);
    void runElsLocked(int ring, const Iocb& iocb, IocbRecord& rec);
    void runCtLocked(int ring, const Iocb& iocb, IocbRecord& rec);
    void runAbortLocked(int ring, const Iocb& iocb);
    // Hands a frame to the driver in the next posted ring-0 buffer (or when one comes); the
    // exchange it goes on (`on`, else a new one).
    std::uint16_t deliverFrameLocked(std::uint8_t command, std::uint8_t type, std::uint32_t sender,
                                     std::vector<std::uint8_t> payload, std::optional<std::uint16_t> on = std::nullopt);
    void linkEventLocked(std::uint8_t attentionType);
    void sendRscnLocked(const std::vector<std::uint32_t>& entries);
    FcRemotePort* portAtLocked(std::uint32_t address);
    [[nodiscard]] bool loggedInLocked(std::uint16_t handle, std::uint32_t address) const;
    std::vector<std::uint8_t> serviceParameters(std::uint64_t portName, std::uint64_t nodeName) const;

    // Host memory as this device reaches it by DMA (the map knows it as the bus master).
    struct Dma {
        platform::scsiport::PhysicalMap& map;
        const void* master;
        bool read(std::uint64_t at, std::span<std::uint8_t> out) const { return map.read(at, out, master); }
        bool write(std::uint64_t at, std::span<const std::uint8_t> in) const { return map.write(at, in, master); }
        [[nodiscard]] std::optional<std::uint32_t> read32(std::uint64_t at) const { return map.read32(at, master); }
        bool write32(std::uint64_t at, std::uint32_t v) const { return map.write32(at, v, master); }
    };

    FcAdapterOptions options_;
    Dma memory_;
    const fcadapter::AuthConstants auth_;
    const std::uint32_t maskGuard_;

    mutable std::mutex m_;
    std::array<std::uint8_t, 256> config_{};
    bool highWritten_[2] = {false, false};
    std::array<std::uint8_t, 4096> slim_{};
    std::uint32_t hostAttention_ = 0;
    std::uint32_t hostControl_ = 0;
    bool inReset_ = false;
    bool resetSeen_ = false;
    platform::Micros readyAt_ = 0;
    bool error_ = false;
    bool sli2_ = false;
    platform::scsiport::PhysicalAddress sliArea_ = 0;
    std::optional<platform::Micros> linkDue_;
    bool linkUp_ = false;
    std::uint32_t debugMask_ = 0;
    std::map<std::uint32_t, std::uint32_t> slimSettings_;
    std::vector<MailboxRecord> log_;
    std::optional<std::uint8_t> stallOnce_;
    bool ringStalled_[2] = {false, false};
    std::map<std::uint16_t, std::size_t> lostNsAnswers_;  // by name-server command
    std::uint32_t linkFailures_ = 0;

    FcWorld world_;
    FcFlash flash_;
    std::uint32_t eventTag_ = 0;
    std::uint8_t attentionType_ = 1;
    bool logLinkDown_ = false;
    std::uint32_t ownId_ = 0;
    std::map<std::uint16_t, std::uint32_t> logins_;  // handle -> port identifier
    std::uint16_t nextHandle_ = 1;
    std::uint32_t cmdGet_[2] = {0, 0};
    std::uint32_t rspPut_[2] = {0, 0};
    std::deque<Posted> posted_[2];
    std::deque<std::pair<int, Iocb>> pendingResponses_;
    struct PendingFrame {
        std::uint8_t command, type;
        std::uint32_t sender;
        std::vector<std::uint8_t> payload;
        std::uint16_t exchange;
    };
    void placeFrameLocked(PendingFrame f);
    // Requests to the adapter's own port: an ELS request waits for the driver's ELS
    // response, an FCP command for the internal target's answer on ring 1.
    struct Loopback {
        std::uint16_t exchange;  // of the frame the driver received
        int ring;
        Iocb iocb;               // the request as it went out
        std::vector<std::array<std::uint32_t, 3>> bufferList;
        std::size_t moved = 0;   // FCP data moved so far
    };
    std::vector<Loopback> loopbacks_;
    [[nodiscard]] bool targetSideLocked(std::uint8_t command, const Iocb& iocb);
    std::deque<PendingFrame> pendingFrames_;
    std::uint16_t nextExchange_ = 0x100;
    std::deque<FcpFault> faults_;
    void deliverFcpLocked();
    void runTestSequenceLocked(int ring, const Iocb& iocb, IocbRecord& rec);
    void resetRingLocked(int ring);
    std::size_t testSequences_ = 0;
    std::size_t testSequencesOnExchange_ = 0;
    std::map<std::uint16_t, std::uint16_t> testExchanges_;  // exchanges test sequences came back on -> login handle
    std::vector<std::uint8_t> lastTestSequence_;
    bool failTestSequence_ = false;
    std::deque<std::pair<std::uint16_t, std::array<std::uint8_t, 32>>> pendingFcp_;  // by exchange
    std::vector<std::uint8_t> initiatorData_;  // what the running command writes
    TargetAnswer answer_;
    std::vector<std::pair<std::uint16_t, Held>> held_;  // by tag
    std::vector<IocbRecord> iocbs_;
    std::vector<FrameRecord> frames_;
};

}  // namespace fcsim
