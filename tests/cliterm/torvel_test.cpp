// Quenwick through the real host agent: torvel in a process of its own serves kxsim's KXB37
// pair (also a process). Typed commands reach the pair by its command log; Refresh reads the
// pair into the model.
#include <gtest/gtest.h>

#include <fstream>

#include "cliterm/quenwick_firmware.h"
#include "cliterm/quenwick_frame.h"
#include "cliterm/quenwick_ids.h"
#include "cliterm/quenwick_session.h"
#include "cliterm/quenwick_view.h"
#include "tests/cliterm/quenwick_program.h"
#include "tests/protocol/password/passkey_vectors.h"
#include "platform/base/paths.h"
#include "sim/scsi/controller_backend.h"
#include "tests/window/ui/torvel_fixture.h"
#include "window/ui/ids/code_load_ids.h"
#include "window/ui/ids/security_check_ids.h"

namespace {

namespace ui = platform::ui;

class QuenwickThroughTorvel : public kxtest::OnQuenwick<kxtest::ThroughTorvel> {
protected:
    void SetUp() override {
        ThroughTorvel::SetUp();
        // The KXB37 family under the serial numbers torvel's subsystem list gives the pair.
        kxsim::Subsystem pairState = kxsim::defaultKxb37Subsystem();
        pairState.controllers[0].serial = "ZG80900183";
        pairState.controllers[1].serial = "ZG80900190";
        ASSERT_NO_FATAL_FAILURE(startEmulatorWith(pairState));
        ASSERT_NO_FATAL_FAILURE(startAgent());
        ASSERT_TRUE(start({"-Embedding"})) << exitCode << ui::Transcript::text();
        ui::DocTemplate* t = app->docTemplate(0);
        ASSERT_NE(t->OpenDocumentFile(false), nullptr);
        auto* doc = dynamic_cast<kxwin::CAppletDoc*>(t->document());
        ASSERT_NE(doc, nullptr);
        doc->SetupCommunications(2, "localhost", "lab", "Quenwick for localhost, lab", "", "", 0, 0, 0, 0);
        ASSERT_NE(frame(), nullptr);
        ASSERT_NE(frame()->m_session, nullptr) << ui::Transcript::text();
    }
    quenwick::CMainFrame* qframe() const { return quenwick::CMainFrame::Get(); }
    void enter(const std::string& command) {
        ui::Edit& line = qframe()->View()->edit(quenwick::applet_form_ids::IDC_COMMAND);
        ASSERT_TRUE(line.userType(command));
        ASSERT_TRUE(qframe()->userKey("Enter"));
    }
};

TEST_F(QuenwickThroughTorvel, TypedCommandsAndRefreshReachThePair) {
    user.dialog(kxwin::IDD_SECURITY_CHECK)
        .set(kxwin::security_check_ids::IDC_PASSWORD, kxtest::kPasskeyVectors[0].password)
        .ok();
    const std::size_t before = received().size();
    enter("show units");
    const auto log = received();
    ASSERT_EQ(log.size(), before + 1);
    EXPECT_EQ(log.back(), "show units");
    const std::string& transcript = qframe()->View()->TranscriptText();
    EXPECT_EQ(transcript.rfind("show units\r\n", 0), 0u) << transcript;
    EXPECT_NE(transcript.find("D1"), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("<EoM>"), std::string::npos) << transcript;

    ASSERT_TRUE(qframe()->userCommand(kxwin::ID_VIEW_REFRESH));
    EXPECT_EQ(scansSince(before + 1), 1);
    const kxwin::CSubsystemModel& model = qframe()->m_session->GetModel();
    ASSERT_EQ(model.controllerCount, 2);
    EXPECT_EQ(model.controllers[0]->Get("Controller_Serial_Number"), "ZG80900183");
    EXPECT_EQ(model.controllers[1]->Get("Controller_Serial_Number"), "ZG80900190");
    EXPECT_TRUE(model.controllers[0]->Has("Controller_Identifier"));
    EXPECT_FALSE(model.units.empty());
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
}

// torvel serves no firmware requests: its answer to 304 ends the update at once, a failure
// with the agent's text, and the terminal goes on at view level.
TEST_F(QuenwickThroughTorvel, TheAgentsAnswerTo304EndsTheUpdate) {
    const auto bytes = sim::scsi::makeFirmwareImage("V37C-0", 20'000);
    const std::string path = platform::joinPath(kxtest::scratchFolder("firmware"), "fw.img");
    std::ofstream(path, std::ios::binary) << std::string(bytes.begin(), bytes.end());
    std::string status;
    user.dialog(quenwick::IDD_CODE_LOAD)
        .set(kxwin::code_load_ids::IDC_FILE, path)
        .click(kxwin::code_load_ids::IDC_START_UPDATE)
        .then([&status](ui::Dialog& d) { status = d.item(kxwin::code_load_ids::IDC_STATUS)->text(); })
        .cancel();
    user.box(ui::IDOK, "All I/O to the subsystem must be HALTED during firmware update");
    user.dialog(kxwin::IDD_SECURITY_CHECK)
        .set(kxwin::security_check_ids::IDC_PASSWORD, kxtest::kPasskeyVectors[0].password)
        .ok();
    ASSERT_TRUE(qframe()->userCommand(quenwick::ID_UPDATE_FIRMWARE));
    EXPECT_TRUE(user.done()) << user.pending();
    const std::vector<std::string> wanted = {"Attempt to codeload, Host: localhost   Subsystem: lab   Firmware file: ",
                                             "Unknown message type", "Update firmware was a FAILURE"};
    EXPECT_EQ(kxtest::foundInOrder(status, wanted), wanted) << status;
    EXPECT_EQ(status.find("Begin file transfer"), std::string::npos) << status;
    // The next command goes over the connection the load left.
    user.dialog(kxwin::IDD_SECURITY_CHECK)
        .set(kxwin::security_check_ids::IDC_PASSWORD, kxtest::kPasskeyVectors[0].password)
        .ok();
    const std::size_t before = received().size();
    enter("show units");
    EXPECT_EQ(received().size(), before + 1);
    // The question before the update is the only box.
    EXPECT_EQ(boxes().size(), 1u) << ui::Transcript::text();
}

}  // namespace
