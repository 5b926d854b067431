// The image transfer of a code load: 16 MiB sent to torvel by request 211 on loopback, against
// a plain TCP copy of the same bytes into a temporary file. Prints both rates and their ratio;
// the aim is a ratio of at least 0.8.
//
//   codeload_bench [--mib N]
//
// Runs in a platform root of its own (a temporary folder) with one emulated subsystem.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "agenttools/password/vn_passwd.h"
#include "platform/base/paths.h"
#include "platform/net/net.h"

namespace {

namespace fs = std::filesystem;
namespace net = platform::net;
using Clock = std::chrono::steady_clock;
constexpr std::size_t kPiece = 65'536;
constexpr const char* kStored = "QUOXTAIL";

pid_t spawn(const std::string& program, const std::vector<std::string>& args, const std::string& out) {
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        std::vector<std::string> copy = args;
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (auto& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

std::string text(const std::string& path) {
    std::string t;
    platform::readFile(path, t);
    return t;
}

// One reply up to the end marker.
std::optional<std::string> reply(int s) {
    std::string r;
    while (r.find("<EoM>\n") == std::string::npos) {
        if (net::waitReadable(s, 60'000) <= 0) return std::nullopt;
        char buffer[4096];
        const long n = net::receiveSome(s, buffer, sizeof buffer);
        if (n <= 0) return std::nullopt;
        r.append(buffer, static_cast<std::size_t>(n));
    }
    return r;
}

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
    const std::string build = KX_BUILD_DIR;
    char pattern[] = "/tmp/kxbench.XXXXXX";
    const std::string root = mkdtemp(pattern);
    const std::string install = root + "/install";
    fs::create_directories(install + "/etc");
    fs::create_directories(install + "/data");
    setenv("KX_PLATFORM_ROOT", root.c_str(), 1);
    setenv("KX_SCSI_SG", "off", 1);
    const int port = 20000 + static_cast<int>(getpid() % 20000);
    platform::writeFileAtomic(root + "/services.txt", "vnagent\t" + std::to_string(port) + "/tcp\n");
    setenv("KX_SERVICES_FILE", (root + "/services.txt").c_str(), 1);
    platform::writeFileAtomic(root + "/torvel.cfg",
                              "Benchmark\n" + install + "\n" + kStored + "\nBench\n1.3.6.1.4.1.36\n", 0600);
    platform::writeFileAtomic(install + "/etc/client.ini", "localhost|0|2\n");

    const pid_t sim = spawn(build + "/sim/kxsim/kxsim",
                            {"--fresh", "--no-serial", "--no-save", "--state", root + "/pair.state"},
                            root + "/kxsim.txt");
    std::string out;
    for (int t = 0; t < 500 && out.find("kxsim: ready") == std::string::npos; ++t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        out = text(root + "/kxsim.txt");
    }
    const std::size_t at = out.find("SCSI port ");
    if (at == std::string::npos) {
        std::fprintf(stderr, "kxsim did not start:\n%s\n", out.c_str());
        stop(sim);
        return 2;
    }
    std::istringstream line(out.substr(out.find(':', at) + 1, out.find('\n', at) - out.find(':', at) - 1));
    std::string lun;
    for (std::string w; line >> w;)
        if (lun.empty() && w.rfind("BLN", 0) == 0) lun = w;
    platform::writeFileAtomic(install + "/etc/storage.ini",
                              "sub0|-1|30|10|0|ZG80900183|ZG80900190|V86P|" + lun + "|" + lun + "|0|\n");
    const pid_t agent = spawn(build + "/agent/torvel/torvel", {}, root + "/torvel.txt");

    int s = -1;
    for (int t = 0; t < 500 && s < 0; ++t) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        s = net::connectTcp("127.0.0.1", port);
    }
    int result = 3;
    const std::string image(static_cast<std::size_t>(mib) << 20, 'k');
    double agentSeconds = 0;
    if (auto greeting = s >= 0 ? reply(s) : std::nullopt) {
        unsigned challenge = 0;
        int level = 0;
        std::sscanf(greeting->c_str(), "GENERAL: %d %u", &level, &challenge);
        const std::string answer = "2 " + kxpass::passkey(kStored, challenge);
        net::sendAll(s, answer.data(), answer.size());
        auto login = reply(s);
        const std::string request = "211|sub0|bench.img:" + std::to_string(kPiece) + "\n";
        const auto t0 = Clock::now();
        net::sendAll(s, request.data(), request.size());
        auto begin = reply(s);
        if (login && login->find("Validation successful") != std::string::npos && begin &&
            begin->starts_with("Begin file transfer") && sendPieces(s, image) &&
            net::sendAll(s, "<EoM>\n", 6) == 6) {
            auto done = reply(s);
            agentSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
            if (done && done->starts_with("Success.")) result = 0;
            else std::fprintf(stderr, "transfer failed: %s\n", done.value_or("no reply").c_str());
        } else {
            std::fprintf(stderr, "login or request failed: %s %s\n", login.value_or("-").c_str(),
                         begin.value_or("-").c_str());
        }
        net::closeSocket(s);
    } else {
        std::fprintf(stderr, "torvel did not greet:\n%s\n", text(root + "/torvel.txt").c_str());
    }
    stop(agent);
    stop(sim);
    std::error_code ec;
    fs::remove_all(root, ec);
    if (result != 0) return result;

    const double plainSeconds = plainCopy(image);
    const double mb = static_cast<double>(image.size()) / (1 << 20);
    std::printf("image                 %.0f MiB in %zu-byte pieces\n", mb, kPiece);
    std::printf("request 211 to torvel %.1f MiB/s (%.3f s)\n", mb / agentSeconds, agentSeconds);
    std::printf("plain TCP copy        %.1f MiB/s (%.3f s)\n", mb / plainSeconds, plainSeconds);
    std::printf("ratio                 %.2f (aim: at least 0.8)\n", plainSeconds / agentSeconds);
    return 0;
}
