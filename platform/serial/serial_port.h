// A serial port as the window programs drive it: opened exclusively by its port name
// ("COM1" ... through the serial device map), raw 8-bit line with speed, data bits, parity,
// stop bits and XON/XOFF in both directions, whole writes, reads that wait a bounded time so
// that a reader thread can look at its stop event between waits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/clock.h"

namespace platform {

// The system's parity and stop-bit codes.
enum class Parity : std::uint8_t { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };
enum class StopBits : std::uint8_t { One = 0, OneAndHalf = 1, Two = 2 };

struct SerialSettings {
    int baudRate = 9600;  // 2400, 4800, 9600, 19200 (and the other standard rates)
    int dataBits = 8;     // 5 to 8
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    bool xonXoff = true;  // XON/XOFF flow control in both directions
};

// error 0 and count 0: the time passed without data. error != 0: a system error number
// (kErrorOperationAborted after abortRead).
struct SerialRead {
    int error = 0;
    std::size_t count = 0;
};

class SerialPort {
public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // 0, or a system error number: 2 for a port that does not exist, 5 for a port that
    // another program has open, 87 for settings the line cannot take. On failure the port
    // stays closed. Opening an open port changes nothing and gives 0.
    int open(std::string_view portName, const SerialSettings& settings = {});
    bool isOpen() const;
    // Pending input is discarded, as the system does when a port is closed.
    void close();

    // Changes the line settings of the open port.
    int applySettings(const SerialSettings& settings);

    // Writes the whole text; 0 or a system error number.
    int write(std::string_view data);

    // Waits up to `timeout` (platform clock) for input and reads what is there, at most
    // `size` bytes.
    SerialRead read(char* buffer, std::size_t size, Millis timeout);

    // From any thread: a read that waits (or the next one) ends with kErrorOperationAborted.
    void abortRead();
    // Clears the aborted state and any stopped output, as after a line error. 0 or an error.
    int clearErrors();

    const std::string& devicePath() const { return path_; }

private:
    int fd_ = -1;
    int abortFd_ = -1;  // eventfd, for the object's lifetime
    std::string path_;
};

// Shared by SerialPort and PseudoTerminal: puts a tty into raw mode with the settings.
int applySerialSettings(int fd, const SerialSettings& settings);
// Waits for input on fd (or on abortFd) up to timeout on the platform clock, then reads.
SerialRead readWithTimeout(int fd, int abortFd, char* buffer, std::size_t size, Millis timeout);
// Writes all of data to a non-blocking fd; 0 or a system error number.
int writeAll(int fd, std::string_view data);

}  // namespace platform
