// Quenwick's connection object and parsers against the emulated pairs: the scan over the
// three transports into one model with the later families' identifiers, a scan that goes on
// past a failing show command and takes no connection mutex, the agent's refusals, and the
// sixty minutes of modify access on the test clock.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "tests/cliterm/quenwick_engine_fixture.h"
#include "tests/support/test_support.h"
#include "window/link/named_mutex.h"

namespace {

using kxtest::QuenwickEmulated;
namespace ui = platform::ui;

class QuenwickScan : public QuenwickEmulated, public ::testing::WithParamInterface<int> {};

// The five show commands, each once, into a model whose controller records carry
// "Controller_Identifier"; over every transport the same model comes.
TEST_P(QuenwickScan, RefreshReadsThePairIntoOneModel) {
    makePair();
    auto s = connect(GetParam());
    kxwin::CSubsystemModel* model = s->Scan();
    ASSERT_NE(model, nullptr) << s->GetErrorTextRaw();
    EXPECT_EQ(kxtest::commandTexts(*pair), (std::vector<std::string>{"sho this", "sho other", "sho device full",
                                                              "sho stor full", "sho unit full"}));
    ASSERT_EQ(model->controllerCount, 2);
    EXPECT_EQ(model->controllers[0]->Get("Controller_Serial_Number"), "ZG71200012");
    EXPECT_EQ(model->controllers[1]->Get("Controller_Serial_Number"), "ZG71200019");
    EXPECT_TRUE(model->controllers[0]->Has("Controller_Identifier"));
    EXPECT_FALSE(model->devices.empty());
    EXPECT_FALSE(model->storageSets.empty());
    ASSERT_FALSE(model->units.empty());
    // The unit record: the generation's twenty keys, then the two of the later families.
    EXPECT_EQ(model->units[0].FieldCount(), 22u);
    EXPECT_EQ(model->units[0].Pair(20).name, "Identifier");
    EXPECT_EQ(model->units[0].Pair(21).name, "Host_Access");
    // Not a family "59" controller: its units carry no identifier.
    EXPECT_EQ(model->units[0].Get("Identifier"), "");
}

std::string transportName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"Serial", "DriveLetter", "Agent"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Transports, QuenwickScan, ::testing::Values(0, 1, 2), transportName);

// On a family "59" pair the unit's "IDENTIFIER" line gives the identifier ("none" for
// "NOIDENTIFIER") and the LUN ID of the line before it, and the line under "Access:" the
// host access; the controller's own "IDENTIFIER" line its identifier.
TEST_F(QuenwickEmulated, AFamily59PairGivesIdentifiersAndHostAccess) {
    later = true;
    makePair([](kxsim::Subsystem& s) { s.controllers[0].commandLunIdentifier.clear(); });
    auto s = connect(0);
    kxwin::CSubsystemModel* model = s->Scan();
    ASSERT_NE(model, nullptr) << s->GetErrorTextRaw();
    ASSERT_EQ(model->controllers[0]->Get("Controller_Family"), "59");
    EXPECT_EQ(model->controllers[0]->Get("Controller_Identifier"), "none");
    const struct {
        const char* unit;
        const char* identifier;
        const char* access;
    } cases[] = {{"D1", "1", "ALL"}, {"D2", "none", "!NEWCON01"}};
    for (const auto& c : cases) {
        const kxwin::CUnitRecord* found = nullptr;
        for (const auto& u : model->units)
            if (u.Get("Unit_Name_Start") == c.unit) found = &u;
        ASSERT_NE(found, nullptr) << c.unit;
        EXPECT_EQ(found->Get("Identifier"), c.identifier) << c.unit;
        EXPECT_EQ(found->Get("Host_Access"), c.access) << c.unit;
        EXPECT_EQ(found->Get("Unit_Lun_ID").rfind("6000-1FE1-0001-3F00-0009-1230-0001-", 0), 0u)
            << c.unit << ": " << found->Get("Unit_Lun_ID");
    }
}

