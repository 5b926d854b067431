// The simple controls: static texts and icons, buttons (push, check box, radio), edits,
// progress bars and spin controls.
//
// Notifications follow the platform: a control tells its parent of a change the user
// makes; of changes the program makes, an edit's new text (EN_CHANGE), a list view's item
// states (LVN_ITEMCHANGED) and a tree view's selection (TVN_SELCHANGED) are told as well,
// so a page's filling flag sees the notifications its own filling causes. Setting a check
// mark or a combo or list selection from the program tells nothing, as on the platform.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/window.h"

namespace platform::ui {

class ImageList;

class Control : public Window {
public:
    using Window::Window;
    // Tells the parent; a notification raised while the control's own handler for it runs
    // is not passed on again (no endless loops through a handler that sets its control).
    void notifyParent(Notification n);
    void notifyParent(int code);

    // A user reaches a control that is enabled and visible, in a window that is.
    UserResult checkReachable(const char* action) const;
    std::string describeAs(const std::string& what) const;

private:
    int notifying_ = 0;
};

class StaticText : public Control {
public:
    using Control::Control;
    // An icon static shows an image of an image list.
    void setIcon(const ImageList* list, int index);
    const ImageList* iconList() const { return iconList_; }
    int iconIndex() const { return iconIndex_; }
    std::string kindName() const override { return iconList_ || isIcon_ ? "icon" : "static"; }
    void markIcon() { isIcon_ = true; }
    void describe(PictureWriter& out) const override;

private:
    const ImageList* iconList_ = nullptr;
    int iconIndex_ = -1;
    bool isIcon_ = false;
};

class Button : public Control {
public:
    enum class Kind { Push, DefaultPush, CheckBox, Radio, GroupBox };
    explicit Button(int id, std::string text = {}, Kind kind = Kind::Push, bool triState = false);

    Kind kind() const { return kind_; }
    // 0 unchecked, 1 checked, 2 indeterminate (tri-state boxes).
    int checked() const { return checked_; }
    // Program change: tells nothing. A radio button checked this way leaves the others.
    void setCheck(int state);
    // Begins a radio group (set from the template).
    void setGroupStart(bool on) { groupStart_ = on; }
    bool groupStart() const { return groupStart_; }
    // The radio buttons of this one's group, in order.
    std::vector<Button*> radioGroup() const;

    // The user presses it: a check box toggles, a radio button becomes the checked one of
    // its group; the parent hears BN_CLICKED.
    UserResult userClick();

    std::string kindName() const override;
    void describe(PictureWriter& out) const override;

private:
    Kind kind_;
    bool triState_;
    bool groupStart_ = false;
    int checked_ = 0;
};

class Edit : public Control {
public:
    explicit Edit(int id, unsigned style = 0);
    void setText(std::string_view text) override;

    // The most characters a user can type; 0 restores the platform's default.
    void limitText(int chars);
    int limit() const { return limit_; }
    void setReadOnly(bool on) { readOnly_ = on; }
    bool readOnly() const { return readOnly_; }
    bool password() const { return password_; }
    // Selects characters [start, end); end -1 means to the end.
    void setSel(int start, int end);
    int selStart() const { return selStart_; }
    int selEnd() const { return selEnd_; }
    bool allSelected() const;
    // A multi-line edit's lines (a line break starts the next; never fewer than one), and the
    // first line in view, which scrolling moves by whole lines within them.
    int lineCount() const;
    int firstVisibleLine() const { return firstVisible_; }
    void lineScroll(int lines);

    // The user replaces the whole text by typing; typing stops at the limit.
    UserResult userType(std::string_view text);

    std::string kindName() const override { return "edit"; }
    void describe(PictureWriter& out) const override;

    static constexpr int kDefaultLimit = 30000;

private:
    int limit_ = kDefaultLimit;
    bool readOnly_;
    bool password_;
    int selStart_ = 0;
    int selEnd_ = 0;
    int firstVisible_ = 0;
};

class ProgressBar : public Control {
public:
    using Control::Control;
    void setRange(int lower, int upper);
    int lower() const { return lower_; }
    int upper() const { return upper_; }
    // Returns the previous position.
    int setPos(int pos);
    int pos() const { return pos_; }
    void setStep(int step) { step_ = step; }
    int stepIt();
    std::string kindName() const override { return "progress"; }
    void describe(PictureWriter& out) const override;

private:
    int lower_ = 0;
    int upper_ = 100;
    int pos_ = 0;
    int step_ = 10;
};

// An up-down control; with a buddy edit it keeps the edit's text at its position.
class SpinControl : public Control {
public:
    explicit SpinControl(int id, bool buddyInt = true);
    void setBuddy(int buddyId) { buddyId_ = buddyId; }
    int buddyId() const { return buddyId_; }
    void setRange(int lower, int upper);
    int lower() const { return lower_; }
    int upper() const { return upper_; }
    // Returns the previous position; the buddy's text follows.
    int setPos(int pos);
    // The position; with a buddy, the number its text holds when it holds one in range.
    int pos() const;

    // The user clicks the arrows `steps` times (negative: down); the parent hears
    // UDN_DELTAPOS first, and the buddy's text changes.
    UserResult userStep(int steps);
    // The user brings it to a position (clamped to the range).
    UserResult userSetPos(int pos);

    std::string kindName() const override { return "spin"; }
    void describe(PictureWriter& out) const override;

private:
    Edit* buddy() const;
    int clamp(int v) const;
    int buddyId_ = 0;
    bool buddyInt_;
    int lower_ = 0;
    int upper_ = 100;
    int pos_ = 0;
};

}  // namespace platform::ui
