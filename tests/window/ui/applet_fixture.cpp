/*
 * Builds the surroundings in which the window program runs inside the test process, and takes them
 * down again. SetUp makes the emulated pair, the install folder and the fake agent, whose commands
 * are carried out by the pair. A test then queues the user's answers and starts what it needs,
 * such as the agent, the SCSI port or the manager, before start() runs the program's InitInstance.
 * Registry keys, setting overrides and the message queue belong to the process, so what one test
 * leaves there can reach the next.
 */
#include "tests/window/ui/applet_fixture.h"

#include <filesystem>
#include <fstream>

#include "platform/base/exit.h"
#include "platform/base/settings.h"
#include "platform/ole/registration.h"
#include "platform/ole/running_objects.h"
#include "platform/registry/registry.h"
#include "platform/scsi/scsi_registry.h"
#include "sim/pairscsi/pair_scsi_backend.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/resources.h"
#include "window/ui/applet_globals.h"
#include "window/ui/applet_resources.h"
#include "window/ui/connect_network_dlg.h"
#include "window/ui/ids/connect_network_ids.h"
#include "window/ui/ids/connection_selection_ids.h"

namespace kxtest {

void writeViewFile(const std::string& path, const std::string& name) {
    // The name field starts at byte 48 and takes 32 bytes, so the file is 80 bytes long. "Grid" is
    // followed by 28 zero bytes; a longer name is cut at 32 and then has no zero after it.
    std::string data(48, ' ');
    std::string field = name.substr(0, 32);
    field.resize(32, '\0');
    data += field;
    std::ofstream(path, std::ios::binary) << data;
}

const kxwin::ProgramProfile& AppletTest::profile() const { return kxwin::kxr59Profile(); }

std::unique_ptr<kxwin::CAppletApp> AppletTest::makeApp() const { return std::make_unique<kxwin::CKxr59App>(); }

void AppletTest::SetUp() {
    // The pair is made here, not in the member's initializer, because a variant's baseSubsystem()
    // can only be reached once the object is fully constructed.
    pair = std::make_shared<kxsim::ControllerPair>(baseSubsystem());
    platform::ui::Transcript::clear();
    makeInstallFolder();
    agent.subsystems = {{"lab"}};
    agent.subsystems[0].model = profile().appletModel;
    agent.subsystems[0].statusWord = "10000001000";
    // The pair is looked up at each command, so changes a test makes later are seen. A command
    // without a result answers with empty text.
    agent.onCommand = [this](const std::string&, const std::string& command) {
        return pair->execute(0, command).value_or("");
    };
    platform::ui::MessageQueue::instance().bindToThisThread();
}

void AppletTest::TearDown() {
    if (managerCookie) platform::ole::RunningObjectTable::revokeActive(managerCookie);
    // The program goes before the agent and the SCSI port, so it is never left running without the
    // connection it uses.
    app.reset();
    agent.stop();
    if (scsiPort >= 0) platform::detachScsiPort(scsiPort);
    platform::ui::MessageQueue::instance().clearQuit();
    platform::clearSettingOverrides();
}

void AppletTest::registerServerPath(const std::string& path) {
    using namespace platform::registry;
    Key key;
    ASSERT_EQ(Key::create(Root::classesRoot, kxwin::serverKeyPath(profile()), key), kRegistryOk);
    // An empty value name writes the key's default value.
    ASSERT_EQ(key.writeString("", path), kRegistryOk);
}

void AppletTest::makeInstallFolder(bool withViewFiles) {
    installFolder = scratchFolder("inst");
    programFolder = installFolder + "/bin";
    std::filesystem::create_directories(programFolder);
    programPath = programFolder + "/" + programName();
    std::ofstream(programPath) << "";
    if (withViewFiles) {
        writeViewFile(programFolder + "/Physical.def", "Cabinet");
        writeViewFile(programFolder + "/Grid.def", "Grid");
    }
    registerServerPath(programPath);
}

void AppletTest::runManager() {
    platform::ole::ServerRegistration r;
    r.progId = "Zelt.MGR.1";
    r.clsid = "{5A3C0001-0000-4000-8000-000000000001}";
    r.typeName = "Manager";
    // No program exists at this path, so the manager can be reached only through the running
    // object registered below.
    r.programPath = "/nonexistent/manager";
    r.inPlace = false;
    ASSERT_EQ(platform::ole::registerServer(r), 0);
    ASSERT_EQ(platform::ole::RunningObjectTable::registerActive(r.clsid, manager, managerCookie), platform::ole::S_OK);
}

void AppletTest::startAgent() { agent.start(); }

std::vector<std::string> AppletTest::attachScsi() {
    // Undone by clearSettingOverrides() in TearDown.
    platform::overrideSetting("KX_SCSI_SG", "off");
    front = kxsim::makePairScsiFront(pair);
    auto reg = platform::attachScsiPort(front->port(), {{{0, 0, 0}, true, false}, {{0, 1, 0}, true, false}});
    scsiPort = reg.port;
    std::vector<std::string> names;
    for (const auto& n : reg.names) names.push_back(n.name);
    return names;
}

bool AppletTest::start(const std::vector<std::string>& args) {
    app = makeApp();
    app->m_programPath = programPath;
    app->setCommandLine(args);
    bool result = false;
    // If the program ends during InitInstance, result keeps its false and exitCode holds the code.
    exitCode = exitCodeOf([&] { result = app->InitInstance(); });
    platform::ui::MessageQueue::instance().pumpPending();
    return result;
}

void AppletTest::pump() {
    exitCode = exitCodeOf([&] { platform::ui::MessageQueue::instance().pumpPending(); });
}

void AppletTest::chooseNetworkConnection() {
    // These answers are only queued, so this must be called before start().
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .ok();
}

void AppletTest::startEmbedded() {
    EXPECT_TRUE(start({"-Embedding"})) << exitCode << platform::ui::Transcript::text();
}

kxwin::CAppletDoc* AppletTest::openManagersDocument() {
    platform::ui::DocTemplate* t = app->docTemplate(0);
    EXPECT_NE(t->OpenDocumentFile(false), nullptr);
    return dynamic_cast<kxwin::CAppletDoc*>(t->document());
}

void AppletTest::writeAppletValue(const std::string& name, const std::string& text) {
    using namespace platform::registry;
    Key key;
    ASSERT_EQ(Key::create(Root::localMachine, std::string(kxwin::CConnectNetworkDlg::kAppletsKey) + "\\" + name, key),
              kRegistryOk);
    ASSERT_EQ(key.writeString(name, text), kRegistryOk);
}

}  // namespace kxtest
