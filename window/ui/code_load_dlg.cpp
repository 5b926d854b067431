/*
 * Runs a firmware update of a storage subsystem's controllers from a dialog: the start button
 * leads through the confirmations to StartCodeLoad, which reads the whole image and then picks a
 * route by connection type. The agent route sends the image over the network and follows the
 * replies by marker words. The SCSI route writes the image to the device, or feeds a small file
 * line by line to the controller's patch utility, and on a dual pair shuts the first controller
 * down to reach the second. Both routes report through m_log, whose text is shown in the status
 * box and also decides the dialog's result. The SCSI steps share the serial numbers taken at the
 * start, because "this" and "other" change places during a load.
 */
#include "window/ui/code_load_dlg.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <optional>
#include <sstream>
#include <functional>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/ascii_text.h"
#include "platform/base/system_error.h"
#include "platform/base/system_text.h"
#include "platform/ui/effects.h"
#include "platform/ui/resources.h"
#include "window/session/error_message.h"
#include "window/session/status_dlg.h"
#include "window/session/subsystem_session.h"
#include "window/ui/applet_help.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/code_load_ids.h"
#include "window/ui/security_check_dlg.h"

namespace kxwin {

namespace ui = platform::ui;

namespace {
ui::Rect r(int x, int y, int w, int h) { return ui::Rect::xywh(x, y, w, h); }

// Text beyond 2047 characters is cut, since snprintf keeps one place for the ending zero. The
// arguments go through C varargs, so strings must be passed as c_str().
std::string format(const char* fmt, auto... args) {
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

constexpr const char* kCrLf = "\r\n";

bool holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// One marker of the agent's replies, sought in everything received since the request, so
// that a marker split across pieces is found; it acts once.
struct Marker {
    const char* text;
    bool seen = false;
    // True once at most per marker. The caller passes all text so far, so "Suc" followed by "cess"
    // is found with the second piece; without `seen` it would be reported again with every later
    // piece.
    bool newIn(const std::string& received) {
        if (seen || !holds(received, text)) return false;
        seen = true;
        return true;
    }
};
}  // namespace

CCodeLoadDlg::CCodeLoadDlg(CSubsystemSession& session, ui::Window* parent)
    : Dialog(kTemplateId, parent), m_session(session) {
    onClicked(code_load_ids::IDC_BROWSE, &CCodeLoadDlg::OnBrowse);
    onClicked(code_load_ids::IDC_START_UPDATE, &CCodeLoadDlg::OnStartUpdate);
}

// A missing controller record and an empty field both give an empty string, so callers test the
// text alone.
std::string CCodeLoadDlg::thisField(const char* name) {
    const CControllerRecord* c = m_session.GetModel().ThisController();
    return c ? c->Get(name) : std::string();
}
std::string CCodeLoadDlg::otherField(const char* name) {
    const CControllerRecord* c = m_session.GetModel().OtherController();
    return c ? c->Get(name) : std::string();
}

// A command without a reply leaves the model's record as it was, and the dialog then shows what
// that record holds.
void CCodeLoadDlg::AcquireControllerData() {
    CStatusDlg status;
    status.SetTitle("Update Controller Software...");
    status.SetStatus("Acquiring CONTROLLER data");
    if (auto reply = m_session.ExecuteCommand("sho this")) m_session.ParseController(*reply, "this");
    if (auto reply = m_session.ExecuteCommand("sho other")) m_session.ParseController(*reply, "other");
}

bool CCodeLoadDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    AcquireControllerData();
    item(code_load_ids::IDC_THIS_SERIAL)->setText(thisField("Controller_Serial_Number"));
    item(code_load_ids::IDC_THIS_REVISION)->setText(thisField("Controller_Firmware"));
    // The right-hand boxes stay empty unless the redundancy field contains "dual".
    if (holds(thisField("Controller_Redundancy"), "dual")) {
        item(code_load_ids::IDC_OTHER_SERIAL)->setText(otherField("Controller_Serial_Number"));
        item(code_load_ids::IDC_OTHER_REVISION)->setText(otherField("Controller_Firmware"));
    }
    return true;
}

// The filter holds pairs of label and pattern separated by bars and ends with a double bar.
ui::FileDialogRequest CCodeLoadDlg::BrowseRequest() {
    ui::FileDialogRequest request;
    request.defaultExtension = "img";
    request.filter = "Image files (*.img)|*.img|All Files (*.*)|*.*||";
    return request;
}

void CCodeLoadDlg::OnBrowse() {
    ui::FileDialogRequest request = BrowseRequest();
    request.hideReadOnly = true;
    request.owner = this;
    // Without a chosen path the box keeps its former text.
    if (auto path = ui::fileDialog(request)) item(code_load_ids::IDC_FILE)->setText(*path);
}

const CodeLoadTraits& CCodeLoadDlg::Traits() const { return m_session.GetProfile().traits.codeLoad; }

void CCodeLoadDlg::OnStartUpdate() {
    std::string path = item(code_load_ids::IDC_FILE)->text();
    // A limit of npos means that the path is taken exactly as typed.
    if (const std::size_t max = Traits().fileLineMax; max != std::string::npos) {
        // min turns "no line end found" (npos) into the text's size, so that erase then removes
        // nothing. "a.img\r\nb" is cut at 5 and leaves "a.img".
        path.erase(std::min(path.find_first_of("\r\n"), path.size()));
        if (path.size() > max) path.resize(max);
    }
    // Tested after the cut, so a text that begins with a line break counts as empty too.
    if (path.empty()) {
        ui::messageBox(this, "Please select a firmware file.", "Start Update Error", ui::MB_ICONERROR);
        return;
    }
    if (!ConfirmStart()) return;
    StartCodeLoad(path);
}

// A dual pair gets two questions, a single controller only the second; declining either one stops
// before the file is even opened.
bool CCodeLoadDlg::ConfirmStart() {
    if (platform::iequals(thisField("Controller_Redundancy"), "dual")) {
        const std::string text =
            "The codeload process involves updating, rebooting, and shutting down\n"
            "one of your controllers.  The process then updates and reboots your other\n"
            "controller.  You will then be prompted to manually restart the controller\n"
            "that was shutdown.  \n\n" +
            std::string(20, ' ') + "Do you want to continue?";
        if (ui::messageBox(this, text, "Confirm Codeload", ui::MB_ICONWARNING | ui::MB_YESNO) != ui::IDYES)
            return false;
    }
    return ui::messageBox(this, "All I/O to the subsystem must be HALTED during firmware update", "Start Update",
                          ui::MB_ICONWARNING | ui::MB_OKCANCEL) == ui::IDOK;
}

// The opener learns the outcome from the log: IDOK when the success line that Finish writes is in
// it, IDCANCEL otherwise. Changes to what goes into m_log can therefore change the dialog's
// result.
void CCodeLoadDlg::OnCancel() { EndDialog(holds(m_log, kSuccessLine) ? ui::IDOK : ui::IDCANCEL); }

bool CCodeLoadDlg::OnHelpInfo() {
    openWindowHelp(kTemplateId);
    return true;
}

// A load runs inside the button's handler with long sleeps, so the box has to be repainted here
// for progress to be seen while it runs.
void CCodeLoadDlg::showLog() {
    item(code_load_ids::IDC_STATUS)->setText(m_log);
    updateWindow();
}

void CCodeLoadDlg::addLog(const std::string& text) {
    m_log += text;
    showLog();
}

namespace {
// The whole image, read before anything is sent: a file that cannot be read to its end, or
// holds nothing, is no image, and a controller must not be restarted for it. The refusal
// names the file and why.
std::optional<std::string> readImage(const std::string& path, std::string& image, int& code) {
    // Builds the two-line refusal and sets `code` for the error box. The errno value comes in as
    // an argument so that it is captured before another call can change it.
    auto because = [&](const char* what, int error) {
        code = platform::systemErrorFromErrno(error);
        return format(what, path.c_str()) + "\n" + platform::systemErrorLine(code);
    };
    // Binary mode keeps line ends and zero bytes untouched, so the image's size is the file's
    // size.
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return because("Error opening image file: %s", errno);
    char piece[8192];
    // fread returns 0 both at the end and on an error, so ferror has to tell them apart after the
    // loop. A file of 20000 bytes comes as 8192, 8192 and 3616, then 0.
    std::size_t got = 0;
    while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) image.append(piece, got);
    const bool failed = std::ferror(file) != 0;
    // Saved before fclose, which may set errno itself.
    const int error = errno;
    std::fclose(file);
    if (failed) return because("Error reading image file: %s", error);
    if (image.empty()) {
        // No system call failed here, so there is no system error to pass on.
        code = 0;
        return format("Error reading image file: %s", path.c_str()) + "\nThe file is empty: it holds no image.";
    }
    return std::nullopt;
}

// The first line (counted from 1) longer than `max` characters with its line end; 0 if none.
std::size_t overlongLine(const std::string& text, std::size_t max) {
    std::size_t number = 1;
    for (std::size_t at = 0; at < text.size(); ++number) {
        // The length includes the line end, and a last line without one runs to the end of the
        // text. With max 4, "ab\nabcd\n" gives 3 for the first line and 5 for the second, so the
        // result is 2.
        const std::size_t end = text.find('\n', at);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        if (next - at > max) return number;
        at = next;
    }
    return 0;
}
}  // namespace

