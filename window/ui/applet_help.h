// Help requests of the program's dialogs: F1 in a connection or security dialog opens the
// general help file's ">proc" window; the other dialogs open the window help file. Both paths
// come from the main frame's look-up object.
#pragma once

namespace platform::ui {
class Window;
}

namespace kxwin {

// The general help file + ">proc", context help at `context`, for `owner`.
void openGeneralHelp(platform::ui::Window* owner, int context);
// The window help file at `context`, owned by the main frame.
void openWindowHelp(int context);

}  // namespace kxwin
