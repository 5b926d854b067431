/*
 * Does its whole work in the constructor: the text is stored first, then `mode` alone decides
 * between silence, beep and box.
 */
#include "window/session/error_message.h"

#include "platform/ui/effects.h"

namespace kxwin {

CErrorMessage::CErrorMessage(const std::string& text, int /*code*/, int mode) : m_text(text) {
    if (mode == 0) return;
    platform::ui::beep(kBeepFrequency, kBeepMs);
    if (mode == 2)
        platform::ui::messageBox(nullptr, m_text, "An Error Occurred", platform::ui::MB_ICONERROR);
}

}  // namespace kxwin
