// KXRApplet from a command line, in this process against the small test agent: the exchange
// it has with the agent, the subsystem list it reads, the type table and the start of the
// window program registered for the type.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "launcher/kxrapplet_agent.h"
#include "launcher/kxrapplet_cmdline.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/net/net.h"
#include "platform/registry/registry.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

namespace ui = platform::ui;
using kxtest::FakeAgent;

class LauncherStart : public kxtest::LauncherTest {};

// Subsystem `name` of type `type`, as the agent lists it.
FakeAgent::Subsystem listed(std::string name, std::string type) {
    FakeAgent::Subsystem s{std::move(name)};
    s.model = std::move(type);
    return s;
}

TEST_F(LauncherStart, TheTypesProgramStartsWithTheHostAndTheSubsystemAndTheLauncherEnds) {
    for (const char* progId : {kxtest::kKxr59Old, kxtest::kKxr59V85, kxtest::kKxr38}) registerRecorder(progId);
    agent.subsystems = {listed("old", "KXR59"), listed("lab", "KXR59V85"), listed("small", "KXR38")};
    agent.start();
    struct Case {
        std::vector<std::string> args;
        std::string started;
    } cases[] = {
        {{"-n", "localhost", "lab"}, "QuillaneWindow.KXR59V85.1 -n localhost lab"},
        // The subsystem may stand before the flag, and the flag may be "/" and upper case.
        {{"lab", "-n", "localhost"}, "QuillaneWindow.KXR59V85.1 -n localhost lab"},
        {{"/N", "localhost", "small"}, "QuillaneWindow.KXR38.1 -n localhost small"},
        // The last plain parameter is the subsystem.
        {{"lab", "-n", "127.0.0.1", "old"}, "QuillaneWindow.KXR.3 -n 127.0.0.1 old"},
    };
    std::size_t count = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), kxrapplet::kExitDone) << c.args[0];
        const auto lines = started(++count);
        ASSERT_EQ(lines.size(), count);
        EXPECT_EQ(lines.back(), c.started);
    }
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
    // One exchange each: the view-level login, then 100, 101 and 102.
    EXPECT_EQ(agent.loginAnswers(), std::vector<std::string>(4, "0 123 <EoM>"));
    const auto requests = agent.requests();
    ASSERT_EQ(requests.size(), 12u);
    EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + 3),
              (std::vector<std::string>{"100|| <EoM>", "101|| <EoM>", "102|| <EoM>"}));
}

TEST_F(LauncherStart, WithoutTheFlagTheLocalHostsAgentIsAskedAndNamed) {
    registerRecorder(kxtest::kKxr59V85);
    const std::optional<std::string> local = platform::net::localHostName();
    ASSERT_TRUE(local);
    const std::string hosts = platform::joinPath(kxtest::scratchFolder("hosts"), "hosts");
    ASSERT_TRUE(platform::writeFileAtomic(hosts, "127.0.0.1 " + *local + "\n"));
    platform::overrideSetting("KX_HOSTS_FILE", hosts);
    agent.start();
    EXPECT_EQ(run({"lab"}), kxrapplet::kExitDone) << ui::Transcript::text();
    EXPECT_EQ(started(), std::vector<std::string>{"QuillaneWindow.KXR59V85.1 -n " + *local + " lab"});
    platform::clearSettingOverrides();
}

// Whatever keeps the subsystem from being found gives the one box, and nothing starts.
TEST_F(LauncherStart, ASubsystemThatIsNotFoundOrOfAnotherTypeIsNotLocated) {
    for (const char* progId : {kxtest::kKxr59Old, kxtest::kKxr59V85, kxtest::kKxr38}) registerRecorder(progId);
    std::vector<FakeAgent::Subsystem> many;
    for (int i = 1; i <= 32; ++i) many.push_back(listed("s" + std::to_string(i), "KXR38"));
    struct Case {
        const char* what;
        std::vector<FakeAgent::Subsystem> list;
        std::string asked;
        int listedCount = -1;
        bool withService = true;
        std::string greeting;
    } cases[] = {
        {"missing", {listed("lab", "KXR59V85")}, "other"},
        {"other letter case", {listed("lab", "KXR59V85")}, "LAB"},
        {"type in other letter case", {listed("lab", "kxr38")}, "lab"},
        {"a later release's type", {listed("lab", "KXR59V86")}, "lab"},
        {"a count of 0", {listed("lab", "KXR59V85")}, "lab", 0},
        {"the 32nd subsystem", many, "s32"},
        {"no vnagent entry", {listed("lab", "KXR59V85")}, "lab", -1, false},
        {"no greeting", {listed("lab", "KXR59V85")}, "lab", -1, true, "Validation failed"},
    };
    for (const Case& c : cases) {
        FakeAgent one;
        one.subsystems = c.list;
        one.listedCount = c.listedCount;
        one.greeting = c.greeting;
        one.start(c.withService);
        ui::Transcript::clear();
        user.box(ui::IDOK);
        EXPECT_EQ(run({"-n", "localhost", c.asked}), kxrapplet::kExitError) << c.what;
        const auto shown = boxes();
        ASSERT_EQ(shown.size(), 1u) << c.what << ui::Transcript::text();
        // The box's text, then the subsystem it could not locate and why.
        EXPECT_EQ(shown[0].text.rfind(std::string("Could not locate subsystem \n\"") + c.asked + "\" on localhost: ", 0),
                  0u)
            << c.what << ": " << shown[0].text;
        EXPECT_EQ(shown[0].title, "KXRApplet") << c.what;
        one.stop();
    }
    // The launcher has ended: a program it had started would have been started by now.
    EXPECT_TRUE(started(0).empty());
}

