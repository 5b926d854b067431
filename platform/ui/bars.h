// The frame's bars: the tool bar (command buttons whose enable and check states come from the
// owner's update handlers) and the status bar (a message pane and further panes, owner-drawn
// ones drawn on a recording canvas).
#pragma once
#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/controls.h"

namespace platform::ui {

// The platform's ids of the standard bars.
enum : int { kToolBarId = 59392, kStatusBarId = 59393, kResizeBarId = 59401 };

class ToolBar : public Control {
public:
    // Bar styles: tool tips for the buttons, and their prompts in the frame's message pane.
    enum : unsigned { kToolTips = 0x0010, kFlyBy = 0x0800 };

    ToolBar() : Control(kToolBarId) {}
    // Becomes a child of the parent (a member object stays the caller's).
    [[nodiscard]] bool Create(Window* parent, int id = kToolBarId);
    // Buttons from a tool-bar resource; false when there is none.
    [[nodiscard]] bool LoadToolBar(int resourceId);
    void SetButtons(std::vector<int> commands) { buttons_ = std::move(commands); }
    const std::vector<int>& buttons() const { return buttons_; }
    // The window whose update handlers decide the buttons' states (the parent by default).
    void setOwner(Window* owner) { owner_ = owner; }
    Window* owner() const { return owner_ ? owner_ : parent(); }
    // Bar styles and docking change nothing here; they are kept for the picture.
    void SetBarStyle(unsigned style) { barStyle_ = style; }
    unsigned barStyle() const { return barStyle_; }
    void EnableDocking(unsigned sides) { docking_ = sides; }
    unsigned docking() const { return docking_; }

    // The user presses a button: the command goes to the owner when its handler enables it.
    UserResult userPress(int command);
    // The tip shown while the pointer rests on a button: the text behind the line break of the
    // command's string; empty without one or while the bar shows no tips.
    std::string toolTip(int command) const;

    std::string kindName() const override { return "toolbar"; }
    void describe(PictureWriter& out) const override;

private:
    std::vector<int> buttons_;
    Window* owner_ = nullptr;
    unsigned barStyle_ = 0;
    unsigned docking_ = 0;
};

// The bar an in-place frame shows to resize the item.
class ResizeBar : public Control {
public:
    ResizeBar() : Control(kResizeBarId) {}
    [[nodiscard]] bool Create(Window* parent, int id = kResizeBarId);
    std::string kindName() const override { return "resizebar"; }
};

// What an owner-drawn pane is given.
struct DrawItemRecord {
    int itemId = 0;  // the pane's index
    Rect rect;
    Canvas* canvas = nullptr;
};

class StatusBar : public Control {
public:
    enum : unsigned { kNoBorders = 0x100, kPopOut = 0x200, kStretch = 0x800, kOwnerDraw = 0x1000 };
    struct Pane {
        int id = 0;  // 0: the message pane (a separator indicator)
        unsigned style = 0;
        int width = 0;
        std::string text;
    };

    StatusBar() : Control(kStatusBarId) {}
    [[nodiscard]] bool Create(Window* parent, int id = kStatusBarId);
    // One pane per indicator; a pane's text is the string resource of its id.
    [[nodiscard]] bool SetIndicators(const std::vector<int>& ids);
    int paneCount() const { return static_cast<int>(panes_.size()); }
    bool SetPaneInfo(int index, int id, unsigned style, int width);
    const Pane& pane(int index) const { return panes_.at(static_cast<std::size_t>(index)); }
    bool SetPaneText(int index, const std::string& text);
    std::string paneText(int index) const;
    void SetMinHeight(int h) { minHeight_ = h; }
    int minHeight() const { return minHeight_; }
    // Draws an owner-drawn pane; the default draws nothing.
    virtual void DrawItem(DrawItemRecord& record) {}
    // What the pane shows: its text, or the operations its drawing records.
    std::string paneContent(int index) const;

    std::string kindName() const override { return "statusbar"; }
    void describe(PictureWriter& out) const override;

private:
    std::vector<Pane> panes_;
    int minHeight_ = 0;
};

}  // namespace platform::ui
