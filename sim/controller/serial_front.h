// The maintenance terminal port of one controller of an emulated pair, on a pty: a client
// opens the slave path (registered as a COM port in the serial device map) and types
// commands ended by a carriage return; the controller echoes the line and answers in
// bursts, ending with its prompt. A silent controller, one that is down, and one whose
// command restarts it send nothing; a reply cut short by the fault ends early.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/base/clock.h"
#include "platform/serial/pseudo_terminal.h"
#include "platform/serial/virtual_serial_line.h"
#include "sim/controller/controller_pair.h"

namespace kxsim {

struct SerialFrontOptions {
    bool echo = true;                // the command line comes back before the reply
    bool prompt = true;              // false: the reply without its closing prompt
    std::size_t burstBytes = 64;     // the reply goes out in pieces of this size ...
    platform::Millis burstGap = 20;  // ... with this much time between them
    platform::Millis replyDelay = 0; // the controller works this long before it answers
};

class SerialFront {
public:
    SerialFront(std::shared_ptr<ControllerPair> pair, int slot, SerialFrontOptions options = {});
    ~SerialFront();
    SerialFront(const SerialFront&) = delete;
    SerialFront& operator=(const SerialFront&) = delete;

    // Opens the pty and starts answering; 0 or a system error number.
    [[nodiscard]] int start();
    // Serves a line of this process instead of a pty (attach it under a COM name): the
    // front answers in the thread that writes the command, and hands the echo and each burst
    // of the reply to the line for its time on the platform clock, so that a test clock sees
    // the same silences and bursts as a user of the pty sees in real time.
    std::shared_ptr<platform::VirtualSerialLine> startVirtual();
    void stop();

    // What a client opens.
    const std::string& devicePath() const { return pty_.slavePath(); }
    [[nodiscard]] int slot() const { return slot_; }
    void setOptions(const SerialFrontOptions& options);
    SerialFrontOptions options() const;

private:
    void loop();
    // Cuts what the client typed into command lines and answers each.
    void feed(const char* bytes, std::size_t count);
    void answer(const std::string& command);
    // Hands `text` to the client `offset` after the command was answered.
    bool emit(std::string_view text, platform::Millis offset);

    std::shared_ptr<ControllerPair> pair_;
    const int slot_;
    mutable std::mutex optionsMutex_;
    SerialFrontOptions options_;
    platform::PseudoTerminal pty_;
    std::shared_ptr<platform::VirtualSerialLine> virtual_;
    std::mutex feedMutex_;       // a virtual line's writes come from the client's threads
    std::string line_;           // the command line being typed
    bool lastWasCr_ = false;
    platform::Millis answerStart_ = 0;  // platform time the current answer began
    platform::Millis emitted_ = 0;      // offset of the pty's last piece
    std::thread thread_;
    std::atomic<bool> stop_{false};
};

}  // namespace kxsim
