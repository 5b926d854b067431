// Frame windows: the main window of a program (title, menu, tool bar, status bar, view) and
// the frame used while a document is active in place in a container.
#pragma once
#include <map>
#include <optional>
#include <string>

#include "platform/ui/bars.h"
#include "platform/ui/document.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"

namespace platform::ui {

// PreCreateWindow's style bit that adds the document's name to the title.
enum : unsigned { kAddToTitle = 0x8000 };

// The string the message pane shows while no menu item is highlighted.
enum : int { kIdleMessageId = 57345 };

struct CreateStruct {
    std::string className;
    unsigned style = kAddToTitle;
    Rect rect;
};

class FrameWindow : public Window {
public:
    FrameWindow();
    ~FrameWindow() override;

    // Creates the window: the menu and accelerators of the resource id, PreCreateWindow,
    // then OnCreate (which by default makes the view through OnCreateClient). false when
    // PreCreateWindow or OnCreate refused.
    [[nodiscard]] bool LoadFrame(int resourceId, CreateContext* context = nullptr);
    [[nodiscard]] virtual bool PreCreateWindow(CreateStruct& cs) { return true; }
    [[nodiscard]] virtual bool OnCreateClient(CreateContext& context);
    // The window class the frame was created with ("" for the platform's own).
    const std::string& windowClass() const { return className_; }
    unsigned createStyle() const { return createStyle_; }

    View* GetActiveView() const;
    void SetActiveView(View* view, bool notify = true);
    Document* GetActiveDocument() const;

    Menu* menu() { return menu_ ? &*menu_ : nullptr; }
    const Menu* menu() const { return menu_ ? &*menu_ : nullptr; }
    void setMenu(std::optional<Menu> m) { menu_ = std::move(m); }
    void setAccelerators(std::map<std::string, int> keys) { keys_ = std::move(keys); }

    void ShowWindow(int showCommand);
    void ActivateFrame(int showCommand = -1);
    bool isMinimized() const { return minimized_; }
    void RecalcLayout();
    int layoutCount() const { return layouts_; }
    // Destroys the window (OnDestroy runs); the main window's end ends the message loop.
    void DestroyWindow();
    void BeginWaitCursor();
    void EndWaitCursor();
    // The status bar's message pane.
    void SetMessageText(const std::string& text);
    // A command's prompt for the message pane: its string up to the line break (the text
    // behind it is the tool tip).
    virtual std::string GetMessageString(int id) const;
    // The idle text back in the message pane.
    void ShowIdleMessage();
    StatusBar* statusBar() const;
    ToolBar* toolBar() const;
    // Docking changes nothing here; the bar is shown where it is.
    void EnableDocking(unsigned sides) {}
    void DockControlBar(ToolBar* bar) {
        if (bar) bar->show(true);
    }

    // Commands go to the active view, then the frame, then the application.
    bool routeCommand(int id, CommandUpdate* update) override;
    // The frame's standard help commands, each ending in the application's help: Help Topics
    // and default help open its contents, F1 and Shift+F1 ask for context help.
    void routeStandardHelp();

    // What the user does: choose a menu command (refused when its update handler disables
    // it or nothing handles it), press a key of the accelerators, close the window.
    UserResult userCommand(int id);
    UserResult userKey(const std::string& keyName);
    UserResult userClose();
    // The user moves onto an item of the frame's menu (its prompt goes to the message pane,
    // enabled or not), and closes the menu again without choosing (the idle text comes back).
    UserResult userHighlightMenuItem(int id);
    UserResult userCloseMenu();
    // The highlighted item, 0 while the menu is closed.
    int trackingId() const { return tracking_; }

    std::string kindName() const override { return "frame"; }
    void describe(PictureWriter& out) const override;
    // The whole menu with each item's state as the update handlers give it.
    std::string menuPicture();

protected:
    int OnCreate() override;
    void OnClose() override;
    void OnDestroy() override;

private:
    std::string className_;
    unsigned createStyle_ = 0;
    std::optional<Menu> menu_;
    std::map<std::string, int> keys_;
    CreateContext* context_ = nullptr;
    int activeView_ = 0;
    bool minimized_ = false;
    int layouts_ = 0;
    int waits_ = 0;
    int tracking_ = 0;
};

// The frame of a document active in place inside a container's window.
class InPlaceFrame : public FrameWindow {
public:
    // Makes the tool bars in the container's frame; true when made.
    virtual bool OnCreateControlBars(FrameWindow* containerFrame, FrameWindow* containerDocument) { return true; }
    std::string kindName() const override { return "in-place frame"; }
};

}  // namespace platform::ui
