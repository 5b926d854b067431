// torvel shared by clients of which one misbehaves: a client that never reads its replies, a
// code-load sender that goes silent, a failed device open's text. No client may hold up the
// others for longer than the agent's own named waits.
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/agent/vn_request/torvel_requests_fixture.h"

namespace {

namespace net = platform::net;
using kxtest::Client;
using kxtest::eventually;
using kxtest::kEoM;
using kxtest::logged;
using kxtest::TorvelRequests;
using Clock = std::chrono::steady_clock;

// A connection that takes its replies in small segments into a 4 KB buffer, as a client that
// means to stall the agent would: the agent's sends fill up after a few replies.
std::unique_ptr<Client> smallWindowClient(int port) {
    const int s = net::openSocket(net::SocketKind::stream);
    const int buffer = 4096, segment = 536;
    ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    ::setsockopt(s, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
    if (!net::connectSocket(s, net::IpAddress::loopback(), port)) {
        net::closeSocket(s);
        return nullptr;
    }
    return std::make_unique<Client>(Client::Adopt{}, s);
}

// The agent's open files that are deleted files (a code-load image is one while it is kept).
int deletedFilesOpen(pid_t pid) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code lec;
        const auto target = std::filesystem::read_symlink(e.path(), lec).string();
        n += !lec && target.find("(deleted)") != std::string::npos;
    }
    return n;
}

TEST_F(TorvelRequests, AClientThatNeverReadsHoldsNobodyUp) {
    setenv("KX_WAIT_AGENT_SEND", "500", 1);
    setenv("KX_WAIT_AGENT_MONITOR_SLEEP", "50", 1);
    monitorInterval_ = 1;
    start("localhost|0|2\n");
    auto stall = smallWindowClient(install_.port);
    ASSERT_TRUE(stall);
    auto r = stall->login(1);
    ASSERT_TRUE(r && r->find("Validation successful") != std::string::npos) << r.value_or("none");

    // It asks and asks and reads nothing, until the agent gives up on it.
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread flood([&] {
        while (!stop && stall->send("200|sub1|sho device full")) {
            ++sent;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    auto other = connect(1);
    const std::string status = install_.data("sub1.tvl");
    ASSERT_TRUE(eventually([&] { return std::filesystem::exists(status); }));
    const auto before = Clock::now();
    int answered = 0;
    auto polledAt = std::filesystem::last_write_time(status);
    int polls = 0;
    // Until the agent's sends to the staller have filled and timed out, and a little more.
    auto cutOff = [] { return logged("socketWrite(): the peer took nothing for 0 s"); };
    int after = 0;
    while (Clock::now() - before < std::chrono::seconds(15) && after < 5) {
        after += cutOff();
        const auto asked = Clock::now();
        auto a = other->request("200|sub1|sho this", 8000);
        ASSERT_TRUE(a) << "no answer while a client did not read";
        EXPECT_NE(a->find("Controller:"), std::string::npos) << *a;
        // At worst it waits out one send deadline of the staller.
        EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(500 + 3000));
        ++answered;
        const auto now = std::filesystem::last_write_time(status);
        polls += now != polledAt;
        polledAt = now;
    }
    // The staller was cut off: its connection ended with its unread replies.
    EXPECT_TRUE(cutOff());
    stop = true;
    flood.join();
    EXPECT_GT(sent.load(), 20);
    EXPECT_GT(answered, 3);
    EXPECT_GT(polls, 2) << "the monitor stopped polling";
}

TEST_F(TorvelRequests, ASilentCodeLoadTransferGivesTheLockBack) {
    setenv("KX_WAIT_AGENT_LOCK_IDLE", "300", 1);
    start("localhost|0|2\n");
    auto sender = connect(2);
    ASSERT_EQ(sender->request("211|sub1|x.bin:512"), std::optional<std::string>(std::string("Begin file transfer") + kEoM));
    ASSERT_TRUE(sender->send(std::string(100, 'A')));  // part of an image, then nothing more
    EXPECT_TRUE(eventually([&] { return deletedFilesOpen(agent_->pid()) == 1; }, std::chrono::seconds(5)));

    auto other = connect(2);
    const auto asked = Clock::now();
    EXPECT_EQ(other->request("201|sub1", 10'000), std::optional<std::string>(kEoM));
    EXPECT_GE(Clock::now() - asked, std::chrono::milliseconds(150));
    auto last = sender->reply(5000);
    ASSERT_TRUE(last);
    EXPECT_NE(last->find("nothing received for 0 s while transferring codeload file: x.bin"), std::string::npos) << *last;
    EXPECT_TRUE(sender->closedByAgent());
    EXPECT_EQ(deletedFilesOpen(agent_->pid()), 0);
    EXPECT_TRUE(logged("WARNING:  - Error: nothing received for 0 s while transferring codeload file: x.bin; "
                       "the partial file is deleted and the lock of subsystem sub1 given back"));
}

TEST_F(TorvelRequests, AFailedDeviceOpenSaysWhy) {
    start("localhost|0|2\n");
    auto c = connect(1);
    emulator_->child->stop();
    auto r = c->request("200|sub1|sho this");
    ASSERT_TRUE(r);
    EXPECT_NE(r->find("Unable to open device"), std::string::npos) << *r;
    EXPECT_EQ(r->find(": Success"), std::string::npos) << *r;
    EXPECT_NE(r->find(": No such file or directory"), std::string::npos) << *r;
}

}  // namespace
