// Emulated controllers on in-process SCSI ports for the agent's SCSI tests: the emulator's
// SCSI front over a small controller state (identity, canned CLI replies, status pages),
// and a tap that records what the agent sends to a LUN and can change what comes back.
#pragma once
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "agent/vn_agent/records.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/scsi/scsi_virtual_port.h"
#include "sim/scsi/controller_scsi_front.h"
#include "sim/scsi/status_pages.h"

namespace kxtest {

// Answers the SCSI front from values that a test sets beforehand or while the agent is running.
// The mutex guards everything that can change after construction; count_ is fixed by the
// constructor and is read without it.
class CannedController : public sim::scsi::ControllerBackend {
public:
    explicit CannedController(int count) : count_(count) {
        // Both identities are filled in even for one controller. A single controller differs by
        // its empty partner serial.
        ids_[0] = {"QTV", "KXR59", "V85P", "ZG00000001", count == 2 ? "ZG00000002" : ""};
        ids_[1] = {"QTV", "KXR59", "V85P", "ZG00000002", "ZG00000001"};
    }
    int controllerCount() override { return count_; }
    sim::scsi::RunState runState(int) override { return sim::scsi::RunState::Running; }
    sim::scsi::ControllerIdentity identity(int c) override {
        std::lock_guard lk(m_);
        // Masking keeps the index inside the two identities: 2 maps to 0 and 3 to 1.
        return ids_[c & 1];
    }
    std::string runCli(int, std::string_view command) override {
        std::lock_guard lk(m_);
        // The whole command text must match a key exactly; a command without a reply set for it
        // yields an empty string.
        auto it = replies_.find(std::string(command));
        return it == replies_.end() ? std::string() : it->second;
    }
    std::optional<std::vector<std::uint8_t>> statusPage(int c, std::uint8_t code) override {
        std::lock_guard lk(m_);
        // This page is built from the current identity on each request, so a later setIdentity()
        // shows up here as well.
        if (code == 0x2C) {
            if (noSerialPage_) return std::nullopt;
            return sim::scsi::controllerSerialPage(ids_[c & 1].serial, ids_[c & 1].otherSerial);
        }
        auto p = sim::scsi::statusPageTemplate(code);
        // The template is patched afresh on each request, so setCabinet() takes effect from the
        // next one. Codes without a template pass through as an empty result.
        if (p && code == 0x3D) {
            sim::scsi::putPageByte(*p, 18, cabinet18_);
            sim::scsi::putPageByte(*p, 23, cabinet23_);
        }
        return p;
    }
    bool loadFirmware(int, const std::vector<std::uint8_t>& image) override {
        std::lock_guard lk(m_);
        // A later load replaces the earlier image; loaded() returns a copy of the last one.
        loaded_ = image;
        return true;
    }

    void setIdentity(int c, sim::scsi::ControllerIdentity id) {
        std::lock_guard lk(m_);
        ids_[c & 1] = std::move(id);
    }
    void setReply(const std::string& command, std::string reply) {
        std::lock_guard lk(m_);
        replies_[command] = std::move(reply);
    }
    void setCabinet(std::uint8_t byte18, std::uint8_t byte23) {
        std::lock_guard lk(m_);
        cabinet18_ = byte18;
        cabinet23_ = byte23;
    }
    void dropSerialPage() {
        std::lock_guard lk(m_);
        // There is no way back: once dropped, the page stays missing for this object.
        noSerialPage_ = true;
    }
    std::vector<std::uint8_t> loaded() {
        std::lock_guard lk(m_);
        return loaded_;
    }

private:
    std::mutex m_;
    int count_;
    sim::scsi::ControllerIdentity ids_[2];
    std::map<std::string, std::string> replies_;
    std::uint8_t cabinet18_ = 0, cabinet23_ = 0;
    bool noSerialPage_ = false;
    std::vector<std::uint8_t> loaded_;
};

// Sits in front of a LUN: records every request and may answer in place of the LUN.
class Tap : public platform::ScsiVirtualUnit {
public:
    using Hook = std::function<std::optional<platform::ScsiResult>(const platform::ScsiRequest&)>;
    // Holds copies, so a record stays valid after the request it came from is gone.
    struct Seen {
        std::vector<std::uint8_t> cdb;
        std::vector<std::uint8_t> dataOut;
    };
    explicit Tap(std::shared_ptr<platform::ScsiVirtualUnit> inner) : inner_(std::move(inner)) {}

    platform::ScsiResult execute(const platform::ScsiRequest& r) override {
        // The hook is copied under the lock and called after it is released, because the mutex is
        // not recursive: a hook may then call seen(), count() or setHook() without a deadlock. The
        // request is recorded first, so a hook that counts sees its own request too.
        Hook hook;
        {
            std::lock_guard lk(m_);
            // Keeps just the cdbLength bytes in use, not the whole command buffer.
            seen_.push_back({{r.cdb.begin(), r.cdb.begin() + r.cdbLength},
                             {r.dataOut.begin(), r.dataOut.end()}});
            hook = hook_;
        }
        // A hook that returns no value lets the request go on to the LUN.
        if (hook)
            if (auto answer = hook(r)) return *answer;
        return inner_->execute(r);
    }
    std::vector<std::uint8_t> listedInquiry() override { return inner_->listedInquiry(); }
    bool claimed() override { return inner_->claimed(); }
    bool present() override { return inner_->present(); }