// The error box always appears; the log gets the same text only where the program's traits ask for
// it.
void CCodeLoadDlg::Refuse(const std::string& text, int code) {
    CErrorMessage(text, code, 2);
    if (!Traits().logsRefusals) return;
    std::string line = text;
    // Each bare line feed becomes a carriage return and line feed. Stepping by 2 passes both
    // characters; a smaller step would find the same line feed again and never end.
    for (std::size_t at = 0; (at = line.find('\n', at)) != std::string::npos; at += 2) line.replace(at, 1, kCrLf);
    addLog(line + kCrLf);
}

// Every check that needs only the file comes before the first byte is sent, so a refusal here
// leaves the controllers untouched.
void CCodeLoadDlg::StartCodeLoad(const std::string& path) {
    std::string image;
    int code = 0;
    if (const std::optional<std::string> refusal = readImage(path, image, code)) return Refuse(*refusal, code);
    std::istringstream file(image, std::ios::binary);
    const long size = static_cast<long>(image.size());
    // On SCSI the size alone separates a patch from a full image. Line lengths are checked now
    // because a line refused halfway would leave the patch utility with part of a patch.
    if (m_session.GetType() == ConnectionType::Scsi && size < kPatchBelow && SendsPatchByLines())
        if (const std::size_t line = overlongLine(image, Traits().patchLineMax))
            return Refuse(format("Error in patch file %s: line %zu is longer than %zu characters.", path.c_str(),
                                 line, Traits().patchLineMax) +
                              "\nNothing was sent to the controller.",
                          0);
    // The SCSI steps read the path and the stream through these members, and rewind the stream
    // themselves before each use.
    m_path = path;
    m_file = &file;
    switch (m_session.GetType()) {
        case ConnectionType::Agent: LoadOverAgent(path, file); break;
        case ConnectionType::Scsi: LoadOverScsi(path, file, size < kPatchBelow); break;
        default: Refuse("Serial Port version of 'Update Firmware' is not supported.", 0);
    }
    // The stream is a local of this function, so the pointer must not outlive the call.
    m_file = nullptr;
}

