// Kxb59Window's controller software load: through the agent only, after one warning; a patch
// goes whole; an agent that refuses the transfer ends the load at once.
#include "tests/window/kxb59/program_fixture.h"

#include <filesystem>
#include <fstream>

#include "platform/base/paths.h"
#include "tests/window/session/code_load_files.h"
#include "window/kxb59/kxb59_profile.h"
#include "window/kxb59/kxb59_session.h"
#include "window/ui/applet_resources.h"
#include "window/ui/code_load_dlg.h"
#include "window/ui/ids/code_load_ids.h"
#include "window/ui/ids/security_check_ids.h"

namespace ui = platform::ui;
using kxtest::Kxb59Program;
using kxwin::CCodeLoadDlg;

namespace {

constexpr const char* kHalted = "All I/O to the subsystem should be HALTED during firmware update. Also, before "
                                "preceeding, ensure that there are no controller, cache or drive errors";

class Kxb59CodeLoad : public Kxb59Program {
protected:
    // A file of `size` bytes with zero bytes among them, under a name with a drive letter.
    std::string imageFile(std::size_t size) {
        bytes.clear();
        for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>(i % 7 == 3 ? 0 : 'A' + i % 26);
        const std::string path = platform::joinPath(kxtest::scratchFolder("codeload"), "C:fw.img");
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Update Controller Software with the file; the dialog's log at the end.
    std::string load(const std::string& path) {
        std::string log;
        user.dialog(CCodeLoadDlg::kTemplateId)
            .set(kxwin::code_load_ids::IDC_FILE, path)
            .click(kxwin::code_load_ids::IDC_START_UPDATE)
            .then([&](ui::Dialog& d) { log = static_cast<CCodeLoadDlg&>(d).GetLog(); })
            .cancel();
        user.box(ui::IDOK, kHalted);
        user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, "test").ok();
        EXPECT_TRUE(frame()->userCommand(kxwin::ID_CONTROLLER_SOFTWARE));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        return log;
    }
    // The "sho this" requests since the start: the dialog's own as it opens, and a rescan's.
    int controllerReads() {
        const auto all = agent.requests();
        return static_cast<int>(std::count_if(all.begin() + static_cast<long>(mark), all.end(), [](const std::string& r) {
            return r.rfind("200|lab|sho this", 0) == 0;
        }));
    }
    std::string bytes;
};

TEST_F(Kxb59CodeLoad, APatchWithZeroBytesArrivesWholeUnderItsNameWithoutTheDrive) {
    startNetwork();
    const std::string log = load(imageFile(9'999));
    EXPECT_EQ(agent.transferArgument(), "fw.img:4096\n");
    EXPECT_EQ(agent.transferBytes(), bytes + "<EoM>\n");
    EXPECT_NE(log.find("Update Controller Software was a SUCCESS."), std::string::npos) << log;
    // The closing line follows the agent's last answer on the next line.
    EXPECT_EQ(log.find("\r\n\r\nUpdate Controller Software"), std::string::npos) << log;
    // One warning only, and the rescan after the dialog.
    EXPECT_EQ(boxes().size(), 1u) << ui::Transcript::text();
    EXPECT_EQ(controllerReads(), 2);
    const auto r = sent();
    EXPECT_NE(std::find(r.begin(), r.end(), "212|lab|\n"), r.end());
}

TEST_F(Kxb59CodeLoad, AnAgentThatCannotLoadOverTheNetworkIsNamed) {
    startNetwork();
    agent.transferRefusal = "ERROR: unknown request 211";
    const std::string log = load(imageFile(15'000));
    const std::vector<std::string> wanted = {"ERROR: unknown request 211",
                                             "Agent on target system cannot execute code updates over the network.\r\n"
                                             "Please upgrade target system Agent to version 2.0 or greater.",
                                             "Update Controller Software FAILED."};
    EXPECT_EQ(kxtest::foundInOrder(log, wanted), wanted) << log;
}

// A complete answer without the go-ahead ends the load at once: it does not wait for the
// agent to close the connection.
TEST_F(Kxb59CodeLoad, ARefusedTransferFailsAtOnce) {
    startNetwork();
    agent.transferRefusal = "Subsystem lab is busy";
    const std::string log = load(imageFile(15'000));
    EXPECT_NE(log.find("Subsystem lab is busy"), std::string::npos) << log;
    EXPECT_NE(log.find("Update Controller Software FAILED."), std::string::npos) << log;
    EXPECT_EQ(log.find("\r\n\r\nUpdate Controller Software"), std::string::npos) << log;
    EXPECT_EQ(log.find("Socket Recv Error"), std::string::npos) << log;
    EXPECT_EQ(agent.transferBytes(), "");
    // Closed after a failure, the dialog rescans nothing: "sho this" went once, as it opened.
    EXPECT_EQ(controllerReads(), 1);
}

// The path is the file edit's first line, at most 1,023 characters of it.
TEST_F(Kxb59CodeLoad, ThePathIsTheFirstLineOfTheFileEditUpTo1023Characters) {
    startNetwork();
    const std::string file = imageFile(15'000);
    const std::string longPath = kxtest::copyUnder1023CharacterPath(file, "C:fw.img");
    ASSERT_EQ(longPath.size(), 1023u);
    // A path without a colon goes whole.
    const std::string plain = platform::joinPath(kxtest::scratchFolder("plain"), "fw.img");
    std::filesystem::copy_file(file, plain);
    const struct {
        std::string typed, sent;
    } cases[] = {{file + "\r\nC:other.img", "fw.img"}, {longPath + "x", "fw.img"}, {plain, plain}};
    for (const auto& c : cases) {
        const std::string log = load(c.typed);
        EXPECT_EQ(agent.transferArgument(), c.sent + ":4096\n") << c.typed.size();
        EXPECT_NE(log.find("Update Controller Software was a SUCCESS."), std::string::npos) << log;
    }
}

// A file that cannot be opened, and a connection that is neither an agent nor a serial line,
// are refused with the error box alone; the status log stays empty and no password is asked.
TEST_F(Kxb59CodeLoad, RefusalsGoToTheErrorBoxAlone) {
    startNetwork();
    const std::string missing = platform::joinPath(kxtest::scratchFolder("codeload"), "missing.img");
    const struct {
        bool scsi;
        std::string file, refusal;
    } cases[] = {{false, missing, "Error opening image file: " + missing},
                 {true, imageFile(15'000), "Serial Port version of 'Update Firmware' is not supported."}};
    for (const auto& c : cases) {
        if (c.scsi)
            frame()->m_session = std::make_unique<kxb59::CSubsystemSession>(
                kxb59::kxb59Profile(), kxwin::ConnectionType::Scsi, "scsi2", "lab");
        std::string log = "unread";
        user.dialog(CCodeLoadDlg::kTemplateId)
            .then([](ui::Dialog& d) { EXPECT_EQ(d.text(), "Controller Software Code Load"); })
            .set(kxwin::code_load_ids::IDC_FILE, c.file)
            .click(kxwin::code_load_ids::IDC_START_UPDATE)
            .then([&](ui::Dialog& d) {
                log = static_cast<CCodeLoadDlg&>(d).GetLog();
                EXPECT_EQ(d.itemText(kxwin::code_load_ids::IDC_STATUS), "");
            })
            .cancel();
        user.box(ui::IDOK, kHalted);
        user.box(ui::IDOK, c.refusal);
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONTROLLER_SOFTWARE));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        EXPECT_EQ(log, "") << c.refusal;
        EXPECT_EQ(boxes().back().title, "An Error Occurred") << c.refusal;
        EXPECT_EQ(agent.transferArgument(), "") << c.refusal;
    }
}

TEST_F(Kxb59CodeLoad, ASerialLineIsRefused) {
    startSerial();
    user.box(ui::IDOK, "Controller Software Update not supported in SERIAL mode.");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONTROLLER_SOFTWARE));
    EXPECT_TRUE(user.done());
    EXPECT_EQ(boxes().back().title, "Controller Software Update");
}

}  // namespace
