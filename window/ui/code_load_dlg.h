// "Controller Software Code Load/Patch": loads a new software image, or a small patch, into
// the subsystem's controllers and keeps a running status log. Over an agent the agent does
// the loading (requests 211 and 212); over direct SCSI this dialog writes each controller
// itself and watches it restart; a serial line cannot load.
#pragma once
#include <istream>
#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/effects.h"
#include "window/link/named_wait.h"
#include "window/profile/program_profile.h"

namespace kxwin {

class CSubsystemSession;

class CCodeLoadDlg : public platform::ui::Dialog {
public:
    static constexpr int kTemplateId = 134;

    // A file shorter than this is a patch.
    static constexpr long kPatchBelow = 10'000;
    static constexpr std::size_t kAgentPiece = 4096;
    static constexpr int kAgentReceive = 1024;

    static constexpr LinkWait kSecond{"CodeLoadSecond", 1000};
    static constexpr LinkWait kUnitReadyPoll{"CodeLoadUnitReadyPoll", 1000};
    static constexpr LinkWait kPtldPause{"CodeLoadPtldPause", 2000};
    static constexpr LinkWait kRebootFirstWait{"CodeLoadRebootWait", 300'000};
    static constexpr LinkWait kRebootPoll{"CodeLoadRebootPoll", 15'000};
    static constexpr LinkWait kRebootLimit{"CodeLoadRebootLimit", 900'000};
    static constexpr LinkWait kPrimaryPoll{"CodeLoadPrimaryPoll", 15'000};
    static constexpr LinkWait kPrimaryLimit{"CodeLoadPrimaryLimit", 300'000};
    static constexpr LinkWait kShutdownSettle{"CodeLoadShutdownSettle", 60'000};
    static constexpr LinkWait kShutdownLimit{"CodeLoadShutdownLimit", 240'000};
    static constexpr LinkWait kRestartAfterBox{"CodeLoadRestartAfterBox", 200'000};

    static constexpr const char* kSuccessLine = "Update Controller Software was a SUCCESS";

    CCodeLoadDlg(CSubsystemSession& session, platform::ui::Window* parent = nullptr);

    // Reads the whole image first: a missing, unreadable or empty file is refused with a box
    // that names it and why, before anything reaches a controller.
    void StartCodeLoad(const std::string& path);
    // The agent loads: 211, the file in pieces, "<EoM>\n", 212. A family keeps these steps and
    // varies what it notes of the replies and how it ends.
    virtual void LoadOverAgent(const std::string& path, std::istream& file);
    virtual void LoadOverScsi(const std::string& path, std::istream& file, bool patch);

    [[nodiscard]] int LoadFirmware();
    [[nodiscard]] int LoadPatch();
    [[nodiscard]] int GetCurrentControllerData(int seconds);
    [[nodiscard]] int WaitUnitReady(int seconds);
    [[nodiscard]] int SCSIWriteBuffer();
    [[nodiscard]] int RunPatchUtility();
    [[nodiscard]] int WaitForPrimary();
    [[nodiscard]] int ShutdownPrimary();
    [[nodiscard]] int WaitForReboot();
    [[nodiscard]] int DidFirmwareVersionChange(int pass);
    void Finish(bool success);

    const std::string& GetLog() const { return m_log; }

    // The template, with the status log labelled as the program's profile says.
    static void RegisterResources(const ProgramProfile& profile);

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
    bool OnHelpInfo() override;

    // "sho this" and "sho other" into the model, under a progress window.
    virtual void AcquireControllerData();
    // A load refused before it began (the image file, a serial line): the error box, and the
    // text in the status log where the program keeps it there.
    void Refuse(const std::string& text, int code);
    // Whether a patch goes to the controller as commands, one line of the file each, over
    // direct SCSI; and the most characters of such a line, its line end included. A patch
    // with a longer line is refused before anything is sent: cut, its rest would go as a
    // command of its own.
    virtual bool SendsPatchByLines() { return true; }
    // Browse's open-file dialog: the image files' filter and extension.
    virtual platform::ui::FileDialogRequest BrowseRequest();
    // The questions before a load starts; false ends it with nothing sent.
    [[nodiscard]] virtual bool ConfirmStart();
    // A piece of the agent's replies to 212, with everything received since the request.
    virtual void OnLoadReplyPiece(const std::string& received, std::string& piece);
    // The agent's load ended: the closing line of the transcript.
    virtual void FinishAgentLoad(bool success);
    // The family's rules of the load.
    const CodeLoadTraits& Traits() const;

    CSubsystemSession& Session() { return m_session; }
    const std::string& Path() const { return m_path; }
    void SetLog(std::string text) {
        m_log = std::move(text);
        showLog();
    }
    void addLog(const std::string& text);
    void showLog();
    std::string thisField(const char* name);
    std::string otherField(const char* name);
    // Opens the connection's device; a failure is written into the transcript.
    [[nodiscard]] bool openDevice();
    void closeDevice();

private:
    void OnBrowse();
    void OnStartUpdate();
    void restartBox(const std::string& resultLine, unsigned buttons, const std::string& waitLine);
    [[nodiscard]] bool sendPatchFile();

    CSubsystemSession& m_session;
    std::string m_log;
    std::string m_path;
    std::istream* m_file = nullptr;
    bool m_shutDown = false;
    // The direct-SCSI procedure's fields.
    std::string m_initialThis, m_initialOther, m_oldSoftware, m_currentName;
    std::string m_notedThis, m_notedOther;
    bool m_dual = false;
    int m_pass = 0;
};

}  // namespace kxwin
