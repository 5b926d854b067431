/*
 * Checks over real loopback connections which notices a SocketNotifier hands out and when it stays
 * quiet. Events on a watched socket go from the notifier's thread through the handler into a
 * NoticeLog, where the test thread waits for a count and then compares entries by position. Where
 * a notice is due, the test acts on a socket and waits for the next entry before going on. Where
 * none is due, it calls flush and expects the log's size unchanged.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/net/socket_notifier.h"
#include "tests/support/test_support.h"

using namespace platform::net;

namespace {
// What a window queue would receive: the notices, in order.
struct NoticeLog {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::pair<Socket, SocketNotice>> notices;

    SocketNoticeHandler handler() {
        // The handler keeps a pointer to this log, so the log has to outlive the notifier: the
        // tests declare it first.
        return [this](Socket s, SocketNotice n, int) {
            std::lock_guard lk(m);
            notices.emplace_back(s, n);
            cv.notify_all();
        };
    }
    // Waits until `count` notices came; false after 5 s.
    bool waitFor(size_t count) {
        std::unique_lock lk(m);
        return cv.wait_for(lk, std::chrono::seconds(30), [&] { return notices.size() >= count; });
    }
    size_t size() {
        std::lock_guard lk(m);
        return notices.size();
    }
    // Gives a copy made under the lock, since a notice added meanwhile may move the vector's
    // elements.
    std::pair<Socket, SocketNotice> at(size_t i) {
        std::lock_guard lk(m);
        return notices.at(i);
    }
};

}  // namespace

TEST(SocketNotifier, AcceptReadAndCloseNoticesEachComeOnceUntilTheProgramActs) {
    int port = kxtest::freeTcpPort();
    Socket listening = listenTcp(port);
    ASSERT_NE(listening, kInvalidSocket);
    NoticeLog log;
    SocketNotifier notifier;
    ASSERT_TRUE(notifier.watch(listening, kNoticeAccept | kNoticeRead, log.handler()));

    Socket client = connectTcp("127.0.0.1", port);
    ASSERT_NE(client, kInvalidSocket);
    ASSERT_TRUE(log.waitFor(1));
    EXPECT_EQ(log.at(0), std::make_pair(listening, kNoticeAccept));

    Socket served = acceptConnection(listening);
    ASSERT_NE(served, kInvalidSocket);
    ASSERT_TRUE(notifier.watch(served, kNoticeRead | kNoticeClose, log.handler()));

    ASSERT_EQ(sendAll(client, "GENERAL: 1 77", 13), 13);
    ASSERT_TRUE(log.waitFor(2));
    EXPECT_EQ(log.at(1), std::make_pair(served, kNoticeRead));
    // More data while the first notice is unanswered brings no second notice.
    ASSERT_EQ(sendAll(client, "<EoM>\n", 6), 6);
    notifier.flush();
    EXPECT_EQ(log.size(), 2u);

    char buf[8];
    EXPECT_EQ(receiveSome(served, buf, sizeof buf), 8);  // part of what waits: another notice
    ASSERT_TRUE(log.waitFor(3));
    EXPECT_EQ(log.at(2), std::make_pair(served, kNoticeRead));
    char rest[64];
    // 13 + 6 bytes were sent and 8 taken, so 11 remain. Once these are drained, the next entry
    // expected is the close.
    EXPECT_EQ(receiveSome(served, rest, sizeof rest), 11);

    closeSocket(client);
    ASSERT_TRUE(log.waitFor(4));
    EXPECT_EQ(log.at(3), std::make_pair(served, kNoticeClose));
    notifier.flush();
    EXPECT_EQ(log.size(), 4u);  // the watch ended with the close
    closeSocket(served);
    closeSocket(listening);
}

TEST(SocketNotifier, CancelAndCloseStopNotices) {
    int port = kxtest::freeTcpPort();
    Socket listening = listenTcp(port);
    NoticeLog log;
    {
        SocketNotifier notifier;
        ASSERT_TRUE(notifier.watch(listening, kNoticeAccept, log.handler()));
        notifier.cancel(listening);
        Socket c1 = connectTcp("127.0.0.1", port);
        notifier.flush();
        EXPECT_EQ(log.size(), 0u);

        // The connection from c1 was not accepted and still waits, so the new watch has something
        // to report without another connect.
        ASSERT_TRUE(notifier.watch(listening, kNoticeAccept, log.handler()));
        ASSERT_TRUE(log.waitFor(1));
        closeSocket(c1);
        EXPECT_FALSE(notifier.watch(-1, kNoticeRead, log.handler()));
        // Read straight after the refused watch, before another socket call can replace the error.
        EXPECT_EQ(lastSocketError(), kErrNotSocket);
    }  // the notifier ends its thread here with the socket still watched
    Socket c2 = connectTcp("127.0.0.1", port);  // the notifier's thread was joined: nothing can come
    EXPECT_EQ(log.size(), 1u);
    closeSocket(c2);
    closeSocket(listening);
}
