// What the link code does to the person in front of the program besides returning values:
// beeps, message boxes and the wait cursor. They go to the window system's user; a test
// puts its own recorder in their place.
#pragma once
#include <string>

namespace kxsession {

// Message-box buttons, icons and answers, in the system's numbering.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

class Effects {
public:
    virtual ~Effects() = default;
    virtual void Beep(int frequency, int durationMs) = 0;
    // Shown without an owner window; the answer is one of the box's buttons.
    virtual int MessageBox(const std::string& text, const std::string& title, unsigned style) = 0;
    virtual void WaitCursor(bool on) = 0;
    // The modeless "Subsystem Status" window `id`: opened, its title line or status text set,
    // closed.
    enum class StatusStep { Open, Title, Status, Close };
    virtual void StatusWindow(int id, StatusStep step, const std::string& text) {}
};

// Installs the effects (not owned); nullptr restores the default, which writes boxes to the
// standard error and answers OK.
void setEffects(Effects* effects);

void beep(int frequency, int durationMs);
int messageBox(const std::string& text, const std::string& title, unsigned style);

// The application's wait cursor for the life of the object.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

void statusWindow(int id, Effects::StatusStep step, const std::string& text);

}  // namespace kxsession