// A show command the agent refuses is parsed as an empty reply: the scan goes on with the
// others and gives the model.
TEST_F(QuenwickEmulated, AFailingShowCommandDoesNotStopTheScan) {
    makePair();
    auto s = connect(2);
    agent.onCommand = [this](const std::string&, const std::string& command) {
        if (command == "sho device full") return std::string("Error: command failed\r\n");
        return pair->execute(0, command, "agent").value_or(std::string());
    };
    kxwin::CSubsystemModel* model = s->Scan();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(kxtest::commandTexts(*pair), (std::vector<std::string>{"sho this", "sho other", "sho stor full", "sho unit full"}));
    EXPECT_TRUE(model->devices.empty());
    EXPECT_FALSE(model->units.empty());
}

// Another holder of the connection's system mutex (a program on this host) does not hold
// the terminal's scan up.
TEST_F(QuenwickEmulated, AScanTakesNoConnectionMutex) {
    makePair();
    auto s = connect(0);
    std::promise<void> taken;
    std::promise<void> release;
    std::thread holder([&] {
        kxwin::CNamedMutex other(kxwin::CNamedMutex::NameForConnection("COM9"));
        other.Lock();
        taken.set_value();
        release.get_future().wait();
        other.Unlock();
    });
    taken.get_future().wait();
    auto scan = std::async(std::launch::async, [&] { return s->Scan() != nullptr; });
    const bool finished = scan.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    release.set_value();
    holder.join();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(scan.get());
}

class QuenwickAgent : public QuenwickEmulated {
protected:
    void SetUp() override {
        QuenwickEmulated::SetUp();
        makePair();
    }
};

// "Error", "Unauthorized" and "WARNING" refuse a command, a temperature report included; the
// reply, end marker and all, is the bracketed error.
TEST_F(QuenwickAgent, ARefusingReplyIsTheErrorWhateverElseItSays) {
    auto s = connect(2);
    agent.onCommand = [](const std::string&, const std::string& command) {
        return command == "sho this" ? std::string("Error: High temperature in cabinet 1\r\n")
                                     : std::string("WARNING: no such unit\r\n");
    };
    for (const char* command : {"sho this", "sho d9"}) {
        auto reply = s->ExecuteCommand(command);
        ASSERT_TRUE(reply) << command;
        EXPECT_TRUE(reply->empty()) << command;
    }
    EXPECT_EQ(s->GetErrorTextRaw(), "Command Execution Error: [WARNING: no such unit\r\n<EoM>\n]");
}

// A "|" would shift the request's fields: the command is refused before anything is sent.
TEST_F(QuenwickAgent, ABarIsRefusedUnsent) {
    auto s = connect(2);
    const auto before = agent.requests().size();
    EXPECT_EQ(s->ExecuteCommand("sho this|sho other"), std::nullopt);
    EXPECT_EQ(s->ExecuteTyped("sho this|x"), std::nullopt);
    EXPECT_EQ(s->GetErrorTextRaw(), "Command Execution Error: [Command not sent: the agent takes no \"|\" in a command]");
    EXPECT_EQ(agent.requests().size(), before);
    EXPECT_TRUE(kxtest::commandTexts(*pair).empty());
}

// A password given at 10:00 serves until 10:59:59; at 11:00:00 it is asked again.
TEST_F(QuenwickAgent, ModifyAccessLapsesAfterSixtyMinutes) {
    // The manual clock starts at 01:46:40; 10:00:00 of that day is 29,600 s later.
    clock.clock().advance(29600LL * 1000);
    class Frame : public kxwin::CSessionFrame {
    public:
        std::optional<std::string> AskPassword() override {
            ++asked;
            return std::string("test");
        }
        int asked = 0;
    } frame;
    auto s = connect(2);
    s->SetFrame(&frame);
    ASSERT_EQ(s->EnsureModifyAccess(), 0);
    ASSERT_EQ(frame.asked, 1);
    const struct {
        long long seconds;  // moved on by
        int asked;
    } cases[] = {{3599, 1}, {1, 2}};
    for (const auto& c : cases) {
        clock.clock().advance(c.seconds * 1000);
        EXPECT_EQ(s->EnsureModifyAccess(), 0);
        EXPECT_EQ(frame.asked, c.asked) << "after " << c.seconds << " s more";
    }
}

}  // namespace
