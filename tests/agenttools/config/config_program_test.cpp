// config run as a program, driven by a script, against an emulated pair that is a kxsim
// process: it stores the password, writes the client list, imports a scan made by the
// pelmore beside it, and torvel then serves a client that logs in with that password.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "tests/agenttools/config/config_fixture.h"
#include "tests/protocol/password/passkey_vectors.h"

namespace {

using namespace kxtest;

const PasskeyVector& kVector = kPasskeyVectors[2];  // "Secret12"

TEST(ConfigProgram, WritesTheAgentsFilesAndTorvelServesThem) {
    setenv("KX_SCSI_SG", "off", 1);
    AgentInstall install = makeAgentInstall();
    std::remove(install.etc("client.ini").c_str());
    std::remove(install.etc("storage.ini").c_str());
    Emulator pair({"--fresh", "--state", platform::joinPath(scratchFolder("kxsim"), "pair.state")});
    ASSERT_TRUE(pair.ready) << pair.child->output();
    ASSERT_EQ(pair.commandLuns.size(), 2u);

    const std::string script = platform::joinPath(scratchFolder("config"), "wizard.script");
    ASSERT_TRUE(platform::writeFileAtomic(script, std::string(R"(dialog 102
click 1000
dialog "Wizard"
set 1031 ")") + kVector.password + R"("
set 1032 ")" + kVector.password + R"("
next
box ok "Password Validation Successful."
set 1042 "hostA"
check 1048
check 1049
check 1053
click 1043
set 1042 "localhost"
check 1053
click 1043
next
select 1061 "subsys1"
expect 1063 ")" + pair.commandLuns[0] + R"("
expect 1064 "300"
finish
box ok "Stop and Restart the TORVEL Agent"
)"));
    setenv("KX_UI_SCRIPT", script.c_str(), 1);
    Child config("agenttools/bin/config", {}, scratchFolder("config"));
    EXPECT_EQ(config.wait(), 0) << config.output();
    unsetenv("KX_UI_SCRIPT");
    // The wizard's Finish ended the program; nothing was left for the end of the script.
    EXPECT_EQ(config.output().find("(cancelling"), std::string::npos) << config.output();

    EXPECT_EQ(storedPasswordLine(install), kVector.stored);
    struct stat st{};
    ASSERT_EQ(stat(install.config.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(fileText(install.etc("client.ini")), "hostA|3|2\nlocalhost|1|2\n");
    EXPECT_EQ(fileText(install.etc("storage.ini")),
              "subsys1|300|30|10|0|ZG80900183|ZG80900190|V86P|" + deviceFields(pair));

    auto agent = startAgent(install);
    ASSERT_NE(agent, nullptr);
    Client c(install.port);
    auto login = c.login(2, kVector.password);
    ASSERT_TRUE(login);
    EXPECT_NE(login->find("Validation successful"), std::string::npos) << *login;
    auto list = c.request("102||");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->rfind("1 subsys1,", 0), 0u) << *list;
    EXPECT_EQ(agent->stop(), 0);
}

}  // namespace