// The list's entries are read to the reply's end, within their 31 characters and 31 entries.
TEST_F(LauncherStart, TheListIsReadToItsEndWithinItsBounds) {
    const std::string longName(40, 'n');
    std::vector<FakeAgent::Subsystem> list;
    for (int i = 1; i <= 32; ++i) list.push_back(listed("subsystem-number-" + std::to_string(i), "KXR38"));
    list[30].model = "KXR59V85";  // the 31st
    list[0] = listed(longName, "KXR59V85" + std::string(40, 'x'));
    agent.subsystems = list;
    agent.splitReplies = true;
    agent.start();
    struct Case {
        std::string asked;
        std::string type;
    } cases[] = {
        // Far past the first 255 bytes of the reply.
        {"subsystem-number-31", "KXR59V85"},
        {"subsystem-number-20", "KXR38"},
        {"subsystem-number-32", ""},
        // Names and types are cut at 31 characters.
        {longName.substr(0, 31), "KXR59V85xxxxxxxxxxxxxxxxxxxxxxx"},
        {longName, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(kxrapplet::GetSubsystemType("localhost", c.asked), c.type) << c.asked;
}

TEST_F(LauncherStart, AHostThatCannotBeResolvedEndsTheLauncherWithCode1) {
    agent.start();
    const std::string hosts = platform::joinPath(kxtest::scratchFolder("hosts"), "hosts");
    ASSERT_TRUE(platform::writeFileAtomic(hosts, "127.0.0.1 localhost\n"));
    platform::overrideSetting("KX_HOSTS_FILE", hosts);
    EXPECT_EQ(run({"-n", "no-such-host.invalid", "lab"}), 1);
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
    EXPECT_TRUE(agent.loginAnswers().empty());
    platform::clearSettingOverrides();
}

// A registration that names no program, or names what is no program, gives the start's
// reason; the launcher ends on it.
TEST_F(LauncherStart, AFailedStartShowsTheTextOfItsReason) {
    agent.start();
    const std::string folder = kxtest::scratchFolder("programs");
    const std::string text = platform::joinPath(folder, "notes.txt");
    ASSERT_TRUE(platform::writeFileAtomic(text, "not a program\n"));
    ASSERT_EQ(chmod(text.c_str(), 0755), 0);
    const std::string serverKey = std::string(kxtest::kKxr59V85) + "\\protocol\\StdFileEditing\\server";
    struct Case {
        const char* what;
        std::optional<std::string> path;  // nullopt: no server key at all
        std::string box;
    } cases[] = {
        {"no server key", std::nullopt, "File or path not found"},
        {"an empty path", std::string(), "File or path not found"},
        {"a missing file", platform::joinPath(folder, "gone"), "File or path not found"},
        {"a text file", text, "Specified file is not executable"},
        {"a folder", folder, "Specified file is not executable"},
        {"a path longer than its buffer", "/" + std::string(300, 'p'), "File or path not found"},
    };
    using namespace platform::registry;
    for (const Case& c : cases) {
        Key classes;
        ASSERT_EQ(Key::create(Root::classesRoot, "", classes), 0);
        static_cast<void>(classes.deleteSubkeyTree(kxtest::kKxr59V85));
        if (c.path) {
            Key key;
            ASSERT_EQ(Key::create(Root::classesRoot, serverKey, key), 0);
            ASSERT_EQ(key.writeString("", *c.path), 0);
        }
        ui::Transcript::clear();
        user.box(ui::IDOK);
        EXPECT_EQ(run({"-n", "localhost", "lab"}), kxrapplet::kExitError) << c.what;
        const auto shown = boxes();
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_EQ(shown[0].text, c.box) << c.what;
    }
}

TEST(LauncherCommandLine, PlainParametersAreTheSubsystemUnlessTheFlagNamedTheHost) {
    struct Case {
        std::vector<std::string> args;
        std::string host, subsystem;
        bool embedded;
    } cases[] = {
        {{"-n", "srv1", "lab"}, "srv1", "lab", false},
        {{"lab", "/N", "srv1"}, "srv1", "lab", false},
        {{"one", "two"}, "", "two", false},
        {{"-n"}, "", "", false},
        {{"-x", "lab"}, "", "lab", false},
        {{"-Embedding"}, "", "", true},
        {{"/automation", "-n", "srv1"}, "srv1", "", true},
    };
    for (const Case& c : cases) {
        kxrapplet::CKXRAppletCommandLineInfo info;
        info.Parse(c.args);
        EXPECT_EQ(info.m_hostName, c.host) << c.args[0];
        EXPECT_EQ(info.m_subsystemName, c.subsystem) << c.args[0];
        EXPECT_EQ(info.m_library.runEmbedded || info.m_library.runAutomated, c.embedded) << c.args[0];
    }
}

}  // namespace
