// The far end of a serial line for the controller emulator and for tests: a pty pair whose
// slave path is what a SerialPort opens (register it in the serial device map under a COM
// name). The slave is kept open from this side in raw mode, so that the master neither sees
// a hang-up while no program has the port open nor echoes what it writes.
#pragma once
#include <string>
#include <string_view>

#include "platform/serial/serial_port.h"

namespace platform {

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // 0 or a system error number.
    [[nodiscard]] int open();
    bool isOpen() const { return master_ >= 0; }
    void close();

    const std::string& slavePath() const { return slavePath_; }
    int masterFd() const { return master_; }

    // What the program on the slave side reads.
    [[nodiscard]] int write(std::string_view data);
    // What the program on the slave side wrote.
    SerialRead read(char* buffer, std::size_t size, Millis timeout);
    void abortRead();
    // Clears the aborted state.
    void clearAbort();

private:
    int master_ = -1;
    int slaveKeep_ = -1;
    int abortFd_ = -1;
    std::string slavePath_;
};

}  // namespace platform
