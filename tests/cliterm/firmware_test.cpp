// Quenwick's firmware update from command 32803, on the test clock: over a unit's drive letter
// to kxsim's pairs in this process (WRITE BUFFER in pieces of 8,192 bytes, the PTLD utility
// of family 26, a patch, the paths handed over and back in a pair), through the small agent
// (requests 304 and 305) and refused on a serial line.
#include <fstream>
#include <functional>

#include "cliterm/quenwick_firmware.h"
#include "platform/base/paths.h"
#include "sim/scsi/controller_backend.h"
#include "tests/cliterm/quenwick_program.h"
#include "tests/window/link/scsi_fixture.h"
#include "tests/window/session/code_load_files.h"
#include "window/ui/ids/code_load_ids.h"

namespace {

namespace ui = platform::ui;
using quenwick::CCodeLoadDlg;

std::string image(const std::string& revision, std::size_t size) {
    auto b = sim::scsi::makeFirmwareImage(revision, size);
    return std::string(b.begin(), b.end());
}

class QuenwickFirmware : public kxtest::QuenwickProgram {
protected:
    // The pair's first unit as drive "C:" behind a spy, and the program connected to it.
    void startOnDrive(const kxsim::Subsystem& s) {
        pair = std::make_shared<kxsim::ControllerPair>(s);
        auto scsi = kxsim::makePairScsiFront(pair);
        scsi->present({0, {0, 0, 1}, false, 0});
        spy = std::make_shared<SpyPort>(scsi->port());
        auto reg = platform::attachScsiPort(spy, {{{0, 0, 1}, false, true}});
        scsiPort = reg.port;
        front = scsi;
        user.dialog(kxwin::IDD_CONNECTION_SELECTION).check(kxwin::connection_selection_ids::IDC_SCSI).ok();
        user.box(ui::IDOK, "Warning : Assure that an agent is not running");
        user.dialog(quenwick::IDD_SCSI_SETUP).ok();
        ASSERT_TRUE(start({})) << ui::Transcript::text();
        pair->clearCommands();
        spy->forget();
    }
    std::string writeFile(const std::string& name, const std::string& bytes) {
        const std::string path = platform::joinPath(kxtest::scratchFolder("firmware"), name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The dialog's part of command 32803: the file, Start Update, the status text into
    // `status` as it ends, Cancel; then the confirmation.
    void scriptUpdate(const std::string& path, std::string& status) {
        user.dialog(quenwick::IDD_CODE_LOAD)
            .set(kxwin::code_load_ids::IDC_FILE, path)
            .click(kxwin::code_load_ids::IDC_START_UPDATE)
            .then([&status](ui::Dialog& d) { status = d.item(kxwin::code_load_ids::IDC_STATUS)->text(); })
            .cancel();
        user.box(ui::IDOK, "All I/O to the subsystem must be HALTED during firmware update");
    }
    // Command 32803 with the file: Start Update, the status text as it ends, Cancel.
    std::string update(const std::string& path) {
        std::string status;
        scriptUpdate(path, status);
        EXPECT_TRUE(qframe()->userCommand(quenwick::ID_UPDATE_FIRMWARE));
        EXPECT_TRUE(user.done()) << user.pending();
        return status;
    }
    std::string firmware(int slot) {
        return pair->with([slot](kxsim::Subsystem& s) { return s.controllers[slot].firmware; });
    }
    // Offset and length of each WRITE BUFFER, and its buffer id.
    struct Piece {
        int buffer;
        int offset;
        int length;
        bool operator==(const Piece&) const = default;
    };
    std::vector<Piece> pieces() {
        std::vector<Piece> out;
        for (const auto& w : spy->seenOp(platform::kOpWriteBuffer))
            out.push_back({w.cdb[2], (w.cdb[3] << 16) | (w.cdb[4] << 8) | w.cdb[5],
                           (w.cdb[6] << 16) | (w.cdb[7] << 8) | w.cdb[8]});
        return out;
    }

    std::shared_ptr<SpyPort> spy;
};

// A full image of 20,000 bytes goes as 8,192, 8,192 and 3,616 bytes and the closing empty
// piece; the status stays with the connection and shows at the next opening.
TEST_F(QuenwickFirmware, AFullImageGoesInPiecesOf8192) {
    kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
    s.redundancy = kxsim::Redundancy::Single;
    startOnDrive(s);
    const std::string status = update(writeFile("fw.img", image("V87A-0", 20'000)));
    const std::vector<Piece> wanted = {{0, 0, 8192}, {0, 8192, 8192}, {0, 16384, 3616}, {0, 0, 0}};
    EXPECT_EQ(pieces(), wanted);
    const std::vector<std::string> lines = {"Attempt to codeload, Device: C: Firmware file: ",
                                            "Loading single controller: ZG80900183\r\n",
                                            "Waiting for reboot of controller: ZG80900183\r\n",
                                            "Update firmware was a SUCCESS"};
    EXPECT_EQ(kxtest::foundInOrder(status, lines), lines) << status;
    EXPECT_EQ(firmware(0), "V87A-0");
    EXPECT_TRUE(spy->seenOp(platform::kOpStartStopUnit).empty());
    EXPECT_EQ(qframe()->Session()->GetFirmwareStatus(), status);
    user.dialog(quenwick::IDD_CODE_LOAD).expect(kxwin::code_load_ids::IDC_STATUS, status).cancel();
    EXPECT_TRUE(qframe()->userCommand(quenwick::ID_UPDATE_FIRMWARE));
}

// A family 26 pair: each controller runs its PTLD utility and takes the image in turn, the
// first controller's paths going to its partner and coming back.
TEST_F(QuenwickFirmware, APairLoadsBothControllersHandingThePathsOverAndBack) {
    startOnDrive(kxsim::defaultKxb37Subsystem());
    const std::string status = update(writeFile("fw.img", image("V37C-0", 20'000)));
    const std::vector<std::string> lines = {"Loading first controller: ZG71200012\r\n",
                                            "Waiting for reboot of controller: ZG71200012\r\n",
                                            "Waiting for preference: ZG71200019\r\n",
                                            "Loading second controller: ZG71200019\r\n",
                                            "Waiting for reboot of controller: ZG71200019\r\n",
                                            "Waiting for preference: ZG71200012\r\n",
                                            "Update firmware was a SUCCESS"};
    EXPECT_EQ(kxtest::foundInOrder(status, lines), lines) << status;
    EXPECT_EQ(firmware(0), "V37C-0");
    EXPECT_EQ(firmware(1), "V37C-0");
    std::vector<std::string> changes;
    for (const std::string& c : kxtest::commandTexts(*pair))
        if (c.rfind("sho", 0) != 0) changes.push_back(c);
    const std::vector<std::string> wanted = {"run ptld", "1", "1", "y", "set this nopref",
                                             "run ptld", "1", "1", "y", "set other pref=0,2,4,6,8"};
    EXPECT_EQ(changes, wanted) << status;
    EXPECT_EQ(pieces().size(), 8u);
    // The unit is checked with TEST UNIT READY alone: this controller lists preferred targets,
    // so the first check sends it.
    EXPECT_FALSE(spy->seenOp(platform::kOpTestUnitReady).empty());
    EXPECT_TRUE(spy->seenOp(platform::kOpStartStopUnit).empty());
}

// A single controller of family 26: the PTLD utility is run for the partner's family, and
// there is none, so the image goes by WRITE BUFFER alone. The new revision is judged by
// whether the old one holds it.
struct SingleLoad {
    const char* name;
    const char* revision;
    std::vector<std::string> wanted;
    const char* firmwareAfter;
};

class QuenwickSingleLoad : public QuenwickFirmware, public ::testing::WithParamInterface<SingleLoad> {};

TEST_P(QuenwickSingleLoad, RunsNoPtldAndJudgesTheRevisionByHolding) {
    const SingleLoad& c = GetParam();
    kxsim::Subsystem s = kxsim::defaultKxb37Subsystem();
    s.redundancy = kxsim::Redundancy::Single;
    startOnDrive(s);
    const std::string status = update(writeFile("fw.img", image(c.revision, 20'000)));
    EXPECT_EQ(kxtest::foundInOrder(status, c.wanted), c.wanted) << status;
    for (const std::string& command : kxtest::commandTexts(*pair)) EXPECT_EQ(command.rfind("sho ", 0), 0u) << command;
    EXPECT_EQ(pieces().size(), 4u);
    EXPECT_EQ(firmware(0), c.firmwareAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Revisions, QuenwickSingleLoad,
    ::testing::Values(SingleLoad{"ANewRevision", "V37C-0",
                                 {"Loading single controller: ZG71200012\r\n", "Update firmware was a SUCCESS"},
                                 "V37C-0"},
                      SingleLoad{"ARevisionTheOldOneHolds", "V37B",
                                 {"Firmware did not update, old firmware: V37B-2new firmware: V37B\r\n",
                                  "Update firmware was a FAILURE"},
                                 "V37B"}),
    [](const ::testing::TestParamInfo<SingleLoad>& i) { return std::string(i.param.name); });

// 9,999 bytes are a patch: it goes to buffer 1.
TEST_F(QuenwickFirmware, NineThousandNineHundredNinetyNineBytesAreAPatch) {
    kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
    s.redundancy = kxsim::Redundancy::Single;
    startOnDrive(s);
    const std::string status = update(writeFile("patch.img", image("V86P-1", 9'999)));
    const std::vector<Piece> wanted = {{1, 0, 8192}, {1, 8192, 1807}, {1, 0, 0}};
    EXPECT_EQ(pieces(), wanted);
    EXPECT_NE(status.find("Loading single controller: ZG80900183"), std::string::npos) << status;
    EXPECT_NE(status.find("Update firmware was a SUCCESS"), std::string::npos) << status;
    EXPECT_EQ(firmware(0), "V86P-1");
}

TEST_F(QuenwickFirmware, AMultibusPairIsRefusedBeforeAnythingIsWritten) {
    kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
    s.redundancy = kxsim::Redundancy::Multibus;
    startOnDrive(s);
    const std::string status = update(writeFile("fw.img", image("V87A-0", 20'000)));
    EXPECT_NE(status.find("Multibus failover mode is not supported for firmware update\r\n"), std::string::npos);
    EXPECT_NE(status.find("Update firmware was a FAILURE"), std::string::npos) << status;
    EXPECT_TRUE(pieces().empty());
}

// The path is the file edit's first line, at most 1,023 characters of it: the update opens
// that file and names it in the status text (a multibus pair then ends it before anything is
// written).
TEST_F(QuenwickFirmware, ThePathIsTheFirstLineOfTheFileEditUpTo1023Characters) {
    kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
    s.redundancy = kxsim::Redundancy::Multibus;
    startOnDrive(s);
    for (const kxtest::TypedPath& c : kxtest::firstLinePaths(writeFile("fw.img", image("V87A-0", 20'000)), "fw.img")) {
        SCOPED_TRACE(c.typed.size());
        const std::string status = update(c.typed);
        EXPECT_NE(status.find("Firmware file: " + c.opened + "\r\nMultibus failover mode"), std::string::npos)
            << status;
    }
    EXPECT_TRUE(pieces().empty());
}

// An image that is no image is refused before the drive is touched: the box names the file
// and why, the status text stays as it was, and the controller is neither written nor
// restarted.
struct RefusedImage {
    const char* name;
    // The path the user enters, made in the scratch folder.
    std::function<std::string(const std::string& folder)> make;
    const char* opening;
    const char* reason;
};

class QuenwickRefusedImage : public QuenwickFirmware, public ::testing::WithParamInterface<RefusedImage> {};

TEST_P(QuenwickRefusedImage, IsToldInABoxAndNothingReachesTheController) {
    const RefusedImage& c = GetParam();
    kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
    s.redundancy = kxsim::Redundancy::Single;
    startOnDrive(s);
    const std::string path = c.make(kxtest::scratchFolder("firmware"));
    std::string status = "unread";
    scriptUpdate(path, status);
    user.box(ui::IDOK, std::string(c.opening) + path + "\n" + c.reason);
    ASSERT_TRUE(qframe()->userCommand(quenwick::ID_UPDATE_FIRMWARE));
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_EQ(boxes().back().title, "An Error Occurred");
    EXPECT_EQ(status, "");
    EXPECT_EQ(qframe()->Session()->GetFirmwareStatus(), "");
    EXPECT_TRUE(pieces().empty());
    for (const std::string& command : kxtest::commandTexts(*pair)) EXPECT_EQ(command.rfind("sho ", 0), 0u) << command;
    EXPECT_EQ(firmware(0), "V86P-0");
    EXPECT_TRUE(pair->running(0));
}

INSTANTIATE_TEST_SUITE_P(
    Images, QuenwickRefusedImage,
    ::testing::Values(
        RefusedImage{"Empty",
                     [](const std::string& folder) {
                         const std::string path = platform::joinPath(folder, "empty.img");
                         std::ofstream(path, std::ios::binary).flush();
                         return path;
                     },
                     "Error reading image file: ", "The file is empty: it holds no image."},
        // A folder opens but gives no bytes.
        RefusedImage{"Unreadable", [](const std::string& folder) { return folder; }, "Error reading image file: ",
                     "Access is denied."},
        RefusedImage{"Missing",
                     [](const std::string& folder) { return platform::joinPath(folder, "none.img"); },
                     "Error opening image file: ", "The system cannot find the file specified."}),
    [](const ::testing::TestParamInfo<RefusedImage>& i) { return std::string(i.param.name); });

// The refusal is told in its box; the status text the dialog shows stays as it was.
TEST_F(QuenwickFirmware, ASerialLineRefusesTheUpdate) {
    startSerial();
    qframe()->Session()->SetFirmwareStatus("Update firmware was a SUCCESS");
    std::string status;
    scriptUpdate(writeFile("fw.img", image("V37C-0", 20'000)), status);
    user.box(ui::IDOK, "Serial Port version of 'Update Firmware' is not supported.");
    EXPECT_TRUE(qframe()->userCommand(quenwick::ID_UPDATE_FIRMWARE));
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_EQ(status, "Update firmware was a SUCCESS");
    EXPECT_EQ(qframe()->Session()->GetFirmwareStatus(), "Update firmware was a SUCCESS");
}

// Through the agent: request 304 names the file without its drive, the image goes in pieces
// of 4,096 bytes whose last carries only its own bytes, then 305.
TEST_F(QuenwickFirmware, TheAgentGetsTheImageWithRequests304And305) {
    startNetwork();
    enter("sho this");  // the password of the terminal's first command
    const std::string bytes = image("V37C-0", 5'000);
    const std::string path = writeFile("C:fw.img", bytes);
    std::string status;
    scriptUpdate(path, status);
    givePassword();
    ASSERT_TRUE(qframe()->userCommand(quenwick::ID_UPDATE_FIRMWARE));
    EXPECT_TRUE(user.done()) << user.pending();
    const std::string name = path.substr(path.find(':') + 1);
    EXPECT_EQ(agent.transferArgument(), name + ":4096\n");
    EXPECT_EQ(agent.transferBytes(), bytes + "<EoM>\n");
    const auto requests = agent.requests();
    EXPECT_NE(std::find(requests.begin(), requests.end(), "305|lab|\n"), requests.end());
    EXPECT_NE(status.find("Attempt to codeload, Host: localhost   Subsystem: lab   Firmware file: " + path),
              std::string::npos)
        << status;
    EXPECT_NE(status.find("Update firmware was a SUCCESS"), std::string::npos) << status;
    // The terminal goes on over the load's connection.
    enter("sho other");
    EXPECT_EQ(agent.requests().back(), "200|lab|sho other");
}

// Through the agent the answers are read for the words of success and error alone: an
// "ERROR" brings no notice of an old agent, and a warning does not fail the load.
struct AgentAnswer {
    const char* name;
    std::string refusal;
    std::vector<std::string> loadTexts;
    std::vector<std::string> wanted;
};

class QuenwickAgentAnswer : public QuenwickFirmware, public ::testing::WithParamInterface<AgentAnswer> {};

TEST_P(QuenwickAgentAnswer, IsJudgedByItsWordsAlone) {
    const AgentAnswer& c = GetParam();
    agent.transferRefusal = c.refusal;
    agent.codeLoadTexts = c.loadTexts;
    startNetwork();
    enter("sho this");
    std::string status;
    scriptUpdate(writeFile("fw.img", image("V37C-0", 5'000)), status);
    givePassword();
    ASSERT_TRUE(qframe()->userCommand(quenwick::ID_UPDATE_FIRMWARE));
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_EQ(kxtest::foundInOrder(status, c.wanted), c.wanted) << status;
    EXPECT_EQ(status.find("Agent on target system"), std::string::npos) << status;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, QuenwickAgentAnswer,
    ::testing::Values(AgentAnswer{"AnUpperCaseErrorIsARefusal",
                                  "ERROR: unknown request 304",
                                  {"Success"},
                                  {"ERROR: unknown request 304", "Update firmware was a FAILURE"}},
                      AgentAnswer{"AWarningIsNoFailure",
                                  "",
                                  {"WARNING: the cache battery is low", "Success.  Firmware loaded"},
                                  {"WARNING: the cache battery is low", "Success.  Firmware loaded",
                                   "Update firmware was a SUCCESS"}}),
    [](const ::testing::TestParamInfo<AgentAnswer>& i) { return std::string(i.param.name); });

// Browse offers any file: no filter, and a name without extension stays as chosen.
TEST_F(QuenwickFirmware, BrowseOffersEveryFileAsNamed) {
    kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
    s.redundancy = kxsim::Redundancy::Single;
    startOnDrive(s);
    const std::string chosen = platform::joinPath(kxtest::scratchFolder("firmware"), "fw");
    user.dialog(quenwick::IDD_CODE_LOAD)
        .click(kxwin::code_load_ids::IDC_BROWSE)
        .expect(kxwin::code_load_ids::IDC_FILE, chosen)
        .cancel();
    user.file(chosen);
    ASSERT_TRUE(qframe()->userCommand(quenwick::ID_UPDATE_FIRMWARE));
    EXPECT_TRUE(user.done()) << user.pending();
    const auto dialogs = ui::Transcript::of(ui::EffectKind::FileDialog);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "");
    EXPECT_EQ(dialogs[0].a, 1);
}

// A password the agent refuses ends the update; the terminal is left logged in at view level
// and its next command goes through.
TEST_F(QuenwickFirmware, ARefusedPasswordLeavesTheTerminalConnected) {
    startNetwork();
    enter("sho this");
    std::string status;
    scriptUpdate(writeFile("fw.img", image("V37C-0", 5'000)), status);
    user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, "wrong").ok();
    ASSERT_TRUE(qframe()->userCommand(quenwick::ID_UPDATE_FIRMWARE));
    const std::vector<std::string> wanted = {"Password validation error\r\n", "Update firmware was a FAILURE"};
    EXPECT_EQ(kxtest::foundInOrder(status, wanted), wanted) << status;
    EXPECT_EQ(qframe()->m_session->GetAccessLevel(), 1);
    givePassword();
    enter("sho other");
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_EQ(agent.requests().back(), "200|lab|sho other");
    EXPECT_NE(view()->TranscriptText().find("sho other\r\n"), std::string::npos);
}

}  // namespace
