/*
 * Turns socket readiness into handler callbacks: each notifier owns one thread that polls its
 * watched sockets and calls the handlers one at a time. A read or accept notice is given once and
 * then held, so the socket is left out of polling for it until the receive or accept hook rearms
 * it. Changes to the watch table are made under the state's mutex and followed by a byte on a
 * pipe, which makes the thread rebuild its poll set. The hooks know only a socket number, so they
 * search every live notifier through a global registry.
 */
#include "platform/net/socket_notifier.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/net/notifier_hooks.h"

namespace platform::net {

// Shared ownership lets a hook, or a callback that outlives its notifier, go on using the mutex
// and pipe. The mutex guards the watch table, the running socket, the stop flag and the flush
// counters.
struct SocketNotifier::State {
    struct Watch {
        unsigned wanted = 0;
        unsigned held = 0;  // notices given and not yet re-enabled by a receive/accept
        bool listening = false;
        bool closing = false;  // a close notice is on its way; no more polling
        std::shared_ptr<SocketNoticeHandler> handler;
    };

    std::mutex m;
    std::condition_variable idle;
    std::map<Socket, Watch> watches;
    Socket running = kInvalidSocket;  // socket whose callback runs now
    bool stopping = false;
    std::uint64_t flushAsked = 0, flushDone = 0;  // flush() rounds asked for and completed
    std::condition_variable flushed;
    int wakeRead = -1, wakeWrite = -1;
    std::thread thread;

    ~State() {
        if (wakeRead >= 0) ::close(wakeRead);
        if (wakeWrite >= 0) ::close(wakeWrite);
    }

    // A write that fails because the pipe is full loses nothing: the bytes already in it make poll
    // return.
    void wake() {
        char c = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeWrite, &c, 1);
    }

    // Waits (unless called from a callback) until no callback of `s` runs.
    void waitIdle(std::unique_lock<std::mutex>& lk, Socket s) {
        // On the poll thread the running callback is the caller itself, so waiting for it would
        // never end.
        if (std::this_thread::get_id() == thread.get_id()) return;
        idle.wait(lk, [&] { return running != s; });
    }

    void loop();
};

namespace {

std::mutex g_registryMutex;
// Weak references, so that the registry does not keep a destroyed notifier's state alive.
std::vector<std::weak_ptr<SocketNotifier::State>> g_states;
// Lets the hooks return without taking a lock while no notifier exists.
std::atomic<int> g_stateCount{0};

// The live notifiers, taken out of the registry so that no registry lock is held while
// one of them is waited for.
std::vector<std::shared_ptr<SocketNotifier::State>> liveStates() {
    std::vector<std::shared_ptr<SocketNotifier::State>> r;
    std::lock_guard lk(g_registryMutex);
    for (auto& w : g_states)
        if (auto s = w.lock()) r.push_back(std::move(s));
    return r;
}

// Gives the events to poll for, 0 meaning none. With read and close wanted, the result is POLLIN |
// POLLRDHUP; once a read notice is held it is 0, and the rearm brings both back.
unsigned pollEventsFor(const SocketNotifier::State::Watch& w) {
    if (w.closing) return 0;
    unsigned active = w.wanted & ~w.held;
    if (w.listening) return (active & kNoticeAccept) ? POLLIN : 0;
    if (active & kNoticeRead) return POLLIN | POLLRDHUP;
    // Unread data is waiting while a read notice is held: the close shows after the read.
    if ((w.wanted & kNoticeRead) && (w.held & kNoticeRead)) return 0;
    // Without POLLIN, unread data does not wake the thread when only the close is wanted.
    if (active & kNoticeClose) return POLLRDHUP;
    return 0;
}

}  // namespace

