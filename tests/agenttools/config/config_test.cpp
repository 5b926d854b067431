// The configuration wizard's dialogs driven by the scripted user on an agent installation
// in the test's platform root: its refusals, the lines of the agent's files it keeps, and
// the final checks of OK.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "agent/vn_agent/agent.h"
#include "agenttools/config/config_dlg.h"
#include "agenttools/config/config_resources.h"
#include "platform/eventlog/eventlog.h"
#include "platform/ui/effects.h"
#include "platform/ui/property_sheet.h"
#include "tests/agenttools/config/config_fixture.h"
#include "tests/protocol/password/passkey_vectors.h"
#include "tests/support/ui_test_user.h"

namespace {

using namespace agentconfig;
using namespace kxtest;
namespace ui = platform::ui;

// Each test first queues what the user will do, with dialog steps and box answers listed apart,
// and then calls run(), during which the queue is played. The installation and the state last for
// the whole test, so a second run() starts from the files the first one left.
class ConfigWizard : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KX_SCSI_SG", "off", 1);
        install = makeAgentInstall();
        registerConfigResources();
        state.pelmorePath = builtProgram("agenttools/bin/pelmore");
    }
    // The main dialog, run until it ends or the script leaves it.
    int run() {
        // A new dialog is made for each run, on the fixture's state.
        CConfigDlg dialog(state);
        return dialog.DoModal();
    }
    // A check of the files while the script runs.
    static std::function<void(ui::Dialog&)> expectFile(const std::string& path, std::string text) {
        // The path and text are captured by value because the check runs later, inside run(), when
        // the arguments it was made from may be gone.
        return [path, text](ui::Dialog&) { EXPECT_EQ(fileText(path), text) << path; };
    }

    AgentInstall install;
    ConfigState state;
    TestUser user;
};

constexpr const char* kRestart = "Stop and Restart the TORVEL Agent";

// Goes through the wizard page by page, giving bad input first and checking that the page's file
// is unchanged. The boxes are queued below in the order in which these steps raise them.
TEST_F(ConfigWizard, RefusalsShowTheirTextAndWriteNothing) {
    const std::string config = fileText(install.config);
    const std::string clients = fileText(install.etc("client.ini"));
    user.dialog(IDD_CONFIG_DIALOG).click(IDC_CONTINUE).click(IDC_EXIT);
    // A refused page stays open. `abc` fails for having 3 characters where 4 are needed, and its
    // field is cleared; `abcd` is long enough but differs from `abce`. With the only remaining
    // client deleted, Next warns and leaves client.ini alone, and it takes a new entry, hostA, to
    // get the list written.
    user.dialog("Wizard")
        .set(IDC_NEW_PASSWORD, "abc").set(IDC_VERIFICATION, "abc").next()
        .expect(IDC_NEW_PASSWORD, "")
        .set(IDC_NEW_PASSWORD, "abcd").set(IDC_VERIFICATION, "abce").next()
        .then(expectFile(install.config, config))
        .set(IDC_NEW_PASSWORD, "Secret12").set(IDC_VERIFICATION, "Secret12").next()
        // A name that begins a listed one is taken for it.
        .set(IDC_CLIENT_NAME, "LOCAL").click(IDC_ADD_CLIENT)
        .expect(IDC_CLIENT_NAME, "")
        .set(IDC_CLIENT_NAME, "localhost").click(IDC_DELETE_CLIENT).next()
        .then(expectFile(install.etc("client.ini"), clients))
        .set(IDC_CLIENT_NAME, "hostA").check(IDC_CONFIGURATION).click(IDC_ADD_CLIENT).next()
        .set(IDC_SUBSYSTEM_NAME, "new1").set(IDC_COMM_DEVICE, "PhysicalDrive7")
        .set(IDC_INTERVAL, "2000000001").click(IDC_ADD_SUBSYSTEM)
        .expect(IDC_INTERVAL, "0")
        .set(IDC_SUBSYSTEM_NAME, "sub1").click(IDC_DELETE_SUBSYSTEM).finish()
        .then(expectFile(install.etc("storage.ini"), kStorageRow))
        .cancel();
    user.box(ui::IDOK, "Password must be 4 to 16 characters.\nYou must enter and verify a password before continuing.");
    user.box(ui::IDOK, "Password Validation Failed.\nYou must enter and verify a password before continuing.");
    user.box(ui::IDOK, "Password Validation Successful.");
    user.box(ui::IDOK, "LOCAL already exists.");
    user.box(ui::IDOK, "No clients have been added.\nClient list will not be created or modified.");
    // Answering No keeps the list already in storage.ini, which is why sub1 is there to be deleted
    // before Finish.
    user.box(ui::IDNO, "A previous storage list is detected.");
    // The interval is one above the limit of 2,000,000,000. The row is not added, so deleting sub1
    // leaves an empty list, and Finish then refuses to write it.
    user.box(ui::IDOK, "Monitor frequency of 2000000001is invalid.\nValid range is 0 to 2,000,000,000.");
    user.box(ui::IDOK, "No Subsystem information was added to the Storage Subsystem list.\n"
                       "Storage Subsystem list will not be created or modified.");
    EXPECT_EQ(run(), ui::IDCANCEL);
    // hostA is in the file although the wizard was cancelled: the client page writes its list on
    // Next, and a later Cancel does not undo that.
    EXPECT_EQ(fileText(install.etc("client.ini")), "# clients\nhostA|1|2\n");
    EXPECT_EQ(fileText(install.etc("storage.ini")), kStorageRow);
    for (const auto& box : ui::Transcript::boxes()) {
        const bool refusal = box.text.rfind("Password must", 0) == 0 ||
                             box.text.rfind("Password Validation Failed", 0) == 0;
        // Just the two password refusals are held to the title `Failed`; the titles of the other
        // boxes are not checked here.
        if (refusal) {
            EXPECT_EQ(box.title, "Failed");
        }
    }
}

