// The explanation of a socket error number that the program shows when it loses the host
// agent or cannot reach it: "TCP Error: <number> - " with the error's name, a headline and
// mostly an explanation; some name the host. A number without a text gives an empty text.
#pragma once
#include <string>

std::string SocketErrorText(int error, const std::string& host);
