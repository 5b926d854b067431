// The backend behind a SerialPort: a tty through termios, or a line that lives in this
// process (virtual_serial_line.h), on which the waits of the line run on the platform clock
// so that tests drive its silences and bursts on the test clock.
#pragma once
#include <cstddef>
#include <cstdint>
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

// The open end of a line, as a program drives it. Every call but abortRead comes from the
// port's users in turn; abortRead may come from any thread.
class SerialLine {
public:
    virtual ~SerialLine() = default;
    [[nodiscard]] virtual int applySettings(const SerialSettings& settings) = 0;
    // Writes the whole text; 0 or a system error number.
    [[nodiscard]] virtual int write(std::string_view data) = 0;
    // Waits up to `timeout` (platform clock) for input and reads what is there, at most
    // `size` bytes.
    virtual SerialRead read(char* buffer, std::size_t size, Millis timeout) = 0;
    virtual void abortRead() = 0;
    // Clears the aborted state and any stopped output. 0 or an error.
    virtual int clearErrors() = 0;
};

}  // namespace platform
