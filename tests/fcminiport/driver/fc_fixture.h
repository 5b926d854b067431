// ORVVLNQA on the port stand-in with emulated adapters on the machine's PCI bus, all in the
// test process on the test clock.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <thread>
#include <algorithm>
#include <string>
#include <vector>

#include "fcminiport/driver/orvvlnqa.h"
#include "platform/eventlog/eventlog.h"
#include "platform/registry/registry.h"
#include "platform/scsiport/port_host.h"
#include "sim/fcadapter/fc_adapter.h"
#include "tests/support/test_support.h"

namespace kxtest {

class FcDriverTest : public ::testing::Test {
protected:
    static constexpr const char* kServiceKey = "System\\CurrentControlSet\\Services\\ORVVLNQA";

    void TearDown() override { unplugAll(); }

    // Stops every driver instance and takes every adapter off the bus.
    void unplugAll() {
        platform::scsiport::shutdownAllInstances();
        for (const auto& l : plugged_) platform::scsiport::pciBus().unplug(l);
        plugged_.clear();
    }

    std::shared_ptr<fcsim::FcAdapter> plug(fcsim::FcAdapterOptions options = {}) {
        auto a = std::make_shared<fcsim::FcAdapter>(std::move(options));
        plugged_.push_back(platform::scsiport::pciBus().plug(a));
        return a;
    }

