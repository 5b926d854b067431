/*
 * Passes user-visible effects to one process-wide receiver, loading the atomic pointer once per
 * call so that the test and the use see the same object. Without a receiver only messageBox still
 * acts.
 */
#include "window/session/session_effects.h"

#include <atomic>
#include <cstdio>

namespace kxsession {
namespace {
std::atomic<Effects*> g_effects{nullptr};
}

void setEffects(Effects* effects) { g_effects = effects; }

void beep(int frequency, int durationMs) {
    if (Effects* e = g_effects.load()) e->Beep(frequency, durationMs);
}

int messageBox(const std::string& text, const std::string& title, unsigned style) {
    if (Effects* e = g_effects.load()) return e->MessageBox(text, title, style);
    std::fprintf(stderr, "[%s] %s\n", title.c_str(), text.c_str());
    // The low four bits hold the buttons: MB_YESNO with MB_ICONWARNING is 0x34, masked to 4, which
    // answers IDYES.
    return (style & 0xF) == MB_YESNO ? IDYES : IDOK;
}

void statusWindow(int id, Effects::StatusStep step, const std::string& text) {
    if (Effects* e = g_effects.load()) e->StatusWindow(id, step, text);
}

WaitCursor::WaitCursor() {
    if (Effects* e = g_effects.load()) e->WaitCursor(true);
}

WaitCursor::~WaitCursor() {
    if (Effects* e = g_effects.load()) e->WaitCursor(false);
}

}  // namespace kxsession
