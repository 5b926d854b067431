// What the programs do to the person in front of them besides drawing: message boxes, beeps,
// the wait cursor, help requests, file dialogs, modal dialogs shown, windows brought to the
// front. Each is kept in the transcript, which tests read and the terminal user prints.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/types.h"

namespace platform::ui {

class Window;

enum class EffectKind {
    MessageBox,
    Dialog,       // a modal dialog or sheet was shown (text: caption, a: template id)
    Modeless,     // a modeless dialog was shown
    ContextMenu,  // a context menu was tracked (a: the command chosen, 0 for none)
    FileDialog,   // text: the chosen path, empty when cancelled
    Beep,         // a: frequency, b: duration in ms
    WaitCursor,   // a: 1 on, 0 off
    Help,         // file, a: command, b: data
    Activate,     // a window was brought to the front (text: its title)
    InPlace,      // OLE in-place activation and extent (text says what)
    Note,         // anything else a layer wants on record
};

struct Effect {
    EffectKind kind = EffectKind::Note;
    std::string text;
    std::string title;
    std::string file;
    unsigned style = 0;
    int a = 0;
    int b = 0;
    int ownerId = 0;       // the owner window's id (0 for none)
    std::string owner;     // the owner window's text
    int answer = 0;        // message box: the button pressed

    // One line, e.g. box "Error scanning subsystem." title "Tessaly" icon error buttons ok -> ok
    std::string describe() const;
};

class Transcript {
public:
    static void add(Effect e);
    static std::vector<Effect> all();
    static std::vector<Effect> of(EffectKind kind);
    static std::vector<Effect> boxes() { return of(EffectKind::MessageBox); }
    // The last message box, if any.
    static std::optional<Effect> lastBox();
    static void clear();
    // Every effect, one line each.
    static std::string text();
};

// A message box: the user answers with one of the box's buttons (IDOK, IDYES, ...).
int messageBox(Window* owner, const std::string& text, const std::string& title,
               unsigned style = MB_OK);
// Button and icon words as the transcript writes them ("ok", "yesno", "error", ...).
std::string buttonsName(unsigned style);
std::string iconName(unsigned style);
std::string answerName(int answer);
// The answer named by a word ("ok", "yes", ...), or 0.
[[nodiscard]] int answerFromName(const std::string& word);
// Whether the box's buttons include this answer.
[[nodiscard]] bool boxOffers(unsigned style, int answer);

void beep(int frequency, int durationMs);

void beginWaitCursor();
void endWaitCursor();
// How many begin calls are not yet ended.
int waitCursorDepth();
// The wait cursor for as long as the object lives.
class WaitCursor {
public:
    WaitCursor() { beginWaitCursor(); }
    ~WaitCursor() { endWaitCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A help request: WinHelp's file, command and data.
void winHelp(Window* owner, const std::string& file, unsigned command, unsigned long data);

struct FileDialogRequest {
    bool open = true;               // open or save form
    std::string defaultExtension;   // "cfg"
    std::string fileName;           // initial name, "*.cfg"
    std::string filter;             // "Config files (*.cfg)|*.cfg|All Files (*.*)|*.*||"
    bool hideReadOnly = false;
    bool overwritePrompt = false;
    Window* owner = nullptr;
};
// The path the user chose (the default extension added when the name has none), or
// nothing when cancelled.
[[nodiscard]] std::optional<std::string> fileDialog(const FileDialogRequest& request);

// Brings a window to the front (restoring it when minimised); recorded.
void activateWindow(Window* w);

}  // namespace platform::ui
