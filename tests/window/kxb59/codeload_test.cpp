// Kxb59Window's controller software load: through the agent only, after one warning; a patch
// goes whole; an agent that refuses the transfer ends the load at once.
#include "tests/window/kxb59/program_fixture.h"

#include <fstream>

#include "platform/base/paths.h"
#include "window/ui/applet_resources.h"
#include "window/ui/code_load_dlg.h"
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
            .set(CCodeLoadDlg::kFile, path)
            .click(CCodeLoadDlg::kStartUpdate)
            .then([&](ui::Dialog& d) { log = static_cast<CCodeLoadDlg&>(d).GetLog(); })
            .cancel();
        user.box(ui::IDOK, kHalted);
        user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, "test").ok();
        EXPECT_TRUE(frame()->userCommand(kxwin::ID_CONTROLLER_SOFTWARE));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        return log;
    }
    std::string bytes;
};

TEST_F(Kxb59CodeLoad, APatchWithZeroBytesArrivesWholeUnderItsNameWithoutTheDrive) {
    startNetwork();
    const std::string log = load(imageFile(9'999));
    EXPECT_EQ(agent.transferArgument(), "fw.img:4096\n");
    EXPECT_EQ(agent.transferBytes(), bytes + "<EoM>\n");
    EXPECT_NE(log.find("Update Controller Software was a SUCCESS."), std::string::npos) << log;
    // One warning only, and the rescan after the dialog.
    EXPECT_EQ(boxes().size(), 1u) << ui::Transcript::text();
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
    EXPECT_EQ(log.find("Socket Recv Error"), std::string::npos) << log;
    EXPECT_EQ(agent.transferBytes(), "");
}

TEST_F(Kxb59CodeLoad, ASerialLineIsRefused) {
    startSerial();
    user.box(ui::IDOK, "Controller Software Update not supported in SERIAL mode.");
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONTROLLER_SOFTWARE));
    EXPECT_TRUE(user.done());
    EXPECT_EQ(boxes().back().title, "Controller Software Update");
}

}  // namespace
