// An error report made at the point of failure and dropped right after: mode 0 only keeps the
// text; any other mode sounds a beep of 240 Hz for 500 ms; mode 2 also shows the text in a
// box titled "An Error Occurred" with the error icon and no owner window.
#pragma once
#include <string>

namespace kxwin {

class CErrorMessage {
public:
    static constexpr int kBeepFrequency = 240;
    static constexpr int kBeepMs = 500;

    CErrorMessage(const std::string& text, int code, int mode);

    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};

}  // namespace kxwin
