// Records the beeps, message boxes and wait cursor of the link code for one test, and
// answers boxes from a list (OK when the list is empty).
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "window/session/session_effects.h"

namespace kxtest {

class RecordingEffects : public kxsession::Effects {
public:
    struct Box {
        std::string text, title;
        unsigned style;
    };
    struct Tone {
        int frequency, durationMs;
    };

    RecordingEffects() { kxsession::setEffects(this); }
    ~RecordingEffects() override { kxsession::setEffects(nullptr); }

    void Beep(int frequency, int durationMs) override { beeps.push_back({frequency, durationMs}); }
    int MessageBox(const std::string& text, const std::string& title, unsigned style) override {
        boxes.push_back({text, title, style});
        if (onBox) onBox();
        if (answers.empty()) return kxsession::IDOK;
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    void WaitCursor(bool on) override {
        depth += on ? 1 : -1;
        if (on) ++waitCursors;
    }

    void StatusWindow(int, StatusStep step, const std::string& text) override {
        if (step == StatusStep::Open) ++statusOpen;
        if (step == StatusStep::Close) --statusOpen;
        if (step == StatusStep::Title || step == StatusStep::Status) statusTexts.push_back(text);
    }

    std::vector<Box> boxes;
    std::vector<Tone> beeps;
    std::deque<int> answers;
    std::function<void()> onBox;  // runs while a box is up
    int depth = 0;
    int waitCursors = 0;
    int statusOpen = 0;  // status windows open now
    std::vector<std::string> statusTexts;
};

}  // namespace kxtest
