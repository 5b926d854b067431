#include "window/session/error_message.h"

#include "window/session/session_effects.h"

CErrorMessage::CErrorMessage(const std::string& text, int /*code*/, int mode) : m_text(text) {
    if (mode == 0) return;
    kxsession::beep(kBeepFrequency, kBeepMs);
    if (mode == 2)
        kxsession::messageBox(m_text, "An Error Occurred", kxsession::MB_ICONERROR);
}
