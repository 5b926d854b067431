/*
 * Loads controller software or a patch over direct SCSI, into a single controller or into both of
 * a pair in turn. LoadOverScsi drives the sequence: it notes serial numbers, revision and
 * preferred targets, writes the file, then polls "sho this" until the awaited controller answers.
 * The steps share m_dual, m_misconfigured and m_rebootStart, which must be set before RebootWait
 * reads them. ScsiProfile supplies the texts, pauses and rules for judging answers. Helpers that
 * open the SCSI device close it before they return, because the next step opens it anew.
 */
#include "window/kxm59/kxm59_code_load.h"

#include <cstdio>

#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"
#include "platform/base/clock.h"
#include "platform/ui/effects.h"
#include "platform/ui/resources.h"
#include "window/session/subsystem_session.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/code_load_ids.h"

namespace kxm59 {

namespace ui = platform::ui;
namespace code_load_ids = kxwin::code_load_ids;

namespace {

constexpr const char* kCrLf = "\r\n";

bool holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

void pause(const kxwin::LinkWait& wait) { platform::sleepMs(wait.ms()); }

}  // namespace

bool CCodeLoadDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // The controller data must be acquired before the fields below are read from it.
    AcquireControllerData();
    item(code_load_ids::IDC_THIS_REVISION)->setText(thisField("Controller_Firmware"));
    item(code_load_ids::IDC_THIS_SERIAL)->setText(thisField("Controller_Serial_Number"));
    // The partner's serial number is filled in just for a dual-redundant pair; for a single
    // controller the box keeps its initial state.
    if (holds(thisField("Controller_Redundancy"), "dual"))
        item(code_load_ids::IDC_OTHER_SERIAL)->setText(otherField("Controller_Serial_Number"));
    ShowKeptTranscript();
    return true;
}

void CCodeLoadDlg::ShowKeptTranscript() {
    if (!Session().GetCodeLoadTranscript().empty()) item(code_load_ids::IDC_STATUS)->setText("");
}

bool CCodeLoadDlg::ConfirmStart() {
    return ui::messageBox(this, "All I/O to the subsystem must be HALTED during firmware update", "Start Update",
                          ui::MB_ICONWARNING | ui::MB_OKCANCEL) == ui::IDOK;
}

void CCodeLoadDlg::FinishAgentLoad(bool success) {
    addLog(success ? "Update Controller Software was a SUCCESS." : "Update Controller Software FAILED.");
    // Stored after the closing line is added, so the kept transcript includes the outcome.
    Session().SetCodeLoadTranscript(GetLog());
}

// The constant false lets a step log its reason and give up in a single return statement.
bool CCodeLoadDlg::Fail(const std::string& line) {
    addLog(line + kCrLf);
    return false;
}

// Each try sleeps first, so even a device that is ready at once costs one second, and one that
// never answers costs at least 31.
bool CCodeLoadDlg::WaitForDevice() {
    kxwin::CTransport& t = *Session().GetTransport();
    for (int i = 0; i < kDeviceTries; ++i) {
        pause(kDeviceTry);
        if (t.OpenScsi(Session().GetConnectionName()) != 1) continue;
        const int result = t.GetScsiDevice()->testUnitReady();
        // Closed before the result is judged, so the device is released whether the next move is a
        // return or another try.
        t.Close();
        if (result == 0) return true;
    }
    return false;
}

// Returns nullopt when the device can't be opened. Callers that need an answer must also check for
// an empty reply, as RunPtld does.
std::optional<std::string> CCodeLoadDlg::OnDevice(const std::string& command, bool wait) {
    kxwin::CTransport& t = *Session().GetTransport();
    if (t.OpenScsi(Session().GetConnectionName()) != 1) return std::nullopt;
    std::optional<std::string> reply = wait ? t.Execute(command) : t.ExecuteNoWait(command);
    t.Close();
    return reply;
}

bool CCodeLoadDlg::RunPtld(bool patch) {
    pause(kSettle);
    // The second answer selects the kind of work: "2" for a patch, "1" for a load. Each of the
    // three steps must get a non-empty reply before the next is sent.
    const char* steps[] = {"run ptld\r", patch ? "2\r" : "1\r", "1\r"};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        if (i > 0) pause(kSettle);
        auto reply = OnDevice(steps[i], true);
        if (!reply || reply->empty()) return Fail("Error while trying to execute 'ptld'");
    }
    pause(kSettle);
    // The confirmation is sent without waiting for a reply, so a true result says that the three
    // steps before it were answered.
    OnDevice("y\r", false);
    pause(kSettle);
    return true;
}

