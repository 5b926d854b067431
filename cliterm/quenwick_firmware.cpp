#include "cliterm/quenwick_firmware.h"

#include <cstdio>

#include "cliterm/quenwick_ids.h"
#include "cliterm/quenwick_session.h"
#include "platform/base/ascii_text.h"
#include "platform/base/clock.h"
#include "platform/base/number_text.h"
#include "platform/ui/effects.h"
#include "platform/ui/resources.h"
#include "window/session/status_dlg.h"
#include "window/ui/applet_resources.h"

namespace quenwick {

namespace ui = platform::ui;

namespace {

constexpr const char* kCrLf = "\r\n";

bool holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

void pause(const kxwin::LinkWait& wait) { platform::sleepMs(wait.ms()); }

}  // namespace

CCodeLoadDlg::CCodeLoadDlg(CSubsystemSession& session, ui::Window* parent)
    : kxm59::CCodeLoadDlg(session, parent), m_terminal(session) {}

bool CCodeLoadDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    {
        kxwin::CStatusDlg status;
        status.SetTitle("Update Firmware...");
        status.SetStatus("Acquiring CONTROLLER data");
        for (const char* side : {"this", "other"})
            m_terminal.ParseController(m_terminal.ExecuteCommand(std::string("sho ") + side).value_or(""), side);
    }
    item(kThisRevision)->setText(thisField("Controller_Firmware"));
    item(kThisSerial)->setText(thisField("Controller_Serial_Number"));
    if (holds(thisField("Controller_Redundancy"), "dual"))
        item(kOtherSerial)->setText(otherField("Controller_Serial_Number"));
    if (!m_terminal.GetFirmwareStatus().empty()) SetLog(m_terminal.GetFirmwareStatus());
    return true;
}

void CCodeLoadDlg::Finish(bool success) {
    addLog(success ? "Update firmware was a SUCCESS" : "Update firmware was a FAILURE");
    m_terminal.SetFirmwareStatus(GetLog());
}

void CCodeLoadDlg::FinishAgentLoad(bool success) { Finish(success); }

std::string CCodeLoadDlg::PreferredList() {
    std::string list;
    const kxwin::CControllerRecord* self = m_terminal.GetModel().ThisController();
    if (!self) return list;
    const int count = platform::parseLeadingNumber<int>(self->Get("Controller_Pref_Target_Num")).value_or(0);
    const std::vector<std::string> ids = self->List("Controller_Pref_Target");
    for (int i = 0; i < count && static_cast<std::size_t>(i) < ids.size(); ++i)
        list += (list.empty() ? "" : ",") + ids[static_cast<std::size_t>(i)];
    return list;
}

void CCodeLoadDlg::UnitCheck() {
    kxwin::CTransport& t = *m_terminal.GetTransport();
    for (int i = 0; m_unitNotReady && i < kDeviceTries; ++i) {
        // A drive that cannot be opened answers no better than one not ready.
        if (t.OpenScsi(m_terminal.GetConnectionName()) != 1) continue;
        m_unitNotReady = t.GetScsiDevice()->testUnitReady() != 0;
        t.Close();
    }
}

bool CCodeLoadDlg::RunPtldLoad() {
    for (const char* step : {"run ptld\r", "1\r", "1\r", "y\r"}) {
        const std::optional<std::string> reply = OnDevice(step, true);
        pause(kPtldStep);
        if (!reply || reply->empty()) return Fail("Error while trying to execute 'ptld'");
    }
    return true;
}

