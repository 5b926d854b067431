#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/base/settings.h"
#include "platform/base/system_error.h"
#include "platform/serial/pseudo_terminal.h"
#include "platform/serial/serial_map.h"
#include "tests/support/test_support.h"
#include "window/session/transport.h"

using namespace std::chrono_literals;

namespace {
// The controller's end of the line: answers each command line with the given pieces.
class SerialChannel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pty.open(), 0);
        ASSERT_TRUE(platform::registerSerialDevice("COM6", pty.slavePath()));
        settings.portName = "COM6";
    }
    void TearDown() override {
        if (controller.joinable()) controller.join();
    }
    // Reads one command and answers with the pieces, pausing `gap` between them.
    void answer(std::vector<std::string> pieces, std::chrono::milliseconds gap) {
        controller = std::thread([this, pieces, gap] {
            char buf[256];
            for (;;) {
                auto r = pty.read(buf, sizeof buf, 5000);
                if (r.count == 0) return;
                heard.append(buf, r.count);
                if (heard.find('\r') != std::string::npos) break;
            }
            for (size_t i = 0; i < pieces.size(); ++i) {
                if (i) std::this_thread::sleep_for(gap);
                pty.write(pieces[i]);
            }
        });
    }

    platform::PseudoTerminal pty;
    SerialSettings settings;
    CTransport transport{ConnectionType::Serial};
    std::thread controller;
    std::string heard;
};
}  // namespace

TEST_F(SerialChannel, ExecuteWritesTheCommandAndJoinsTheReplyTexts) {
    platform::overrideSetting("KX_WAIT_SerialNextText", "1000");
    ASSERT_EQ(transport.OpenSerial(settings), 1);
    answer({"sho this\r\nController:\r\n", "  KXR59 ZG12345678\r\nKXR59> "}, 400ms);
    auto reply = transport.Execute("sho this\r");
    transport.Close();
    controller.join();
    EXPECT_EQ(heard, "sho this\r");
    ASSERT_TRUE(reply);
    EXPECT_EQ(*reply, "sho this\r\nController:\r\n  KXR59 ZG12345678\r\nKXR59> ");
}

TEST_F(SerialChannel, ASilentControllerGivesAnEmptyReply) {
    platform::overrideSetting("KX_WAIT_SerialFirstText", "300");
    ASSERT_EQ(transport.OpenSerial(settings), 1);
    EXPECT_EQ(transport.Execute("sho this\r").value_or("?"), "");
    transport.Close();
}

TEST_F(SerialChannel, ExecuteNoWaitCollectsWhatComesWithinTheReplyWait) {
    settings.replyWait = 1;
    ASSERT_EQ(transport.OpenSerial(settings), 1);
    EXPECT_EQ(transport.GetSerialReplyWait(), 1);
    answer({"restart this\r\n", "Restarting...\r\n"}, 500ms);
    EXPECT_EQ(transport.ExecuteNoWait("restart this\r").value_or("?"),
              "restart this\r\nRestarting...\r\n");
    transport.Close();
}

TEST_F(SerialChannel, APortThatCannotBeOpenedKeepsItsSystemError) {
    settings.portName = "COM249";
    settings.replyWait = 3;
    transport.SetError("earlier text", 0);
    EXPECT_EQ(transport.OpenSerial(settings), -1);
    EXPECT_EQ(transport.GetErrorCode(), platform::kErrorFileNotFound);
    EXPECT_EQ(transport.GetErrorText(), "earlier text");
    EXPECT_EQ(transport.GetSerialReplyWait(), 3);
}
