/*
 * Keeps a transcript of what the program shows the user, and gets the answers to message boxes and
 * file dialogs from the current user. Each call here that shows something fills an Effect and
 * appends it through Transcript::add; Effect::describe turns one into a line of text. One mutex
 * guards both the list and the wait cursor depth. It is not recursive, so code here lets go of it
 * before calling another function that takes it.
 */
#include "platform/ui/effects.h"

#include <mutex>

#include "platform/base/exit.h"

#include "platform/ui/user.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace {
std::mutex g_m;
// Built on first use, so an effect can be recorded even while globals of other files are being
// initialized. Callers hold g_m.
std::vector<Effect>& effects() {
    static std::vector<Effect> v;
    return v;
}
// Count of wait cursor begins not yet ended, guarded by g_m.
int g_waitDepth = 0;

// Notes the window's id and text as they are at the time of the effect. Without an owner both
// fields keep their defaults.
void setOwner(Effect& e, Window* owner) {
    if (!owner) return;
    e.ownerId = owner->id();
    e.owner = owner->text();
}
}  // namespace

std::string buttonsName(unsigned style) {
    // The mask drops the icon and other bits, so only the button set decides.
    switch (style & kMessageBoxButtonMask) {
    case MB_OK: return "ok";
    case MB_OKCANCEL: return "okcancel";
    case MB_ABORTRETRYIGNORE: return "abortretryignore";
    case MB_YESNOCANCEL: return "yesnocancel";
    case MB_YESNO: return "yesno";
    case MB_RETRYCANCEL: return "retrycancel";
    }
    return "ok";
}

std::string iconName(unsigned style) {
    switch (style & kMessageBoxIconMask) {
    case MB_ICONERROR: return "error";
    case MB_ICONQUESTION: return "question";
    case MB_ICONWARNING: return "warning";
    case MB_ICONINFORMATION: return "information";
    }
    return "none";
}

std::string answerName(int answer) {
    switch (answer) {
    case IDOK: return "ok";
    case IDCANCEL: return "cancel";
    case IDABORT: return "abort";
    case IDRETRY: return "retry";
    case IDIGNORE: return "ignore";
    case IDYES: return "yes";
    case IDNO: return "no";
    }
    // Dialog results go through here too and can be any number; one without a name is written as
    // digits.
    return std::to_string(answer);
}

int answerFromName(const std::string& w) {
    if (w == "ok") return IDOK;
    if (w == "cancel") return IDCANCEL;
    if (w == "abort") return IDABORT;
    if (w == "retry") return IDRETRY;
    if (w == "ignore") return IDIGNORE;
    if (w == "yes") return IDYES;
    if (w == "no") return IDNO;
    // 0 stands for an unknown word. No box offers it, so messageBox would replace it with the
    // box's fallback answer. The match is exact, in lower case.
    return 0;
}

bool boxOffers(unsigned style, int answer) {
    switch (style & kMessageBoxButtonMask) {
    case MB_OK: return answer == IDOK;
    case MB_OKCANCEL: return answer == IDOK || answer == IDCANCEL;
    case MB_ABORTRETRYIGNORE: return answer == IDABORT || answer == IDRETRY || answer == IDIGNORE;
    case MB_YESNOCANCEL: return answer == IDYES || answer == IDNO || answer == IDCANCEL;
    case MB_YESNO: return answer == IDYES || answer == IDNO;
    case MB_RETRYCANCEL: return answer == IDRETRY || answer == IDCANCEL;
    }
    return false;
}

// The fields a, b, style and text change meaning with the kind, so whoever fills an Effect must
// follow the layout read here. As an example, beep(440, 200) stores a = 440 and b = 200 and reads
// "beep 440 Hz 200 ms".
std::string Effect::describe() const {
    switch (kind) {
    case EffectKind::MessageBox:
        return "box " + quoted(text) + " title " + quoted(title) + " icon " + iconName(style) +
               " buttons " + buttonsName(style) + (ownerId || !owner.empty() ? " owner " + quoted(owner) : "") +
               " -> " + answerName(answer);
    case EffectKind::Dialog:
        return "dialog " + std::to_string(a) + " " + quoted(text) + " -> " + answerName(answer);
    case EffectKind::Modeless:
        return "modeless " + std::to_string(a) + " " + quoted(text);
    case EffectKind::ContextMenu:
        // Here b is the first coordinate and style the second, cast back to int so that a negative
        // one prints as negative. a is the chosen command, with 0 for none.
        return "menu at " + std::to_string(b) + "," + std::to_string(static_cast<int>(style)) +
               " -> " + (a ? std::to_string(a) : std::string("none"));
    case EffectKind::FileDialog:
        // An empty text means the user chose no file.
        return std::string(a ? "open" : "save") + " file " + quoted(title) + " -> " +
               (text.empty() ? std::string("cancel") : quoted(text));
    case EffectKind::Beep:
        return "beep " + std::to_string(a) + " Hz " + std::to_string(b) + " ms";
    case EffectKind::WaitCursor:
        return a ? "wait cursor on" : "wait cursor off";
    case EffectKind::Help:
        return "help " + quoted(file) + " command " + std::to_string(a) + " data " + std::to_string(b);
    case EffectKind::Activate:
        return "activate " + quoted(text);
    case EffectKind::InPlace:
        return "in-place " + text;
    case EffectKind::Note:
        return "note " + text;
    }
    return text;
}

