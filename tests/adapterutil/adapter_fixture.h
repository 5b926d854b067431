// The adapter utility's layers against ORVVLNQA and emulated adapters in the test process
// (on the test clock), with the images the tests load and their checksum words.
#pragma once
#include <string>
#include <vector>

#include "adapterutil/adapter_access.h"
#include "adapterutil/mailbox_commands.h"
#include "tests/fcminiport/driver/fc_fixture.h"

namespace kxtest {

class AdapterUtilTest : public FcDriverTest {
protected:
    void TearDown() override {
        qnutil::CloseAdapters();
        FcDriverTest::TearDown();
    }

    // Brings the adapters up under the driver and enumerates them.
    std::vector<std::shared_ptr<fcsim::FcAdapter>> bringUp(std::vector<fcsim::FcAdapterOptions> options) {
        std::vector<std::shared_ptr<fcsim::FcAdapter>> r;
        for (auto& o : options) {
            o.readyDelay = 0;
            r.push_back(plug(o));
        }
        setParameters("InitialDelay=0;");
        EXPECT_EQ(load(), platform::scsiport::kStatusSuccess);
        for (void* e : extensions()) {
            EXPECT_TRUE(runClockUntil(e, [](orvvlnqa::AdapterRecord& a) { return a.rt.discoveryState == 48; }));
            EXPECT_TRUE(scansOver(e));
        }
        qnutil::AdapterInfoTable infos{};
        EXPECT_EQ(qnutil::EnumerateAdapters(infos), static_cast<int>(options.size()));
        // The utility numbers adapters by port; find each plugged adapter's number.
        numbers_.assign(r.size(), -1);
        for (int n = 0; n < static_cast<int>(r.size()); ++n) {
            for (void* e : extensions()) {
                if (!qnutil::AdapterHandle(n) || platform::scsiport::portNumberOf(e) != qnutil::AdapterHandle(n)->port()) continue;
                const auto at = platform::scsiport::locationOf(e);
                const auto f = platform::scsiport::pciBus().at(at.bus, at.slot);
                for (std::size_t i = 0; i < r.size(); ++i)
                    if (f == r[i]) numbers_[i] = n;
            }
        }
        return r;
    }
    std::shared_ptr<fcsim::FcAdapter> bringUp(fcsim::FcAdapterOptions o = {}) { return bringUp(std::vector{o}).at(0); }

    // The utility's number of the i-th adapter plugged.
    int number(std::size_t i) const { return numbers_.at(i); }

private:
    std::vector<int> numbers_;
};

inline std::uint32_t rotl1(std::uint32_t v) { return v << 1 | v >> 31; }

// Big-endian words of image files.
inline void putBig(std::vector<std::uint8_t>& f, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) f.at(at + i) = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
inline std::uint32_t getBig(const std::vector<std::uint8_t>& f, std::size_t at) {
    return static_cast<std::uint32_t>(f[at]) << 24 | f[at + 1] << 16 | f[at + 2] << 8 | f[at + 3];
}
// Sets the word at `fix` so that the checksum over the words from `from` to `fix` is right.
inline void fixChecksum(std::vector<std::uint8_t>& f, std::size_t from, std::size_t fix) {
    std::uint32_t c = 0xAAAAAAAA;
    for (std::size_t at = from; at < fix; at += 4) c = rotl1(c) ^ getBig(f, at);
    putBig(f, fix, rotl1(c));
}

// A program file: header (length, program id, link base 0x1000 at word 7), a body whose
// word 2 points at the description at body offset 16, and checksum words.
inline std::vector<std::uint8_t> programFile(std::uint32_t progId0, std::size_t length = 300,
                                             const std::string& description = "Test image\n") {
    std::vector<std::uint8_t> f(length, 0);
    putBig(f, 0, static_cast<std::uint32_t>(length));
    putBig(f, 4, progId0);
    putBig(f, 8, 0x00000001);
    putBig(f, 28, 0x1000);
    putBig(f, 48 + (progId0 >> 24 == 0 ? 4 : 8), 0x1000 + 16);
    for (std::size_t i = 0; i < description.size() && 64 + i < length - 4; ++i) f[64 + i] = static_cast<std::uint8_t>(description[i]);
    for (std::size_t i = 100; i + 4 < length; ++i) f[i] = static_cast<std::uint8_t>(i * 7);
    fixChecksum(f, 4, 44);
    fixChecksum(f, 0, length - 4);
    return f;
}

// The bytes of a file as the adapter holds them: each 4-byte group reversed.
inline std::vector<std::uint8_t> adapterOrder(std::vector<std::uint8_t> f) {
    for (std::size_t at = 0; at + 4 <= f.size(); at += 4) std::reverse(f.begin() + at, f.begin() + at + 4);
    return f;
}

inline fcsim::FcImage flashImage(std::uint32_t progId0, std::size_t length = 300,
                                 const std::string& description = "Test image\n") {
    return {{progId0, 1}, adapterOrder(programFile(progId0, length, description))};
}

}  // namespace kxtest
