// A main frame for the composer's tests: the connection runs each command on the controller
// emulator in process (through slot 0, the controller the connection goes through), a reply
// parser fills the model the way a scan does, the "Subsystem Status" window is recorded,
// and a test may refuse chosen commands in the emulator's own reply form.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "window/kxr59/kxr59_profile.h"
#include "sim/controller/controller_pair.h"
#include "tests/window/command/status_record.h"
#include "window/command/cli_command.h"
#include "window/command/command_context.h"
#include "window/command/subsystem_helper.h"
#include "window/model/cli_reply_parser.h"

namespace kxtest {

class EmulatorLink : public kxwin::CCommandLink {
public:
    explicit EmulatorLink(kxsim::ControllerPair& pair) : pair_(pair) {}

    std::optional<std::string> ExecuteCommand(const std::string& command) override;
    void ExecuteNoWait(const std::string& command) override;
    int GetErrorText(std::string& text) override {
        text = error_;
        return 0;
    }
    kxwin::CSubsystemModel& GetModel() override { return parser_.Model(); }
    void ParseDevices(const std::string& reply) override { parser_.ParseShowDevice(reply); }
    void ParseStoragesets(const std::string& reply) override { parser_.ParseShowStorage(reply); }
    bool Scan() override;

    // Every command sent, in order (also those a test refused).
    std::vector<std::string> sent;
    // Commands sent without reading an answer.
    std::vector<std::string> sentNoWait;
    // A refusal for a command, or nothing to run it on the emulator.
    std::function<std::optional<std::string>(const std::string&)> refuse;
    int scans = 0;

    // The commands sent since the last clear, without the show commands and rescans.
    std::vector<std::string> changes() const;
    void clear() {
        sent.clear();
        sentNoWait.clear();
    }

private:
    std::optional<std::string> run(const std::string& command);
    kxsim::ControllerPair& pair_;
    kxwin::CCliReplyParser parser_{kxwin::kxr59Layouts()};
    std::string error_;
    bool scanning_ = false;
};

class EmulatorFrame : public kxwin::CCommandContext {
public:
    explicit EmulatorFrame(kxsim::Subsystem subsystem = kxsim::defaultKxr59Subsystem());

    kxwin::CCommandLink* GetLink() override { return link.get(); }
    kxwin::CSubsystemHelper& GetHelper() override { return helper; }
    kxwin::ConnectionType GetConnectionType() override { return connectionType; }
    const kxwin::ProgramProfile& Profile() override { return kxwin::kxr59Profile(); }
    std::unique_ptr<kxwin::CStatusDisplay> OpenStatusWindow() override;

    // Rescans, failing the test when the scan fails.
    void rescan();
    kxwin::CSubsystemModel& model() { return link->GetModel(); }
    kxsim::Subsystem state() { return pair.snapshot(); }

    kxsim::ControllerPair pair;
    std::unique_ptr<EmulatorLink> link;
    kxwin::CSubsystemHelper helper{*this};
    kxwin::ConnectionType connectionType = kxwin::ConnectionType::Serial;
    StatusRecord status;
};

// A refusal in the emulator's reply form.
std::string refusal(int number, const std::string& text);

}  // namespace kxtest
