// Internal: how the socket calls reach the poll threads of SocketNotifier (a receive or
// accept lets the next notice through; a close ends the watch).
#pragma once
#include "platform/net/net.h"

namespace platform::net::detail {

enum RearmKind { kRearmRead = 1, kRearmAccept = 2 };

void rearmWatchedSocket(Socket s, RearmKind kind);
void forgetWatchedSocket(Socket s);

}  // namespace platform::net::detail