// Only an OK leads to the log line and the wait for the restarted controller; any other answer
// returns at once.
void CCodeLoadDlg::restartBox(const std::string& resultLine, unsigned buttons, const std::string& waitLine) {
    const std::string text = resultLine + "\n\n"
                             "To restore dual-controller operation, you must manually restart the\n"
                             "controller that was shutdown.  Press the green, controller reset button \n"
                             "that is solidly lit and not flashing.  Then click OK to continue.";
    if (ui::messageBox(this, text, "Codeload Complete", ui::MB_ICONWARNING | buttons) == ui::IDOK) {
        addLog(waitLine + kCrLf);
        platform::sleepMs(kRestartAfterBox.ms());
    }
}

// Talks to the agent in three stages: log in, transfer the image, then ask for the load. Each
// stage must succeed before the next request is sent.
void CCodeLoadDlg::LoadOverAgent(const std::string& path, std::istream& file) {
    CSecurityCheckDlg security(nullptr);
    // Cancelling the password box returns before m_log is replaced, so the previous log stays
    // visible.
    if (security.DoModal() != ui::IDOK) return;
    std::string password = security.GetPassword();
    ui::WaitCursor wait;
    // Reset for each load, because the dialog can run several and the flag decides whether the
    // restart box appears.
    m_shutDown = false;
    const AgentLoadRequests requests = Traits().agentRequests;
    m_log = format("Attempt to codeload, Host: %s   Subsystem: %s   %s file: %s", m_session.GetConnectionName().c_str(),
                   m_session.GetSubsystemName().c_str(), requests.fileWord, path.c_str()) +
            kCrLf;
    showLog();
    CTransport& t = *m_session.GetTransport();
    const std::string& subsystem = m_session.GetSubsystemName();
    // Its constant false lets callers log the transport's error and fail in one return statement.
    auto failLine = [&](const char* prefix) {
        addLog(prefix + t.GetErrorText() + kCrLf);
        return false;
    };
    // Receives until `done` says the text since the request is complete: 1 done, 0 failed.
    auto receive = [&](const std::function<int(const std::string& received, std::string& piece)>& step) {
        // A negative result from `step` means read on. `received` starts empty for each request,
        // so words from an earlier reply cannot match.
        std::string received, piece;
        for (;;) {
            if (!t.ReceivePiece(piece, kAgentReceive)) return failLine("Socket Recv Error: ");
            received += piece;
            const int r = step(received, piece);
            // Logged after the step, so that the step can add a note to the piece, and before the
            // return, so that the piece which ends the wait is shown too.
            addLog(piece + kCrLf);
            if (r >= 0) return r == 1;
        }
    };
    // The load replaces the session's own agent connection; one refused before it could log
    // in would leave the program on a dead or unauthenticated connection, so the session
    // logs in again at view level.
    auto backToView = [&] {
        (void)m_session.ValidatePassword("", CSubsystemSession::kView);
        return false;
    };
    // Does nothing unless the traits ask for it. The result is dropped because it cannot change
    // the outcome of the load.
    auto giveLockBack = [&] {
        if (Traits().givesAgentLockBack) (void)t.AgentUnlock(subsystem);
    };
    // A lambda, so that each early return inside it still reaches the clearing of the password and
    // the closing report below.
    auto run = [&]() -> bool {
        // Mind the opposite conventions: ConnectAgent succeeds with a positive value, Authenticate
        // with 0.
        if (t.ConnectAgent(m_session.GetConnectionName(), "client") <= 0) {
            failLine("Socket Open Error: ");
            return backToView();
        }
        if (t.Authenticate(password, 2) != 0) {
            addLog(std::string("Password validation error") + kCrLf);
            return backToView();
        }
        // The request puts a colon between name and piece size, so the drive part is dropped:
        // "C:\fw\a.img" is sent as "\fw\a.img". A path without a colon goes whole.
        const std::size_t colon = path.find(':');
        const std::string name = colon == std::string::npos ? path : path.substr(colon + 1);
        if (!t.SendRaw(format("%d|%s|%s:%d\n", requests.transfer, subsystem.c_str(), name.c_str(),
                              static_cast<int>(kAgentPiece))))
            return failLine("Socket Send Error: ");
        Marker error{"Error"}, upper{"ERROR"}, begin{"Begin file transfer<EoM>"}, end{"<EoM>"};
        bool agentTooOld = false;
        const bool begun = receive([&](const std::string& received, std::string&) {
            // Tested before the word to begin, so a reply holding both counts as a failure.
            if (error.newIn(received)) return 0;
            if (Traits().judgesAgentWarnings && upper.newIn(received)) {
                agentTooOld = true;
                return 0;
            }
            if (begin.newIn(received)) return 1;
            // A reply ended without the word to begin is the agent's refusal: nothing more
            // comes, and a read would wait for ever.
            return end.newIn(received) ? 0 : -1;
        });
        // Written here and not inside the step, so that the explanation follows the agent's own
        // words in the log.
        if (agentTooOld)
            addLog(std::string("Agent on target system cannot execute code updates over the network.") + kCrLf +
                   "Please upgrade target system Agent to version 2.0 or greater." + kCrLf);
        if (!begun) return false;
        // Every byte read goes, a patch's too: a block cut at its first zero byte would hand the
        // controller a patch it never got whole.
        std::vector<char> buffer(kAgentPiece);
        // The last read comes up short and ends the loop, and gcount tells how much it got. With
        // pieces of 4, ten bytes go as 4, 4 and 2; eight bytes go as 4 and 4, and the empty third
        // read sends nothing.
        while (file) {
            file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            const auto n = static_cast<std::size_t>(file.gcount());
            if (n > 0 && !t.SendRaw(std::string(buffer.data(), n))) return failLine("Socket Send Error: ");
        }
        if (!t.SendRaw("<EoM>\n")) return failLine("Socket Send Error: ");
        Marker transferError{"Error"}, success{"Success"};
        if (!receive([&](const std::string& received, std::string&) {
                if (transferError.newIn(received)) return 0;
                return success.newIn(received) ? 1 : -1;
            }))
            return false;
        // Sent only after the agent confirmed the transfer. From here on, a failure also gives the
        // subsystem's lock back.
        if (!t.SendRaw(format("%d|%s|\n", requests.load, subsystem.c_str()))) {
            failLine("Socket Send Error: ");
            giveLockBack();
            return false;
        }
        Marker loadError{"Error"}, warning{"WARNING"}, loaded{"Success"}, loadEnd{"<EoM>"};
        // This trait changes two rules. When set, "WARNING" fails the load and a bare "<EoM>" does
        // not end the wait; when not set, warnings pass and "<EoM>" without "Success" is a
        // failure. "Success<EoM>" succeeds either way, because success is tested before the end
        // marker.
        const bool warningsFail = Traits().judgesAgentWarnings;
        const bool done = receive([&](const std::string& received, std::string& piece) {
            // Called before the markers are judged, so a shutdown is noted even when the same
            // piece reports an error.
            OnLoadReplyPiece(received, piece);
            if (loadError.newIn(received) || (warningsFail && warning.newIn(received))) return 0;
            if (loaded.newIn(received)) return 1;
            return !warningsFail && loadEnd.newIn(received) ? 0 : -1;
        });
        if (!done) giveLockBack();
        return done;
    };
    const bool success = run();
    // Overwritten before the closing report, whose box may stay open for a long time.
    std::fill(password.begin(), password.end(), '\0');
    // Runs whatever the outcome, and before the restart box and its wait can hold things up.
    giveLockBack();
    FinishAgentLoad(success);
}