// Edits one client and adds another in a list that also has a comment, a line starting with `!`
// and an entry with a port, then starts torvel on the result to show that it can read the file.
TEST_F(ConfigWizard, ClientListKeepsCommentsBangLinesAndNotificationPorts) {
    EXPECT_TRUE(platform::writeFileAtomic(install.etc("client.ini"),
                              "# clients of the lab\n!old host\nhostA|1|2|5001\nlocalhost|0|2\n"));
    user.dialog(IDD_CONFIG_DIALOG).click(IDC_CONTINUE).click(IDC_EXIT);
    user.dialog("Wizard")
        .next()  // the placeholder is no password: the length message
        .set(IDC_NEW_PASSWORD, "Secret12").set(IDC_VERIFICATION, "Secret12").next()
        .pick(IDC_CLIENTS, 0).expect(IDC_CLIENT_NAME, "hostA").expect(IDC_TCPIP, "checked")
        .check(IDC_SNMP).click(IDC_MODIFY_CLIENT)
        // Typing a name offers the settings of a new client.
        .set(IDC_CLIENT_NAME, "hostB").expect(IDC_TCPIP, "checked").expect(IDC_SNMP, "unchecked")
        .expect(IDC_DETAILED_STATUS, "checked").click(IDC_ADD_CLIENT)
        .next()
        .cancel();
    user.box(ui::IDOK, "Password must be 4 to 16 characters.");
    user.box(ui::IDOK, "Password Validation Successful.");
    // Answering Yes asks for a new scan, and with no subsystem attached it finds nothing.
    user.box(ui::IDYES, "A previous storage list is detected.");
    user.box(ui::IDOK, "Could not detect an attached subsystem.");
    EXPECT_EQ(run(), ui::IDCANCEL);
    // The first number is a sum, 1 for TCP/IP and 2 for SNMP, so checking SNMP turns hostA's 1
    // into 3 while its port 5001 stays. hostB is appended with the defaults of a new client,
    // TCP/IP and detailed status, as `1|1`. The other lines keep their text and place.
    EXPECT_EQ(fileText(install.etc("client.ini")),
              "# clients of the lab\n!old host\nhostA|3|2|5001\nlocalhost|0|2\nhostB|1|1\n");

    auto agent = startAgent(install);
    ASSERT_NE(agent, nullptr);
    Client c(install.port);
    auto login = c.login(2, "Secret12");
    ASSERT_TRUE(login);
    EXPECT_NE(login->find("Validation successful"), std::string::npos) << *login;
    EXPECT_EQ(agent->stop(), 0);
}