    void setHook(Hook h) {
        std::lock_guard lk(m_);
        hook_ = std::move(h);
    }
    std::vector<Seen> seen() {
        std::lock_guard lk(m_);
        return seen_;
    }
    // A negative byte2 matches any command with the opcode; otherwise the third command byte must
    // match too. The count runs over a copy, so requests arriving meanwhile are not included.
    int count(std::uint8_t opcode, int byte2 = -1) {
        int n = 0;
        for (const auto& s : seen())
            if (s.cdb[0] == opcode && (byte2 < 0 || s.cdb[2] == byte2)) ++n;
        return n;
    }
    // Reaches the LUN without being recorded or passed to the hook, so a hook can fetch the real
    // answer and alter it without calling itself.
    platform::ScsiResult forward(const platform::ScsiRequest& r) { return inner_->execute(r); }

private:
    std::mutex m_;
    std::shared_ptr<platform::ScsiVirtualUnit> inner_;
    std::vector<Seen> seen_;
    Hook hook_;
};

// One emulated subsystem on a port of this process.
struct EmulatedSubsystem {
    std::shared_ptr<CannedController> backend;
    std::shared_ptr<sim::scsi::ControllerScsiFront> front;
    platform::ScsiPortRegistration registration;
    std::vector<std::shared_ptr<Tap>> taps;  // one per presented LUN, in presentation order

    // Controllers' command LUNs at target = controller number; `unitLuns` further disk LUNs
    // per controller (LUN 1, 2, ...), each named PhysicalDriveN.
    EmulatedSubsystem(int controllers, int unitLuns = 0, sim::scsi::FrontOptions options = {})
        : EmulatedSubsystem(std::make_shared<CannedController>(controllers),
                            standardLuns(controllers, unitLuns), options) {}

    // A further host port of a subsystem (or any presentation): these LUNs over `state`.
    EmulatedSubsystem(std::shared_ptr<CannedController> state,
                      const std::vector<sim::scsi::PresentedLun>& luns,
                      sim::scsi::FrontOptions options = {}) {
        backend = std::move(state);
        front = std::make_shared<sim::scsi::ControllerScsiFront>(backend, options);
        std::vector<platform::ScsiNameRequest> names;
        for (const auto& lun : luns) {
            front->present(lun);
            // Names are requested for disk LUNs alone, so registration.names counts disks and not
            // LUNs. With two controllers and one unit each, names[0] belongs to controller 0 and
            // names[1] to controller 1.
            if (!lun.commandLun) names.push_back({lun.at, true, false});
        }
        // Each tap wraps the unit already at its address and then takes that address. Following
        // front->luns() keeps taps[i] in step with luns()[i], which tapOf() depends on, and doing
        // it before the attach means that no request from the host misses the taps.
        for (const auto& lun : front->luns()) {
            auto tap = std::make_shared<Tap>(front->port()->unitAt(lun.at));
            front->port()->addUnit(lun.at, tap);
            taps.push_back(tap);
        }
        registration = platform::attachScsiPort(front->port(), names);
    }
    ~EmulatedSubsystem() { platform::detachScsiPort(registration.port); }

    static std::vector<sim::scsi::PresentedLun> standardLuns(int controllers, int unitLuns) {
        std::vector<sim::scsi::PresentedLun> luns;
        for (int c = 0; c < controllers; ++c) {
            luns.push_back({c, {0, c, 0}, true, -1});
            // For two controllers with one unit each, the disk numbers are 1 and 101. They stay
            // distinct up to 100 units per controller.
            for (int u = 1; u <= unitLuns; ++u) luns.push_back({c, {0, c, u}, false, 100 * c + u});
        }
        return luns;
    }

    std::string commandLun(int controller) const {
        char name[32];
        // Bus and LUN are fixed at 00, so the name fits command LUNs placed as in standardLuns():
        // port 3, controller 1 gives BLN3:00:01:00.
        std::snprintf(name, sizeof name, "BLN%d:00:%02d:00", registration.port, controller);
        return name;
    }
    std::shared_ptr<Tap> tapOf(int controller, int lun = 0) {
        for (std::size_t i = 0; i < front->luns().size(); ++i)
            if (front->luns()[i].at == platform::ScsiUnit{0, controller, lun}) return taps[i];
        // Null means that no LUN was presented at that address.
        return nullptr;
    }
};

// A record whose devices are the given names, the first one current.
inline std::unique_ptr<agent::SubsystemRecord> recordFor(const std::vector<std::string>& devices) {
    auto r = std::make_unique<agent::SubsystemRecord>();
    r->name = "sub1";
    // An empty list gives a record without a current device instead of reading front() of an empty
    // vector.
    r->currentDevice = devices.empty() ? std::string() : devices.front();
    for (const auto& d : devices) r->devices.push_back({d});
    // The count is kept beside the list and has to agree with its size.
    r->deviceCount = static_cast<int>(devices.size());
    r->controllerLock.identity = {127, 0, 0, 1, 0x11, 0x22, 0x33, 0x44};
    return r;
}

}  // namespace kxtest
