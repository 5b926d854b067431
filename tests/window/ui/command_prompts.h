// What the window programs say about their commands and in the texts they share: the view's
// command prompts in the program's strings, shown in the message pane while a menu item is
// highlighted and as a tool-bar button's tip; the device selection page's heading and the
// code load dialog's log label.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/frame.h"
#include "platform/ui/resources.h"
#include "window/ui/add_virtual_disk_sheet.h"
#include "window/ui/applet_resources.h"
#include "window/ui/code_load_dlg.h"

namespace kxtest {

struct CommandPrompt {
    int command;
    std::string status;
    std::string tip;  // empty: the command has none
};

// Every command of the view's table that has a prompt, and the configuration file's commands.
inline const std::vector<CommandPrompt>& commandPrompts() {
    using namespace kxwin;
    static const std::vector<CommandPrompt> table = {
        {ID_CONTEXT_LOCATE, "Activate location indicators on devices", ""},
        {ID_CONTEXT_PROPERTIES, "Display current selected properties", ""},
        {ID_VIEW_LARGE_ICONS, "Large Icon", "Large Icon"},
        {ID_VIEW_SMALL_ICONS, "Small Icon", "Small Icon"},
        {ID_VIEW_LIST, "List", "List"},
        {ID_VIEW_DETAILS, "Details", "Details"},
        {ID_VIEW_REFRESH, "Rescan and refresh view of subsystem", "Refresh views"},
        {ID_DEVICE_ADD, "Add Device", "Add Device"},
        {ID_VIRTUAL_DISK_DELETE, "Delete Selected Devices", "Delete Device"},
        {ID_VIEW_GRID, "Set view to grid", "Grid View"},
        {ID_VIEW_CABINET, "Set view to cabinet", "Cabinet View"},
        {ID_MAKE_SPARE, "Make a spare from an availabe device", ""},
        {ID_VIEW_LEGEND, "Show legend", ""},
        {ID_SECURITY_VIEW_ONLY, "Set to READ ONLY mode", ""},
        {ID_SECURITY_MAKE_CHANGES, "Set to MODIFY subsystem mode", ""},
        {ID_REMOVE_MEMBER, "Remove selected member device from a Virtual Disk", ""},
        {ID_REMOVE_SPARE, "Remove spare, make device available", ""},
        {ID_CHANGE_VIEW, "Select to change default views", ""},
        {ID_CONFIG_SAVE, "Save current controller configuration to file", ""},
        {ID_CONFIG_SAVE_INPLACE, "Save current controller configuration to file", ""},
        {ID_CONFIG_OPEN, "Open controller configuration file for viewing", ""},
        {ID_CONFIG_LOAD, "Restore controller configuration from file", ""},
        {ID_CONFIG_LOAD_INPLACE, "Restore controller configuration from file", ""},
    };
    return table;
}

// The running program's strings hold each prompt: the status text, and after a line break
// the tip where there is one.
inline void expectCommandPromptStrings() {
    for (const CommandPrompt& c : commandPrompts()) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(platform::ui::Resources::string(c.command), c.tip.empty() ? c.status : c.status + "\n" + c.tip);
    }
}

// The user moves over the menu: each item of the table that the frame's menu holds shows its
// status text in the message pane, and closing the menu brings the idle text back. Each
// tool-bar button of the table shows its tip.
inline void expectPromptsShown(platform::ui::FrameWindow& frame) {
    ASSERT_NE(frame.statusBar(), nullptr);
    ASSERT_NE(frame.menu(), nullptr);
    const std::string idle = frame.statusBar()->paneText(0);
    EXPECT_EQ(idle, "Ready");
    int highlighted = 0;
    for (const CommandPrompt& c : commandPrompts()) {
        if (!frame.menu()->find(c.command)) continue;
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(frame.userHighlightMenuItem(c.command));
        EXPECT_EQ(frame.statusBar()->paneText(0), c.status);
        ++highlighted;
    }
    EXPECT_GE(highlighted, 15);
    ASSERT_TRUE(frame.userCloseMenu());
    EXPECT_EQ(frame.statusBar()->paneText(0), idle);
    EXPECT_FALSE(frame.userCloseMenu());

    platform::ui::ToolBar* bar = frame.toolBar();
    ASSERT_NE(bar, nullptr);
    int tips = 0;
    for (const CommandPrompt& c : commandPrompts()) {
        const auto& buttons = bar->buttons();
        if (std::find(buttons.begin(), buttons.end(), c.command) == buttons.end()) continue;
        EXPECT_EQ(bar->toolTip(c.command), c.tip) << c.command;
        tips += c.tip.empty() ? 0 : 1;
    }
    EXPECT_GE(tips, 5);
}

// Whether the dialog template holds a control with exactly this text.
inline bool templateHolds(int templateId, const std::string& text) {
    const platform::ui::DialogTemplate* t = platform::ui::Resources::dialog(templateId);
    if (!t) return false;
    for (const platform::ui::ControlEntry& c : t->controls())
        if (c.text == text) return true;
    return false;
}

// The device selection page's heading, and the code load dialog's log labelled as the
// program's own.
inline void expectSharedTexts(const std::string& codeLoadLabel) {
    EXPECT_TRUE(templateHolds(kxwin::IDD_AVD_SELECT_DEVICES,
                              "Select the available storage for creation of the new virtual disk."));
    EXPECT_TRUE(templateHolds(kxwin::CCodeLoadDlg::kTemplateId, codeLoadLabel));
    for (const char* other : {"Code Load Status", "Code Load/Patch Status"}) {
        if (codeLoadLabel != other) {
            EXPECT_FALSE(templateHolds(kxwin::CCodeLoadDlg::kTemplateId, other)) << other;
        }
    }
}

}  // namespace kxtest
