// An emulated controller pair on a SCSI port of the test process, with a spy between the
// link code and the port that records every request (and can answer one in the port's
// place), all on a manual clock so that the links' seconds of waiting cost nothing.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/settings.h"
#include "platform/scsi/scsi_registry.h"
#include "sim/scsi/controller_scsi_front.h"
#include "tests/support/test_support.h"

// A controller pair whose CLI answers from a table of replies.
class CannedControllers : public sim::scsi::ControllerBackend {
public:
    int controllerCount() override { return 2; }
    sim::scsi::RunState runState(int) override { return sim::scsi::RunState::Running; }
    sim::scsi::ControllerIdentity identity(int c) override {
        sim::scsi::ControllerIdentity id;
        id.product = "KXR59";
        id.revision = "V85Z";
        id.serial = c == 0 ? "ZG80900583" : "ZG80900611";
        id.otherSerial = c == 0 ? "ZG80900611" : "ZG80900583";
        return id;
    }
    std::string runCli(int, std::string_view command) override {
        std::lock_guard lk(m);
        auto it = replies.find(std::string(command));
        return it != replies.end() ? it->second : "Unknown command\r\n";
    }
    std::optional<std::vector<std::uint8_t>> statusPage(int, std::uint8_t) override {
        return std::nullopt;
    }
    bool loadFirmware(int, const std::vector<std::uint8_t>& image) override {
        std::lock_guard lk(m);
        loaded = image;
        return true;
    }

    std::mutex m;
    std::map<std::string, std::string> replies;
    std::vector<std::uint8_t> loaded;
};

// One request as the port saw it.
struct SeenRequest {
    std::vector<std::uint8_t> cdb;
    std::vector<std::uint8_t> dataOut;
    platform::Millis at = 0;
};

// Sits between the link code and the emulator's port.
class SpyPort : public platform::ScsiPortBackend, public std::enable_shared_from_this<SpyPort> {
public:
    explicit SpyPort(std::shared_ptr<platform::ScsiPortBackend> inner) : inner_(std::move(inner)) {}

    platform::ScsiOpenResult open(int port, const std::optional<platform::ScsiUnit>& unit) override;

    // Runs before each request; an answer given replaces the port's.
    std::function<std::optional<platform::ScsiResult>(const platform::ScsiRequest&)> before;

    std::vector<SeenRequest> seen() {
        std::lock_guard lk(m_);
        return seen_;
    }
    std::vector<SeenRequest> seenOp(std::uint8_t op) {
        std::vector<SeenRequest> r;
        for (auto& s : seen())
            if (s.cdb[0] == op) r.push_back(s);
        return r;
    }
    void forget() {
        std::lock_guard lk(m_);
        seen_.clear();
    }
    void record(const platform::ScsiRequest& r) {
        SeenRequest s;
        s.cdb.assign(r.cdb.begin(), r.cdb.begin() + r.cdbLength);
        s.dataOut.assign(r.dataOut.begin(), r.dataOut.end());
        s.at = platform::tickCount();
        std::lock_guard lk(m_);
        seen_.push_back(std::move(s));
    }

private:
    std::shared_ptr<platform::ScsiPortBackend> inner_;
    std::mutex m_;
    std::vector<SeenRequest> seen_;
};

class SpyDevice : public platform::ScsiDevice {
public:
    SpyDevice(std::shared_ptr<SpyPort> spy, std::unique_ptr<platform::ScsiDevice> inner)
        : platform::ScsiDevice(inner->port(), inner->address()),
          spy_(std::move(spy)),
          inner_(std::move(inner)) {}
    platform::ScsiPortInquiry inquiryData() override { return inner_->inquiryData(); }

protected:
    platform::ScsiResult run(const platform::ScsiUnit& unit, const platform::ScsiRequest& r) override {
        spy_->record(r);
        if (spy_->before)
            if (auto answer = spy_->before(r)) return *answer;
        platform::ScsiRequest copy = r;
        copy.unit = unit;
        return inner_->execute(copy);
    }

private:
    std::shared_ptr<SpyPort> spy_;
    std::unique_ptr<platform::ScsiDevice> inner_;
};

inline platform::ScsiOpenResult SpyPort::open(int port, const std::optional<platform::ScsiUnit>& unit) {
    platform::ScsiOpenResult r = inner_->open(port, unit);
    if (!r) return r;
    r.device = std::make_unique<SpyDevice>(shared_from_this(), std::move(r.device));
    return r;
}

// The pair on its own port, its command LUNs named "PhysicalDrive0" and "PhysicalDrive1".
class EmulatedPair : public ::testing::Test {
protected:
    void SetUp() override {
        platform::overrideSetting("KX_SCSI_SG", "off");
        attach(std::make_shared<CannedControllers>());
    }

    void TearDown() override {
        if (port >= 0) platform::detachScsiPort(port);
    }

    void attach(std::shared_ptr<sim::scsi::ControllerBackend> b,
                sim::scsi::FrontOptions options = {}) {
        backend = std::move(b);
        auto f = std::make_shared<sim::scsi::ControllerScsiFront>(backend, options);
        for (const auto& lun : sim::scsi::ControllerScsiFront::defaultLuns(2)) f->present(lun);
        attachFront(f);
    }
    // Puts a front that presents both command LUNs on a port of its own, behind the spy.
    void attachFront(std::shared_ptr<sim::scsi::ControllerScsiFront> f) {
        front = std::move(f);
        spy = std::make_shared<SpyPort>(front->port());
        auto reg = platform::attachScsiPort(
            spy, {{{0, 0, 0}, true, false}, {{0, 1, 0}, true, false}});
        port = reg.port;
        ASSERT_EQ(reg.names.size(), 2u);
        drive0 = reg.names[0].name;
        drive1 = reg.names[1].name;
    }
    CannedControllers& canned() { return static_cast<CannedControllers&>(*backend); }
    void setOptions(const std::function<void(sim::scsi::FrontOptions&)>& f) {
        auto o = front->options();
        f(o);
        front->setOptions(o);
    }

    kxtest::ManualClockScope manual;
    std::shared_ptr<sim::scsi::ControllerBackend> backend;
    std::shared_ptr<sim::scsi::ControllerScsiFront> front;
    std::shared_ptr<SpyPort> spy;
    int port = -1;
    std::string drive0, drive1;
};
