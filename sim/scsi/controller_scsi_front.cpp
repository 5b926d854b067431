/*
 * Plays the controllers' side of the SCSI bus. A request enters through the `LunUnit` of its
 * address and goes to `execute`, which holds the mutex throughout, lets `route` choose the
 * controller that answers, gives faults their turn and then branches on the opcode. Each
 * controller has its own lock page, CLI reply and firmware buffers in `ctl_`, all dropped once it
 * is seen running again after an absence. A CLI exchange is a SEND DIAGNOSTIC with the command,
 * then a RECEIVE DIAGNOSTIC RESULTS for each piece with a "continue" SEND DIAGNOSTIC between
 * pieces.
 */
#include "sim/scsi/controller_scsi_front.h"

#include <algorithm>
#include <cstring>

#include "platform/base/settings.h"
#include "platform/base/ascii_text.h"
#include "platform/scsi/scsi_layouts.h"

namespace sim::scsi {

using platform::ScsiRequest;
using platform::ScsiResult;

namespace {

constexpr std::size_t kInquiryLength = 256;
constexpr std::size_t kMaxFirmware = 16u << 20;
using platform::kCliPageCode;
using platform::kLockPageCode;
using platform::readWire;

// Sense codes of the answers.
ScsiResult illegal(std::uint8_t asc) {
    return ScsiResult::check(platform::kSenseIllegalRequest, asc, 0);
}
constexpr std::uint8_t kAscInvalidOpcode = 0x20;
constexpr std::uint8_t kAscInvalidCdbField = 0x24;
constexpr std::uint8_t kAscInvalidParameterField = 0x26;
// What the agent takes for "this controller has no lock page".
constexpr std::uint8_t kAscNoLockPage = 0x18;

// Cuts the answer to the smallest of the data, the CDB's allocation length and the caller's
// buffer, and reports that count as success. 256 bytes of inquiry with an allocation of 36 give 36
// bytes, not an error.
ScsiResult dataIn(const ScsiRequest& r, const std::vector<std::uint8_t>& bytes, std::size_t alloc) {
    std::size_t n = std::min({bytes.size(), alloc, r.dataIn.size()});
    std::copy_n(bytes.begin(), n, r.dataIn.begin());
    return ScsiResult::goodWith(n);
}

// Cuts or blank-pads to the field: "QTV" in 8 bytes becomes three letters and five blanks. The
// caller makes sure that `at + width` lies inside the buffer.
void putText(std::vector<std::uint8_t>& b, std::size_t at, std::size_t width, const std::string& t) {
    for (std::size_t i = 0; i < width; ++i) b[at + i] = static_cast<std::uint8_t>(i < t.size() ? t[i] : ' ');
}

std::string trimCommand(const std::uint8_t* p, std::size_t n) {
    std::string s(reinterpret_cast<const char*>(p), n);
    // Both paddings end up here: line feeds after the carriage return of the window
    // programs, blanks of the agent; a zero byte ends the text.
    if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
    return std::string(platform::trimRight(s));
}

platform::Millis lockHold() { return platform::waitSetting("SimScsiLockHold", kScsiLockHoldMs); }

// Ties one address on the port to the front. The reference is weak because the front owns the port
// that holds these units; once the front is gone, requests are refused as not connected.
class LunUnit : public platform::ScsiVirtualUnit {
public:
    LunUnit(std::weak_ptr<ControllerScsiFront> front, PresentedLun lun)
        : front_(std::move(front)), lun_(lun) {}
    ScsiResult execute(const ScsiRequest& r) override {
        auto f = front_.lock();
        if (!f) return ScsiResult::refusedWith(platform::kErrorDeviceNotConnected);
        return f->execute(lun_, r);
    }
    // Uses the presenting controller without routing, so the listing keeps that controller's
    // serial even while its partner answers the requests. It takes no lock, which works because
    // `inquiryData` reads nothing from `ctl_` or `faults_`.
    std::vector<std::uint8_t> listedInquiry() override {
        auto f = front_.lock();
        return f ? f->inquiryData(lun_, lun_.controller) : std::vector<std::uint8_t>{};
    }
    bool claimed() override { return !lun_.commandLun; }
    bool present() override {
        auto f = front_.lock();
        return f && f->isPresent(lun_);
    }

private:
    std::weak_ptr<ControllerScsiFront> front_;
    PresentedLun lun_;
};

// An unset LUN or opcode matches any. A count of 0 is a spent fault; a negative count never runs
// out, since only positive counts are decremented.
bool hits(const ScsiFault& f, const PresentedLun& lun, std::uint8_t op) {
    if (f.count == 0) return false;
    if (f.lun && !(*f.lun == lun.at)) return false;
    if (f.opcode && *f.opcode != op) return false;
    return true;
}

}  // namespace

// LUNs cannot be presented from here: `weak_from_this` is still empty during construction.
ControllerScsiFront::ControllerScsiFront(std::shared_ptr<ControllerBackend> backend,
                                         FrontOptions options)
    : backend_(std::move(backend)),
      port_(std::make_shared<platform::ScsiVirtualPort>()),
      options_(options) {
    for (int c = 0; c < 2; ++c) resetController(c);
}

// The middle number of the address is the controller, so a pair gets {0, 0, 0} and {0, 1, 0}. The
// cap of 2 matches the two entries of `ctl_`.
std::vector<PresentedLun> ControllerScsiFront::defaultLuns(int controllerCount) {
    std::vector<PresentedLun> r;
    for (int c = 0; c < controllerCount && c < 2; ++c) r.push_back({c, {0, c, 0}, true, -1});
    return r;
}

void ControllerScsiFront::present(const PresentedLun& lun) {
    {
        std::lock_guard lk(m_);
        luns_.push_back(lun);
    }
    // Outside the locked block, so the port can call back into the unit without meeting a mutex
    // held here.
    port_->addUnit(lun.at, std::make_shared<LunUnit>(weak_from_this(), lun));
}

void ControllerScsiFront::setOptions(const FrontOptions& o) {
    std::lock_guard lk(m_);
    options_ = o;
}

FrontOptions ControllerScsiFront::options() const {
    std::lock_guard lk(m_);
    return options_;
}

// Faults are tried in the order they were added. Spent ones stay in the list, without effect on
// requests, until `clearFaults`.
void ControllerScsiFront::injectFault(const ScsiFault& f) {
    std::lock_guard lk(m_);
    faults_.push_back(f);
}

void ControllerScsiFront::clearFaults() {
    std::lock_guard lk(m_);
    faults_.clear();
}

std::vector<std::uint8_t> ControllerScsiFront::lockPage(int c) const {
    std::lock_guard lk(m_);
    const auto& l = ctl_[static_cast<std::size_t>(c & 1)].lock;
    return {l.begin(), l.end()};
}

std::vector<std::string> ControllerScsiFront::cliCommands() const {
    std::lock_guard lk(m_);
    return cliLog_;
}

// `DeviceGone` is judged by its LUN alone, not by count or opcode, so it lasts until
// `clearFaults`.
bool ControllerScsiFront::isPresent(const PresentedLun& lun) const {
    std::lock_guard lk(m_);
    if (lun.commandLun && backend_->commandLunGone(lun.controller)) return false;
    if (!lun.commandLun && backend_->unitLunsGone(lun.controller)) return false;
    for (const auto& f : faults_)
        if (f.kind == FaultKind::DeviceGone && (!f.lun || *f.lun == lun.at)) return false;
    return true;
}

void ControllerScsiFront::resetController(int c) {
    Controller& k = ctl_[static_cast<std::size_t>(c)];
    k = Controller{};
    platform::LockPage page;
    // The page length leaves out the page code and the length byte itself, hence the 2.
    page.pageLength = static_cast<std::uint8_t>(k.lock.size() - 2);
    platform::writeWire(k.lock, page);
}

// Returns the controller that answers, or -1 for none. Both controllers are looked at before the
// choice, so a restart of the one not chosen is noticed too. With 0 down and 1 running, a request
// presented by 0 is answered by 1; on a single controller that is down the result is -1.
int ControllerScsiFront::route(int presentedBy) {
    int count = std::min(backend_->controllerCount(), 2);
    bool running[2] = {false, false};
    for (int c = 0; c < count; ++c) {
        running[c] = backend_->runState(c) == RunState::Running;
        Controller& k = ctl_[static_cast<std::size_t>(c)];
        if (!running[c]) {
            k.wasAway = true;
        } else if (k.wasAway) {
            resetController(c);  // it has started again: what it held is gone
        }
    }
    // Handed-over paths count only while the partner runs; otherwise the presenting controller
    // goes on answering.
    if (presentedBy >= 0 && presentedBy < count && running[presentedBy] &&
        !(count == 2 && running[1 - presentedBy] && backend_->pathsHandedOver(presentedBy)))
        return presentedBy;
    if (count == 2 && running[1 - (presentedBy & 1)]) return 1 - (presentedBy & 1);
    return -1;
}

// A restart this front set off may be over before the next request comes (the test clock
// can jump over it); route() would then never see the controller away.
void ControllerScsiFront::noteControllersAway() {
    int count = std::min(backend_->controllerCount(), 2);
    for (int c = 0; c < count; ++c)
        if (backend_->runState(c) != RunState::Running) ctl_[static_cast<std::size_t>(c)].wasAway = true;
}

// Returns the answer of the first matching fault that has one, and spends one of its count. Kinds
// without an answer of their own, such as `SerialChanges` and `CliSilent`, are passed over with
// their count untouched; `inquiry` and `sendDiagnostic` act on those.
std::optional<ScsiResult> ControllerScsiFront::applyFaults(const PresentedLun& lun, std::uint8_t op) {
    for (auto& f : faults_) {
        if (!hits(f, lun, op)) continue;
        std::optional<ScsiResult> r;
        switch (f.kind) {
            case FaultKind::UnitAttention:
                r = ScsiResult::check(platform::kSenseUnitAttention, 0x29, 0);
                break;
            case FaultKind::Busy: r = ScsiResult::withStatus(platform::kScsiBusy); break;
            case FaultKind::ReservationConflict:
                r = ScsiResult::withStatus(platform::kScsiReservationConflict);
                break;
            case FaultKind::PortRefuses: r = ScsiResult::refusedWith(f.systemError); break;
            case FaultKind::NotReady:
                r = ScsiResult::check(platform::kSenseNotReady, 0x04, 0x01);
                break;
            default: break;
        }
        if (!r) continue;
        if (f.count > 0) --f.count;
        return r;
    }
    return std::nullopt;
}

// The mutex is held for the whole request, a CLI command included, so requests from several
// clients run one after the other. The fault check needs the answering controller, so routing
// comes first; `applyFaults` matches on the LUN addressed, whichever controller answers.
ScsiResult ControllerScsiFront::execute(const PresentedLun& lun, const ScsiRequest& r) {
    std::lock_guard lk(m_);
    const std::uint8_t op = r.cdb[0];
    int a = route(lun.controller);
    if (a < 0) return ScsiResult::refusedWith(platform::kErrorNotReady);
    if (auto f = backend_->scsiFault(a, op)) return *f;
    if (auto f = applyFaults(lun, op)) return *f;
    switch (op) {
        case platform::kOpTestUnitReady:
        case platform::kOpStartStopUnit: return ScsiResult::goodWith(0);
        case platform::kOpInquiry: return inquiry(lun, a, r);
        case platform::kOpModeSense6:
        case platform::kOpModeSense10: return modeSense(a, r);
        case platform::kOpModeSelect6:
        case platform::kOpModeSelect10: return modeSelect(a, r);
        case platform::kOpSendDiagnostic: return sendDiagnostic(a, r);
        case platform::kOpReceiveDiagnostic: return receiveDiagnostic(a, r);
        case platform::kOpWriteBuffer: return writeBuffer(a, r);
        default: return illegal(kAscInvalidOpcode);
    }
}

std::vector<std::uint8_t> ControllerScsiFront::inquiryData(const PresentedLun& lun, int a) {
    ControllerIdentity id = backend_->identity(a);
    std::vector<std::uint8_t> d(kInquiryLength, 0);
    // Device type 0x0C is a storage array controller, 0x00 a disk.
    d[0] = lun.commandLun ? 0x0C : 0x00;
    d[2] = 0x03;
    d[3] = 0x02;
    // The additional length counts the bytes after this one: 256 - 5 = 251.
    d[4] = static_cast<std::uint8_t>(kInquiryLength - 5);
    putText(d, 8, 8, id.vendor);
    putText(d, 16, 16, id.product);
    putText(d, 32, 4, id.revision);
    putText(d, 36, 10, id.serial);
    putText(d, 46, 10, id.otherSerial);
    // The unit number is split in base 100: unit 123 gives bytes 1 and 23.
    if (!lun.commandLun && lun.unitNumber >= 0) {
        d[246] = static_cast<std::uint8_t>(lun.unitNumber / 100);
        d[247] = static_cast<std::uint8_t>(lun.unitNumber % 100);
    }
    d[248] = lun.commandLun ? 0x01 : 0x00;
    return d;
}

ScsiResult ControllerScsiFront::inquiry(const PresentedLun& lun, int a, const ScsiRequest& r) {
    if (readWire<platform::InquiryCdb>(r.cdb).evpd & 0x01)
        return illegal(kAscInvalidCdbField);  // no vital product data pages
    std::vector<std::uint8_t> d = inquiryData(lun, a);
    Controller& k = ctl_[static_cast<std::size_t>(a)];
    for (auto& f : faults_) {
        if (f.kind != FaultKind::SerialChanges || !hits(f, lun, platform::kOpInquiry)) continue;
        // The serial changes only during a CLI exchange, once enough reply pieces have gone out;
        // until then the fault waits without being spent.
        if (!k.cliActive || k.piecesServed < f.afterPieces) continue;
        // The access path now leads to another controller.
        std::string other = backend_->identity(a).otherSerial;
        // Without a partner serial that differs, a made-up one of full field width stands in, so
        // the client does see a change.
        if (other.empty() || other == backend_->identity(a).serial) other = "ZZ99999999";
        putText(d, 36, 10, other);
        if (f.count > 0) --f.count;
        break;
    }
    return dataIn(r, d, readWire<platform::InquiryCdb>(r.cdb).allocation.get());
}

ScsiResult ControllerScsiFront::modeSense(int a, const ScsiRequest& r) {
    const bool ten = r.cdb[0] == platform::kOpModeSense10;
    const auto six = readWire<platform::ModeSense6Cdb>(r.cdb);
    const auto ten10 = readWire<platform::ModeSense10Cdb>(r.cdb);
    const bool noBlockDescriptors = (ten ? ten10.flags : six.flags) & platform::kModeSenseNoBlockDescriptors;
    // The mask drops the page control bits, so current, default and saved values all give the same
    // page.
    const std::uint8_t code = (ten ? ten10.pageCode : six.pageCode) & 0x3F;
    const std::size_t alloc = ten ? ten10.allocation.get() : six.allocation;
    std::vector<std::uint8_t> page;
    if (code == kLockPageCode) {
        if (!options_.offerLockPage) return illegal(kAscNoLockPage);
        const auto& l = ctl_[static_cast<std::size_t>(a)].lock;
        page.assign(l.begin(), l.end());
    } else {
        auto p = backend_->statusPage(a, code);
        // A page needs at least its code and length bytes; anything shorter is refused like an
        // unknown page.
        if (!p || p->size() < 2) return illegal(kAscInvalidCdbField);
        page = *p;
    }
    const std::size_t headerBytes = ten ? sizeof(platform::ModeHeader10) : sizeof(platform::ModeHeader6);
    const std::size_t bdBytes = noBlockDescriptors ? 0 : sizeof(platform::BlockDescriptor);
    std::vector<std::uint8_t> d(headerBytes + bdBytes, 0);
    if (bdBytes) {
        platform::BlockDescriptor bd;
        bd.blockLength.set(512);
        platform::writeWire(std::span(d).subspan(headerBytes), bd);
    }
    d.insert(d.end(), page.begin(), page.end());
    if (ten) {
        platform::ModeHeader10 h;
        // The length leaves out its own two bytes: an 8-byte header, an 8-byte descriptor and a
        // 40-byte page make 56, reported as 54. It is taken before `dataIn` cuts the answer, so a
        // client with a small allocation can learn the full size.
        h.dataLength.set(static_cast<std::uint32_t>(d.size() - 2));
        h.blockDescriptorLength.set(static_cast<std::uint32_t>(bdBytes));
        platform::writeWire(d, h);
    } else {
        platform::ModeHeader6 h;
        // Here the length field is a single byte, so only 1 is taken off.
        h.dataLength = static_cast<std::uint8_t>(d.size() - 1);
        h.blockDescriptorLength = static_cast<std::uint8_t>(bdBytes);
        platform::writeWire(d, h);
    }
    return dataIn(r, d, alloc);
}

ScsiResult ControllerScsiFront::modeSelect(int a, const ScsiRequest& r) {
    const bool ten = r.cdb[0] == platform::kOpModeSelect10;
    const std::size_t listed = ten ? readWire<platform::ModeSelect10Cdb>(r.cdb).parameterLength.get()
                                   : readWire<platform::ModeSelect6Cdb>(r.cdb).parameterLength;
    // The CDB may announce more than was sent; only bytes that are really there are parsed.
    std::size_t len = std::min<std::size_t>(listed, r.dataOut.size());
    const std::uint8_t* d = r.dataOut.data();
    std::size_t header = ten ? sizeof(platform::ModeHeader10) : sizeof(platform::ModeHeader6);
    if (len < header) return illegal(kAscInvalidParameterField);
    std::size_t bd = ten ? readWire<platform::ModeHeader10>(r.dataOut).blockDescriptorLength.get()
                         : readWire<platform::ModeHeader6>(r.dataOut).blockDescriptorLength;
    std::size_t at = header + bd;
    // The descriptor length comes from the client, so the page's first two bytes must be shown to
    // lie inside the data before they are read.
    if (at + 2 > len) return illegal(kAscInvalidParameterField);
    if ((d[at] & 0x3F) != kLockPageCode || !options_.offerLockPage)
        return illegal(kAscInvalidParameterField);
    // The shorter of what was sent and what the page claims: a length byte of 38 allows 40 bytes,
    // but with 20 left only 20 are used.
    std::size_t pageBytes = std::min<std::size_t>(len - at, std::size_t(d[at + 1]) + 2);
    // The page has to reach as far as the lock time field, or it is refused.
    if (pageBytes < offsetof(platform::LockPage, lockTime)) return illegal(kAscInvalidParameterField);

    Controller& k = ctl_[static_cast<std::size_t>(a)];
    const auto held = readWire<platform::LockPage>(k.lock);
    const auto offered = readWire<platform::LockPage>(std::span(d + at, pageBytes));
    const bool locked = held.flags & platform::kLockHeld;
    const bool sameOwner = platform::wireBytes(held.owner) == platform::wireBytes(offered.owner);
    const bool abandoned = platform::tickCount() - k.lockWritten > lockHold();
    // A write is refused only when the lock is held, by another owner, and was written within the
    // hold time. The holder may renew or release at any moment, and an abandoned lock can be taken
    // over. A refusal leaves `lockWritten` alone, so a rival's attempts do not prolong the lock.
    if (locked && !sameOwner && !abandoned) {
        return options_.lockRefusal == LockRefusal::PortRefuses
                   ? ScsiResult::refusedWith(options_.lockRefusalError)
                   : ScsiResult::withStatus(platform::kScsiReservationConflict);
    }
    // Starts at 2 to keep the page's own code and length. A short page leaves the remaining bytes
    // as they were.
    for (std::size_t i = 2; i < pageBytes && i < k.lock.size(); ++i) k.lock[i] = d[at + i];
    k.lockWritten = platform::tickCount();
    return ScsiResult::goodWith(len);
}

ScsiResult ControllerScsiFront::sendDiagnostic(int a, const ScsiRequest& r) {
    const auto cdb = readWire<platform::SendDiagnosticCdb>(r.cdb);
    std::size_t len = std::min<std::size_t>(cdb.parameterLength.get(), r.dataOut.size());
    if (len == 0) return ScsiResult::goodWith(0);  // a self-test passes
    constexpr std::size_t kTextAt = sizeof(platform::DiagPageHeader);
    if (!(cdb.flags & platform::kPageFormat) || len < kTextAt) return illegal(kAscInvalidCdbField);
    const std::uint8_t* p = r.dataOut.data();
    const auto header = readWire<platform::DiagPageHeader>(r.dataOut);
    if (header.pageCode != kCliPageCode) return illegal(kAscInvalidParameterField);
    std::size_t pageLength = header.pageLength.get();
    // The page length also counts the two header bytes that follow it, so 12 means 10 bytes of
    // text. Lengths below 2 give no text, as the unsigned subtraction would wrap.
    std::size_t textLength = pageLength >= 2 ? std::min(pageLength - 2, len - kTextAt) : 0;
    Controller& k = ctl_[static_cast<std::size_t>(a)];
    if (header.kind == platform::kCliKindCommand) {
        std::string command = trimCommand(p + kTextAt, textLength);
        cliLog_.push_back(command);
        k.cliActive = true;
        std::optional<std::string> reply = backend_->cliReply(a, command);
        // The command may have restarted or shut down a controller, so this is noted at once.
        noteControllersAway();
        // A new command replaces whatever was left of the previous reply and starts again from its
        // first piece.
        k.reply = reply.value_or(std::string());
        k.replyOffset = 0;
        k.lastPiece = 0;
        k.pieceServed = false;
        k.piecesServed = 0;
        bool silent = !reply;
        for (const auto& f : faults_)
            if (f.kind == FaultKind::CliSilent && f.count != 0) silent = true;
        // An infinite ready time makes each RECEIVE DIAGNOSTIC RESULTS answer "more" with no text
        // until another command is sent.
        k.readyAt = silent ? platform::kInfinite : platform::tickCount() + options_.replyDelay;
        return ScsiResult::goodWith(len);
    }
    if (header.kind == platform::kCliKindContinue) {
        // Moves on only if a piece was fetched since the last move, so a repeated "continue" skips
        // nothing. Fetching twice without a "continue" gives the same piece again.
        if (k.pieceServed) {
            k.replyOffset += k.lastPiece;
            k.pieceServed = false;
        }
        return ScsiResult::goodWith(len);
    }
    return illegal(kAscInvalidParameterField);
}

ScsiResult ControllerScsiFront::receiveDiagnostic(int a, const ScsiRequest& r) {
    const auto cdb = readWire<platform::ReceiveDiagnosticCdb>(r.cdb);
    if ((cdb.pageCodeValid & 0x01) && cdb.pageCode != kCliPageCode) return illegal(kAscInvalidCdbField);
    std::size_t alloc = cdb.allocation.get();
    Controller& k = ctl_[static_cast<std::size_t>(a)];
    platform::DiagPageHeader header;
    std::vector<std::uint8_t> page(sizeof header, 0);
    bool ready = k.readyAt != platform::kInfinite && platform::tickCount() >= k.readyAt;
    // An empty piece does not set `pieceServed`, so a "continue" sent while waiting leaves the
    // position alone.
    if (k.cliActive && !ready) {
        header.kind = platform::kCliKindMore;
        header.pause = options_.emptyPause;
    } else {
        // An allocation smaller than the header leaves no room for text, instead of wrapping to a
        // huge number.
        std::size_t room = alloc > sizeof header ? alloc - sizeof header : 0;
        std::size_t left = k.cliActive && k.replyOffset < k.reply.size() ? k.reply.size() - k.replyOffset : 0;
        // With 500 bytes of reply, a piece size of 200 and enough room, the pieces are 200, 200
        // and 100. The third equals what is left and is marked last. With no command given yet,
        // the answer is an empty last piece.
        std::size_t n = std::min({options_.pieceText, room, left});
        page.insert(page.end(), k.reply.begin() + static_cast<long>(k.replyOffset),
                    k.reply.begin() + static_cast<long>(k.replyOffset + n));
        header.kind = n == left ? platform::kCliKindLast : platform::kCliKindMore;
        header.pause = options_.piecePause;
        k.lastPiece = n;
        k.pieceServed = true;
        if (k.cliActive) ++k.piecesServed;
    }
    // The page length leaves out the four bytes up to and including the length field.
    header.pageLength.set(static_cast<std::uint32_t>(page.size() - 4));
    platform::writeWire(page, header);
    return dataIn(r, page, alloc);
}

// An image arrives in pieces placed by their offset, and a write of length 0 then activates what
// has been gathered.
ScsiResult ControllerScsiFront::writeBuffer(int a, const ScsiRequest& r) {
    const auto cdb = readWire<platform::WriteBufferCdb>(r.cdb);
    if (r.cdbLength != sizeof cdb || (cdb.mode & 0x1F) != platform::kWriteBufferDownloadAndSave)
        return illegal(kAscInvalidCdbField);
    // Buffer 0 takes a software image, buffer 1 a patch, each written from its own start.
    // (The agent's highest offset byte stands in the same place; it is 0 for every image
    // below the 16 MB a controller takes.)
    if (cdb.bufferId > 1) return illegal(kAscInvalidCdbField);
    std::size_t offset = cdb.offset.get();
    std::size_t length = cdb.length.get();
    Controller& k = ctl_[static_cast<std::size_t>(a)];
    // Kept apart so that writing a patch does not disturb a software image in progress.
    std::vector<std::uint8_t>& buffer = cdb.bufferId == 1 ? k.patch : k.firmware;
    if (length == 0) {
        // Emptied before the load is tried, so after a refusal the client has to send the whole
        // image again.
        std::vector<std::uint8_t> image = std::move(buffer);
        buffer.clear();
        if (image.empty() || !backend_->loadFirmware(a, image))
            return illegal(kAscInvalidParameterField);
        noteControllersAway();
        return ScsiResult::goodWith(0);
    }
    // Offset plus length may reach exactly 16 MB: 0xFFFFF0 with 16 bytes fits, with 17 it is
    // refused.
    if (length > r.dataOut.size() || offset + length > kMaxFirmware)
        return illegal(kAscInvalidCdbField);
    // The buffer only grows, so pieces may come in any order or be sent again; gaps read as zero.
    if (buffer.size() < offset + length) buffer.resize(offset + length);
    std::copy_n(r.dataOut.begin(), length, buffer.begin() + static_cast<long>(offset));
    return ScsiResult::goodWith(length);
}

// Only the first "REVISION=" counts: if no allowed character follows it, the image is refused even
// when a later one would do. "REVISION=A1.2-3" before a line feed gives "A1.2-3"; a longer text is
// cut after 8 characters.
std::optional<std::string> firmwareRevisionOf(const std::vector<std::uint8_t>& image) {
    static const std::string key = "REVISION=";
    auto it = std::search(image.begin(), image.end(), key.begin(), key.end());
    if (it == image.end()) return std::nullopt;
    std::string rev;
    for (it += static_cast<long>(key.size()); it != image.end() && rev.size() < 8; ++it) {
        char c = static_cast<char>(*it);
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') break;
        rev += c;
    }
    if (rev.empty()) return std::nullopt;
    return rev;
}

// The image grows to fit the header when `size` is too small. The line feed ends the revision, as
// the filler after it could otherwise be read as part of it. A revision comes back unchanged from
// `firmwareRevisionOf` only if it has 1 to 8 allowed characters.
std::vector<std::uint8_t> makeFirmwareImage(std::string_view revision, std::size_t size) {
    std::string head = "KXSIM FIRMWARE REVISION=" + std::string(revision) + "\n";
    std::vector<std::uint8_t> image(std::max(size, head.size()), 0);
    std::copy(head.begin(), head.end(), image.begin());
    // The filler depends on position alone, so equal arguments give equal images; byte 40 is (40 *
    // 31 + 7) & 0xFF = 223.
    for (std::size_t i = head.size(); i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>((i * 31 + 7) & 0xFF);
    return image;
}

}  // namespace sim::scsi
