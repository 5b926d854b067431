// The older generation's CLI exchange over a drive's diagnostic page and its software
// download, as the connection object's transport runs them with the profile's rules: no
// controller lock, no serial-number check between pieces, the command text as it is, and
// WRITE BUFFER pieces of 8,192 bytes.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "sim/scsi/controller_backend.h"
#include "tests/window/link/scsi_fixture.h"
#include "tests/window/session/session_user.h"
#include "window/classic/classic_profile.h"
#include "window/classic/classic_session.h"

using sim::scsi::FaultKind;

namespace {

class ClassicScsi : public EmulatedPair {
protected:
    classic::CSubsystemSession session() {
        return classic::CSubsystemSession(classic::classicProfile(), kxwin::ConnectionType::Scsi, drive0, "");
    }
    std::size_t count(std::uint8_t op) { return spy->seenOp(op).size(); }
    kxtest::SessionUser user;
};

TEST_F(ClassicScsi, ACommandGoesOutAsItIsAndNothingElseIsAsked) {
    canned().replies["sho this"] = "Controller:\r\n        KXB37 ZG71200012 Software V37B-2, Hardware A03\r\n";
    classic::CSubsystemSession s = session();
    spy->forget();
    auto reply = s.ExecuteCommand("sho this");
    ASSERT_TRUE(reply) << s.GetErrorTextRaw();
    EXPECT_EQ(reply->substr(0, 11), "Controller:");
    const auto sends = spy->seenOp(platform::kOpSendDiagnostic);
    ASSERT_GE(sends.size(), 1u);
    // "sho this" and its carriage return: n = 9 characters.
    const std::size_t n = 9;
    EXPECT_EQ((sends[0].cdb[3] << 8) | sends[0].cdb[4], static_cast<int>(n + 6));
    ASSERT_EQ(sends[0].dataOut.size(), n + 6);
    EXPECT_EQ((sends[0].dataOut[2] << 8) | sends[0].dataOut[3], static_cast<int>(n + 2));
    EXPECT_EQ(std::string(sends[0].dataOut.begin() + 6, sends[0].dataOut.end()), "sho this\r");
    // The lock page is never read or written, and no inquiry checks the controller.
    EXPECT_EQ(count(platform::kOpModeSense6) + count(platform::kOpModeSelect6), 0u);
    EXPECT_EQ(count(platform::kOpInquiry), 0u);
}

// Any status but GOOD is tried again a second later, a CHECK CONDITION of any sense key
// too, until the 49th try and its pause have passed.
TEST_F(ClassicScsi, EveryStatusButGoodExhaustsItsFortyNineTries) {
    struct Case {
        const char* what;
        std::optional<platform::ScsiResult> answer;
        FaultKind fault;
    };
    const std::vector<Case> cases = {
        {"busy", std::nullopt, FaultKind::Busy},
        {"reservation conflict", std::nullopt, FaultKind::ReservationConflict},
        {"not ready", std::nullopt, FaultKind::NotReady},
        {"hardware error", platform::ScsiResult::check(platform::kSenseHardwareError, 0x44, 0), FaultKind::Busy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        classic::CSubsystemSession s = session();
        if (c.answer) {
            spy->before = [&](const platform::ScsiRequest& r) -> std::optional<platform::ScsiResult> {
                if (r.cdb[0] == platform::kOpSendDiagnostic) return c.answer;
                return std::nullopt;
            };
        } else {
            front->injectFault({c.fault, -1, std::nullopt, platform::kOpSendDiagnostic});
        }
        spy->forget();
        const platform::Millis t0 = platform::tickCount();
        auto reply = s.ExecuteCommand("sho this");
        spy->before = nullptr;
        front->clearFaults();
        ASSERT_TRUE(reply);
        EXPECT_TRUE(reply->empty());
        EXPECT_EQ(count(platform::kOpSendDiagnostic), 49u);
        EXPECT_EQ(platform::tickCount() - t0, 49 * 1000);
        EXPECT_EQ(s.GetErrorTextRaw(), "Command Execution Error: [DeviceIOControl Error: Retries exhausted]");
        EXPECT_EQ(s.GetErrorCode(), 0);
    }
}

// INQUIRY asks for 255 bytes and transfers into 266; the text is the data from byte 8.
TEST_F(ClassicScsi, AnInquiryTransfers266Bytes) {
    classic::CSubsystemSession s = session();
    ASSERT_EQ(s.GetTransport()->OpenScsi(drive0), 1);
    std::size_t length = 0;
    spy->before = [&](const platform::ScsiRequest& r) -> std::optional<platform::ScsiResult> {
        if (r.cdb[0] == platform::kOpInquiry) length = r.dataIn.size();
        return std::nullopt;
    };
    spy->forget();
    std::string text;
    EXPECT_EQ(s.GetTransport()->GetScsiDevice()->Inquiry(text), 0);
    spy->before = nullptr;
    s.GetTransport()->Close();
    EXPECT_EQ(length, 266u);
    const auto inquiries = spy->seenOp(platform::kOpInquiry);
    ASSERT_EQ(inquiries.size(), 1u);
    EXPECT_EQ(inquiries[0].cdb[4], 255);
    EXPECT_FALSE(text.empty());
}

// 16,384 bytes go as two pieces and a closing write, which loads the image; a second piece
// that fails on every try sends nothing more and the controller keeps its software.
TEST_F(ClassicScsi, SoftwareGoesInPiecesOf8192AndAFailedPieceIsNotClosed) {
    const std::vector<std::uint8_t> image = sim::scsi::makeFirmwareImage("V37C", 16384);
    ASSERT_EQ(image.size(), 16384u);
    for (bool failSecond : {false, true}) {
        SCOPED_TRACE(failSecond);
        canned().loaded.clear();
        classic::CSubsystemSession s = session();
        ASSERT_EQ(s.GetTransport()->OpenScsi(drive0), 1);
        kxwin::CScsiDevice& device = *s.GetTransport()->GetScsiDevice();
        spy->forget();
        int pieces = 0;
        spy->before = [&](const platform::ScsiRequest& r) -> std::optional<platform::ScsiResult> {
            if (r.cdb[0] == platform::kOpWriteBuffer && ++pieces >= 2 && failSecond)
                return platform::ScsiResult::check(platform::kSenseHardwareError, 0x44, 0);
            return std::nullopt;
        };
        std::stringstream file(std::string(image.begin(), image.end()));
        const int result = device.WriteBuffer(file, 0);
        spy->before = nullptr;
        const auto writes = spy->seenOp(platform::kOpWriteBuffer);
        if (failSecond) {
            EXPECT_EQ(result, kxwin::CScsiDevice::kFailed);
            EXPECT_EQ(writes.size(), 1u + kxwin::CScsiDevice::kMaxSends);
            EXPECT_TRUE(canned().loaded.empty());
            continue;
        }
        EXPECT_EQ(result, 0);
        ASSERT_EQ(writes.size(), 3u);
        EXPECT_EQ(writes[0].cdb, (std::vector<std::uint8_t>{0x3B, 5, 0, 0, 0, 0, 0, 0x20, 0x00, 0}));
        EXPECT_EQ(writes[1].cdb, (std::vector<std::uint8_t>{0x3B, 5, 0, 0, 0x20, 0, 0, 0x20, 0x00, 0}));
        EXPECT_EQ(writes[2].cdb, (std::vector<std::uint8_t>{0x3B, 5, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(canned().loaded, image);
        s.GetTransport()->Close();
    }
}

// A patch (below 10,000 bytes) goes to buffer 1, its pieces counted from the patch's own
// start, and its closing write loads it.
TEST_F(ClassicScsi, APatchGoesToBufferOneFromItsOwnStart) {
    const std::vector<std::uint8_t> patch = sim::scsi::makeFirmwareImage("V37B-3", 9999);
    canned().loaded.clear();
    classic::CSubsystemSession s = session();
    ASSERT_EQ(s.GetTransport()->OpenScsi(drive0), 1);
    spy->forget();
    std::stringstream file(std::string(patch.begin(), patch.end()));
    EXPECT_EQ(s.GetTransport()->GetScsiDevice()->WriteBuffer(file, 1), 0);
    const auto writes = spy->seenOp(platform::kOpWriteBuffer);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].cdb, (std::vector<std::uint8_t>{0x3B, 5, 1, 0, 0, 0, 0, 0x20, 0x00, 0}));
    EXPECT_EQ(writes[1].cdb, (std::vector<std::uint8_t>{0x3B, 5, 1, 0, 0x20, 0, 0, 0x07, 0x0F, 0}));
    EXPECT_EQ(writes[2].cdb, (std::vector<std::uint8_t>{0x3B, 5, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(canned().loaded, patch);
    s.GetTransport()->Close();
}

// A reply longer than the 100,000 bytes the profile starts with comes whole; a page that
// claims more text than a page carries gives what it carries.
TEST_F(ClassicScsi, RepliesAreNeverCutAndPagesGiveWhatTheyCarry) {
    std::string longReply;
    while (longReply.size() < 150000) longReply += "DISK10000     disk             1    0    0                 D1\r\n";
    canned().replies["sho device full"] = longReply;
    classic::CSubsystemSession s = session();
    EXPECT_EQ(s.ExecuteCommand("sho device full").value_or("?"), longReply);

    // Every page of the reply to "sho this" claims 0xFFFF bytes and ends the exchange.
    spy->before = [](const platform::ScsiRequest& r) -> std::optional<platform::ScsiResult> {
        if (r.cdb[0] != platform::kOpReceiveDiagnostic) return std::nullopt;
        std::fill(r.dataIn.begin(), r.dataIn.end(), std::uint8_t{'A'});
        r.dataIn[0] = 0x80;
        r.dataIn[1] = 0;
        r.dataIn[2] = 0xFF;
        r.dataIn[3] = 0xFF;
        r.dataIn[4] = 2;
        r.dataIn[5] = 0;
        return platform::ScsiResult::goodWith(static_cast<std::uint32_t>(r.dataIn.size()));
    };
    EXPECT_EQ(s.ExecuteCommand("sho this").value_or("?"), std::string(kxwin::CScsiDevice::kDiagPageSize - 6, 'A'));
    spy->before = nullptr;
}

}  // namespace
