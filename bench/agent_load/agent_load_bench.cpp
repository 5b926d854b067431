// The agent's request service under load: 64 clients, each logged in on a connection of its
// own, send request 103 (the status word of a subsystem) back to back for 10 s on loopback.
// Prints the requests served a second, the median and 99th-percentile latency and torvel's
// peak resident memory; then runs the same clients against a minimal server in this program
// (a thread per connection, a reply of the same length to every request) and prints the
// ratio of the two rates; the aim is at least 0.5.
//
//   agent_load_bench [--clients N] [--seconds S]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/agent_bench.h"
#include "platform/net/net.h"

namespace {

namespace net = platform::net;
using Clock = std::chrono::steady_clock;

struct Load {
    double seconds = 0;
    std::size_t requests = 0;
    std::size_t failures = 0;
    std::vector<double> latencies;  // microseconds, sorted

    double rate() const { return static_cast<double>(requests) / seconds; }
    double percentile(double p) const {
        if (latencies.empty()) return 0;
        return latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(p * latencies.size()))];
    }
};

// Every client sends `request` and reads its reply, again and again, until the time is up.
Load drive(const std::vector<int>& sockets, const std::string& request, int seconds) {
    Load load;
    std::mutex lock;
    std::atomic<bool> go{false};
    const auto until = Clock::now() + std::chrono::seconds(seconds) + std::chrono::milliseconds(100);
    std::vector<std::thread> clients;
    for (int s : sockets) {
        clients.emplace_back([&, s] {
            std::vector<double> mine;
            mine.reserve(200'000);
            std::size_t failed = 0;
            while (!go) std::this_thread::yield();
            while (Clock::now() < until) {
                const auto t0 = Clock::now();
                auto reply = kxbench::request(s, request);
                if (!reply) {
                    ++failed;
                    break;
                }
                mine.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
            std::lock_guard g(lock);
            load.latencies.insert(load.latencies.end(), mine.begin(), mine.end());
            load.failures += failed;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = Clock::now();
    go = true;
    for (auto& c : clients) c.join();
    load.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    load.requests = load.latencies.size();
    std::sort(load.latencies.begin(), load.latencies.end());
    return load;
}

// The least a server can do: a thread per connection that answers every read with `reply`.
class ReferenceServer {
public:
    explicit ReferenceServer(std::string reply) : reply_(std::move(reply)) {
        listener_ = net::listenTcp(0, 256);
        port_ = net::localPort(listener_);
        acceptor_ = std::thread([this] {
            while (!stop_) {
                if (net::waitReadable(listener_, 100) <= 0) continue;
                const int s = net::acceptConnection(listener_);
                if (s < 0) continue;
                connections_.emplace_back([this, s] {
                    char buffer[1025];
                    while (net::receiveSome(s, buffer, sizeof buffer) > 0)
                        if (net::sendAll(s, reply_.data(), reply_.size()) != static_cast<long>(reply_.size())) break;
                    net::closeSocket(s);
                });
            }
        });
    }
    ~ReferenceServer() {
        stop_ = true;
        acceptor_.join();
        for (auto& c : connections_) c.join();
        net::closeSocket(listener_);
    }
    int port() const { return port_; }

private:
    std::string reply_;
    int listener_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::vector<std::thread> connections_;
};

void print(const char* name, const Load& l) {
    std::printf("%-16s %9.0f requests/s  p50 %7.1f us  p99 %7.1f us  (%zu requests, %zu failed)\n", name, l.rate(),
                l.percentile(0.50), l.percentile(0.99), l.requests, l.failures);
}

void closeAll(std::vector<int>& sockets) {
    for (int s : sockets) net::closeSocket(s);
    sockets.clear();
}

}  // namespace

int main(int argc, char** argv) {
    int clients = 64, seconds = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--clients") == 0) clients = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);
    }
    if (clients < 1 || seconds < 1) {
        std::fprintf(stderr, "usage: agent_load_bench [--clients N] [--seconds S]\n");
        return 1;
    }
    kxbench::AgentOverEmulator bench;
    if (!bench.start()) return 2;
    std::vector<int> sockets;
    for (int i = 0; i < clients; ++i) {
        const int s = bench.login(1);
        if (s < 0) {
            std::fprintf(stderr, "client %d was not let in (torvel keeps at most 64 connections of one host)\n", i + 1);
            closeAll(sockets);
            return 3;
        }
        sockets.push_back(s);
    }
    const std::string request = "103|" + std::string(kxbench::AgentOverEmulator::kSubsystem) + "|";
    const auto sample = kxbench::request(sockets.front(), request);
    if (!sample) {
        std::fprintf(stderr, "request 103 got no reply\n");
        return 4;
    }
    const long rssBefore = kxbench::peakResidentKb(bench.torvel.pid);
    const Load agent = drive(sockets, request, seconds);
    const long rss = kxbench::peakResidentKb(bench.torvel.pid);
    closeAll(sockets);

    // The reference: the same reply length, ended the same way.
    std::string reply(sample->size() - 6, 'x');
    reply += "<EoM>\n";
    Load reference;
    {
        ReferenceServer server(reply);
        for (int i = 0; i < clients; ++i) sockets.push_back(net::connectTcp("127.0.0.1", server.port()));
        reference = drive(sockets, request, seconds);
        closeAll(sockets);
    }

    std::printf("%d clients, request 103 back to back for %d s on loopback (%zu-byte reply)\n", clients, seconds,
                sample->size());
    print("torvel", agent);
    std::printf("torvel peak RSS  %ld kB (%ld kB before the load)\n", rss, rssBefore);
    print("reference server", reference);
    std::printf("ratio            %.2f (aim: at least 0.5)\n", agent.rate() / reference.rate());
    return agent.failures == 0 && reference.failures == 0 ? 0 : 5;
}
