// A serial line inside this process: a program opens it by its port name like any COM port
// (SerialPort looks here before the serial device map), and the device at its far end sees
// every byte the program writes and hands back text for a given platform time. A read waits
// on the platform clock: on the test clock a wait with nothing due passes at once, and text
// due later arrives at its time, so silences and bursts of a reply come out the same on
// every run, however the threads are scheduled.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/serial/serial_line.h"

namespace platform {

class VirtualSerialLine : public std::enable_shared_from_this<VirtualSerialLine> {
public:
    // Gets what the program writes, in the program's thread, as it is written.
    using DeviceInput = std::function<void(std::string_view bytes)>;

    static std::shared_ptr<VirtualSerialLine> create();

    // While one is held, a read on the test clock does not let time pass on its own: text
    // handed over under one hold is seen as handed over at once, whatever the threads do.
    // The program's writes (and so the device's answers to them) run under one.
    class Hold {
    public:
        explicit Hold(VirtualSerialLine& line);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        VirtualSerialLine& line_;
    };

    // The device's end.
    void setDeviceInput(DeviceInput input);
    // The text reaches the program at platform time `at` (never before text handed over
    // earlier). Text for a line that no program has open is lost, as on a real line.
    void deliver(std::string_view text, Millis at);
    // What the program has written so far.
    std::string written() const;

    // The program's end: one opener at a time (kErrorAccessDenied for a second); closing
    // (destroying) it drops input not yet read.
    [[nodiscard]] int open(const SerialSettings& settings, std::unique_ptr<SerialLine>& end);
    bool isOpen() const;
    SerialSettings settings() const;

private:
    VirtualSerialLine() = default;
    class ProgramEnd;
    struct Due {
        Millis at;
        std::string text;
    };

    mutable std::mutex m_;
    std::condition_variable cv_;
    DeviceInput input_;
    std::deque<Due> due_;
    Millis lastDue_ = 0;
    int holds_ = 0;
    bool open_ = false;
    bool aborted_ = false;
    SerialSettings settings_;
    std::string written_;
};

// Port names ("COM7", letter case and "\\.\" as for the device map) of the process's lines.
[[nodiscard]] bool attachVirtualSerialLine(std::string_view portName, std::shared_ptr<VirtualSerialLine> line);
void detachVirtualSerialLine(std::string_view portName);
std::shared_ptr<VirtualSerialLine> findVirtualSerialLine(std::string_view portName);

}  // namespace platform
