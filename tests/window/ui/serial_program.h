// A program fixture whose pair's first controller may stand on a line of this process named
// COM1: the serial waits shortened for the test clock, the line taken down after each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/base/settings.h"
#include "platform/serial/virtual_serial_line.h"
#include "sim/controller/serial_front.h"

namespace kxtest {

template <class Base>
class WithSerialLine : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        // The serial reply is complete well within this; the reader starts without its pause
        // (a pause there would wait for someone else to move the test clock).
        platform::overrideSetting("KX_WAIT_SerialNextText", "300");
        platform::overrideSetting("KX_WAIT_SerialReaderStart", "0");
    }
    void TearDown() override {
        Base::TearDown();
        if (serial) serial->stop();
        platform::detachVirtualSerialLine("COM1");
    }
    // The pair's first controller on COM1.
    void attachSerial(kxsim::SerialFrontOptions options = {}) {
        serial = std::make_unique<kxsim::SerialFront>(this->pair, 0, options);
        ASSERT_TRUE(platform::attachVirtualSerialLine("COM1", serial->startVirtual()));
    }

    std::unique_ptr<kxsim::SerialFront> serial;
};

}  // namespace kxtest