    // The DriverParameter text under "Parameters\Device<n>" (n < 0: "Parameters\Device").
    void setParameters(const std::string& text, int device = -1) {
        platform::registry::Key key;
        const std::string sub = device < 0 ? "\\Parameters\\Device" : "\\Parameters\\Device" + std::to_string(device);
        ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::localMachine,
                                                  std::string(kServiceKey) + sub, key),
                  0);
        ASSERT_EQ(key.writeString("DriverParameter", text), 0);
    }

    // Loads the driver while the test clock runs on (see loadWithClockRunning).
    std::uint32_t load() { return loadWithClockRunning(); }
    std::uint32_t loadNow() {
        const std::string path = std::string("\\Registry\\Machine\\") + kServiceKey;
        return orvvlnqa::driverEntry(&driverObject_, &path);
    }
    std::uint32_t loadDump() { return orvvlnqa::driverEntry(nullptr, nullptr); }

    // Whether the adapters brought up so far wait for time alone (see routinesIdle): the
    // clock moves only then, so that no request times out while its answer is still being
    // worked out, however slow the machine.
    bool adaptersIdle() const {
        for (void* e : extensions())
            if (!platform::scsiport::routinesIdle(e)) return false;
        return true;
    }

    // Loads the driver while the test clock runs on in steps of `stepMs` whenever the
    // adapters wait for time, as time passes for a driver whose port scans before discovery
    // has ended (the scan's first request waits for the timer).
    std::uint32_t loadWithClockRunning(platform::Millis stepMs = 250) {
        auto done = std::async(std::launch::async, [this] { return loadNow(); });
        for (int steps = 0; steps < 20'000;) {
            if (done.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready) break;
            if (!adaptersIdle()) continue;
            clock_.clock().advance(stepMs);
            ++steps;
        }
        return done.get();
    }

    // Lets the test clock run on in steps, each while the adapter waits for time, until
    // `until` holds (read serialised with the adapter's routines); false when it does not
    // after `maxSteps` steps (or a minute of real time).
    bool runClockUntil(void* extension, const std::function<bool(orvvlnqa::AdapterRecord&)>& until,
                       platform::Millis stepMs = 250, int maxSteps = 2'000) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (int steps = 0; steps < maxSteps && std::chrono::steady_clock::now() < limit;) {
            bool ok = false;
            platform::scsiport::runSerialised(extension, [&] { ok = until(orvvlnqa::recordOf(extension)); });
            if (ok) return true;
            if (!stepMs) {
                ++steps;
            } else if (platform::scsiport::routinesIdle(extension)) {
                clock_.clock().advance(stepMs);
                ++steps;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Runs the clock until the bus scans that the last discovery asks for are over: a scan
    // still running when a test takes the link down would hold the port's queue on its
    // own requests while the clock stands.
    bool scansOver(void* extension) {
        bool linkUp = false;
        platform::scsiport::runSerialised(extension, [&] { linkUp = orvvlnqa::recordOf(extension).rt.flags & 1; });
        if (!linkUp) return true;  // no scan is asked for without a link
        return runClockUntil(extension, [extension](orvvlnqa::AdapterRecord& r) {
            return r.rt.busMarks == 0 && !platform::scsiport::busScanPending(extension);
        });
    }
    // Waits without moving the clock (for what the interrupt thread does by itself).
    bool settle(void* extension, const std::function<bool(orvvlnqa::AdapterRecord&)>& until) {
        return runClockUntil(extension, until, 0, 5'000);
    }

    // The adapter's host control register, read serialised with the driver's routines: its
    // interrupt routine masks the register until its deferred part restores it.
    static std::uint32_t hostControl(const fcsim::FcAdapter& adapter, void* extension) {
        std::uint32_t hc = 0;
        platform::scsiport::runSerialised(extension, [&] { hc = adapter.hostControl(); });
        return hc;
    }

    std::vector<void*> extensions(bool dump = false) const {
        return platform::scsiport::adapterExtensions(dump ? nullptr : &driverObject_);
    }
    orvvlnqa::AdapterRecord& record(std::size_t i = 0, bool dump = false) {
        return orvvlnqa::recordOf(extensions(dump).at(i));
    }

    // The unique values of the driver's error-log entries in the System log.
    static std::vector<std::uint32_t> loggedValues(const std::string& source = "ORVVLNQA") {
        std::vector<std::uint32_t> r;
        for (const auto& e : platform::eventlog::readEvents(platform::eventlog::Log::system))
            if (e.source == source && e.data.size() >= 8)
                r.push_back(static_cast<std::uint32_t>(e.data[4]) | e.data[5] << 8 | e.data[6] << 16 |
                            static_cast<std::uint32_t>(e.data[7]) << 24);
        return r;
    }
    static bool logged(std::uint32_t uniqueValue, const std::string& source = "ORVVLNQA") {
        for (std::uint32_t v : loggedValues(source))
            if (v == uniqueValue) return true;
        return false;
    }

    // A request as a class driver builds it: a READ(10) of `blocks` blocks, or any CDB.
    struct Request {
        platform::scsiport::Srb srb;
        std::vector<std::uint8_t> data;
        std::vector<std::uint8_t> sense;
    };
    static std::unique_ptr<Request> request(int path, int target, int lun, std::vector<std::uint8_t> cdb,
                                            std::uint32_t length, bool in = true, std::size_t senseLength = 18) {
        auto q = std::make_unique<Request>();
        q->data.assign(length, 0);
        q->sense.assign(senseLength, 0);
        auto& s = q->srb;
        s.Function = platform::scsiport::kSrbFunctionExecuteScsi;
        s.PathId = static_cast<std::uint8_t>(path);
        s.TargetId = static_cast<std::uint8_t>(target);
        s.Lun = static_cast<std::uint8_t>(lun);
        s.CdbLength = static_cast<std::uint8_t>(cdb.size());
        std::copy(cdb.begin(), cdb.end(), s.Cdb);
        s.SrbFlags = length ? (in ? platform::scsiport::kSrbFlagsDataIn : platform::scsiport::kSrbFlagsDataOut) : 0;
        s.DataBuffer = length ? q->data.data() : nullptr;
        s.DataTransferLength = length;
        s.SenseInfoBuffer = senseLength ? q->sense.data() : nullptr;
        s.SenseInfoBufferLength = static_cast<std::uint8_t>(senseLength);
        s.TimeOutValue = 30;
        return q;
    }
    static std::unique_ptr<Request> read10(int path, int target, std::uint32_t block, std::uint32_t blocks) {
        return request(path, target, 0,
                       {0x28, 0, static_cast<std::uint8_t>(block >> 24), static_cast<std::uint8_t>(block >> 16),
                        static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(block), 0,
                        static_cast<std::uint8_t>(blocks >> 8), static_cast<std::uint8_t>(blocks), 0},
                       blocks * 512);
    }
    void execute(void* extension, Request& q) { platform::scsiport::executeRequest(extension, q.srb); }
    // Runs the request on a thread of its own (it stays outstanding until answered).
    std::future<void> start(void* extension, Request& q) {
        return std::async(std::launch::async, [extension, &q] { platform::scsiport::executeRequest(extension, q.srb); });
    }

    ManualClockScope clock_;

private:
    int driverObject_ = 0;
    std::vector<platform::scsiport::PciLocation> plugged_;
};

}  // namespace kxtest
