// The image transfer of a code load: 16 MiB sent to torvel by request 211 on loopback, against
// a plain TCP copy of the same bytes into a temporary file. Prints both rates and their ratio;
// the aim is a ratio of at least 0.8.
//
//   codeload_bench [--mib N]
//
// Runs in a platform root of its own (a temporary folder) with one emulated subsystem.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/agent_bench.h"
#include "platform/net/net.h"

namespace {

namespace net = platform::net;
using Clock = std::chrono::steady_clock;
constexpr std::size_t kPiece = 65'536;

bool sendPieces(int s, const std::string& image) {
    for (std::size_t at = 0; at < image.size(); at += kPiece) {
        const std::size_t n = std::min(kPiece, image.size() - at);
        if (net::sendAll(s, image.data() + at, n) != static_cast<long>(n)) return false;
    }
    return true;
}

// The plain copy: a listener writing what it receives into a temporary file. Seconds taken.
double plainCopy(const std::string& image) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listener, 1);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);
    const auto t0 = Clock::now();
    std::thread receiver([&] {
        const int s = ::accept(listener, nullptr, nullptr);
        std::FILE* f = std::tmpfile();
        std::vector<char> buffer(kPiece + 1);
        std::size_t total = 0;
        while (total < image.size()) {
            const ssize_t n = ::recv(s, buffer.data(), kPiece, 0);
            if (n <= 0) break;
            std::fwrite(buffer.data(), 1, static_cast<std::size_t>(n), f);
            total += static_cast<std::size_t>(n);
        }
        std::fflush(f);
        std::fclose(f);
        ::close(s);
    });
    const int s = net::connectTcp("127.0.0.1", port);
    sendPieces(s, image);
    receiver.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    net::closeSocket(s);
    ::close(listener);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    long mib = 16;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--mib") == 0) mib = std::atol(argv[i + 1]);
    if (mib < 1 || mib > 16) {
        std::fprintf(stderr, "usage: codeload_bench [--mib N] (1 to 16)\n");
        return 1;
    }
    const std::string image(static_cast<std::size_t>(mib) << 20, 'k');
    double agentSeconds = 0;
    {
        // The agent and the emulator end before the plain copy runs.
        kxbench::AgentOverEmulator bench;
        if (!bench.start()) return 2;
        const int s = bench.login(2);
        if (s < 0) return 3;
        const std::string request = "211|" + std::string(kxbench::AgentOverEmulator::kSubsystem) + "|bench.img:" +
                                    std::to_string(kPiece) + "\n";
        const auto t0 = Clock::now();
        auto begin = kxbench::request(s, request);
        if (begin && begin->starts_with("Begin file transfer") && sendPieces(s, image) &&
            net::sendAll(s, "<EoM>\n", 6) == 6) {
            auto done = kxbench::readReply(s);
            agentSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
            const bool loaded = done && done->starts_with("Success.");
            if (!loaded) std::fprintf(stderr, "transfer failed: %s\n", done.value_or("no reply").c_str());
            net::closeSocket(s);
            if (!loaded) return 3;
        } else {
            std::fprintf(stderr, "request failed: %s\n", begin.value_or("-").c_str());
            net::closeSocket(s);
            return 3;
        }
    }

    const double plainSeconds = plainCopy(image);
    const double mb = static_cast<double>(image.size()) / (1 << 20);
    std::printf("image                 %.0f MiB in %zu-byte pieces\n", mb, kPiece);
    std::printf("request 211 to torvel %.1f MiB/s (%.3f s)\n", mb / agentSeconds, agentSeconds);
    std::printf("plain TCP copy        %.1f MiB/s (%.3f s)\n", mb / plainSeconds, plainSeconds);
    std::printf("ratio                 %.2f (aim: at least 0.8)\n", plainSeconds / agentSeconds);
    return 0;
}
