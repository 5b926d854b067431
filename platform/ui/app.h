// The application object: the program's command line, its document template, main window,
// message loop and the handlers the platform gives every program.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/base/command_line.h"
#include "platform/base/exit.h"
#include "platform/ui/document.h"
#include "platform/ui/frame.h"
#include "platform/ui/window.h"

namespace platform::ui {

// The platform's standard command line: OLE's embedding and automation switches ("-Embedding",
// "/Automation", letter case ignored) and a file to open.
struct CommandLineInfo {
    enum class Shell { FileNew, FileOpen, FileNothing };
    Shell shellCommand = Shell::FileNew;
    bool runEmbedded = false;
    bool runAutomated = false;
    std::string fileName;
};
CommandLineInfo parseCommandLine(const std::vector<std::string>& args);

class Application : public Window {
public:
    explicit Application(std::string appName = {});
    ~Application() override;
    static Application* current();

    [[nodiscard]] virtual bool InitInstance() { return true; }
    // The program's exit code; the default gives the program's own end's code, or else the
    // message loop's.
    virtual int ExitInstance() { return platform::programEnd().value_or(exitCode_); }
    // The message loop; the user acts whenever it is idle. Returns the quit code.
    [[nodiscard]] virtual int Run();
    // The exit code of a program whose InitInstance refuses to run (the loop's code otherwise).
    void setExitCode(int code) { exitCode_ = code; }
    // Holds the command line against what the program takes, before it shows anything:
    // false after "--help" (usage on standard output, exit code 0) or an argument it does not
    // take (the argument and the usage on standard error, the usage code).
    [[nodiscard]] bool takeCommandLine(const platform::ProgramOptions& options);

    void setCommandLine(std::vector<std::string> args) { args_ = std::move(args); }
    // The arguments after the program's name, and them joined by blanks.
    const std::vector<std::string>& args() const { return args_; }
    std::string commandLine() const;
    const std::string& appName() const { return name_; }
    void setAppName(std::string n) { name_ = std::move(n); }

    FrameWindow* mainFrame() const;
    void setMainFrame(FrameWindow* frame);

    void AddDocTemplate(std::unique_ptr<DocTemplate> t);
    DocTemplate* docTemplate(int index = 0) const;
    CommandLineInfo ParseCommandLine() const { return parseCommandLine(args_); }
    [[nodiscard]] bool ProcessShellCommand(const CommandLineInfo& info);

    // Handlers a program's table may take (the platform's own).
    virtual void OnFileNew();
    void OnFilePrintSetup();
    void OnHelpFinder();
    void OnAppExit();
    virtual void WinHelp(unsigned long data, unsigned command);
    std::string helpFilePath;

    std::string kindName() const override { return "application"; }

private:
    std::string name_;
    std::vector<std::string> args_;
    std::vector<std::unique_ptr<DocTemplate>> templates_;
    int exitCode_ = 0;
};

// Ends the program as it ends itself (the box of a failed start, a cancelled connection,
// Exit): the first code asked for becomes its exit code, the message loop stops, and no box
// or dialog is shown any more (each is answered Cancel). The call returns: its caller goes
// back to the loop, and the program ends when the loop stops.
void endProgram(int code);
// What the program asked for is platform::programEnd() (cleared when an application object
// is made).

// Runs a program: InitInstance, then the message loop when it returned true, then
// ExitInstance, whose result is the exit code (the program's own end's code when it asked
// for one). A program that ended itself ends its process as exitProcess does.
[[nodiscard]] int runApplication(Application& app, int argc, char** argv);
// A message box owned by the main window and titled with the application's name.
int appMessageBox(const std::string& text, unsigned style = MB_OK);

}  // namespace platform::ui
