// A small controller pair for the SCSI front's tests: canned CLI replies, restarts through
// ControllerRunStates, firmware revisions from the image.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "sim/scsi/controller_backend.h"
#include "sim/scsi/run_states.h"
#include "sim/scsi/status_pages.h"

namespace kxtest {

// Stands in for the controllers behind a SCSI front: it answers identity, CLI, status page and
// firmware calls from fixed data and records what reached it. Restarts and shutdowns go through
// the public run states, while one mutex guards the identities and the records. Tests steer it
// with special command words and the busy counter, then compare the log and the image sizes.
class FakeBackend : public sim::scsi::ControllerBackend {
public:
    explicit FakeBackend(int count) : count_(count) {
        // A single controller gets an empty partner serial, which is how its identity shows that
        // it stands alone.
        ids_[0] = {"QTV", "KXR59     (C)QTV", "V85P", "ZG80100123", count == 2 ? "ZG80100456" : ""};
        ids_[1] = {"QTV", "KXR59     (C)QTV", "V85P", "ZG80100456", "ZG80100123"};
    }
    int controllerCount() override { return count_; }
    sim::scsi::RunState runState(int c) override { return states.state(c); }
    sim::scsi::ControllerIdentity identity(int c) override {
        std::lock_guard lk(m_);
        return ids_[c & 1];
    }
    std::string runCli(int c, std::string_view command) override {
        // The mutex is not recursive, so nothing called from here may go back into a method that
        // locks it.
        std::lock_guard lk(m_);
        log.push_back(std::to_string(c) + ":" + std::string(command));
        std::string cmd(command);
        if (cmd == "sho this")
            return "Controller:\r\n  KXR59 " + ids_[c].serial + " Software " + ids_[c].revision +
                   ", Hardware E01\r\n";
        // A prefix match, so every command that begins with "long" gets the long reply.
        if (cmd.rfind("long", 0) == 0) return longReply();
        if (cmd == "restart this") states.restart(c);
        if (cmd == "shutdown this") states.shutdown(c);
        if (cmd == "empty") return "";
        return "echo " + cmd + "\r\n";
    }
    std::optional<std::vector<std::uint8_t>> statusPage(int c, std::uint8_t code) override {
        std::lock_guard lk(m_);
        if (code == 0x2C) return sim::scsi::controllerSerialPage(ids_[c].serial, ids_[c].otherSerial);
        return sim::scsi::statusPageTemplate(code);
    }
    bool loadFirmware(int c, const std::vector<std::uint8_t>& image) override {
        auto rev = sim::scsi::firmwareRevisionOf(image);
        if (!rev) return false;
        {
            // The block ends the lock before the restart, so the new revision is stored by the
            // time the controller goes away.
            std::lock_guard lk(m_);
            ids_[c].revision = *rev;
            loadedSizes.push_back(image.size());
        }
        states.restart(c);
        return true;
    }
    std::optional<std::string> cliReply(int c, std::string_view command) override {
        // No value means no reply at all, unlike "empty", whose reply is an empty string. This
        // command is not logged.
        if (command == "silence") return std::nullopt;
        return runCli(c, command);
    }
    std::optional<platform::ScsiResult> scsiFault(int c, std::uint8_t op) override {
        std::lock_guard lk(m_);
        // Only INQUIRY (0x12) uses up the counter; other commands pass and leave it alone.
        if (busyInquiries == 0 || op != 0x12) return std::nullopt;
        --busyInquiries;
        return platform::ScsiResult::withStatus(0x08);
    }
    static std::string longReply() {
        std::string r;
        // Each line is 35 bytes, since the numbers 10000 to 13900 all have five digits, so the
        // whole reply is 1400 bytes.
        for (int i = 0; i < 40; ++i) r += "DISK" + std::to_string(10000 + i * 100) + " line of the device list\r\n";
        return r;
    }

    // What the server's threads recorded, read under the lock they write under.
    std::vector<std::string> commands() {
        std::lock_guard lk(m_);
        return log;
    }
    std::vector<std::size_t> loaded() {
        std::lock_guard lk(m_);
        return loadedSizes;
    }

    sim::scsi::ControllerRunStates states;
    std::vector<std::string> log;
    std::vector<std::size_t> loadedSizes;
    int busyInquiries = 0;  // the next INQUIRYs meet BUSY from the state model

private:
    int count_;
    std::mutex m_;
    sim::scsi::ControllerIdentity ids_[2];
};

}  // namespace kxtest