// Acts once per load. The note goes into the logged piece only; `received` keeps the agent's own
// words for the marker search.
void CCodeLoadDlg::OnLoadReplyPiece(const std::string& received, std::string& piece) {
    if (m_shutDown || !holds(received, "Shutting down first dual redundant")) return;
    piece += " (The vqmu alarm may sound)";
    m_shutDown = true;
}

void CCodeLoadDlg::FinishAgentLoad(bool success) {
    if (m_shutDown)
        restartBox(success ? "Update Controller Software was a SUCCESS." : "Update Controller Software FAILED.",
                   ui::MB_OK, "Waiting 3 minutes for controller to restart");
    addLog(std::string(kCrLf) +
           (success ? "Update Controller Software was a SUCCESS." : "Update Controller Software FAILED."));
}

// Only a result of 1 means open. The error is logged here, so callers can simply give up. In the
// SCSI load, the transport's Execute and ExecuteNoWait are used between openDevice and
// closeDevice, while the session's ExecuteCommand is called with the device closed.
bool CCodeLoadDlg::openDevice() {
    CTransport& t = *m_session.GetTransport();
    if (t.OpenScsi(m_session.GetConnectionName()) == 1) return true;
    addLog("SCSI Open Error: " + t.GetErrorText() + kCrLf);
    return false;
}