void CCodeLoadDlg::LoadOverScsi(const std::string& path, std::istream& file, bool patch) {
    ui::WaitCursor wait;
    char head[2048];
    std::snprintf(head, sizeof head, "Attempt to codeload, Device: %s Firmware file: %s\r\n",
                  m_terminal.GetConnectionName().c_str(), path.c_str());
    SetLog(head);
    auto run = [&]() -> bool {
        const std::string redundancy = thisField("Controller_Redundancy");
        if (holds(redundancy, "multibus")) return Fail("Multibus failover mode is not supported for firmware update");
        m_dual = holds(redundancy, "dual");
        m_misconfigured = false;
        const std::string first = thisField("Controller_Serial_Number");
        const std::string second = m_dual ? otherField("Controller_Serial_Number") : std::string();
        const std::string oldFirmware = thisField("Controller_Firmware");
        const std::string preferred = PreferredList();
        m_unitNotReady =
            platform::parseLeadingNumber<int>(thisField("Controller_Pref_Target_Num")).value_or(0) > 0;
        if (!openDevice()) return false;
        closeDevice();
        // The utility of this controller's family: the one the commands reach.
        const bool ptld = holds(thisField("Controller_Family"), "26");
        for (int pass = 0; pass < (m_dual ? 2 : 1); ++pass) {
            UnitCheck();
            pause(kPassSettle);
            const std::string target = pass == 0 ? first : second;
            addLog((!m_dual ? "Loading single controller: " : pass == 0 ? "Loading first controller: "
                                                                         : "Loading second controller: ") +
                   target + kCrLf);
            if (ptld && !patch && !RunPtldLoad()) return false;
            if (ptld && patch ? !SendPatchLines(file) : !WriteImage(file, patch)) return false;
            if (patch) (void)m_terminal.ExecuteCommand("restart this\r");
            addLog("Waiting for reboot of controller: " + target + kCrLf);
            m_rebootStart = platform::tickCount();
            pause(kRebootPoll);
            if (!RebootWait(target, kRebootPoll, true)) return false;
            const std::string current = thisField("Controller_Firmware");
            // Whole revisions are compared: "V37" inside "V37B" is a new revision.
            if (pass == 0 && !m_misconfigured && platform::iequals(platform::trim(oldFirmware), platform::trim(current)))
                return Fail("Firmware did not update, old firmware: " + oldFirmware + "new firmware: " + current);
            if (!m_dual) return true;
            if (!m_misconfigured) {
                UnitCheck();
                pause(kPassSettle);
                // This controller gives its paths up by name: a bare "set nopref" names no
                // controller and is refused, and the second pass would load this one again.
                (void)m_terminal.ExecuteCommand(pass == 0 ? std::string("set this nopref\r")
                                                          : "set other pref=" + preferred + "\r");
            }
            // The paths go to the partner after the first pass and come back after the second:
            // the controller that answers then is the one awaited.
            const std::string holder = pass == 0 ? second : first;
            addLog("Waiting for preference: " + holder + kCrLf);
            m_rebootStart = platform::tickCount();
            pause(kPreferencePoll);
            if (!RebootWait(holder, kPreferencePoll, false)) return false;
        }
        return true;
    };
    Finish(run());
    closeDevice();
}

void RunFirmwareUpdate(CSubsystemSession& session, ui::Window* parent) {
    CCodeLoadDlg dialog(session, parent);
    // The dialog shows how the load went itself.
    static_cast<void>(dialog.DoModal());
}

void CCodeLoadDlg::RegisterResources() {
    auto r = [](int x, int y, int w, int h) { return ui::Rect::xywh(x, y, w, h); };
    ui::DialogTemplate t(IDD_CODE_LOAD, "Quillane Firmware Update/Patch", r(0, 0, 330, 250));
    t.label(kxwin::IDC_STATIC, "Load firmware to controllers:", r(10, 10, 110, 10));
    t.edit(kThisSerial, r(125, 8, 90, 12), ui::kReadOnly);
    t.edit(kOtherSerial, r(225, 8, 90, 12), ui::kReadOnly);
    t.label(kxwin::IDC_STATIC, "Current firmware revision:", r(10, 26, 110, 10));
    t.edit(kThisRevision, r(125, 24, 90, 12), ui::kReadOnly);
    t.groupBox(kxwin::IDC_STATIC, "Specify Firmware File", r(10, 44, 310, 50));
    t.label(kxwin::IDC_STATIC, "Firmware file to load:", r(18, 58, 80, 10));
    t.edit(kFile, r(100, 56, 150, 12));
    t.button(kBrowse, "&Browse...", r(258, 55, 55, 14));
    t.button(kStartUpdate, "&Start Update", r(258, 74, 55, 14));
    t.groupBox(kxwin::IDC_STATIC, "Update Status", r(10, 100, 310, 120));
    t.edit(kStatus, r(18, 112, 294, 100), ui::kReadOnly | ui::kMultiLine);
    t.button(ui::IDCANCEL, "Cancel", r(200, 228, 55, 14));
    t.button(ui::IDHELP, "&Help", r(265, 228, 55, 14));
    ui::Resources::addDialog(std::move(t));
}

}  // namespace quenwick