// Covers three kinds of row in one list: a disabled one, one renamed in the wizard and one typed
// in by hand. The file must then be good enough for torvel to start and serve from it.
TEST_F(ConfigWizard, RowsAddedByHandAndDisabledRowsAreWrittenSoThatTorvelStarts) {
    // The leading `#` marks the row as disabled. The wizard still lists it as s1, with Enabled
    // unchecked, and must write it back character for character.
    const std::string disabled =
        "#s1|300|30|10|0|ZG00000001|ZG00000002|V85P|BLN3:00:01:00|BLN3:00:01:00|0|\n";
    EXPECT_TRUE(platform::writeFileAtomic(install.etc("storage.ini"), disabled + kStorageRow));
    // The third line holds a real stored password, so the password page lets Next through with its
    // fields untouched.
    EXPECT_TRUE(platform::writeFileAtomic(install.config, "Agent configuration\n" + install.install +
                                                  "\n" + kPasskeyVectors[2].stored +
                                                  "\nTest Maker\n1.3.6.1.4.1.36\n", 0600));
    // No click on Exit is queued after the wizard, because Finish ends the program by itself.
    user.dialog(IDD_CONFIG_DIALOG).click(IDC_CONTINUE);
    user.dialog("Wizard")
        .next()  // a password is set: kept
        .next()
        .pick(IDC_SUBSYSTEMS, 0).expect(IDC_SUBSYSTEM_NAME, "s1").expect(IDC_ENABLED, "unchecked")
        .expect(IDC_CONTROLLER_TYPE, "KXR59")
        // Renaming: the entry is the one whose name stood in the field.
        .pick(IDC_SUBSYSTEMS, 1).set(IDC_SUBSYSTEM_NAME, "lab").set(IDC_INTERVAL, "120")
        .click(IDC_MODIFY_SUBSYSTEM)
        .set(IDC_SUBSYSTEM_NAME, "handmade").set(IDC_COMM_DEVICE, "PhysicalDrive9")
        .set(IDC_INTERVAL, "600").check(IDC_ENABLED).click(IDC_ADD_SUBSYSTEM)
        .finish();
    user.box(ui::IDNO, "A previous storage list is detected.");
    user.box(ui::IDOK, kRestart);
    EXPECT_EQ(run(), ui::IDOK);  // a finished wizard that wrote the list ends the program
    EXPECT_EQ(fileText(install.config).find(kPasskeyVectors[2].stored) != std::string::npos, true);
    // The renamed row changes in name and interval alone. The row typed by hand has no scan behind
    // it, so its serial numbers and firmware are `unknown` and its type is 99, and its one device
    // also stands in the device list.
    EXPECT_EQ(fileText(install.etc("storage.ini")),
              disabled + "lab|120|30|10|0|ZG12345678|ZG87654321|V85P|BLN2:00:01:00|BLN2:00:00:00|1|BLN2:00:01:00|\n" +
                  "handmade|600|30|99|0|unknown|unknown|unknown|PhysicalDrive9|none|1|PhysicalDrive9|\n");

    auto agent = startAgent(install);
    ASSERT_NE(agent, nullptr) << "torvel did not start";
    Client c(install.port);
    ASSERT_TRUE(c.login(1));
    auto list = c.request("102||");
    ASSERT_TRUE(list);
    // The file has three rows but the count is 2, as torvel leaves out the disabled one.
    EXPECT_EQ(list->rfind("2 lab,", 0), 0u) << *list;
    EXPECT_NE(list->find("handmade,"), std::string::npos) << *list;
    EXPECT_EQ(list->find("s1,"), std::string::npos) << *list;  // the disabled row is not listed
    EXPECT_EQ(agent->stop(), 0);
    // The row added by hand was never reached for.
    for (const auto& e : platform::eventlog::readEvents(platform::eventlog::Log::application))
        EXPECT_EQ(e.text.find("PhysicalDrive9"), std::string::npos) << e.text;
}