void CCodeLoadDlg::closeDevice() { m_session.GetTransport()->Close(); }

void CCodeLoadDlg::LoadOverScsi(const std::string& path, std::istream& file, bool patch) {
    (void)path;
    (void)file;
    ui::WaitCursor wait;
    m_shutDown = false;
    // Taken once before anything is sent. Later steps compare against these serial numbers to know
    // which controller is answering, as "this" becomes the other one after a shutdown.
    m_dual = holds(thisField("Controller_Redundancy"), "dual");
    m_oldSoftware = thisField("Controller_Firmware");
    m_initialThis = thisField("Controller_Serial_Number");
    m_initialOther = m_dual ? otherField("Controller_Serial_Number") : std::string();
    // Also catches a missing record, whose field reads as empty. Without a usable serial number
    // the later waits could not recognise the controller.
    if (m_initialThis.size() < 10) {
        addLog("Error: Invalid primary controller name: " + m_initialThis + kCrLf);
        return Finish(false);
    }
    if (m_dual && m_initialOther.size() < 10) {
        addLog("Error: Invalid secondary controller name: " + m_initialOther + kCrLf);
        return Finish(false);
    }
    // A trial open that puts an error into the log early; its failure does not stop the load.
    if (openDevice()) closeDevice();
    Finish((patch ? LoadPatch() : LoadFirmware()) == 1);
}

int CCodeLoadDlg::LoadFirmware() {
    m_log = format("Attempt to codeload, Device: %s software file: %s", m_session.GetConnectionName().c_str(),
                   m_path.c_str()) +
            kCrLf;
    showLog();
    m_currentName = m_initialThis;
    // Pass 0 loads the controller that answers first; pass 1, on a dual pair only, loads its
    // partner.
    for (m_pass = 0; m_pass < (m_dual ? 2 : 1); ++m_pass) {
        if (m_pass == 1) {
            // The primary must be shut down before its partner answers as "this". If it does not
            // come back in time, the pass goes on, and SCSIWriteBuffer checks once more who is
            // answering.
            if (WaitForPrimary() && !ShutdownPrimary()) return 0;
            m_currentName = m_initialOther;
        }
        // The order matters: write, wait for the reboot, then compare versions. The first failure
        // ends the load, so the second controller is left alone.
        if (!SCSIWriteBuffer() || !WaitForReboot() || !DidFirmwareVersionChange(m_pass)) return 0;
    }
    return 1;
}

// Unlike LoadFirmware, the restart and the version check come once, after the last controller has
// been patched.
int CCodeLoadDlg::LoadPatch() {
    m_log = format("Attempt to code patch, Device: %s software file: %s", m_session.GetConnectionName().c_str(),
                   m_path.c_str()) +
            kCrLf;
    showLog();
    m_currentName = m_initialThis;
    m_pass = 0;
    if (!RunPatchUtility()) return 0;
    if (m_dual) {
        if (WaitForPrimary() && !ShutdownPrimary()) return 0;
        m_currentName = m_initialOther;
        m_pass = 1;
        if (!RunPatchUtility()) return 0;
    }
    addLog(std::string("Rebooting controller ") + kCrLf);
    if (openDevice()) {
        // Restarts the controller now answering, which on a dual pair is normally the second one.
        // No reply is awaited; WaitForReboot watches for its return.
        m_session.GetTransport()->ExecuteNoWait("restart this\r");
        closeDevice();
    }
    return WaitForReboot() && DidFirmwareVersionChange(m_pass) ? 1 : 0;
}

