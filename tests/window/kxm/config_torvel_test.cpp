// KxmWindow's configuration load through the real host agent: after a file was opened for
// viewing the load still asks the modify password; a file that is no configuration sends
// nothing to the pair and gives the configuration lock back, so another client takes it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/base/paths.h"
#include "tests/protocol/password/passkey_vectors.h"
#include "tests/support/test_support.h"
#include "tests/window/kxm/kxm_fixture.h"
#include "tests/window/session/agent_over_emulator.h"
#include "window/kxm/kxm_config_file.h"

namespace {

class KxmConfigThroughTorvel : public kxtest::KxmEmulated {};

TEST_F(KxmConfigThroughTorvel, AWrongFileAfterOpenAsksThePasswordAndGivesTheLockBack) {
    const std::string folder = kxtest::scratchFolder("kxm48cfg");
    const std::string log = platform::joinPath(folder, "commands.log");
    kxtest::AgentOverEmulator run;
    run.clientIni = "localhost|0|2\n";  // this host may change the configuration
    run.storedPassword = kxtest::kPasskeyVectors[0].stored;
    ASSERT_NO_FATAL_FAILURE(run.start(kxsim::defaultKxm48Subsystem(), "kxsim-kxm48-cfg", {"--log", log}));
    const std::size_t before = kxtest::AgentOverEmulator::linesAfterFirstPoll(log);
    ASSERT_GT(before, 0u) << "torvel's first poll never reached the pair";

    kxtest::KxmFrame frame(
        std::make_unique<kxm::CSubsystemSession>(kxm::kxmProfile(), kxwin::ConnectionType::Agent, "127.0.0.1", "lab"));
    ASSERT_EQ(frame.session->ValidatePassword("", 1), 1);
    ASSERT_TRUE(frame.link.Scan()) << frame.session->GetErrorTextRaw();
    struct Passwords : kxwin::CSessionFrame {
        int asked = 0;
        std::optional<std::string> AskPassword() override {
            ++asked;
            return std::string(kxtest::kPasskeyVectors[0].password);
        }
    } passwords;
    frame.session->SetFrame(&passwords);
    kxm::CConfigurationCommands commands(frame, *frame.session);

    const std::string saved = platform::joinPath(folder, "lab.cfg");
    run.user.file(saved);
    ASSERT_TRUE(commands.Save());
    run.user.file(saved);
    ASSERT_TRUE(commands.Open());

    const std::string wrong = platform::joinPath(folder, "notes.cfg");
    ASSERT_TRUE(platform::writeFileAtomic(wrong, "Hello\r\nworld\r\n"));
    run.user.file(wrong).box(platform::ui::IDOK, "Wrong file type.");
    EXPECT_EQ(commands.Load(false), kxm::CConfigurationCommands::LoadEnd::NotStarted);
    EXPECT_TRUE(run.user.done()) << run.user.pending();
    EXPECT_EQ(passwords.asked, 1);
    EXPECT_EQ(frame.session->GetAccessLevel(), 2);

    kxm::CSubsystemSession other(kxm::kxmProfile(), kxwin::ConnectionType::Agent, "127.0.0.1", "lab");
    ASSERT_EQ(other.ValidatePassword(kxtest::kPasskeyVectors[0].password, 2), 1);
    EXPECT_TRUE(kxwin::CSubsystemSession::LockGranted(other.ObtainAgentConfigLock())) << other.GetErrorTextRaw();
    (void)other.ReleaseAgentConfigLock();
    // Only torvel's polls and the scan reached the pair.
    for (const std::string& c : kxtest::AgentOverEmulator::loggedCommands(log, before))
        EXPECT_EQ(c.rfind("sho", 0), 0u) << c;
    run.stop();
}

}  // namespace
