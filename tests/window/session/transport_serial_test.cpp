// The serial channel of a connection against a line of this process, on the test clock.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/settings.h"
#include "platform/base/system_error.h"
#include "platform/serial/serial_map.h"
#include "platform/serial/virtual_serial_line.h"
#include "tests/support/test_support.h"
#include "window/session/transport.h"

namespace {
// The controller's end of the line: answers each command line with the given pieces.
class SerialChannel : public ::testing::Test {
protected:
    void SetUp() override {
        // The reader's start pause is an event wait, which the test clock would hold up.
        platform::overrideSetting("KX_WAIT_SerialReaderStart", "0");
        // The test line has to be attached under the port name before a test opens it. A failed
        // assertion here skips the test body, but TearDown still runs.
        ASSERT_TRUE(platform::attachVirtualSerialLine("COM6", line));
        settings.portName = "COM6";
    }
    void TearDown() override {
        // Some tests have already closed the transport and one never gets it open, so Close has to
        // accept both states.
        transport.Close();
        platform::detachVirtualSerialLine("COM6");
        platform::clearSettingOverrides();
    }
    // Answers the command line with the pieces, `gap` apart.
    void answer(std::vector<std::string> pieces, platform::Millis gap) {
        line->setDeviceInput([this, pieces, gap](std::string_view bytes) {
            heard.append(bytes);
            // Bytes without a carriage return are only recorded; the answer goes out once, with
            // the chunk that carries the line end.
            if (bytes.find('\r') == std::string_view::npos) return;
            // The pieces are timed from one clock reading: with a gap of 400, piece 0 is due at
            // once and piece 1 at now + 400.
            const platform::Millis now = platform::tickCount();
            for (size_t i = 0; i < pieces.size(); ++i)
                line->deliver(pieces[i], now + static_cast<platform::Millis>(i) * gap);
        });
    }

    // Declared first, so the test clock is in place before the line and the transport are built,
    // and outlasts both.
    kxtest::ManualClockScope clock;
    std::shared_ptr<platform::VirtualSerialLine> line = platform::VirtualSerialLine::create();
    kxwin::SerialSettings settings;
    kxwin::CTransport transport{kxwin::ConnectionType::Serial};
    std::string heard;
};
}  // namespace

TEST_F(SerialChannel, ExecuteWritesTheCommandAndJoinsTheReplyTexts) {
    platform::overrideSetting("KX_WAIT_SerialNextText", "1000");
    ASSERT_EQ(transport.OpenSerial(settings), 1);
    // The second piece is due 400 after the first, inside the 1000 allowed for the next text, so
    // Execute must go on reading and join both.
    answer({"sho this\r\nController:\r\n", "  KXR59 ZG12345678\r\nKXR59> "}, 400);
    auto reply = transport.Execute("sho this\r");
    transport.Close();
    EXPECT_EQ(heard, "sho this\r");
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "sho this\r\nController:\r\n  KXR59 ZG12345678\r\nKXR59> ");
}

TEST_F(SerialChannel, ASilentControllerGivesAnEmptyReply) {
    platform::overrideSetting("KX_WAIT_SerialFirstText", "300");
    ASSERT_EQ(transport.OpenSerial(settings), 1);
    // The "?" keeps a missing reply apart from an empty one: silence has to give a value that
    // holds no text.
    EXPECT_EQ(transport.Execute("sho this\r").value_or("?"), "");
    transport.Close();
}

TEST_F(SerialChannel, ExecuteNoWaitCollectsWhatComesWithinTheReplyWait) {
    settings.replyWait = 1;
    ASSERT_EQ(transport.OpenSerial(settings), 1);
    EXPECT_EQ(transport.GetSerialReplyWait(), 1);
    answer({"restart this\r\n", "Restarting...\r\n"}, 500);
    EXPECT_EQ(transport.ExecuteNoWait("restart this\r").value_or("?"),
              "restart this\r\nRestarting...\r\n");
    transport.Close();
}

TEST_F(SerialChannel, APortThatCannotBeOpenedKeepsItsSystemErrorAndNamesItsCause) {
    settings.portName = "COM249";
    settings.replyWait = 3;
    // Left in place, this text would show that OpenSerial had not stored its own error.
    transport.SetError("earlier text", 0);
    EXPECT_EQ(transport.OpenSerial(settings), -1);
    EXPECT_EQ(transport.GetErrorCode(), platform::kErrorFileNotFound);
    EXPECT_EQ(transport.GetErrorText(), "COM249 = /dev/ttyS248 (not in the serial device map " +
                                            platform::serialDeviceMapPath() +
                                            "): The system cannot find the file specified.");
    // The reply wait is taken from the settings even when the open fails.
    EXPECT_EQ(transport.GetSerialReplyWait(), 3);
}