int CCodeLoadDlg::GetCurrentControllerData(int seconds) {
    // The unit gets the whole time asked for; the minutes of it alone would be no wait at all.
    int unitSeconds = seconds % 60;
    if (unitSeconds == 0) unitSeconds = seconds;
    CSubsystemModel& model = m_session.GetModel();
    // Emptied so that a serial number from an earlier read cannot pass for a new answer. The
    // firmware field is left, and WaitForReboot's timeout message shows it as the last known
    // value.
    if (auto* c = model.ThisController()) c->Set("Controller_Serial_Number", "");
    if (auto* c = model.OtherController()) c->Set("Controller_Serial_Number", "");
    // The seconds are the code load's own (a named wait), so that all its waits scale alike.
    const platform::Millis start = platform::tickCount();
    const platform::Millis limit = static_cast<platform::Millis>(seconds) * kSecond.ms();
    for (;;) {
        if (!WaitUnitReady(unitSeconds)) return 0;
        bool failed = false, parsed = false;
        // Three outcomes: no reply sets `failed`, an empty reply sets nothing and lets the loop
        // try again, and a text is parsed into the model.
        auto read = [&](const char* command, const char* side, const char* missing) {
            auto reply = m_session.ExecuteCommand(command);
            if (!reply) {
                addLog(std::string(missing) + kCrLf);
                failed = true;
            } else if (!reply->empty()) {
                m_session.ParseController(*reply, side);
                parsed = true;
            }
        };
        read("sho this", "this", "codeload::GetCurrentControllerData -- this cdata == NULL");
        // A pause for the unit between the reads: the read after it tells whether it answered.
        static_cast<void>(WaitUnitReady(1));
        read("sho other", "other", "codeload::GetCurrentControllerData -- other cdata == NULL");
        const std::string serial = thisField("Controller_Serial_Number");
        const bool found = !serial.empty() && (serial == m_initialThis || serial == m_initialOther);
        platform::sleepMs(kSecond.ms());
        if (failed) return 0;
        // The result is 1 even when the time ran out on empty replies. WaitForPrimary,
        // ShutdownPrimary and WaitForReboot therefore look at the serial number and ignore the
        // result.
        if (parsed || found || platform::tickCount() - start >= limit) return 1;
    }
}

// `seconds` counts tries with a pause between them: 3 means three tests and two pauses, 1 means a
// single test without a pause. The device is opened here and closed again on both ways out of the
// loop.
int CCodeLoadDlg::WaitUnitReady(int seconds) {
    if (!openDevice()) return 0;
    CScsiDevice* device = m_session.GetTransport()->GetScsiDevice();
    constexpr int kNotReady = 21;
    for (int passed = 1;; ++passed) {
        const int result = device->testUnitReady();
        if (result == 0) {
            // The second one takes a unit attention the first left; it tells nothing more.
            static_cast<void>(device->testUnitReady());
            closeDevice();
            return 1;
        }
        // Not being ready is expected while waiting and stays out of the log; other errors are
        // logged but tried again as well.
        if (device->GetErrorCode() != kNotReady)
            addLog(format("testUnitReady() failure (1) %s iError: %d  iRet: %d ", device->GetErrorText().c_str(),
                          device->GetErrorCode(), result) +
                   kCrLf);
        if (passed >= seconds) {
            addLog(format("testUnitReady() failure %s iError: %d  iRet: %d time: %d", device->GetErrorText().c_str(),
                          device->GetErrorCode(), result, passed % 60));
            closeDevice();
            return 0;
        }
        platform::sleepMs(kUnitReadyPoll.ms());
    }
}

int CCodeLoadDlg::SCSIWriteBuffer() {
    if (!GetCurrentControllerData(180)) {
        addLog("codeload::SCSIWriteBuffer -- Unable to acquire Controller Data");
        return 0;
    }
    // Covers a primary that came back only after WaitForPrimary gave up. Without this the second
    // pass would write the image to the first controller again.
    if (m_pass == 1 && thisField("Controller_Serial_Number") == m_initialThis && !ShutdownPrimary()) return 0;
    // Noted after a possible shutdown, because that changes which controller is "this".
    // WaitForReboot waits for exactly this pair.
    m_notedThis = thisField("Controller_Serial_Number");
    m_notedOther = otherField("Controller_Serial_Number");
    addLog("Loading controller " + m_notedThis + ". The vqmu alarm may sound" + kCrLf);
    // A unit not ready yet fails the open or the first piece of the image with its error.
    static_cast<void>(WaitUnitReady(1));
    if (!openDevice()) return 0;
    CTransport& t = *m_session.GetTransport();
    CScsiDevice* device = t.GetScsiDevice();
    // The first pass leaves the stream at its end. The state has to be cleared first, since seekg
    // fails on a stream whose fail bit is set.
    m_file->clear();
    m_file->seekg(0);
    const int result = device->WriteBuffer(*m_file, 0);
    if (result != 0) {
        addLog("SCSI Writebuffer Error: " + t.GetErrorText() +
               format("Additional writeBuffer error info  %s iError: %d  iRet: %d", device->GetErrorText().c_str(),
                      device->GetErrorCode(), result));
        closeDevice();
        return 0;
    }
    closeDevice();
    return 1;
}

