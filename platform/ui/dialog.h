// Dialogs, modal and modeless, built from a dialog template, with the data exchange between
// a dialog's members and its controls.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/list_view.h"
#include "platform/ui/resources.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/window.h"

namespace platform::ui {

class Dialog;

// One run of a dialog's DoDataExchange: to the controls (load) or from them (save and
// validate). A failed check shows its box, puts the focus on the control, and ends the
// exchange: UpdateData then returns false.
class DataExchange {
public:
    DataExchange(Window& host, bool save) : dialog_(host), save_(save) {}
    bool saving() const { return save_; }
    bool failed() const { return failed_; }
    Window& host() { return dialog_; }

    void text(int id, std::string& value);
    void text(int id, int& value);    // "Please enter an integer." when it is not one
    void text(int id, long& value);
    void check(int id, int& value);
    // The index in the radio group that begins with firstId of the checked button (-1: none).
    void radio(int firstId, int& value);
    void comboIndex(int id, int& value);
    // Load: an editable box gets the text, a list selects the first item beginning with it.
    void comboText(int id, std::string& value);
    void listIndex(int id, int& value);
    void listText(int id, std::string& value);
    // Binds a member pointer to the control (of that type) with the id.
    template <class T>
    void control(int id, T*& member) {
        if (failed_) return;
        member = dynamic_cast<T*>(find(id));
        last_ = id;
    }

    // Checks of the value exchanged last (with its control).
    void maxChars(const std::string& value, int chars);  // load: also limits typing
    void minMax(long value, long lo, long hi);
    // Shows the box and ends the exchange.
    void fail(const std::string& message);

private:
    Window* find(int id);
    Window& dialog_;
    bool save_;
    bool failed_ = false;
    int last_ = 0;
};

// The windows that are up as top-level windows (frames, dialogs), in the order they came.
class Desktop {
public:
    static std::vector<Window*> windows();
    static void add(Window* w);
    static void remove(Window* w);
    // The modal dialogs that run, innermost last.
    static std::vector<Dialog*> modalStack();
    static void pushModal(Dialog* d);
    static void popModal(Dialog* d);
    // Every top-level window's picture, one after the other.
    static std::string picture();
};

class Dialog : public Window {
public:
    explicit Dialog(int templateId, Window* owner = nullptr);
    explicit Dialog(DialogTemplate tmpl, Window* owner = nullptr);
    ~Dialog() override;

    int templateId() const { return tmpl_.id(); }
    const DialogTemplate& dialogTemplate() const { return tmpl_; }
    Window* owner() const { return owner_; }
    void setOwner(Window* owner) { owner_ = owner; }

    // Creates the window, runs OnInitDialog, hands the dialog to the user and returns the
    // result it ended with (IDCANCEL when the user left it open).
    [[nodiscard]] virtual int DoModal();
    // Modeless: creates the window and shows it; false when creation failed.
    [[nodiscard]] bool Create(Window* owner = nullptr);
    void DestroyWindow();
    void EndDialog(int result);
    bool isModal() const { return modal_; }
    // Paints at once; a shown modeless dialog's new picture goes to the user, who may be
    // waiting for the program to finish what it is doing.
    void updateWindow();
    bool hasEnded() const { return ended_; }
    int result() const { return result_; }

    // What the user does to the dialog as a whole.
    UserResult userOk();
    UserResult userCancel();
    virtual UserResult userHelp();
    // Presses a button of the dialog by id.
    UserResult userPress(int buttonId);

    std::string kindName() const override { return "dialog"; }
    void describe(PictureWriter& out) const override;

    // "dialog 132 \"Connection Selection\"".
    std::string title() const override;

protected:
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    bool routeCommand(int id, CommandUpdate* update) override;
    bool OnNotify(Notification& n) override;
    void OnClose() override { OnCancel(); }

    // Creates the window and its controls and runs OnInitDialog (used by DoModal, Create
    // and property sheets for their pages).
    bool createWindow();
    void destroyWindow();

private:
    void buildControls();

    DialogTemplate tmpl_;
    Window* owner_ = nullptr;
    bool modal_ = false;
    bool ended_ = false;
    int result_ = 0;
};

// Makes the controls of a template as children of a window (dialogs, form views, pages).
void buildTemplateControls(Window& parent, const DialogTemplate& tmpl);
std::unique_ptr<Window> makeControl(const ControlEntry& entry);

// A program fault the window system notices (a missing control, a command on a dead window):
// reported here; the default handler writes it to standard error.
void reportMisuse(const std::string& what);
void setMisuseHandler(std::function<void(const std::string&)> handler);

}  // namespace platform::ui
