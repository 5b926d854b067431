// Load through the real host agent after a file was opened for viewing: the shown file does
// not stand for the password, and a refused password or a cancel sends nothing to the pair.
#include <gtest/gtest.h>

#include "tests/protocol/password/passkey_vectors.h"
#include "tests/window/ui/torvel_fixture.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/security_check_ids.h"
#include "window/ui/load_config_dlg.h"

namespace ui = platform::ui;
using namespace kxwin;

namespace {

class ConfigCommandsThroughTorvel : public kxtest::ThroughTorvel {};

TEST_F(ConfigCommandsThroughTorvel, LoadAfterOpenAsksThePasswordAndACancelSendsNothing) {
    ASSERT_NO_FATAL_FAILURE(startAgentOverEmulator());
    ASSERT_TRUE(start({"-n", "localhost", "lab"})) << torvel->output();
    const std::string path = kxtest::scratchFolder("cfg") + "/lab.cfg";
    user.file(path);
    ASSERT_TRUE(frame()->userCommand(ID_CONFIG_SAVE));
    user.file(path);
    ASSERT_TRUE(frame()->userCommand(ID_CONFIG_OPEN));
    ASSERT_TRUE(frame()->IsOffline());
    const std::size_t before = received().size();

    user.dialog(IDD_SECURITY_CHECK).set(security_check_ids::IDC_PASSWORD, "not the password").ok();
    user.box(ui::IDOK, "Password Validation Error");
    user.box(ui::IDOK, "Invalid Password.");
    ASSERT_TRUE(frame()->userCommand(ID_CONFIG_LOAD));
    EXPECT_EQ(boxes().back().title, "Tessaly");

    user.dialog(IDD_SECURITY_CHECK).set(security_check_ids::IDC_PASSWORD, kxtest::kPasskeyVectors[0].password).ok();
    user.dialog(CLoadConfigDlg::kTemplateId).cancel();
    ASSERT_TRUE(frame()->userCommand(ID_CONFIG_LOAD));
    user.dialog(CLoadConfigDlg::kTemplateId).ok();
    user.file("");
    ASSERT_TRUE(frame()->userCommand(ID_CONFIG_LOAD));

    EXPECT_EQ(received().size(), before) << torvel->output();
    EXPECT_TRUE(frame()->IsOffline());
}

}  // namespace
