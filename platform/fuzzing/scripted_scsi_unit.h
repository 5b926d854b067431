// A SCSI unit that answers from a script, the fuzz input. Each request takes from it:
//   one byte   the outcome: GOOD, CHECK CONDITION, BUSY, RESERVATION CONFLICT, COMMAND
//              TERMINATED, QUEUE FULL (the byte modulo 6), or from 0xF0 on a refusal of
//              the port
//   CHECK CONDITION: one byte n, then n sense bytes (held to the length asked for)
//   GOOD of a data-in command: two bytes n (low byte first), then n data bytes (held to
//              the room given)
// When the script is used up, every request is refused as by a unit that has gone away.
#pragma once
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/scsi/scsi_registry.h"
#include "platform/scsi/scsi_virtual_port.h"
#include "platform/fuzzing/fuzz_target.h"

namespace kxfuzz {

class ScriptedScsiUnit : public platform::ScsiVirtualUnit {
public:
    // Answers from `script` from its start on; the bytes must outlive the answers.
    void load(Input script);
    platform::ScsiResult execute(const platform::ScsiRequest& request) override;
    // An array controller's standard inquiry data, so that a bus scan looks at the unit.
    std::vector<std::uint8_t> listedInquiry() override;

private:
    platform::ScsiResult answer(const platform::ScsiRequest& request);
    std::size_t take(std::size_t n, std::uint8_t* to);
    int next();

    std::mutex m_;
    Input script_;
    std::size_t at_ = 0;
};

// The scripted unit at path 0, target 5, LUN 1 of a port attached in this process, with a
// physical-drive name. It is attached once (setUpScsiTarget) and kept for every input: an
// attach reads and a detach rewrites the device map, which would cost more than the input.
class ScriptedScsiPort {
public:
    ScriptedScsiPort();
    ~ScriptedScsiPort();
    ScriptedScsiPort(const ScriptedScsiPort&) = delete;
    ScriptedScsiPort& operator=(const ScriptedScsiPort&) = delete;
    const platform::ScsiPortRegistration& registration() const { return reg_; }
    void load(Input script) { unit_->load(script); }

private:
    std::shared_ptr<ScriptedScsiUnit> unit_;
    platform::ScsiPortRegistration reg_;
};

// The set-up of a SCSI target: an instant clock (every wait passes at once), no Linux SCSI
// devices, event logs that keep nothing (millions of inputs would fill a disk) and the
// scripted port.
void setUpScsiTarget();

// The scripted port of setUpScsiTarget, answering from `script`.
ScriptedScsiPort& scriptedPort(Input script);

}  // namespace kxfuzz