// A scan stopped at its time-out is no scan, whatever list it had written by then.
TEST_F(ConfigWizard, AScanStoppedAtItsTimeOutIsNoScan) {
    // With a password already stored, two clicks on Next lead past the password and client pages
    // to the question about the storage list.
    EXPECT_TRUE(platform::writeFileAtomic(install.config, "Agent configuration\n" + install.install + "\n" +
                                                              kPasskeyVectors[2].stored + "\nTest Maker\n1.3.6.1.4.1.36\n",
                                          0600));
    // It writes one whole line of a found subsystem, then never ends.
    const std::string slowScan = scratchFolder("config") + "/slow-pelmore";
    // `exec` puts the sleep in the shell's own process, so that stopping the started program stops
    // the sleep too and leaves no child behind.
    ASSERT_TRUE(platform::writeFileAtomic(
        slowScan, "#!/bin/sh\necho '0|0|ZG1|ZG2|V86P|PhysicalDrive3|BLN2:00:01:00|1|PhysicalDrive3|' > \"$1\"\nexec sleep 60\n",
        0755));
    state.pelmorePath = slowScan;
    // Sets the wait for a started program, so that the scan is stopped long before its sleep would
    // end.
    setenv("KX_WAIT_RUN_PROGRAM", "300", 1);
    user.dialog(IDD_CONFIG_DIALOG).click(IDC_CONTINUE).click(IDC_EXIT);
    user.dialog("Wizard").next().next().cancel();
    user.box(ui::IDYES, "A previous storage list is detected.");
    // The same message as for a scan that found nothing, although a complete row was in the output
    // file when the scan was stopped.
    user.box(ui::IDOK, "Could not detect an attached subsystem.");
    EXPECT_EQ(run(), ui::IDCANCEL);
    // Confirms that the queued steps and boxes were used up, so the question and the message did
    // appear.
    EXPECT_TRUE(user.done()) << user.pending();
}

// OK is pressed twice in the first run. Without a password it shows the warning and the dialog
// stays open; once the wizard has set one, it ends the program with the restart notice. Cancelling
// the wizard does not matter, since the password was stored on Next.
TEST_F(ConfigWizard, OkChecksThePasswordAndTheListsBeforeItEnds) {
    user.dialog(IDD_CONFIG_DIALOG)
        .ok()
        .click(IDC_CONTINUE)
        .ok();
    user.box(ui::IDOK, "A password has not been set.  The Agent will not allow\n"
                       "client access without a password.  Run the Agent \n"
                       "Configuration Utility Password option.");
    user.dialog("Wizard")
        .click(IDC_PASSWORD_HELP)
        .set(IDC_NEW_PASSWORD, "Secret12").set(IDC_VERIFICATION, "Secret12").next()
        .cancel();
    // The help dialog opens on top of the wizard, whose remaining steps go on after the help is
    // closed.
    user.dialog(IDD_HELP_DIALOG)
        .then([](ui::Dialog& d) {
            EXPECT_EQ(d.itemText(IDC_HELP_TEXT).rfind(
                          "Use this dialogue box to configure the password for your Agent.\r\n\r\n", 0),
                      0u);
        })
        .ok();
    user.box(ui::IDOK, "Password Validation Successful.");
    user.box(ui::IDOK, kRestart);
    EXPECT_EQ(run(), ui::IDOK);

    // An empty client list is named; the About box comes from the system menu.
    EXPECT_TRUE(platform::writeFileAtomic(install.etc("client.ini"), "# nobody yet\n"));
    // The password set in the first run is still stored, so OK now gets as far as the client list.
    // A file with nothing but a comment counts as empty; the dialog stays open, and Exit ends it
    // with IDCANCEL.
    user.dialog(IDD_CONFIG_DIALOG)
        .then([](ui::Dialog& d) { d.sendMessage(0x0112, IDM_ABOUTBOX, 0); })
        .ok()
        .click(IDC_EXIT);
    user.dialog(IDD_ABOUTBOX).expect(IDC_VERSION, "config Version 1.0").ok();
    user.box(ui::IDOK, "Client list is empty.");
    EXPECT_EQ(run(), ui::IDCANCEL);
}

// With torvel.cfg gone the error box comes up before the user can do anything, and the dialog
// still opens so that it can be left by Exit.
TEST_F(ConfigWizard, WithoutTorvelCfgContinueIsDisabledAndExitStillEnds) {
    std::remove(install.config.c_str());
    // The box names every place it looked, in that order, and why the last could not be read.
    user.box(ui::IDOK, "Configuration file not found.\n\nPlease exit this Configuration Utility and "
                       "run the Installation Program.\n\nFile: " + install.config + " (looked at first: not there)\nFile: " +
                           agent::configFilePath() + " (No such file or directory)");
    user.dialog(IDD_CONFIG_DIALOG).expect(IDC_CONTINUE, "disabled").click(IDC_EXIT);
    EXPECT_EQ(run(), ui::IDCANCEL);
    EXPECT_EQ(ui::Transcript::lastBox()->title, "Installation Error");
}

}  // namespace
