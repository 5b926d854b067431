/*
 * Drives one or two emulated controllers through running, restarting, shut down and dead, and
 * passes CLI commands to them. One mutex guards the subsystem, dialogues, firmware images and
 * command record, and the methods ending in Locked expect it to be held already. No timer ends a
 * restart: refreshLocked compares the clock with upAt when a call comes in, so code that depends
 * on the run state refreshes first. A command's reply carries an action, which can take down
 * either controller or both. Firmware arrives in chunks, becomes a pending revision on commit and
 * is adopted when the restart ends.
 */
#include "sim/controller/controller_pair.h"

#include <cctype>
#include <cstdio>

#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "sim/controller/state_file.h"

namespace kxsim {

namespace {

constexpr std::size_t kMaxImage = 64u * 1024u * 1024u;
// Passing this limit drops the oldest half in one go: the 100,001st command leaves 50,001. Erasing
// in bulk avoids shifting the whole vector on each new command.
constexpr std::size_t kMaxRecordedCommands = 100'000;

}  // namespace

ControllerPair::ControllerPair(Subsystem subsystem) : subsystem_(std::move(subsystem)) {
    subsystem_.spareset();
    subsystem_.failedset();
}

void ControllerPair::refreshLocked() {
    const platform::Millis now = platform::tickCount();
    for (int k = 0; k < 2; ++k) {
        Controller& c = subsystem_.controllers[k];
        if (c.state == RunState::Restarting && now >= c.upAt) comeUpLocked(k);
    }
}

// A pending revision wins over the patch level and resets it to 0. Without one, a patch level
// above 0 is written into the firmware string as its suffix.
void ControllerPair::comeUpLocked(int slot) {
    Controller& c = subsystem_.controllers[slot];
    c.state = RunState::Running;
    if (!c.pendingFirmware.empty()) {
        c.firmware = c.pendingFirmware;
        c.pendingFirmware.clear();
        c.patchLevel = 0;
    } else if (c.patchLevel > 0) {
        c.firmware = c.release() + "-" + std::to_string(c.patchLevel);
    }
    dialogues_[slot] = PtldDialogue{};
    // Units come back to their preferred controller.
    for (auto& u : subsystem_.units)
        if (u.preferredPath == slot) u.onlineTo = slot;
}

// Units move to the other controller only if that one is running at this moment; otherwise
// onlineTo keeps its old value. The dialogue is reset here and again on coming up, so no
// half-finished dialogue survives a restart.
void ControllerPair::goDownLocked(int slot, RunState how) {
    Controller& c = subsystem_.controllers[slot];
    // Dead is final for refreshLocked, which brings up only controllers in Restarting. A shutdown
    // is not affected by this fault.
    if (how == RunState::Restarting && c.faults.neverReturns) how = RunState::Dead;
    c.state = how;
    c.upAt = platform::tickCount() + platform::waitSetting("SimControllerRestart", subsystem_.restartDelayMs);
    dialogues_[slot] = PtldDialogue{};
    // In a pair the survivor takes the units over.
    const int other = 1 - slot;
    if (subsystem_.dual() && subsystem_.controllers[other].running())
        for (auto& u : subsystem_.units)
            if (u.onlineTo == slot) u.onlineTo = other;
}

void ControllerPair::applyActionLocked(int at, CliAction action) {
    switch (action) {
        case CliAction::None: break;
        case CliAction::RestartThis: goDownLocked(at, RunState::Restarting); break;
        case CliAction::RestartOther: goDownLocked(1 - at, RunState::Restarting); break;
        case CliAction::RestartBoth:
            // The other controller goes first, so its units pass to this one while it still runs.
            // When this one follows, no survivor is left and the units stay assigned to it until
            // their preferred controller comes up.
            if (subsystem_.dual()) goDownLocked(1 - at, RunState::Restarting);
            goDownLocked(at, RunState::Restarting);
            break;
        case CliAction::ShutdownThis: goDownLocked(at, RunState::ShutDown); break;
        case CliAction::ShutdownOther: goDownLocked(1 - at, RunState::ShutDown); break;
    }
}

std::optional<std::string> ControllerPair::execute(int slot, const std::string& command,
                                                   const std::string& front) {
    std::function<void(const ReceivedCommand&)> observer;
    ReceivedCommand received;
    std::optional<std::string> reply;
    {
        std::lock_guard<std::mutex> g(mutex_);
        refreshLocked();
        // Both the record and the CLI get the text without its line end.
        std::string text = command;
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
        received = {slot, front, text};
        record_.push_back(received);
        // An emulator that a monitoring agent polls for days keeps the latest commands only.
        if (record_.size() > kMaxRecordedCommands)
            record_.erase(record_.begin(), record_.begin() + kMaxRecordedCommands / 2);
        // Copied under the lock but called after it is released, so an observer may call back into
        // the pair without deadlocking on the non-recursive mutex.
        observer = observer_;
        if (slot < 0 || slot > 1 || slot >= subsystem_.controllerCount()) return std::nullopt;
        Controller& c = subsystem_.controllers[slot];
        if (c.running()) {
            CliReply r = runCliCommand(subsystem_, dialogues_[slot], slot, text);
            const bool silent = c.faults.silent;
            const bool cut = c.faults.cutShort;
            // The action applies even when the silent fault swallows the reply: the command has
            // taken effect, only its answer is lost.
            applyActionLocked(slot, r.action);
            if (r.answered && !silent) {
                if (cut) r.text.resize(r.text.size() / 2);
                reply = r.text;
            }
        }
    }
    if (observer) observer(received);
    return reply;
}

// The slot indexes the array directly, so the caller must pass 0 or 1.
RunState ControllerPair::state(int slot) {
    std::lock_guard<std::mutex> g(mutex_);
    refreshLocked();
    return subsystem_.controllers[slot].state;
}

bool ControllerPair::running(int slot) { return state(slot) == RunState::Running; }

int ControllerPair::answeringSlot(int slot) {
    std::lock_guard<std::mutex> g(mutex_);
    refreshLocked();
    if (slot < 0 || slot >= subsystem_.controllerCount()) return -1;
    if (subsystem_.controllers[slot].running()) return slot;
    if (subsystem_.dual() && subsystem_.controllers[1 - slot].running()) return 1 - slot;
    return -1;
}

// Works from any state. On a controller that is already restarting, the delay starts again.
void ControllerPair::restart(int slot) {
    std::lock_guard<std::mutex> g(mutex_);
    refreshLocked();
    goDownLocked(slot, RunState::Restarting);
}

void ControllerPair::shutdown(int slot) {
    std::lock_guard<std::mutex> g(mutex_);
    refreshLocked();
    goDownLocked(slot, RunState::ShutDown);
}

void ControllerPair::pressReset(int slot) {
    std::lock_guard<std::mutex> g(mutex_);
    refreshLocked();
    Controller& c = subsystem_.controllers[slot];
    if (c.state == RunState::Dead) return;
    goDownLocked(slot, RunState::Restarting);
}

bool ControllerPair::writeFirmware(int slot, std::uint32_t offset, const std::uint8_t* data,
                                   std::size_t size) {
    std::lock_guard<std::mutex> g(mutex_);
    refreshLocked();
    if (slot < 0 || slot > 1 || !subsystem_.controllers[slot].running()) return false;
    // Checked before the resize, so a large offset cannot make the image grow past the limit.
    if (static_cast<std::size_t>(offset) + size > kMaxImage) return false;
    auto& image = images_[slot];
    // Chunks may come in any order: 512 bytes at offset 4096 grow the image to 4608, and bytes not
    // yet written are zero.
    if (image.size() < offset + size) image.resize(offset + size);
    std::copy(data, data + size, image.begin() + offset);
    return true;
}

bool ControllerPair::commitFirmware(int slot) {
    std::string revision;
    {
        std::lock_guard<std::mutex> g(mutex_);
        if (slot < 0 || slot > 1 || images_[slot].empty()) return false;
        revision = imageRevision(images_[slot], subsystem_.controllers[slot].firmware);
        // The image is used up here even if loadFirmware then refuses, so another attempt needs
        // all chunks again.
        images_[slot].clear();
    }
    // Called outside the block above because loadFirmware takes the same mutex.
    return loadFirmware(slot, revision);
}

bool ControllerPair::loadFirmware(int slot, const std::string& revision) {
    std::lock_guard<std::mutex> g(mutex_);
    refreshLocked();
    if (slot < 0 || slot > 1 || revision.empty() || !subsystem_.controllers[slot].running()) return false;
    // Must be set before the restart ends, since comeUpLocked reads it then.
    subsystem_.controllers[slot].pendingFirmware = revision;
    goDownLocked(slot, RunState::Restarting);
    return true;
}

Faults ControllerPair::faults(int slot) {
    std::lock_guard<std::mutex> g(mutex_);
    return subsystem_.controllers[slot].faults;
}

void ControllerPair::setFaults(int slot, const Faults& f) {
    std::lock_guard<std::mutex> g(mutex_);
    subsystem_.controllers[slot].faults = f;
}

// A count of 2 gives true twice, then false.
bool ControllerPair::takeUnitAttention(int slot) {
    std::lock_guard<std::mutex> g(mutex_);
    int& n = subsystem_.controllers[slot].faults.unitAttention;
    if (n <= 0) return false;
    --n;
    return true;
}

std::vector<ReceivedCommand> ControllerPair::commands() const {
    std::lock_guard<std::mutex> g(mutex_);
    return record_;
}

void ControllerPair::clearCommands() {
    std::lock_guard<std::mutex> g(mutex_);
    record_.clear();
}

void ControllerPair::setCommandObserver(std::function<void(const ReceivedCommand&)> observer) {
    std::lock_guard<std::mutex> g(mutex_);
    observer_ = std::move(observer);
}

Subsystem ControllerPair::snapshot() {
    std::lock_guard<std::mutex> g(mutex_);
    refreshLocked();
    return subsystem_;
}

bool ControllerPair::save(const std::string& path, std::string* error) {
    Subsystem copy = snapshot();
    // Works on a copy, so writing the file does not hold up commands.
    return saveStateFile(copy, path, error);
}

std::string imageRevision(const std::vector<std::uint8_t>& image, const std::string& current) {
    static const std::string key = "REVISION=";
    // The string is built from the full byte range, so zero bytes in the image do not end the
    // search early.
    const std::string text(image.begin(), image.end());
    const std::size_t at = text.find(key);
    if (at != std::string::npos) {
        std::string rev;
        for (std::size_t i = at + key.size(); i < text.size() && rev.size() < 8; ++i) {
            const char c = text[i];
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') break;
            rev += c;
        }
        if (!rev.empty()) return rev;
    }
    // "V86P-3" -> "V87P-0".
    if (current.size() >= 4 && std::isdigit(static_cast<unsigned char>(current[1])) &&
        std::isdigit(static_cast<unsigned char>(current[2]))) {
        const int n = (current[1] - '0') * 10 + (current[2] - '0') + 1;
        char buf[16];
        // The release number wraps at two digits: "V99P-2" gives "V00P-0".
        std::snprintf(buf, sizeof buf, "%c%02d%c-0", current[0], n % 100, current[3]);
        return buf;
    }
    return current;
}

}  // namespace kxsim