bool CCodeLoadDlg::sendPatchFile() {
    m_file->clear();
    m_file->seekg(0);
    std::string line;
    // getline removes the line feed, and the loop below takes a carriage return left before it.
    // Empty lines are sent as well.
    while (std::getline(*m_file, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        auto reply = m_session.ExecuteCommand(line);
        // Each line must draw an answer; silence stops the patch at that line.
        if (!reply || reply->empty()) {
            addLog("Error while trying to execute 'ptld ' command: " + line + kCrLf);
            return false;
        }
        // These refusals are known only by their wording, so the match depends on the exact text
        // and case.
        if (holds(*reply, "already installed in this controller") ||
            holds(*reply, "You incorrectly entered the patch information") || holds(*reply, "requires other patches")) {
            addLog("!!!Error - PTLD returned msg: " + *reply + kCrLf);
            if (openDevice()) {
                // RunPatchUtility sends its closing "0" only when this function succeeds, so the
                // refusal path sends it here.
                m_session.GetTransport()->ExecuteNoWait("0\r");
                closeDevice();
            }
            return false;
        }
    }
    return true;
}

int CCodeLoadDlg::RunPatchUtility() {
    if (!GetCurrentControllerData(180)) {
        addLog("codeload::RunPatchUtility -- Unable to acquire Controller Data");
        return 0;
    }
    m_notedThis = thisField("Controller_Serial_Number");
    m_notedOther = otherField("Controller_Serial_Number");
    addLog("Running patch utility on controller " + m_notedThis + kCrLf);
    CTransport& t = *m_session.GetTransport();
    // Pauses, sends one menu step and requires a non-empty answer. It needs an open device and
    // leaves closing to the caller.
    auto utility = [&](const char* step) {
        platform::sleepMs(kPtldPause.ms());
        auto reply = t.Execute(std::string(step) + "\r\r");
        if (reply && !reply->empty()) return true;
        addLog(std::string("Error while trying to execute 'ptld ' command: ") + step + kCrLf);
        return false;
    };
    if (!openDevice()) return 0;
    // Each step must be answered before the next is sent, since they walk through the utility's
    // prompts in order.
    for (const char* step : {"run ptld", "2", "1"})
        if (!utility(step)) {
            closeDevice();
            return 0;
        }
    platform::sleepMs(kPtldPause.ms());
    closeDevice();
    if (!openDevice()) return 0;
    // Sent without waiting for an answer; the patch lines follow through ExecuteCommand once the
    // device is closed again.
    t.ExecuteNoWait("y\r");
    closeDevice();
    if (!sendPatchFile()) return 0;
    if (!openDevice()) return 0;
    // The patch has been sent by now, so a missing answer is logged but does not change the
    // result.
    utility("0");
    closeDevice();
    return 1;
}

// Both callers carry on when this returns 0; they only skip the shutdown.
int CCodeLoadDlg::WaitForPrimary() {
    addLog("Waiting up to 4 minutes for original primary controller: " + m_initialThis + " to reassert itself." +
           kCrLf);
    const platform::Millis start = platform::tickCount();
    bool found = false;
    // The limit is tested between reads, so a read already under way can run past it.
    while (!found && platform::tickCount() - start < kPrimaryLimit.ms()) {
        // The read empties the serial numbers first: only an answer brings one back.
        static_cast<void>(GetCurrentControllerData(10));
        if (thisField("Controller_Serial_Number") == m_initialThis) {
            addLog("Found primary controller: " + m_initialThis + kCrLf);
            found = true;
        }
        platform::sleepMs(kPrimaryPoll.ms());
    }
    return found ? 1 : 0;
}

// Succeeds once the partner's serial number appears as "this", which shows that commands now reach
// the second controller.
int CCodeLoadDlg::ShutdownPrimary() {
    const platform::Millis start = platform::tickCount();
    addLog("Shutting down primary controller: " + thisField("Controller_Serial_Number") +
           ". The vqmu alarm may sound." + kCrLf);
    if (!openDevice()) return 0;
    platform::sleepMs(kSecond.ms());
    m_session.GetTransport()->ExecuteNoWait("shu this\r");
    // Makes Finish show the restart box, whether or not the rest of the load succeeds.
    m_shutDown = true;
    closeDevice();
    platform::sleepMs(kShutdownSettle.ms());
    for (;;) {
        // The read empties the serial numbers first: only an answer brings one back.
        static_cast<void>(GetCurrentControllerData(10));
        if (thisField("Controller_Serial_Number") == m_initialOther) return 1;
        // Counted from before the command, so the settling time is part of the limit, yet at least
        // one read is made before giving up.
        if (platform::tickCount() - start >= kShutdownLimit.ms()) {
            addLog("Controller : " + m_initialOther + " did not return as primary controller before timeout" + kCrLf);
            return 0;
        }
    }
}

int CCodeLoadDlg::WaitForReboot() {
    const platform::Millis start = platform::tickCount();
    addLog("Waiting for reboot of controller: " + m_currentName + ".  This may take up to 5 minutes." + kCrLf);
    // A controller that has not gone down yet would still answer with the expected serial numbers
    // and pass for rebooted, hence the wait before the first read.
    platform::sleepMs(kRebootFirstWait.ms());
    for (;;) {
        // The read empties the serial numbers first: only an answer brings one back.
        static_cast<void>(GetCurrentControllerData(1));
        // Tested before the serial numbers, so an answer that arrives after the limit still counts
        // as a timeout.
        if (platform::tickCount() - start >= kRebootLimit.ms()) {
            addLog(format("Error: Timeout occurred during controller reboot.  Last known info, Controller: %s "
                          "Firmware: %s",
                          m_currentName.c_str(), thisField("Controller_Firmware").c_str()) +
                   kCrLf);
            return 0;
        }
        platform::sleepMs(kRebootPoll.ms());
        const std::string self = thisField("Controller_Serial_Number"), other = otherField("Controller_Serial_Number");
        // Both numbers must be back, in either order, because the controllers may have changed
        // roles. After noting A and B, the pairs A/B and B/A are accepted, while A with an empty
        // partner keeps waiting.
        if ((self == m_notedThis && other == m_notedOther) || (self == m_notedOther && other == m_notedThis)) {
            addLog(std::string("Done rebooting ") + kCrLf);
            return 1;
        }
    }
}

// A result of 1 means that the load may go on, which includes the case where the version could not
// be checked.
int CCodeLoadDlg::DidFirmwareVersionChange(int pass) {
    if (!GetCurrentControllerData(180))
        addLog(std::string("codeload::DidFirmwareVersionChange(1) -- Unable to acquire Controller Data") + kCrLf);
    const std::string serial = thisField("Controller_Serial_Number");
    // The partner has taken over during the first pass, so the firmware field describes the wrong
    // controller and proves nothing about the one just booted.
    if (pass == 0 && serial != m_currentName) {
        addLog("Current primary controller " + serial + " is not the same as the controller just booted: " +
               m_currentName + kCrLf + " cannot check firmware version" + kCrLf);
        return 1;
    }
    const std::string now = thisField("Controller_Firmware");
    // Any difference in the text counts as an update, older versions included, and loading the
    // version already installed ends as a failure. Both passes compare with the version the first
    // controller had before the load.
    if (now != m_oldSoftware) {
        addLog("Success!!! Controller Software updated, old software: " + m_oldSoftware + " new firmware: " + now +
               "\r\r\n");
        return 1;
    }
    addLog("Error!!! Controller Software did not update, old software: " + m_oldSoftware + " new firmware: " + now +
           "\r\r\n");
    return 0;
}

// The box comes before the final line, so the outcome is logged only after the restart wait.
void CCodeLoadDlg::Finish(bool success) {
    if (m_shutDown)
        restartBox(std::string(success ? "Update Controller Software was a SUCCESS." : "Update Controller Software FAILED.") +
                       kCrLf,
                   ui::MB_OKCANCEL, "Waiting 3 minutes for the controller to restart");
    // OnCancel searches the log for this success line.
    addLog(std::string(kCrLf) + (success ? kSuccessLine : "Update Controller Software was a FAILURE"));
    // Called for every outcome, also after steps that have already closed the device themselves.
    closeDevice();
}

// The control ids tie this layout to OnInitDialog and the handlers. The left column shows the
// controller that answers, the right one its partner.
void CCodeLoadDlg::RegisterResources(const ProgramProfile& profile) {
    ui::DialogTemplate t(kTemplateId, profile.codeLoadTitle, r(0, 0, 371, 290));
    t.label(IDC_STATIC, "Load software to controllers:", r(10, 10, 110, 10));
    t.edit(code_load_ids::IDC_THIS_SERIAL, r(125, 8, 110, 12), ui::kReadOnly);
    t.edit(code_load_ids::IDC_OTHER_SERIAL, r(245, 8, 110, 12), ui::kReadOnly);
    t.label(IDC_STATIC, "Current software revision:", r(10, 26, 110, 10));
    t.edit(code_load_ids::IDC_THIS_REVISION, r(125, 24, 110, 12), ui::kReadOnly);
    t.edit(code_load_ids::IDC_OTHER_REVISION, r(245, 24, 110, 12), ui::kReadOnly);
    t.groupBox(IDC_STATIC, "Specify Software Code Load or Patch File", r(10, 44, 351, 50));
    t.label(IDC_STATIC, "Software file to load:", r(18, 58, 80, 10));
    t.edit(code_load_ids::IDC_FILE, r(100, 56, 190, 12));
    t.button(code_load_ids::IDC_BROWSE, "&Browse...", r(298, 55, 55, 14));
    t.button(code_load_ids::IDC_START_UPDATE, "&Start Update", r(298, 74, 55, 14));
    t.label(IDC_STATIC, profile.codeLoadStatusLabel, r(10, 102, 120, 10));
    t.edit(code_load_ids::IDC_STATUS, r(10, 114, 351, 146), ui::kReadOnly | ui::kMultiLine);
    // Labelled Close but carrying the cancel id, so it leads to OnCancel, which picks the result
    // from the log.
    t.button(ui::IDCANCEL, "&Close", r(306, 268, 55, 14));
    ui::Resources::addDialog(std::move(t));
}

}  // namespace kxwin
