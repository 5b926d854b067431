/*
 * Runs the launcher inside the test process and records what it starts. A test registers recorder
 * scripts under ProgIDs, calls run() or embed(), then reads with started() the lines the scripts
 * appended to startedFile. SetUp fills in the agent's list but leaves the agent unstarted, so a
 * test can change the list before it calls start().
 */
#include "tests/launcher/launcher_fixture.h"

#include <sys/stat.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "platform/base/paths.h"
#include "platform/ole/registration.h"
#include "platform/ui/message_queue.h"

namespace kxtest {

void LauncherTest::SetUp() {
    platform::ui::Transcript::clear();
    platform::ui::MessageQueue::instance().bindToThisThread();
    startedFile = platform::joinPath(scratchFolder("started"), "programs.txt");
    agent.subsystems = {{"lab"}};
    agent.subsystems[0].model = "KXR59V85";
}

void LauncherTest::TearDown() {
    app.reset();
    agent.stop();
    platform::ui::MessageQueue::instance().clearQuit();
}

void LauncherTest::registerProgram(const std::string& progId, const std::string& path) {
    static int next = 0;
    platform::ole::ServerRegistration r;
    r.progId = progId;
    // Counting from 10 keeps the class id's last group at 12 digits for the first 90 registrations
    // in a process: 10, 11, up to 99.
    r.clsid = "{7B2E0000-0000-4000-8000-0000000000" + std::to_string(10 + next++) + "}";
    r.typeName = progId;
    r.programPath = path;
    ASSERT_EQ(platform::ole::registerServer(r), 0);
}

std::string LauncherTest::registerRecorder(const std::string& progId) {
    const std::string path = platform::joinPath(scratchFolder("programs"), progId);
    // EXPECT, since ASSERT cannot be used in a function that returns a value. The script appends,
    // so successive starts add lines.
    EXPECT_TRUE(platform::writeFileAtomic(path, "#!/bin/sh\necho \"" + progId + " $*\" >> '" + startedFile + "'\n"));
    EXPECT_EQ(chmod(path.c_str(), 0755), 0);
    registerProgram(progId, path);
    return path;
}

std::vector<std::string> LauncherTest::started(std::size_t lines) {
    std::vector<std::string> found;
    // Polls for about 10 seconds at most, then returns the lines it has, perhaps too few; with 0
    // it reads once.
    for (int i = 0; i < 1000; ++i) {
        std::string text;
        found.clear();
        if (platform::readFile(startedFile, text)) {
            std::istringstream in(text);
            for (std::string line; std::getline(in, line);) found.push_back(line);
        }
        if (found.size() >= lines) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return found;
}

int LauncherTest::run(const std::vector<std::string>& args) {
    app = std::make_unique<kxrapplet::CKXRAppletApp>();
    app->setCommandLine(args);
    if (app->InitInstance()) app->Run();
    return app->ExitInstance();
}

kxrapplet::CKXRAppletDoc* LauncherTest::embed() {
    app = std::make_unique<kxrapplet::CKXRAppletApp>();
    app->setCommandLine({"-Embedding"});
    // Run() is not called here, so the test itself drives the document and frame.
    if (!app->InitInstance()) return nullptr;
    platform::ui::DocTemplate* t = app->docTemplate(0);
    if (!t || !t->OpenDocumentFile(false)) return nullptr;
    return dynamic_cast<kxrapplet::CKXRAppletDoc*>(t->document());
}

}  // namespace kxtest
