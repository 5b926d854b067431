// KxbWindow started in this process under the scripted user against the emulated KXB37 pair
// (kxsim's built-in one unless a test changes it), with Kxb59Window's ways in (stand-alone
// over the pair's maintenance port as COM1 or through the small agent) and its own: direct
// SCSI through the drive letter of a unit the pair presents, and automation with any
// connection.
#pragma once

#include <memory>
#include <string>

#include "platform/base/paths.h"
#include "platform/scsi/scsi_registry.h"
#include "sim/controller/render_kxb37.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "tests/window/kxb59/program_fixture.h"
#include "window/classic/classic_app.h"
#include "window/classic/classic_profile.h"
#include "window/ui/ids/security_check_ids.h"

namespace kxtest {

// The program's profile, application, file and subsystem on one of the window tests' bases.
template <class Base>
class OnKxb : public Base {
protected:
    const kxwin::ProgramProfile& profile() const override { return classic::classicProfile(); }
    std::unique_ptr<kxwin::CAppletApp> makeApp() const override { return std::make_unique<classic::CKxbApp>(); }
    std::string programName() const override { return "KxbWindow"; }
    kxsim::Subsystem baseSubsystem() const override { return kxsim::defaultKxb37Subsystem(); }
};

class KxbProgram : public OnKxb<Kxb59Program> {
protected:

    void SetUp() override {
        Kxb59Program::SetUp();
        using namespace platform::registry;
        Key key;
        ASSERT_EQ(Key::create(Root::localMachine, std::string(kxwin::CConnectNetworkDlg::kAppletsKey) + "\\KXB", key),
                  kRegistryOk);
        ASSERT_EQ(key.writeString("KXB", "KXB15,KXB26,KXB37"), kRegistryOk);
        agent.subsystems[0].model = "KXB37";
    }

    void givePassword() {
        user.dialog(kxwin::IDD_SECURITY_CHECK).set(kxwin::security_check_ids::IDC_PASSWORD, "test").ok();
    }
    // The drive map holds C: (a fixed disk of no port) and D: (a CD-ROM); the unit D0 the
    // pair presents takes the next letter, E:. Its name.
    std::string attachDriveLetter() {
        platform::overrideSetting("KX_SCSI_SG", "off");
        EXPECT_TRUE(platform::writeFileAtomic(platform::scsiDeviceMapPath(),
                                              "name C: 900:0:0:0\nname D: 900:0:1:0 cdrom\n"));
        front = kxsim::makePairScsiFront(pair);
        front->present({0, {0, 0, 1}, false, 0});
        auto reg = platform::attachScsiPort(front->port(), {{{0, 0, 1}, false, true}});
        scsiPort = reg.port;
        EXPECT_EQ(reg.names.size(), 1u);
        return reg.names.empty() ? std::string() : reg.names[0].name;
    }
    // Started as the manager starts it over the drive letter of the unit the pair presents;
    // the scan's commands are forgotten.
    void startDriveLetter() {
        const std::string drive = attachDriveLetter();
        runManager();
        ASSERT_NE(automate(1, drive, "", "Tessaly for " + drive + ", Direct SCSI"), nullptr);
        pump();
        ASSERT_NE(frame()->m_session, nullptr) << ui::Transcript::text();
        pair->clearCommands();
    }
    // Ends the program and frees COM1, for the next start in the same test.
    void endProgram() {
        app.reset();
        if (serial) serial->stop();
        platform::detachVirtualSerialLine("COM1");
    }
    // Starts as an OLE server, creates the document as the manager does, and hands it a
    // connection.
    kxwin::CAppletDoc* automate(long type, const std::string& name, const std::string& subsystem,
                                const std::string& title, const std::string& viewFiles = "") {
        EXPECT_TRUE(start({"-Embedding"})) << exitCode << ui::Transcript::text();
        ui::DocTemplate* t = app->docTemplate(0);
        EXPECT_NE(t->OpenDocumentFile(false), nullptr);
        auto* doc = dynamic_cast<kxwin::CAppletDoc*>(t->document());
        if (doc) doc->SetupCommunications(type, name, subsystem, title, viewFiles, "9600", 0, 0, 0, 2);
        return doc;
    }
};

}  // namespace kxtest
