/*
 * Takes a program from its arguments to its exit code around one current application object.
 * runApplication hands over the arguments, binds the message queue to the calling thread, then
 * calls InitInstance, the loop if that agreed, and ExitInstance. An exit code arrives either as
 * the loop's result, which Run stores, or as the program's own end, which endProgram notes and the
 * default ExitInstance prefers. Constructing an application clears any earlier end and quit.
 */
#include "platform/ui/app.h"

#include <cctype>

#include "platform/ui/effects.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/user.h"
#include "platform/base/ascii_text.h"

namespace platform::ui {

namespace {
// Not owned; the application constructed last is the current one.
Application* g_app = nullptr;
}  // namespace

void endProgram(int code) {
    // Quit is posted only when the code is accepted as the program's end, so the loop gets the
    // same code that was noted.
    if (platform::noteProgramEnd(code)) MessageQueue::instance().postQuit(code);
}

CommandLineInfo parseCommandLine(const std::vector<std::string>& args) {
    CommandLineInfo info;
    for (const std::string& a : args) {
        if (!a.empty() && (a[0] == '-' || a[0] == '/')) {
            const std::string flag = platform::asciiLowered(a.substr(1));
            if (flag == "embedding") info.runEmbedded = true;
            else if (flag == "automation") info.runAutomated = true;
        } else if (info.fileName.empty()) {
            info.fileName = a;
            info.shellCommand = CommandLineInfo::Shell::FileOpen;
        }
    }
    // Decided after the loop so that a switch wins in any position: "a.txt -Embedding" gives
    // FileNothing, with fileName still "a.txt".
    if (info.runEmbedded || info.runAutomated) info.shellCommand = CommandLineInfo::Shell::FileNothing;
    return info;
}

Application::Application(std::string appName) : name_(std::move(appName)) {
    g_app = this;
    // A new application's program has asked for nothing yet (a test makes many in turn).
    platform::clearProgramEnd();
    MessageQueue::instance().clearQuit();
}

Application::~Application() {
    // The templates' frames and documents go before the application object.
    templates_.clear();
    // An application made later may have taken the pointer, and it then stays current.
    if (g_app == this) g_app = nullptr;
}

Application* Application::current() { return g_app; }

std::string Application::commandLine() const {
    std::string r;
    for (const auto& a : args_) r += (r.empty() ? "" : " ") + a;
    return r;
}

FrameWindow* Application::mainFrame() const { return dynamic_cast<FrameWindow*>(mainWindow()); }
void Application::setMainFrame(FrameWindow* frame) { setMainWindow(frame); }

void Application::AddDocTemplate(std::unique_ptr<DocTemplate> t) { templates_.push_back(std::move(t)); }

DocTemplate* Application::docTemplate(int index) const {
    return index >= 0 && index < static_cast<int>(templates_.size()) ? templates_[static_cast<std::size_t>(index)].get()
                                                                     : nullptr;
}

bool Application::ProcessShellCommand(const CommandLineInfo& info) {
    switch (info.shellCommand) {
    case CommandLineInfo::Shell::FileNothing: return true;
    case CommandLineInfo::Shell::FileOpen:
    case CommandLineInfo::Shell::FileNew:
        OnFileNew();
        // OnFileNew returns nothing, so the presence of a main frame stands for success.
        return mainFrame() != nullptr;
    }
    return false;
}

void Application::OnFileNew() {
    DocTemplate* t = docTemplate(0);
    if (!t) return;
    if (!t->OpenDocumentFile(true)) return;
    // Only the first frame becomes the main one; later documents leave it in place.
    if (!mainFrame() && t->frame()) setMainFrame(t->frame());
}

void Application::OnFilePrintSetup() {
    Effect e;
    e.kind = EffectKind::Note;
    e.text = "print set-up";
    Transcript::add(std::move(e));
}

void Application::OnHelpFinder() { WinHelp(0, HELP_FINDER); }

// With a main frame, ending is left to its handling of WM_CLOSE; without one nobody would post the
// quit, so it is posted here.
void Application::OnAppExit() {
    if (FrameWindow* f = mainFrame()) f->sendMessage(WM_CLOSE);
    else MessageQueue::instance().postQuit(0);
}

void Application::WinHelp(unsigned long data, unsigned command) { winHelp(mainFrame(), helpFilePath, command, data); }

// No value means that the program goes on. Otherwise the code is stored, so InitInstance can
// return false and the default ExitInstance still reports it.
bool Application::takeCommandLine(const platform::ProgramOptions& options) {
    const std::optional<int> code = platform::settleCommandLine(options, args_);
    if (!code) return true;
    exitCode_ = *code;
    return false;
}

int Application::Run() {
    auto& q = MessageQueue::instance();
    // The simulated user acts only while this loop runs; the handler is taken out again once it
    // ends.
    q.setIdleHandler([] { return currentUser().idle(); });
    exitCode_ = q.run();
    q.setIdleHandler(nullptr);
    return exitCode_;
}

int runApplication(Application& app, int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    app.setCommandLine(std::move(args));
    MessageQueue::instance().bindToThisThread();
    // The result of Run is not used here. The default ExitInstance reads the stored code, so an
    // override of Run has to call setExitCode for its own code to count.
    if (app.InitInstance()) app.Run();
    const int code = app.ExitInstance();
    // As before the loop stopped: the static objects must not wait for threads that may wait
    // for the loop.
    if (platform::programEnd()) platform::exitProcess(code);
    return code;
}

// Works without an application too: the box then has no owner and an empty title.
int appMessageBox(const std::string& text, unsigned style) {
    Application* app = Application::current();
    return messageBox(app ? app->mainFrame() : nullptr, text, app ? app->appName() : std::string(), style);
}

}  // namespace platform::ui
