// Quenwick's only view: a form with a one-line command entry (1122) over a transcript
// (1121). Enter runs the typed command over the frame's connection object and appends the
// command and the reply by the connection's rule; the view also clears the transcript and
// rescans the subsystem (Refresh, Add Device). The transcript keeps its last 65,536
// characters.
#pragma once

#include <string>

#include "platform/ui/document.h"

namespace quenwick {

class CMainFrame;
class CSubsystemSession;

class CAppletView : public platform::ui::FormView {
public:
    static constexpr std::size_t kTranscriptLimit = 65536;

    CAppletView();

    // Enter (IDOK without a control).
    void OnEnter();
    void OnClearScreen();
    void OnRefresh();
    void OnAddDevice();
    // Places the command line and the transcript in a client area of that size.
    void Layout(int cx, int cy);
    // Empties the command line (after a new connection).
    void ClearCommandLine();

    const std::string& TranscriptText() const { return m_transcript; }

    void OnActivateView(bool activate, platform::ui::View* activated, platform::ui::View* deactivated) override;

protected:
    void OnSize(int cx, int cy) override;

private:
    // The frame's connection object; null while there is none.
    CSubsystemSession* Session() const;
    // The transcript text into control 1121, its end in view.
    void ShowTranscript();

    std::string m_transcript;
};

}  // namespace quenwick
