// harnock: the agent's socket layer for other programs, as a shared library. The same
// operations, texts and event reports as the agent's own, without the agent's look-up
// lock: callers serialise host and service look-ups themselves.
#pragma once

extern "C" {

[[nodiscard]] int socketCreateByService(const char* service, const char* protocol);
// *port 0: binds the first free port from 1025 to 4999 and stores it in *port.
[[nodiscard]] int socketCreateByPort(int* port, const char* protocol);
[[nodiscard]] int socketConnectByService(const char* host, const char* service);
[[nodiscard]] int socketConnectByPort(const char* host, int port);
// *peerName gets a heap copy of the peer's official host name (free it with free());
// address (at least 16 characters) gets its dotted address.
[[nodiscard]] int socketAccept(int listening, char** peerName, char* address);
int socketClose(int s);
[[nodiscard]] int socketRead(int s, char* buffer, int size);
int socketWrite(int s, const char* data, int length);

[[nodiscard]] int endianLittle(int value);
void endianSwap(void* buffer, int width, int count);

}
