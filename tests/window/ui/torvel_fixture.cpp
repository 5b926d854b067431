/*
 * Builds a chain of processes for a window test and reads back what went through it. The emulated
 * pair starts first, because the agent's storage.ini row is made from the LUNs and drives the
 * emulator reports; torvel starts once its files are written, and the window program connects
 * last. What the program did is judged at the far end, from the emulator's command log, which is
 * read afresh on each call. Dialog answers are queued before the step that opens the dialogs.
 */
#include "tests/window/ui/torvel_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/ui/list_controls.h"
#include "sim/controller/state_file.h"
#include "tests/protocol/password/passkey_vectors.h"
#include "window/kxr59/kxr59_profile.h"
#include "platform/viewctl/physical_view_control.h"
#include "window/ui/applet_doc.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/ids/connect_network_ids.h"
#include "window/ui/ids/security_check_ids.h"
#include "window/session/subsystem_session.h"

namespace kxtest {

kxsim::Subsystem snapshotReadyPair() {
    kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
    for (kxsim::Controller& c : s.controllers) c.firmware = "V85P-0";
    // Decimal gigabytes in 512-byte blocks: 10 GB gives 10e9 / 512 = 19531250 blocks, 4 GB gives
    // 7812500.
    const auto blocks = [](double gigabytes) { return static_cast<long long>(gigabytes * 1e9 / 512); };
    for (kxsim::Device& d : s.devices) {
        if (d.name == "DISK30100") d.blocks = blocks(10);
        if (d.name == "DISK20100" || d.name == "DISK50100") d.blocks = blocks(4);
        if (d.name == "DISK60100") d.blocks = blocks(9);
    }
    for (kxsim::Unit& u : s.units)
        if (u.name == "D5") {
            u.writeback = true;
            u.preferredPath = 0;
        }
    return s;
}

void ThroughTorvel::startEmulator(std::vector<std::string> args) {
    // The override holds for settings read in this process, the environment variable for the child
    // processes started from it.
    platform::overrideSetting("KX_SCSI_SG", "off");
    setenv("KX_SCSI_SG", "off", 1);
    log = platform::joinPath(scratchFolder("kxsim"), "commands.log");
    statePath = platform::joinPath(scratchFolder("kxsim"), "pair.state");
    args.insert(args.end(), {"--state", statePath, "--log", log});
    emulator = std::make_unique<Emulator>(args);
    ASSERT_TRUE(emulator->ready) << emulator->child->output();
}

void ThroughTorvel::startEmulatorWith(const kxsim::Subsystem& subsystem, std::vector<std::string> args) {
    std::string error;
    // startEmulator passes the same pair.state path, so the file must be in place before kxsim
    // starts.
    ASSERT_TRUE(kxsim::saveStateFile(subsystem, platform::joinPath(scratchFolder("kxsim"), "pair.state"), &error)) << error;
    startEmulator(std::move(args));
}

void ThroughTorvel::startAgentOverEmulator() {
    ASSERT_NO_FATAL_FAILURE(startEmulator({"--fresh"}));
    startAgent();
}

void ThroughTorvel::startAgent() {
    // The stored form goes into the agent's configuration; givePassword and expectLockFree use the
    // password of the same vector, so all three must keep one index.
    const PasskeyVector& v = kPasskeyVectors[0];
    install = makeAgentInstall();
    EXPECT_TRUE(platform::writeFileAtomic(install.config,
                              "Agent configuration\n" + install.install + "\n" + v.stored +
                                  "\nTest Maker\n1.3.6.1.4.1.36\n",
                              0600));
    EXPECT_TRUE(platform::writeFileAtomic(install.etc("client.ini"), "localhost|0|2\n"));
    // The row below indexes both command LUNs. Its count covers the entries after it, the second
    // command LUN and the drives: five drives give 1 + 5 = 6.
    ASSERT_EQ(emulator->commandLuns.size(), 2u);
    // Not monitored: only the window program's commands reach the pair.
    std::string row = "lab|-1|30|" + std::to_string(agentModelType) + "|0|ZG80900183|ZG80900190|V86P|" +
                      emulator->commandLuns[0] + "|" +
                      emulator->commandLuns[0] + "|" + std::to_string(1 + emulator->drives.size()) + "|" +
                      emulator->commandLuns[1] + "|";
    for (const auto& d : emulator->drives) row += d + "|";
    EXPECT_TRUE(platform::writeFileAtomic(install.etc("storage.ini"), row + "\n"));
    torvel = std::make_unique<Child>("agent/torvel/torvel", std::vector<std::string>{});
    ASSERT_TRUE(eventually([&] { return listening(install.port); })) << torvel->output();
}

void ThroughTorvel::shortenCodeLoadWaits() {
    // A process takes its environment when it starts, so this has to run before startAgent
    // launches torvel.
    for (const char* wait : {"CODELOAD_RESTART", "CODELOAD_REBOOT_POLL", "CODELOAD_FAILOVER_POLL"})
        setenv((std::string("KX_WAIT_") + wait).c_str(), "40", 1);
    setenv("KX_WAIT_CODELOAD_UNIT_READY_RETRY", "10", 1);
    setenv("KX_WAIT_CODELOAD_PTLD_SETTLE", "10", 1);
    setenv("KX_WAIT_CODELOAD_REBOOT_LIMIT", "20000", 1);
    setenv("KX_WAIT_CODELOAD_FAILOVER_LIMIT", "20000", 1);
}

void ThroughTorvel::connectByAutomation() {
    runManager();
    ASSERT_TRUE(start({"-Embedding"})) << exitCode << platform::ui::Transcript::text();
    platform::ui::DocTemplate* t = app->docTemplate(0);
    ASSERT_NE(t->OpenDocumentFile(false), nullptr);
    auto* doc = dynamic_cast<kxwin::CAppletDoc*>(t->document());
    ASSERT_NE(doc, nullptr);
    doc->SetupCommunications(2, "localhost", "lab", "Tessaly for localhost, lab", "", "9600", 0, 0, 0, 2);
    pump();
    ASSERT_NE(frame(), nullptr);
    ASSERT_NE(frame()->m_session, nullptr) << platform::ui::Transcript::text();
}

std::vector<std::string> ThroughTorvel::connectByDetection() {
    std::vector<std::string> offered;
    // Queued first because start runs the dialogs; the middle step fills `offered` while the
    // dialog is still open, before OK closes it.
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .then([&](platform::ui::Dialog& d) {
            platform::ui::ComboBox& list = d.combo(kxwin::connect_network_ids::IDC_SUBSYSTEM);
            for (int i = 0; i < list.count(); ++i) offered.push_back(list.itemText(i));
        })
        .ok();
    EXPECT_TRUE(start({})) << exitCode << platform::ui::Transcript::text();
    return offered;
}

void ThroughTorvel::expectLockFree() {
    // A separate session, so that a lock still held by the program's own session shows as a
    // refusal.
    kxwin::CSubsystemSession other(kxwin::kxr59Profile(), kxwin::ConnectionType::Agent, "127.0.0.1", "lab");
    ASSERT_EQ(other.ValidatePassword(kPasskeyVectors[0].password, 2), 1) << other.GetErrorTextRaw();
    EXPECT_TRUE(kxwin::CSubsystemSession::LockGranted(other.ObtainAgentConfigLock()));
    other.ReleaseAgentConfigLock();
}

void ThroughTorvel::selectDevice(int port, int target) {
    auto* view = dynamic_cast<kxwin::CAppletView*>(frame()->GetActiveView());
    ASSERT_NE(view, nullptr);
    // Ports count from 1 in the model and from 0 in the view: port 3 is passed as 2, the target
    // unchanged.
    view->PhysicalView()->setCellSelected(platform::viewctl::deviceCell(port - 1, target), true);
}

void ThroughTorvel::givePassword() {
    user.dialog(kxwin::IDD_SECURITY_CHECK)
        .set(kxwin::security_check_ids::IDC_PASSWORD, kPasskeyVectors[0].password)
        .ok();
}

std::vector<std::string> ThroughTorvel::received() {
    std::string text;
    platform::readFile(log, text);
    std::istringstream in(text);
    std::vector<std::string> lines;
    // A log line is a slot, a front and the command; getline keeps the blank before the command,
    // which substr(1) drops.
    std::string slot, front, line;
    while (in >> slot >> front && std::getline(in, line)) lines.push_back(line.substr(1));
    return lines;
}

std::vector<std::string> ThroughTorvel::changesSince(std::size_t& mark) {
    const auto all = received();
    std::vector<std::string> changes;
    // rfind at position 0 is a prefix test. With five commands and `mark` 2, those at indexes 2 to
    // 4 are looked at and `mark` becomes 5, so a second call at once gives nothing.
    for (auto i = mark; i < all.size(); ++i)
        if (all[i].rfind("sho", 0) != 0 && all[i].rfind("clear_errors", 0) != 0) changes.push_back(all[i]);
    mark = all.size();
    return changes;
}

int ThroughTorvel::scansSince(std::size_t from) {
    const auto all = received();
    // A `from` at or past the end gives 0 before any iterator is formed from it. Unlike `mark`, it
    // is not moved.
    return from >= all.size() ? 0 : static_cast<int>(std::count(all.begin() + static_cast<long>(from), all.end(), "sho this"));
}

}  // namespace kxtest
