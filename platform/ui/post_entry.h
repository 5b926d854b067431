// The window system's one entry that code outside the program reaches: a shared library
// (tandle's message-driven sockets) posts a window message through it to the program's
// queue, as a window system's post would. Every program that links the window system has
// the entry in its dynamic symbol table, so the library finds it by name at run time and
// needs no window system of its own (which would be a second, unpumped queue).
#pragma once
#include <cstdint>

extern "C" {
// Posts msg with w and l to the window of that handle on the program's message queue.
void kx_ui_post_message(int windowHandle, int msg, std::intptr_t w, std::intptr_t l);
}

namespace platform::ui {

constexpr const char* kPostEntryName = "kx_ui_post_message";
using PostEntry = void (*)(int, int, std::intptr_t, std::intptr_t);

}  // namespace platform::ui
