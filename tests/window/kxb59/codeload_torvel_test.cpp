// Kxb59Window's controller software load through the real host agent: torvel in a process of
// its own serves kxsim's KXB59 pair (also a process). The file goes from the dialog to torvel,
// which types it into each controller's code-load utility and restarts the controller; after
// Close the rescan shows the software the pair reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "platform/base/paths.h"
#include "tests/protocol/password/passkey_vectors.h"
#include "tests/window/kxb59/program_fixture.h"
#include "tests/window/session/send_noting_session.h"
#include "tests/window/ui/torvel_fixture.h"
#include "window/kxb59/kxb59_session.h"
#include "window/ui/applet_resources.h"
#include "window/ui/code_load_dlg.h"
#include "window/ui/ids/code_load_ids.h"
#include "window/ui/ids/security_check_ids.h"
#include "window/ui/security_check_dlg.h"

namespace {

namespace ui = platform::ui;
using kxwin::CCodeLoadDlg;

using SendNotingSession = kxtest::SendNotingSession<kxb59::CSubsystemSession>;

class Kxb59CodeLoadThroughTorvel : public kxtest::OnKxb59<kxtest::ThroughTorvel> {
protected:
    void SetUp() override {
        ThroughTorvel::SetUp();
        shortenCodeLoadWaits();
        agentModelType = 11;
        ASSERT_NO_FATAL_FAILURE(startEmulatorWith(kxsim::defaultKxb59Subsystem(), {"--restart-delay", "0"}));
        ASSERT_NO_FATAL_FAILURE(startAgent());
        ASSERT_NO_FATAL_FAILURE(connectByAutomation());
        auto session =
            std::make_unique<SendNotingSession>(kxb59::kxb59Profile(), kxwin::ConnectionType::Agent, "localhost", "lab");
        ASSERT_EQ(session->ValidatePassword("", 1), 1) << session->GetErrorTextRaw();
        noted = session.get();
        frame()->m_session = std::move(session);
    }

    // The file under a name with a drive letter.
    std::string writeFile(const std::string& bytes) {
        const std::string path = platform::joinPath(kxtest::scratchFolder("codeload"), "C:fw.img");
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Update Controller Software with the file; the dialog's log as it ends, then Close.
    std::string load(const std::string& path) {
        std::string result;
        user.dialog(CCodeLoadDlg::kTemplateId)
            .set(kxwin::code_load_ids::IDC_FILE, path)
            .click(kxwin::code_load_ids::IDC_START_UPDATE)
            .then([&](ui::Dialog& d) { result = static_cast<CCodeLoadDlg&>(d).GetLog(); })
            .cancel();
        user.box(ui::IDOK, "All I/O to the subsystem should be HALTED");
        user.dialog(kxwin::IDD_SECURITY_CHECK)
            .set(kxwin::security_check_ids::IDC_PASSWORD, kxtest::kPasskeyVectors[0].password)
            .ok();
        EXPECT_TRUE(frame()->userCommand(kxwin::ID_CONTROLLER_SOFTWARE));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        return result;
    }

    // A patch of `size` bytes for the pair's release: the release, the patch number, records
    // of 64 hexadecimal digits (with `zeros`, the last one a zero byte, which ends the record
    // where torvel types it) and "0" at the end.
    static std::string patch(std::size_t size, bool zeros) {
        std::string text = "V57B\n1\n";
        while (text.size() + 65 + 2 <= size) text += std::string(63, 'A') + (zeros ? '\0' : 'A') + "\n";
        text += std::string(size - 2 - text.size() - 1, 'B') + "\n0\n";
        return text;
    }

    // Loads the patch and checks what reached torvel and the pair: the pieces the dialog sent,
    // the name without its drive, every record typed into both controllers, the new software
    // after the rescan, and the lock given back.
    void expectLoaded(std::size_t size, bool zeros, const std::vector<std::string>& pieces) {
        const std::string bytes = patch(size, zeros);
        ASSERT_EQ(bytes.size(), size);
        const std::size_t mark = received().size();
        const std::string log = load(writeFile(bytes));
        EXPECT_NE(log.find("Update Controller Software was a SUCCESS."), std::string::npos) << log << torvel->output();
        EXPECT_NE(log.find("Success. Download of codeload file: fw.img to subsystem: lab."), std::string::npos) << log;
        std::vector<std::string> wanted = {"211|lab|fw.img:4096\n"};
        wanted.insert(wanted.end(), pieces.begin(), pieces.end());
        wanted.insert(wanted.end(), {"<EoM>\n", "212|lab|\n"});
        EXPECT_EQ(noted->pieces, wanted);
        const auto all = received();
        const std::string record(zeros ? 63 : 64, 'A');
        EXPECT_EQ(std::count(all.begin() + static_cast<long>(mark), all.end(), record),
                  2 * static_cast<long>((size - 7 - 2) / 65));
        // Closing after the success rescanned: the pair reports its new software.
        const kxwin::CSubsystemModel& model = frame()->m_session->GetModel();
        EXPECT_EQ(model.ThisController()->Get("Controller_Firmware"), "V57B-1") << log;
        ASSERT_NE(model.OtherController(), nullptr);
        EXPECT_EQ(model.OtherController()->Get("Controller_Firmware"), "V57B-1") << log;
        expectLockFree();
    }

    SendNotingSession* noted = nullptr;
};

TEST_F(Kxb59CodeLoadThroughTorvel, A15000ByteImageGoesIn4096BytePiecesAndBothControllersRunIt) {
    expectLoaded(15'000, false, {"4096", "4096", "4096", "2712"});
}

TEST_F(Kxb59CodeLoadThroughTorvel, APatchHoldingZeroBytesArrivesWhole) {
    expectLoaded(9'999, true, {"4096", "4096", "1807"});
}

}  // namespace
