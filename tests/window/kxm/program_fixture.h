// KxmWindow started in this process under the scripted user against the emulated KXM48 pair
// (kxsim's built-in one unless a test changes it), on KxbWindow's program fixture: over the
// pair's maintenance port as COM1, direct SCSI to the pair's command LUNs (SCSI Setup), the
// small agent, and automation with any connection.
#pragma once

#include <memory>
#include <string>

#include "sim/controller/render_kxm48.h"
#include "tests/window/classic/program_fixture.h"
#include "window/kxm/kxm_app.h"
#include "window/kxm/kxm_command.h"
#include "window/kxm/kxm_session.h"
#include "window/kxm/kxm_profile.h"
#include "window/ui/ids/connection_selection_ids.h"

namespace kxtest {

// The program's profile, application, file and subsystem on one of the window tests' bases.
template <class Base>
class OnKxm : public Base {
protected:
    const kxwin::ProgramProfile& profile() const override { return kxm::kxmProfile(); }
    std::unique_ptr<kxwin::CAppletApp> makeApp() const override { return std::make_unique<kxm::CKxmApp>(); }
    std::string programName() const override { return "KxmWindow"; }
    kxsim::Subsystem baseSubsystem() const override { return kxsim::defaultKxm48Subsystem(); }
};

class KxmProgram : public OnKxm<KxbProgram> {
protected:
    void SetUp() override {
        KxbProgram::SetUp();
        setKxmValue("KXM48,KXM37");
        agent.subsystems[0].model = "KXM48";
    }
    // The program's applet value, which the Connect Network dialog matches model types in.
    void setKxmValue(const std::string& text) { writeAppletValue("KXM", text); }
    // Starts stand-alone through Connect Network to "lab" of the running agent; the pair's
    // and the agent's records start after the scan.
    void connectNetwork() {
        chooseNetworkConnection();
        ASSERT_TRUE(start({})) << ui::Transcript::text();
        mark = agent.requests().size();
        pair->clearCommands();
    }
    // A pair of this family in place of the built-in one.
    void usePair(const kxsim::Subsystem& s) { pair = std::make_shared<kxsim::ControllerPair>(s); }
    // Starts stand-alone over direct SCSI to the pair's first controller (the first line of
    // SCSI Setup); the device's name.
    std::string startScsi() {
        const auto names = attachScsi();
        EXPECT_FALSE(names.empty());
        user.dialog(kxwin::IDD_CONNECTION_SELECTION).click(kxwin::connection_selection_ids::IDC_SCSI).ok();
        user.box(ui::IDOK, "Warning : Assure");
        user.dialog(kxwin::IDD_SCSI_SETUP).ok();
        EXPECT_TRUE(start({})) << ui::Transcript::text();
        pair->clearCommands();
        return names.empty() ? std::string() : names[0];
    }
};

}  // namespace kxtest
