#include "cliterm/quenwick_firmware.h"

#include "cliterm/quenwick_ids.h"
#include "cliterm/quenwick_session.h"
#include "platform/base/clock.h"
#include "platform/base/number_text.h"
#include "platform/ui/resources.h"
#include "window/session/status_dlg.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/code_load_ids.h"

namespace quenwick {

namespace ui = platform::ui;
namespace code_load_ids = kxwin::code_load_ids;

CCodeLoadDlg::CCodeLoadDlg(CSubsystemSession& session, ui::Window* parent)
    : kxm59::CCodeLoadDlg(session, parent), m_terminal(session) {}

void CCodeLoadDlg::AcquireControllerData() {
    kxwin::CStatusDlg status;
    status.SetTitle("Update Firmware...");
    status.SetStatus("Acquiring CONTROLLER data");
    for (const char* side : {"this", "other"})
        m_terminal.ParseController(m_terminal.ExecuteCommand(std::string("sho ") + side).value_or(""), side);
}

void CCodeLoadDlg::ShowKeptTranscript() {
    if (!m_terminal.GetFirmwareStatus().empty()) SetLog(m_terminal.GetFirmwareStatus());
}

void CCodeLoadDlg::Finish(bool success) {
    addLog(success ? "Update firmware was a SUCCESS" : "Update firmware was a FAILURE");
    m_terminal.SetFirmwareStatus(GetLog());
}

CCodeLoadDlg::ScsiLoadProfile CCodeLoadDlg::ScsiProfile() const {
    // The file is named as the firmware; no line says what is performed or what came of a
    // restart, and the wait for the paths' holder has a line of its own.
    return {.fileWord = "Firmware", .loadLine = nullptr, .patchLine = nullptr, .rebootNote = "",
            .unchangedLine = "Firmware did not update, old firmware: ", .handOverLine = "Waiting for preference: ",
            .notesNewSoftware = false, .bracketsPreferred = false, .handsOverMisconfigured = false,
            .settlesEveryPass = true,
            // PTLD when the partner is of family 26; the old revision holding the new one is no
            // update, and a wait ends when the awaited serial number holds the one read back.
            .ptldByOtherFamily = true, .judgesByContainment = true,
            // Every restart wait pauses and polls 5 s apart, the paths' holder 2 s apart.
            .settle = kPassSettle, .afterLoad = kRebootPoll, .afterPatch = kRebootPoll, .rebootPoll = kRebootPoll,
            .handOverPause = kPreferencePoll, .handOverPoll = kPreferencePoll,
            .silenceEndsWait = false};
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

bool CCodeLoadDlg::RunPtld(bool patch) {
    if (patch) return true;
    for (const char* step : {"run ptld\r", "1\r", "1\r", "y\r"}) {
        const std::optional<std::string> reply = OnDevice(step, true);
        platform::sleepMs(kPtldStep.ms());
        if (!reply || reply->empty()) return Fail("Error while trying to execute 'ptld'");
    }
    return true;
}

void CCodeLoadDlg::TellController(const std::string& command) { (void)m_terminal.ExecuteCommand(command); }

void CCodeLoadDlg::LoadOverScsi(const std::string& path, std::istream& file, bool patch) {
    m_unitNotReady = platform::parseLeadingNumber<int>(thisField("Controller_Pref_Target_Num")).value_or(0) > 0;
    kxm59::CCodeLoadDlg::LoadOverScsi(path, file, patch);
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
    t.edit(code_load_ids::IDC_THIS_SERIAL, r(125, 8, 90, 12), ui::kReadOnly);
    t.edit(code_load_ids::IDC_OTHER_SERIAL, r(225, 8, 90, 12), ui::kReadOnly);
    t.label(kxwin::IDC_STATIC, "Current firmware revision:", r(10, 26, 110, 10));
    t.edit(code_load_ids::IDC_THIS_REVISION, r(125, 24, 90, 12), ui::kReadOnly);
    t.groupBox(kxwin::IDC_STATIC, "Specify Firmware File", r(10, 44, 310, 50));
    t.label(kxwin::IDC_STATIC, "Firmware file to load:", r(18, 58, 80, 10));
    t.edit(code_load_ids::IDC_FILE, r(100, 56, 150, 12));
    t.button(code_load_ids::IDC_BROWSE, "&Browse...", r(258, 55, 55, 14));
    t.button(code_load_ids::IDC_START_UPDATE, "&Start Update", r(258, 74, 55, 14));
    t.groupBox(kxwin::IDC_STATIC, "Update Status", r(10, 100, 310, 120));
    t.edit(code_load_ids::IDC_STATUS, r(18, 112, 294, 100), ui::kReadOnly | ui::kMultiLine);
    t.button(ui::IDCANCEL, "Cancel", r(200, 228, 55, 14));
    t.button(ui::IDHELP, "&Help", r(265, 228, 55, 14));
    ui::Resources::addDialog(std::move(t));
}

}  // namespace quenwick