void SocketNotifier::State::loop() {
    std::vector<pollfd> fds;
    for (;;) {
        std::uint64_t flushing = 0;
        {
            std::lock_guard lk(m);
            if (stopping) return;
            // One round serves all flushes asked so far: with 5 asked and 3 done, it ends by
            // setting done to 5, which releases callers 4 and 5.
            if (flushAsked > flushDone) flushing = flushAsked;
            fds.clear();
            fds.push_back({wakeRead, POLLIN, 0});
            for (auto& [s, w] : watches) {
                short ev = short(pollEventsFor(w));
                // A socket with nothing to wait for is left out altogether, because poll reports
                // POLLHUP and POLLERR even for an empty event mask and would return at once each
                // round.
                if (ev) fds.push_back({s, ev, 0});
            }
        }
        // A round that serves a flush looks without waiting.
        int rc = ::poll(fds.data(), fds.size(), flushing ? 0 : -1);
        if (rc < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents) {
            char buf[64];
            // Empties the pipe, so several wakes merge into one round; the loop ends because the
            // read end is non-blocking.
            while (::read(wakeRead, buf, sizeof buf) > 0) {
            }
        }
        struct Notice {
            Socket s;
            SocketNotice what;
            int error;
        };
        std::vector<Notice> notices;
        {
            std::lock_guard lk(m);
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                auto it = watches.find(fds[i].fd);
                if (it == watches.end()) continue;
                Watch& w = it->second;
                if (fds[i].revents & POLLNVAL) {
                    // The descriptor is not open. Keeping the watch would make every later poll
                    // return immediately.
                    watches.erase(it);
                    continue;
                }
                if (w.listening) {
                    w.held |= kNoticeAccept;
                    notices.push_back({fds[i].fd, kNoticeAccept, 0});
                    continue;
                }
                char c;
                // Peeking tells data (above 0) from an orderly end (0) and a failure (below 0)
                // while leaving the byte for the real receive.
                ssize_t n = ::recv(fds[i].fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
                int err = n < 0 ? socketErrorFromErrno(errno) : 0;
                bool closed = n <= 0;
                if (!closed && (w.wanted & kNoticeRead)) {
                    w.held |= kNoticeRead;
                    notices.push_back({fds[i].fd, kNoticeRead, 0});
                } else if (closed && (w.wanted & kNoticeClose)) {
                    w.closing = true;
                    notices.push_back({fds[i].fd, kNoticeClose, err});
                } else if (closed && (w.wanted & kNoticeRead)) {
                    // Without a close notice the end shows as a read that gives 0.
                    w.held |= kNoticeRead;
                    notices.push_back({fds[i].fd, kNoticeRead, err});
                } else if (!closed && (w.wanted & kNoticeClose) && (fds[i].revents & (POLLRDHUP | POLLHUP | POLLERR))) {
                    w.closing = true;
                    notices.push_back({fds[i].fd, kNoticeClose, err});
                }
            }
        }
        for (auto& n : notices) {
            std::shared_ptr<SocketNoticeHandler> h;
            {
                std::lock_guard lk(m);
                if (stopping) return;
                auto it = watches.find(n.s);
                // Cancelled or replaced since: nothing to report.
                if (it == watches.end() || !(it->second.wanted & unsigned(n.what))) continue;
                h = it->second.handler;
                // Removed before the call, so a watch the handler sets on the same number is a new
                // one and survives.
                if (n.what == kNoticeClose) watches.erase(it);
                // Set under the same lock as the look-up: a canceller either removes the watch
                // first, and the handler is not called, or finds the socket running and waits.
                running = n.s;
            }
            // Called without the lock, so the handler may itself watch, flush or receive. The
            // local pointer keeps it alive if its watch is replaced meanwhile.
            if (h && *h) (*h)(n.s, n.what, n.error);
            {
                std::lock_guard lk(m);
                running = kInvalidSocket;
            }
            idle.notify_all();
        }
        if (flushing) {
            {
                std::lock_guard lk(m);
                flushDone = flushing;
            }
            flushed.notify_all();
        }
    }
}

