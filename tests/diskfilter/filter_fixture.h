// What the filter driver's tests share: kxsim serving both host ports, units in this
// process answering from inquiry bytes, the driver's settings, its log entries, and a
// kernel host with Kxxdisk loaded.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "diskfilter/kxxdisk.h"
#include "platform/eventlog/eventlog.h"
#include "platform/registry/registry.h"
#include "platform/scsi/scsi_virtual_port.h"
#include "tests/support/child_program.h"
#include "tests/support/test_support.h"
#include "tools/kxkernel/kernel_host.h"

namespace kxtest {

using kernel::DeviceObject;

// kxsim serving both host ports, for the test's lifetime.
class Kxsim {
public:
    Kxsim() : program_("sim/kxsim/kxsim", {"--host-ports", "--no-serial", "--fresh", "--no-save"}) {
        // Construct this before start(), so that both host ports are up when the host adds its
        // ports. EXPECT stands here because ASSERT cannot be used in a constructor.
        EXPECT_TRUE(program_.waitFor("ready")) << program_.output();
    }

private:
    kxtest::ChildProgram program_;
};

// The defaults give a multipath array disk; a test changes one argument to leave that case.
// `serial` needs at least ten characters, because ten are copied whatever its length.
inline std::vector<std::uint8_t> arrayInquiry(const std::string& vendorProduct, std::uint8_t byte0 = 0x00,
                                       std::uint8_t byte96 = 0x20, std::uint8_t byte97 = 0x00,
                                       const std::string& serial = "SN00000001") {
    std::vector<std::uint8_t> d(256, 0);
    d[0] = byte0;
    // The additional length counts what follows byte 4: 256 - 5 = 251.
    d[4] = 251;
    for (std::size_t i = 8; i < 56; ++i) d[i] = ' ';
    std::memcpy(d.data() + 8, vendorProduct.data(), std::min<std::size_t>(vendorProduct.size(), 24));
    std::memcpy(d.data() + 36, serial.data(), 10);
    d[96] = byte96;
    d[97] = byte97;
    d[133] = 0x22;  // second identity word 0x22
    d[137] = 0x11;  // first identity word 0x11
    return d;
}

// A unit in this process answering inquiries (and the identification page) from bytes.
class Unit : public platform::ScsiVirtualUnit {
public:
    Unit(std::vector<std::uint8_t> inquiry, bool pageFails = false, std::uint8_t idByte = 1)
        : inquiry_(std::move(inquiry)), pageFails_(pageFails), idByte_(idByte) {}
    // Commands other than an inquiry succeed with no data. With the EVPD bit set, the page code in
    // the CDB is not looked at: the identification page is returned, or a check condition if
    // pageFails_ is set.
    platform::ScsiResult execute(const platform::ScsiRequest& r) override {
        if (r.cdb[0] != platform::kOpInquiry) return platform::ScsiResult::goodWith(0);
        std::vector<std::uint8_t> d = inquiry_;
        if (r.cdb[1] & 1) {
            if (pageFails_) return platform::ScsiResult::check(platform::kSenseIllegalRequest, 0x24, 0);
            d.assign(24, 0);
            d[1] = 0x83;
            // The sixteen identifier bytes depend on idByte_ alone: 1 gives 9 to 24. Units with
            // the same idByte_ thus look like paths to one LUN.
            for (int i = 8; i < 24; ++i) d[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(idByte_ + i);
        }
        std::size_t n = std::min(d.size(), r.dataIn.size());
        std::copy_n(d.begin(), n, r.dataIn.begin());
        return platform::ScsiResult::goodWith(n);
    }
    std::vector<std::uint8_t> listedInquiry() override { return inquiry_; }

private:
    std::vector<std::uint8_t> inquiry_;
    bool pageFails_;
    std::uint8_t idByte_;
};

// Call it before start(), which loads the driver. A failed ASSERT leaves this helper but not the
// calling test.
inline void setPathSetting(const char* name, std::uint32_t value) {
    platform::registry::Key key;
    ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::localMachine,
                                              "System\\CurrentControlSet\\Services\\Tavrel\\Parameters", key), 0);
    EXPECT_EQ(key.writeNumber(name, value), 0);
}

inline std::vector<platform::eventlog::EventEntry> entries(std::uint32_t id) {
    std::vector<platform::eventlog::EventEntry> r;
    for (auto& e : platform::eventlog::readEvents(platform::eventlog::Log::system))
        if (e.eventId == id) r.push_back(e);
    return r;
}

// Word `i` of the entry's dump data, counted from 0; word 1 needs at least 8 bytes. Data that is
// too short gives 0, the same as a stored zero.
inline std::uint32_t dumpWord(const platform::eventlog::EventEntry& e, int i) {
    std::uint32_t v = 0;
    if (e.data.size() >= std::size_t(4 * i + 4)) std::memcpy(&v, e.data.data() + 4 * i, 4);
    return v;
}

// Returns null when no device in the stack is one of kxxdisk's filters, which is how the tests see
// that a unit was refused or its filter removed.
inline kxxdisk::FILTER_EXTENSION* filterAbove(DeviceObject* physical) {
    for (DeviceObject* d : stackOf(physical))
        if (auto* f = kxxdisk::filterOf(d)) return f;
    return nullptr;
}

struct HostTest : ::testing::Test {
    void SetUp() override { setenv("KX_SCSI_SG", "off", 1); }
    std::unique_ptr<kxkernel::KernelHost> host;
    // Not part of SetUp, so a test can first write settings, attach ports or inject failures. The
    // driver is loaded before the units are added, so it is there when their stacks are built.
    void start() {
        host = std::make_unique<kxkernel::KernelHost>();
        std::string error;
        ASSERT_TRUE(host->loadDriver("kxxdisk", error)) << error;
        host->addScsiPorts();
        host->addAllUnits();
    }
    void TearDown() override { host.reset(); }
};


}  // namespace kxtest