void Transcript::add(Effect e) {
    std::lock_guard lk(g_m);
    effects().push_back(std::move(e));
}

// Hands out a copy made under the lock, so the caller can walk it while other threads go on
// adding.
std::vector<Effect> Transcript::all() {
    std::lock_guard lk(g_m);
    return effects();
}

std::vector<Effect> Transcript::of(EffectKind kind) {
    std::lock_guard lk(g_m);
    std::vector<Effect> r;
    for (const auto& e : effects())
        if (e.kind == kind) r.push_back(e);
    return r;
}

std::optional<Effect> Transcript::lastBox() {
    auto b = boxes();
    if (b.empty()) return std::nullopt;
    return b.back();
}

void Transcript::clear() {
    std::lock_guard lk(g_m);
    effects().clear();
}

std::string Transcript::text() {
    std::string r;
    // Goes through all() without holding g_m: all() locks it itself, and a lock held here would
    // deadlock.
    for (const auto& e : all()) r += e.describe() + "\n";
    return r;
}

int messageBox(Window* owner, const std::string& text, const std::string& title, unsigned style) {
    MessageBoxRequest req{text, title, style, owner};
    // A program that has asked to end shows no more boxes: each closes unanswered.
    const bool ending = platform::programEnd().has_value();
    // The user is asked before the box is recorded, so effects that happen while it is up come
    // earlier in the transcript.
    int answer = ending ? IDCANCEL : currentUser().messageBox(req);
    // A user cannot press a button the box does not have; the box's own close goes to Cancel
    // where it has one, else to its only or first button.
    if (!boxOffers(style, answer)) {
        switch (style & kMessageBoxButtonMask) {
        case MB_OK: answer = IDOK; break;
        case MB_YESNO: answer = IDNO; break;
        case MB_ABORTRETRYIGNORE: answer = IDABORT; break;
        // The other button sets, OK/Cancel, Yes/No/Cancel and Retry/Cancel, all have a Cancel
        // button.
        default: answer = IDCANCEL;
        }
    }
    // A box closed because the program is ending leaves no record, yet its answer is still one of
    // its own buttons: a Yes/No box gives IDNO.
    if (ending) return answer;
    Effect e;
    e.kind = EffectKind::MessageBox;
    e.text = text;
    e.title = title;
    e.style = style;
    e.answer = answer;
    setOwner(e, owner);
    Transcript::add(std::move(e));
    return answer;
}

void beep(int frequency, int durationMs) {
    Effect e;
    e.kind = EffectKind::Beep;
    e.a = frequency;
    e.b = durationMs;
    Transcript::add(std::move(e));
}

// Calls nest, and only the outermost pair is recorded. Two begins and two ends take the depth
// through 1, 2, 1, 0 and add one "on" and one "off".
void beginWaitCursor() {
    int depth;
    {
        std::lock_guard lk(g_m);
        depth = ++g_waitDepth;
    }
    // Tests the copy taken under the lock, since Transcript::add needs the lock free.
    if (depth == 1) {
        Effect e;
        e.kind = EffectKind::WaitCursor;
        e.a = 1;
        Transcript::add(std::move(e));
    }
}

void endWaitCursor() {
    int depth;
    {
        std::lock_guard lk(g_m);
        // An end without a begin is ignored, which keeps the depth from going below zero and adds
        // no stray "off".
        if (g_waitDepth == 0) return;
        depth = --g_waitDepth;
    }
    if (depth == 0) {
        Effect e;
        e.kind = EffectKind::WaitCursor;
        e.a = 0;
        Transcript::add(std::move(e));
    }
}

int waitCursorDepth() {
    std::lock_guard lk(g_m);
    return g_waitDepth;
}

// Only records the request; command and data are narrowed to int for the record.
void winHelp(Window* owner, const std::string& file, unsigned command, unsigned long data) {
    Effect e;
    e.kind = EffectKind::Help;
    e.file = file;
    e.a = static_cast<int>(command);
    e.b = static_cast<int>(data);
    setOwner(e, owner);
    Transcript::add(std::move(e));
}

std::optional<std::string> fileDialog(const FileDialogRequest& request) {
    std::optional<std::string> path = currentUser().chooseFile(request);
    if (path && !request.defaultExtension.empty()) {
        // Looks for a dot in the last path part only, so one in a folder name does not count. With
        // the default extension "txt", "/a.b/report" becomes "/a.b/report.txt", while
        // "/a/report.csv" stays as it is.
        const auto slash = path->find_last_of('/');
        const std::string base = slash == std::string::npos ? *path : path->substr(slash + 1);
        if (base.find('.') == std::string::npos) *path += "." + request.defaultExtension;
    }
    Effect e;
    e.kind = EffectKind::FileDialog;
    e.a = request.open ? 1 : 0;
    // The title field carries the filter, which is what describe prints for a file dialog; the
    // suggested name goes into file.
    e.title = request.filter;
    e.file = request.fileName;
    // A cancelled dialog is stored as empty text, while the caller gets nullopt.
    e.text = path.value_or("");
    setOwner(e, request.owner);
    Transcript::add(std::move(e));
    return path;
}

void activateWindow(Window* w) {
    // A null window is neither shown nor recorded.
    if (!w) return;
    w->show(true);
    Effect e;
    e.kind = EffectKind::Activate;
    e.text = w->text();
    e.ownerId = w->id();
    Transcript::add(std::move(e));
}

}  // namespace platform::ui
