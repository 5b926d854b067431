#include "tests/support/test_support.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/base/paths.h"

namespace kxtest {

std::string root() { return platform::platformRoot(); }

std::string scratchFolder(const std::string& name) {
    std::string p = platform::joinPath(root(), "scratch/" + name);
    platform::ensureFolder(p);
    return p;
}

int freeTcpPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
    }
    close(fd);
    return port;
}

std::string builtProgram(const std::string& relative) {
    const char* dir = std::getenv("KX_TEST_BINARY_DIR");
    return platform::joinPath(dir ? dir : ".", relative);
}

ManualClockScope::ManualClockScope() { platform::setClock(&clock_); }
ManualClockScope::~ManualClockScope() { platform::setClock(nullptr); }

}  // namespace kxtest