bool CCodeLoadDlg::SendPatchLines(std::istream& file) {
    // Reading to the end leaves the stream in a failed state, in which seekg does nothing. The
    // state is cleared first so that the second controller of a pair gets the file from its
    // beginning too.
    file.clear();
    file.seekg(0);
    std::string line;
    while (std::getline(file, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        pause(kSettle);
        // A blank line of the file still goes out, as a lone carriage return, and needs a
        // non-empty reply like the others.
        auto reply = Session().ExecuteCommand(line + "\r");
        if (!reply || reply->empty()) return Fail("Error while trying to execute patch");
    }
    return true;
}

bool CCodeLoadDlg::WriteImage(std::istream& file, bool patch) {
    if (!openDevice()) return false;
    kxwin::CTransport& t = *Session().GetTransport();
    file.clear();
    file.seekg(0);
    const int result = t.GetScsiDevice()->WriteBuffer(file, patch ? 1 : 0);
    // The error text is fetched while the device is still open, ahead of closeDevice, so that it
    // belongs to the write.
    const std::string error = t.GetErrorText();
    closeDevice();
    return result == 0 || Fail("SCSI Writebuffer Error: " + error);
}

bool CCodeLoadDlg::RebootWait(const std::string& expected, const kxwin::LinkWait& before, bool dualChecks) {
    kxwin::CSubsystemSession& session = Session();
    const bool silenceEnds = ScsiProfile().silenceEndsWait;
    // Only the awaited serial number ends the wait (a reply without one is no answer).
    std::string readBack = "none";
    // The empty check matters when answers are judged by containment: any serial number contains
    // an empty text, so a reply without one would otherwise end the wait.
    while (readBack.empty() || !SameText(expected, readBack)) {
        RebootUnitCheck();
        pause(before);
        std::optional<std::string> reply = session.ExecuteCommand("sho this\r");
        // Leaving the loop by a break returns true, so the load carries on as if the controller
        // had answered.
        if (!reply && silenceEnds) break;
        // Otherwise a controller still restarting says nothing: the wait goes on to its limit.
        if (reply && !reply->empty()) {
            // The parse overwrites the "this" record, which thisField reads below. Whatever
            // LoadOverScsi needs from the earlier record must be saved before the first wait.
            session.ParseController(*reply, "this");
            if (dualChecks && m_dual) {
                // Once a misconfigured reply has been noted, a later reply that reports a dual
                // configuration ends the wait without a look at its serial number.
                if (m_misconfigured && holds(thisField("Controller_Redundancy"), "dual")) break;
                if (holds(*reply, "Controllers misconfigured")) {
                    m_misconfigured = true;
                    break;
                }
            }
            readBack = thisField("Controller_Serial_Number");
        }
        // The limit of 600,000 ms, ten minutes, is tested after a complete look, so the real wait
        // can exceed it by one pause and the unit check.
        if (platform::tickCount() - m_rebootStart > kRebootLimit.ms())
            return Fail("Timeout Error, controller: " + expected);
    }
    return true;
}

bool CCodeLoadDlg::SendsPatchByLines() {
    return holds(ScsiProfile().ptldByOtherFamily ? otherField("Controller_Family") : thisField("Controller_Family"),
                 "26");
}

void CCodeLoadDlg::RebootUnitCheck() {
    kxwin::CTransport& t = *Session().GetTransport();
    bool started = false;
    if (t.OpenScsi(Session().GetConnectionName()) == 1) {
        started = t.GetScsiDevice()->StartUnit() == 0;
        t.Close();
    }
    // WaitForDevice opens the device itself, which is why it runs after the Close above. Its
    // result is ignored: the "sho this" that follows decides.
    if (started) WaitForDevice();
}

// The order of arguments counts under containment: whole "V851" holds part "V85", but not the
// reverse. In the other mode " v85" and "V85" are equal.
bool CCodeLoadDlg::SameText(const std::string& whole, const std::string& part) const {
    if (ScsiProfile().judgesByContainment) return holds(whole, part.c_str());
    return platform::iequals(platform::trim(whole), platform::trim(part));
}

// Designated initializers must follow the order in which ScsiLoadProfile declares its members, so
// a new member has to be placed alike in both.
CCodeLoadDlg::ScsiLoadProfile CCodeLoadDlg::ScsiProfile() const {
    return {.fileWord = "software",
            .loadLine = "Performing code load\r\n",
            .patchLine = "Performing code patch\r\n",
            .rebootNote = ".  This may take up to 3 minutes.",
            .unchangedLine = "Controller Software did not update, old software: ",
            .handOverLine = nullptr,
            .notesNewSoftware = true, .bracketsPreferred = true, .handsOverMisconfigured = true,
            .settlesEveryPass = false,
            // Whole texts: "V85" inside "V851" is a new revision. Judged by holding, a first
            // controller that took the new software would fail the load and leave the pair on
            // two revisions.
            .ptldByOtherFamily = false, .judgesByContainment = false,
            .settle = kSettle, .afterLoad = kAfterLoad, .afterPatch = kAfterPatch,
            .rebootPoll = kBeforeShow, .handOverPause = kBeforeShow, .handOverPoll = kSettle,
            .silenceEndsWait = false};
}

std::string CCodeLoadDlg::PreferredTargets() {
    std::string list;
    const kxwin::CControllerRecord* self = Session().GetModel().ThisController();
    if (!self) return list;
    const int count = platform::parseLeadingNumber<int>(self->Get("Controller_Pref_Target_Num")).value_or(0);
    const std::vector<std::string> ids = self->List("Controller_Pref_Target");
    // The loop stops at the smaller of the reported count and the ids present: a count of 3 with
    // ids 0 and 1 gives "0,1". A missing count is taken as 0 and gives an empty text.
    for (int i = 0; i < count && static_cast<std::size_t>(i) < ids.size(); ++i)
        list += (list.empty() ? "" : ",") + ids[static_cast<std::size_t>(i)];
    return list;
}

bool CCodeLoadDlg::RestartWait(const std::string& expected, const kxwin::LinkWait& before,
                               const kxwin::LinkWait& poll, bool dualChecks) {
    const platform::Millis noted = platform::tickCount();
    pause(before);
    // Decides whether the pause uses up the time limit. After a load the pause is 180 s: if
    // counted, about 420 s of the 600 s remain for polling, else the full 600 s.
    m_rebootStart = Traits().rebootLimitCountsPause ? noted : platform::tickCount();
    return RebootWait(expected, poll, dualChecks);
}

void CCodeLoadDlg::FinishScsiLoad(bool success) {
    addLog(success ? kSuccessLine : "Update Controller Software was a FAILURE");
    Session().SetCodeLoadTranscript(GetLog());
}

void CCodeLoadDlg::LoadOverScsi(const std::string& path, std::istream& file, bool patch) {
    ui::WaitCursor wait;
    const ScsiLoadProfile profile = ScsiProfile();
    char head[2048];
    // snprintf cuts the line at 2047 characters, so a very long path is shortened in the
    // transcript rather than overrunning the buffer.
    std::snprintf(head, sizeof head, "Attempt to codeload, Device: %s %s file: %s\r\n",
                  Session().GetConnectionName().c_str(), profile.fileWord, path.c_str());
    SetLog(head);
    auto settle = [&] {
        AwaitDevice();
        pause(profile.settle);
    };
    // The sequence sits in a lambda so that each early return still reaches FinishScsiLoad and
    // closeDevice below.
    auto run = [&]() -> bool {
        const std::string redundancy = thisField("Controller_Redundancy");
        if (holds(redundancy, "multibus")) return Fail("Multibus failover mode is not supported for firmware update");
        m_dual = holds(redundancy, "dual");
        m_misconfigured = false;
        // These values are copied now because the waits re-read "this", which is the partner after
        // the hand-over, and because the first pass clears the preferred targets that the second
        // must restore.
        const std::string thisSerial = thisField("Controller_Serial_Number");
        const std::string otherSerial = m_dual ? otherField("Controller_Serial_Number") : std::string();
        const std::string oldSoftware = thisField("Controller_Firmware");
        const std::string preferred = PreferredTargets();
        // Opening and closing at once is a trial: a device that can't be opened ends the load
        // before anything is written to a controller.
        if (!openDevice()) return false;
        closeDevice();
        if (const char* line = patch ? profile.patchLine : profile.loadLine) addLog(line);
        const bool ptld = SendsPatchByLines();
        for (int pass = 0; pass < (m_dual ? 2 : 1); ++pass) {
            if (pass == 0 || profile.settlesEveryPass) settle();
            const std::string expected = pass == 0 ? thisSerial : otherSerial;
            addLog((!m_dual ? "Loading single controller: " : pass == 0 ? "Loading first controller: "
                                                                         : "Loading second controller: ") +
                   expected + kCrLf);
            if (ptld && !RunPtld(patch)) return false;
            // The condition groups as (ptld && patch). A patch on the PTLD family goes line by
            // line; a load there, and either kind on other families, goes through WriteImage.
            if (ptld && patch ? !SendPatchLines(file) : !WriteImage(file, patch)) return false;
            // A patch needs this explicit restart command; after a load none is sent, and the wait
            // below starts directly.
            if (patch) TellController("restart this\r");
            addLog("Waiting for reboot of controller: " + expected + profile.rebootNote + kCrLf);
            if (!RestartWait(expected, patch ? profile.afterPatch : profile.afterLoad, profile.rebootPoll, true))
                return false;
            const std::string current = thisField("Controller_Firmware");
            // The old revision was read from the first controller, so it is compared on the first
            // pass alone. After a misconfigured reply the comparison is skipped.
            if (pass == 0 && !m_misconfigured && SameText(oldSoftware, current))
                return Fail(profile.unchangedLine + oldSoftware + "new firmware: " + current);
            if (profile.notesNewSoftware)
                addLog("Reboot successful. Controller: " + expected + " New Software: " + current + kCrLf);
            if (!m_dual) break;
            // The first controller's hosts move to the partner while it restarts; after the
            // second, its preferred IDs go back to it. This controller gives its paths up by
            // name: a bare "set nopref" names no controller and is refused, and the second pass
            // would load this one again.
            if (!m_misconfigured) settle();
            // On the second pass "this" is the partner just loaded, so "other" means the first
            // controller. With saved targets "0,1" the command is "set other pref=(0,1)".
            if (!m_misconfigured || profile.handsOverMisconfigured)
                TellController(pass == 0 ? std::string("set this nopref\r")
                                         : "set other pref=" +
                                               (profile.bracketsPreferred ? "(" + preferred + ")" : preferred) + "\r");
            // The controller that answers then is the one awaited.
            const std::string holder = pass == 0 ? otherSerial : thisSerial;
            if (profile.handOverLine) addLog(profile.handOverLine + holder + kCrLf);
            // With the dual checks off, a misconfigured reply doesn't end this wait; it goes on
            // until the holder's serial number is read back, the limit passes, or silence ends it
            // where the profile allows.
            if (!RestartWait(holder, profile.handOverPause, profile.handOverPoll, false)) return false;
        }
        return true;
    };
    FinishScsiLoad(run());
    closeDevice();
}

// The control ids placed here are the ones OnInitDialog fills, so a control removed from the
// template must also go from there.
void CCodeLoadDlg::RegisterResources(const kxwin::ProgramProfile& profile) {
    auto r = [](int x, int y, int w, int h) { return ui::Rect::xywh(x, y, w, h); };
    ui::DialogTemplate t(kTemplateId, profile.codeLoadTitle, r(0, 0, 371, 290));
    t.label(kxwin::IDC_STATIC, "Load software to controllers:", r(10, 10, 110, 10));
    t.edit(code_load_ids::IDC_THIS_SERIAL, r(125, 8, 110, 12), ui::kReadOnly);
    t.edit(code_load_ids::IDC_OTHER_SERIAL, r(245, 8, 110, 12), ui::kReadOnly);
    t.label(kxwin::IDC_STATIC, "Current software revision:", r(10, 26, 110, 10));
    t.edit(code_load_ids::IDC_THIS_REVISION, r(125, 24, 110, 12), ui::kReadOnly);
    t.groupBox(kxwin::IDC_STATIC, "Specify Software Code Load or Patch File", r(10, 44, 351, 50));
    t.label(kxwin::IDC_STATIC, "Software file to load:", r(18, 58, 80, 10));
    t.edit(code_load_ids::IDC_FILE, r(100, 56, 190, 12));
    t.button(code_load_ids::IDC_BROWSE, "&Browse...", r(298, 55, 55, 14));
    t.button(code_load_ids::IDC_START_UPDATE, "&Start Update", r(298, 74, 55, 14));
    t.label(kxwin::IDC_STATIC, profile.codeLoadStatusLabel, r(10, 102, 120, 10));
    // The transcript box, the group box and the Close button share a right edge at 361 (10 + 351
    // and 306 + 55), ten units inside the dialog's width of 371.
    t.edit(code_load_ids::IDC_STATUS, r(10, 114, 351, 146), ui::kReadOnly | ui::kMultiLine);
    t.button(ui::IDCANCEL, "&Close", r(306, 268, 55, 14));
    ui::Resources::addDialog(std::move(t));
}

}  // namespace kxm59
