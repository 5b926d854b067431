// A serial port as the window programs drive it: opened exclusively by its port name
// ("COM1" ... a line of this process first, else through the serial device map), raw 8-bit
// line with speed, data bits, parity, stop bits and XON/XOFF in both directions, whole
// writes, reads that wait a bounded time so that a reader thread can look at its stop event
// between waits. The line behind it is a SerialLine backend.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <memory>

#include "platform/base/clock.h"
#include "platform/serial/serial_line.h"

namespace platform {

class SerialPort {
public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // 0, or a system error number: 2 for a port that does not exist, 5 for a port that
    // another program has open, 87 for settings the line cannot take. On failure the port
    // stays closed. Opening an open port changes nothing and gives 0.
    [[nodiscard]] int open(std::string_view portName, const SerialSettings& settings = {});
    bool isOpen() const;
    // Pending input is discarded, as the system does when a port is closed.
    void close();

    // Changes the line settings of the open port.
    [[nodiscard]] int applySettings(const SerialSettings& settings);

    // Writes the whole text; 0 or a system error number.
    [[nodiscard]] int write(std::string_view data);

    // Waits up to `timeout` (platform clock) for input and reads what is there, at most
    // `size` bytes.
    SerialRead read(char* buffer, std::size_t size, Millis timeout);

    // From any thread: a read that waits (or the next one) ends with kErrorOperationAborted.
    void abortRead();
    // Clears the aborted state and any stopped output, as after a line error. 0 or an error.
    int clearErrors();

    // The tty's path; empty for a line of this process.
    const std::string& devicePath() const { return path_; }

private:
    std::unique_ptr<SerialLine> line_;
    std::string path_;
};

// What a port name stands for, for a person reading an error about it: "COM3 = /dev/pts/4
// (serial device map /root/devices/serial.map)", "COM3 = /dev/ttyS2 (not in the serial device
// map ...)", "COM7 = a line of this process", or why the name stands for no device.
std::string describeSerialPort(std::string_view portName);

// Shared by SerialPort and PseudoTerminal: puts a tty into raw mode with the settings.
[[nodiscard]] int applySerialSettings(int fd, const SerialSettings& settings);
// Waits for input on fd (or on abortFd) up to timeout on the platform clock, then reads.
SerialRead readWithTimeout(int fd, int abortFd, char* buffer, std::size_t size, Millis timeout);
// Writes all of data to a non-blocking fd; 0 or a system error number.
[[nodiscard]] int writeAll(int fd, std::string_view data);

}  // namespace platform
