#include "cliterm/quenwick_view.h"

#include "cliterm/quenwick_frame.h"
#include "cliterm/quenwick_ids.h"
#include "cliterm/quenwick_session.h"
#include "platform/ui/controls.h"
#include "platform/ui/effects.h"
#include "platform/ui/resources.h"
#include "window/ui/applet_resources.h"

namespace quenwick {

namespace ui = platform::ui;
using namespace applet_form_ids;

namespace {

// The detail of a connection's error text: what stands between its first "[" and its last
// "]" (an agent's reply: its last "<", where its end marker begins); nothing when the closing
// mark is missing or stands before the "[".
std::string bracketedDetail(const std::string& error, bool agent) {
    const std::size_t open = error.find('[');
    const std::size_t from = open == std::string::npos ? 0 : open + 1;
    std::size_t to = agent ? error.rfind('<') : std::string::npos;
    // A refusal of the connection's own carries no end marker: its detail ends at the "]".
    if (to == std::string::npos || to < from) to = error.rfind(']');
    if (to == std::string::npos || to < from) return {};
    return error.substr(from, to - from);
}

// The text of a "Command Execution Error:" without a detail: the connection lost its line.
constexpr std::size_t kBareExecutionError = 27;

}  // namespace

CAppletView::CAppletView() : FormView(kxwin::IDD_APPLET_FORM) {
    onCommand(ui::IDOK, &CAppletView::OnEnter);
    onCommand(ID_CLEAR_SCREEN, &CAppletView::OnClearScreen);
    onCommand(kxwin::ID_VIEW_REFRESH, &CAppletView::OnRefresh);
    onCommand(kxwin::ID_DEVICE_ADD, &CAppletView::OnAddDevice);
    onCommand(kxwin::ID_CONTEXT_PROPERTIES, [] {});
}

CSubsystemSession* CAppletView::Session() const {
    CMainFrame* frame = CMainFrame::Get();
    return frame ? frame->Session() : nullptr;
}

void CAppletView::OnEnter() {
    CSubsystemSession* session = Session();
    if (!session) return;
    if (session->EnsureModifyAccess() != 0) return;
    const std::string command = itemText(IDC_COMMAND);
    const std::optional<std::string> reply = session->ExecuteTyped(command);
    if (reply && !reply->empty()) {
        switch (session->GetType()) {
        case kxwin::ConnectionType::Agent: {
            // The agent's end marker and the line feed behind it stay out.
            const std::size_t marker = reply->rfind('<');
            m_transcript += command + "\r\n" + reply->substr(0, marker);
            break;
        }
        case kxwin::ConnectionType::Scsi: m_transcript += command + "\r\n" + *reply; break;
        // The controller echoes the command on its serial line.
        case kxwin::ConnectionType::Serial: m_transcript += *reply; break;
        default: break;
        }
    } else {
        m_transcript += command + "\r\n";
        const std::string& error = session->GetErrorTextRaw();
        // A silent serial line is the loss the box speaks of, though the transport now names it.
        const bool silent = session->GetType() == kxwin::ConnectionType::Serial && session->GetTransport()->LastReplySilent();
        if (error.size() == kBareExecutionError || silent) {
            ui::messageBox(this, "Error - Possible communication loss with subsystem.",
                           ui::Resources::string(IDS_APP_TITLE), ui::MB_OK);
            return;
        }
        m_transcript += bracketedDetail(error, session->GetType() == kxwin::ConnectionType::Agent);
        m_transcript += "\r\n";
    }
    if (m_transcript.size() > kTranscriptLimit) m_transcript.erase(0, m_transcript.size() - kTranscriptLimit);
    ShowTranscript();
    setItemText(IDC_COMMAND, "");
}

void CAppletView::ShowTranscript() {
    ui::Edit& transcript = edit(IDC_TRANSCRIPT);
    transcript.setText(m_transcript);
    transcript.lineScroll(transcript.lineCount());
}

void CAppletView::OnClearScreen() {
    m_transcript.clear();
    setItemText(IDC_TRANSCRIPT, m_transcript);
}

void CAppletView::ClearCommandLine() { setItemText(IDC_COMMAND, ""); }

void CAppletView::OnRefresh() {
    if (CSubsystemSession* session = Session()) (void)session->Scan();
}

void CAppletView::OnAddDevice() {
    CSubsystemSession* session = Session();
    if (!session) return;
    if (ui::messageBox(this,
                       "Please insert the new devices into your system,\nthen press OK to have the controller scan "
                       "for these devices",
                       ui::Resources::string(IDS_APP_TITLE), ui::MB_OKCANCEL) != ui::IDOK)
        return;
    (void)session->ExecuteCommand("run config");
    (void)session->Scan();
}

void CAppletView::Layout(int cx, int cy) {
    if (ui::Window* command = findDescendant(IDC_COMMAND)) command->move(ui::Rect::xywh(7, 10, cx - 20, 20), true);
    if (ui::Window* transcript = findDescendant(IDC_TRANSCRIPT))
        transcript->move(ui::Rect::xywh(7, 30, cx - 20, cy - 40), true);
}

void CAppletView::OnSize(int cx, int cy) {
    FormView::OnSize(cx, cy);
    Layout(cx, cy);
}

void CAppletView::OnActivateView(bool activate, ui::View* activated, ui::View* deactivated) {
    Layout(clientRect().width(), clientRect().height());
    FormView::OnActivateView(activate, activated, deactivated);
}

}  // namespace quenwick
