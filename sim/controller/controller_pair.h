// An emulated controller pair: the subsystem, the life of both controllers (restarts,
// shutdowns, firmware loads), the injected faults and the record of every command
// received. Thread-safe: the serial front, the SCSI front and a test may use one pair at
// the same time. Time is the platform clock, so a test moves restarts on with its clock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/controller/cli.h"
#include "sim/controller/subsystem.h"

namespace kxsim {

struct ReceivedCommand {
    int slot = 0;        // controller the command arrived at
    std::string front;   // "serial", "scsi" or what the caller named
    std::string text;    // as received, line end removed
};

class ControllerPair {
public:
    explicit ControllerPair(Subsystem subsystem = defaultKxr59Subsystem());

    // Runs one CLI command on the controller in `slot` and gives the reply text (prompt
    // included), or nullopt when nothing comes back: the controller is not running, is
    // silent, or restarts because of the command. A reply cut short by the fault is cut
    // here, so every front sees it.
    std::optional<std::string> execute(int slot, const std::string& command,
                                       const std::string& front = std::string());

    // Life of the controllers.
    RunState state(int slot);
    [[nodiscard]] bool running(int slot);
    // The controller that answers on `slot`'s access path: `slot` when it runs, else in a
    // dual pair the surviving other controller; -1 when none runs.
    [[nodiscard]] int answeringSlot(int slot);
    void restart(int slot);      // goes down now, runs again after the restart delay
    void shutdown(int slot);     // stays down until restart() or pressReset()
    void pressReset(int slot);   // the reset button of a shut-down controller

    // Software load by WRITE BUFFER: chunks collected by offset, committed by an empty
    // write. Commit makes the controller restart with the image's revision (imageRevision).
    // False on a bad chunk or when the controller does not run.
    [[nodiscard]] bool writeFirmware(int slot, std::uint32_t offset, const std::uint8_t* data, std::size_t size);
    [[nodiscard]] bool commitFirmware(int slot);
    // A loaded image with this revision: the controller restarts and then runs it.
    [[nodiscard]] bool loadFirmware(int slot, const std::string& revision);

    // Faults.
    Faults faults(int slot);
    void setFaults(int slot, const Faults& f);
    // Takes one UNIT ATTENTION of the fault counter; true when there was one.
    [[nodiscard]] bool takeUnitAttention(int slot);

    // The command record (the latest 50,000 to 100,000 commands).
    std::vector<ReceivedCommand> commands() const;
    void clearCommands();
    // Called with each command as it arrives (kxsim writes its log from it).
    void setCommandObserver(std::function<void(const ReceivedCommand&)> observer);

    // The whole subsystem, for reading or changing under the pair's lock.
    Subsystem snapshot();
    template <class F>
    auto with(F&& f) {
        std::lock_guard<std::mutex> g(mutex_);
        refreshLocked();
        return f(subsystem_);
    }

    // State file.
    [[nodiscard]] bool save(const std::string& path, std::string* error = nullptr);

private:
    void refreshLocked();
    void goDownLocked(int slot, RunState how);
    void comeUpLocked(int slot);
    void applyActionLocked(int at, CliAction action);

    mutable std::mutex mutex_;
    Subsystem subsystem_;
    PtldDialogue dialogues_[2];
    std::vector<std::uint8_t> images_[2];
    std::vector<ReceivedCommand> record_;
    std::function<void(const ReceivedCommand&)> observer_;
};

// The revision an image carries ("REVISION=" and up to 8 letters, digits, "-" or "."),
// else the release after `current` ("V86P-0" -> "V87P-0").
std::string imageRevision(const std::vector<std::uint8_t>& image, const std::string& current);

}  // namespace kxsim