SocketNotifier::SocketNotifier() : state_(std::make_shared<State>()) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
    state_->wakeRead = p[0];
    state_->wakeWrite = p[1];
    // The thread keeps the state alive, so a notifier may even be destroyed from a callback.
    state_->thread = std::thread([s = state_] { s->loop(); });
    std::lock_guard lk(g_registryMutex);
    g_states.push_back(state_);
    g_stateCount.fetch_add(1);
}

SocketNotifier::~SocketNotifier() {
    {
        std::lock_guard lk(g_registryMutex);
        std::erase_if(g_states, [this](const std::weak_ptr<State>& w) {
            return w.expired() || w.lock() == state_;
        });
        g_stateCount.fetch_sub(1);
    }
    {
        std::lock_guard lk(state_->m);
        // Set under the mutex so that a flush between testing its condition and going to sleep
        // cannot miss it.
        state_->stopping = true;
    }
    state_->flushed.notify_all();
    state_->wake();
    if (std::this_thread::get_id() == state_->thread.get_id()) {
        state_->thread.detach();  // ends by itself once the callback returns
        return;
    }
    state_->thread.join();
}

// Replaces any earlier watch of the socket. With no known notice bit left it cancels instead, and
// returns only after a running callback of that socket has ended, unless called from a callback.
bool SocketNotifier::watch(Socket s, unsigned notices, SocketNoticeHandler handler) {
    if (s < 0) {
        setLastSocketError(kErrNotSocket);
        return false;
    }
    notices &= kNoticeRead | kNoticeAccept | kNoticeClose;
    bool listening = false;
    if (notices) {
        int v = 0;
        socklen_t len = sizeof v;
        // Whether the socket listens is settled here, once, so listening must start before the
        // watch: the loop peeks for data on any other socket.
        if (::getsockopt(s, SOL_SOCKET, SO_ACCEPTCONN, &v, &len) != 0) {
            setLastSocketError(socketErrorFromErrno(errno));
            return false;
        }
        listening = v != 0;
    }
    std::unique_lock lk(state_->m);
    if (!notices) {
        state_->watches.erase(s);
        state_->waitIdle(lk, s);
    } else {
        State::Watch w;
        w.wanted = notices;
        w.listening = listening;
        w.handler = std::make_shared<SocketNoticeHandler>(std::move(handler));
        // The new watch holds no notices, so data still unread is announced again.
        state_->watches[s] = std::move(w);
    }
    lk.unlock();
    state_->wake();
    return true;
}

// Returns once a full round begun after the request has delivered its notices, or when the
// notifier stops.
void SocketNotifier::flush() {
    std::unique_lock lk(state_->m);
    const std::uint64_t mine = ++state_->flushAsked;
    lk.unlock();
    state_->wake();
    lk.lock();
    if (std::this_thread::get_id() == state_->thread.get_id()) return;  // a callback cannot wait for its own round
    state_->flushed.wait(lk, [&] { return state_->flushDone >= mine || state_->stopping; });
}

namespace detail {

void rearmWatchedSocket(Socket s, RearmKind kind) {
    if (g_stateCount.load() == 0) return;
    for (auto& st : liveStates()) {
        bool changed = false;
        {
            std::lock_guard lk(st->m);
            auto it = st->watches.find(s);
            // The kind is used directly as a bit of the held mask, so its values must match the
            // notice bits. Only a notice actually held needs a wake, as the sleeping poll then
            // lacks that socket.
            if (it != st->watches.end() && (it->second.held & unsigned(kind))) {
                it->second.held &= ~unsigned(kind);
                changed = true;
            }
        }
        if (changed) st->wake();
    }
}

void forgetWatchedSocket(Socket s) {
    if (g_stateCount.load() == 0) return;
    for (auto& st : liveStates()) {
        std::unique_lock lk(st->m);
        // Erasing first prevents new callbacks, then the wait lets a running one finish, so a
        // later socket with the same number does not inherit this watch.
        if (st->watches.erase(s)) {
            st->waitIdle(lk, s);
            lk.unlock();
            st->wake();
        }
    }
}

}  // namespace detail

}  // namespace platform::net
