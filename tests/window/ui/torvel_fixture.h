// A window program against the real host agent: torvel in a process of its own serves an
// emulated controller pair (kxsim, also a process) as subsystem "lab", and the commands the
// pair received can be read back.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/agent/agent_fixture.h"
#include "tests/agent/agent_process.h"
#include "sim/controller/subsystem.h"
#include "tests/window/ui/applet_fixture.h"

namespace kxtest {

// The built-in pair on release V85P, which takes snapshots: D5 (writeback, preferring the first
// controller) lies on a 10 GB disk, and the free disks DISK20100, DISK50100 and DISK60100 hold
// 4, 4 and 9 GB.
kxsim::Subsystem snapshotReadyPair();

class ThroughTorvel : public AppletTest {
protected:
    // torvel with the first passkey vector's password, the client allowed to make changes.
    void startAgentOverEmulator();
    // kxsim with `args`, its state file (--state) and its command log added; without
    // --fresh, the state file is read when it exists.
    void startEmulator(std::vector<std::string> args);
    // kxsim holding the subsystem (written to its state file first).
    void startEmulatorWith(const kxsim::Subsystem& subsystem, std::vector<std::string> args = {});
    // torvel serving the running pair as "lab".
    void startAgent();
    // torvel's code-load waits on the wall clock shortened, and bounded so that a pair that
    // never comes back or never hands its paths over fails a load in time.
    static void shortenCodeLoadWaits();
    // The program started as the manager starts it, connected through torvel to "lab".
    void connectByAutomation();
    // No client holds the configuration lock: another modify client gets it at once (and
    // gives it back).
    void expectLockFree();
    // The main view's device cell of the model's port and target selected.
    void selectDevice(int port, int target);
    // The Security Check answered with torvel's password.
    void givePassword();
    // The program started stand-alone and connected over Connect Network to localhost after
    // one Detect Subsystems, whose offered entries are given back.
    std::vector<std::string> connectByDetection();
    // The commands the pair received, without the controller slot and front.
    std::vector<std::string> received();
    // The received commands from `mark` on that are neither show commands nor the clearing
    // of errors (what a change sent); `mark` moves past them.
    std::vector<std::string> changesSince(std::size_t& mark);
    // The rescans (each begins "sho this") among the received commands from `from` on.
    int scansSince(std::size_t from);

    // The model type of the subsystem's row in storage.ini (10 the reference family's).
    int agentModelType = 10;
    AgentInstall install;
    std::string log;
    std::string statePath;
    std::unique_ptr<Emulator> emulator;
    std::unique_ptr<Child> torvel;
};

// A fresh installation of a program (`OnProgram`, e.g. OnKxb<ThroughTorvel>): nothing is
// written in the registry by hand, so the program's own set-up writes its applet value; kxsim
// holds the program's own pair and torvel serves it with the agent's model type `ModelType`.
// The test connects itself.
template <class OnProgram, int ModelType>
class FreshThroughTorvel : public OnProgram {
protected:
    void SetUp() override {
        OnProgram::SetUp();
        this->agentModelType = ModelType;
        ASSERT_NO_FATAL_FAILURE(this->startEmulatorWith(this->baseSubsystem()));
        ASSERT_NO_FATAL_FAILURE(this->startAgent());
    }
    // Detect Subsystems offers the one subsystem, its entry beginning with `entryStart`, and
    // the program connects to it and scans it.
    void expectDetectedAndConnected(const std::string& entryStart) {
        const std::vector<std::string> offered = this->connectByDetection();
        ASSERT_EQ(offered.size(), 1u) << platform::ui::Transcript::text();
        EXPECT_EQ(offered[0].substr(0, entryStart.size()), entryStart);
        ASSERT_NE(this->frame()->m_session, nullptr) << platform::ui::Transcript::text();
        EXPECT_EQ(this->frame()->text(), "Tessaly for localhost, lab");
    }
};

}  // namespace kxtest
