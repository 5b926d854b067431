/*
 * Runs services on POSIX with files and signals. Each service has a record, a status file and a
 * history in one folder, and a control is a signal sent to the process id found in the status
 * file. In the service's process a watcher thread turns these signals into calls of the registered
 * handler, so the handler is free of the limits of a signal handler. The dispatcher has to be
 * active before a handler can be registered or a status reported. Dispatcher state is shared under
 * one mutex, while error codes are kept per thread.
 */
#include "platform/service/service.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/base/paths.h"
#include "platform/base/text_escape.h"
#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"

namespace platform::service {

namespace {

// Both belong to the thread that made the failing call and have to be read there. A successful
// call does not reset them, so they mean something only right after a failure.
thread_local int t_lastError = 0;
thread_local std::string t_lastCause;

// Returns the code so that callers can fail in one statement, and clears the cause so that a file
// error of an earlier call is not shown with this one.
int fail(int code) {
    t_lastError = code;
    t_lastCause.clear();
    return code;
}
// A record that could not be written or removed: the file and the system's reason.
int failAt(int code, const std::string& path, int error) {
    // Has to come first, because fail clears the cause that is set next.
    fail(code);
    t_lastCause = path + ": " + std::strerror(error);
    return code;
}

using platform::asciiLowered;

// The name becomes part of a file name, so path separators and control characters are refused. The
// limit of 256 counts bytes, not characters.
bool validName(std::string_view name) {
    if (name.empty() || name.size() > 256) return false;
    for (char c : name)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
    return true;
}

// Lowering the name makes services case-insensitive: "Spooler" and "SPOOLER" share one set of
// files. The name as given is kept inside the record.
std::string recordPath(std::string_view name, const char* ext) {
    return joinPath(rootFolder("services"), escapeFileName(asciiLowered(name)) + ext);
}

// Both files are "key=value" lines with escaped values.
std::string fileLine(std::string_view key, std::string_view value) {
    return std::string(key) + "=" + escapeControlChars(value) + "\n";
}

// Keeps the order of the lines and repeated keys, which the dependency list relies on. ok tells
// only whether the file could be read; a line without "=" or with a broken escape is skipped. The
// first "=" splits the line, so "binaryPath=/bin/x a=b" gives the value "/bin/x a=b".
std::vector<std::pair<std::string, std::string>> readFields(const std::string& path, bool& ok) {
    std::vector<std::pair<std::string, std::string>> r;
    std::string text;
    ok = readFile(path, text);
    if (!ok) return r;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        auto eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        auto value = unescapeControlChars(line.substr(eq + 1));
        if (!value) continue;
        r.emplace_back(std::string(line.substr(0, eq)), *value);
    }
    return r;
}

int toInt(const std::string& s) { return parseNumber<int>(s).value_or(0); }

// A live process, not one that has ended and waits to be reaped.
bool processAlive(int pid) {
    // kill with signal 0 only tests for existence; EPERM means that the process exists under
    // another user and counts as alive. Zero and negative numbers are refused first, since kill
    // would take them for process groups.
    if (pid <= 0 || (::kill(pid, 0) != 0 && errno == ESRCH)) return false;
    std::string stat;
    if (!readFile("/proc/" + std::to_string(pid) + "/stat", stat)) return true;
    // The command name in parentheses may itself hold spaces and parentheses, so the search is for
    // the last ")". In "812 (a (b)) Z 1" the state letter stands two places after it.
    auto paren = stat.rfind(')');
    return !(paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z');
}

// ---- the dispatcher's process-wide state ---------------------------------------------

struct Dispatch {
    // Guards the fields below. Handlers are copied out under it and called after it is released.
    std::mutex m;
    bool active = false;
    std::string name;
    ControlHandler handler;
    std::function<bool(int)> consoleHandler;
};

Dispatch& dispatch() {
    static Dispatch* d = new Dispatch;  // lives as long as the process and its watcher
    return *d;
}

int g_signalPipe[2] = {-1, -1};
// The served signals, taken here where every thread blocks them (the threads of a service).
int g_signalFd = -1;

// Used for the blocked mask, the signal descriptor and the installed handlers alike. A signal
// added here also needs a branch in serve, which otherwise takes it for a stop while a service is
// active.
constexpr int kServedSignals[] = {SIGTERM, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2};

sigset_t servedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kServedSignals) sigaddset(&set, sig);
    return set;
}

extern "C" void onSignal(int sig) {
    // write may change errno in the middle of whatever the interrupted thread was doing, so it is
    // put back. Nothing but write is called here because few functions are allowed in a signal
    // handler.
    int saved = errno;
    unsigned char c = static_cast<unsigned char>(sig);
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
    errno = saved;
}

// Runs on the watcher, which blocks the served signals: the raised one is let through.
void defaultAction(int sig) {
    ::signal(sig, SIG_DFL);
    // The signal is still blocked when it is raised, so it stays pending on this thread and takes
    // its default action at the moment it is unblocked.
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    ::raise(sig);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
}

// An active service comes first, then the console handler, then the default action. SIGUSR1 and
// SIGUSR2 do nothing when no service is active.
void serve(int sig) {
    Dispatch& d = dispatch();
    std::unique_lock lk(d.m);
    if (d.active && sig == SIGQUIT) {
        lk.unlock();
        defaultAction(sig);
    } else if (d.active) {
        // The copy lets the handler run without the lock, so it can itself call
        // reportServiceStatus or registerControlHandler, which take the same mutex.
        ControlHandler h = d.handler;
        lk.unlock();
        int control = sig == SIGUSR1 ? kControlPause
                      : sig == SIGUSR2 ? kControlContinue
                                       : kControlStop;
        // Set before the handler runs and even when there is none, so a service that only waits on
        // the event still learns of the stop.
        if (control == kControlStop) serviceStopEvent().set();
        if (h) h(control);
    } else if (d.consoleHandler) {
        auto h = d.consoleHandler;
        lk.unlock();
        if (sig == SIGINT || sig == SIGTERM || sig == SIGQUIT) {
            const int event = sig == SIGINT ? kConsoleInterrupt : sig == SIGQUIT ? kConsoleBreak : kConsoleClose;
            // A handler that returns false declines the event, and the signal then takes its
            // default action.
            if (!h(event)) defaultAction(sig);
        }
    } else if (sig == SIGINT || sig == SIGTERM || sig == SIGQUIT) {
        lk.unlock();
        defaultAction(sig);
    }
}

// Signals are turned into calls on a thread of their own, where a handler may do anything:
// those a handler caught come through the pipe, those every thread blocks through the
// signal descriptor.
void watchSignals() {
    for (;;) {
        pollfd fds[2] = {{g_signalPipe[0], POLLIN, 0}, {g_signalFd, POLLIN, 0}};
        // Without a signal descriptor only the pipe is polled. The wait has no time limit.
        if (::poll(fds, g_signalFd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents) {
            unsigned char c;
            const ssize_t n = ::read(g_signalPipe[0], &c, 1);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return;
            if (n == 1) serve(c);
        }
        if (g_signalFd >= 0 && fds[1].revents) {
            signalfd_siginfo info{};
            if (::read(g_signalFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
                serve(static_cast<int>(info.ssi_signo));
        }
    }
}

void ensureSignalHandling() {
    // Per process: a child forked after the first use needs a watcher thread of its own.
    static std::mutex m;
    static pid_t watcherPid = 0;
    std::lock_guard lk(m);
    // A fork copies this variable but not the watcher thread, so in the child the stored pid
    // differs from getpid and the set-up runs again.
    if (watcherPid == ::getpid()) return;
    if (g_signalPipe[0] >= 0) {
        ::close(g_signalPipe[0]);
        ::close(g_signalPipe[1]);
    }
    if (g_signalFd >= 0) ::close(g_signalFd);
    if (::pipe2(g_signalPipe, O_CLOEXEC) != 0) return;
    const sigset_t served = servedSignals();
    // The descriptor yields only signals that stay blocked; one that some thread lets through goes
    // to onSignal and the pipe instead.
    g_signalFd = ::signalfd(-1, &served, SFD_CLOEXEC | SFD_NONBLOCK);
    watcherPid = ::getpid();
    // The watcher never takes a served signal through a handler: a runtime that defers
    // handlers to a thread's next call (as ThreadSanitizer does) would keep it behind the
    // watcher's own wait, for good.
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &served, &previous);
    // The new thread inherits the mask set just before, so there is no moment at which it could
    // take a served signal. The caller's own mask is restored afterwards.
    std::thread(watchSignals).detach();
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // Handlers go in last, when the pipe they write to exists and has a reader. SA_RESTART lets
    // many interrupted system calls carry on instead of failing with EINTR.
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kServedSignals) ::sigaction(sig, &sa, nullptr);
}

}  // namespace

int lastServiceError() { return t_lastError; }
std::string lastServiceErrorCause() { return t_lastCause; }

Event& serviceStopEvent() {
    // Never destroyed, because the detached watcher may still set it while the process is shutting
    // down.
    static Event* e = new Event(true);
    return *e;
}

// ---- records -------------------------------------------------------------------------

int installService(const ServiceRecord& r) {
    if (!validName(r.name)) return fail(kErrInvalidName);
    std::string path = recordPath(r.name, ".service");
    // Only a quick answer for the usual case; the link below is what decides between two
    // installers.
    if (fileExists(path)) return fail(kErrServiceExists);
    // Indexed by the numeric value of StartType, so the order has to match the enum and the same
    // list in readServiceRecord.
    const char* start[] = {"boot", "system", "automatic", "demand", "disabled"};
    std::string text = fileLine("name", r.name) + fileLine("displayName", r.displayName) +
                       fileLine("binaryPath", r.binaryPath) +
                       fileLine("startType", start[int(r.startType)]) +
                       fileLine("account", r.account);
    for (auto& d : r.dependencies) text += fileLine("dependency", d);
    // Made under a temporary name and linked into place: of two installers one wins.
    std::string tmp = path + ".new." + std::to_string(::getpid());
    if (!writeFileAtomic(tmp, text)) return failAt(kErrDatabaseUnavailable, tmp, errno);
    int rc = ::link(tmp.c_str(), path.c_str());
    // Saved at once, since the unlink that follows may overwrite errno.
    int err = errno;
    ::unlink(tmp.c_str());
    if (rc != 0) return err == EEXIST ? fail(kErrServiceExists) : failAt(kErrDatabaseUnavailable, path, err);
    return kServiceOk;
}

int removeService(std::string_view name) {
    if (!validName(name)) return fail(kErrInvalidName);
    std::string path = recordPath(name, ".service");
    // The record goes first, and its removal decides the result. A missing status file is no
    // error: the service may never have reported one.
    if (::unlink(path.c_str()) != 0)
        return errno == ENOENT ? fail(kErrServiceDoesNotExist) : failAt(kErrDatabaseUnavailable, path, errno);
    ::unlink(recordPath(name, ".status").c_str());
    return kServiceOk;
}

bool isServiceInstalled(std::string_view name) {
    return validName(name) && fileExists(recordPath(name, ".service"));
}

std::optional<ServiceRecord> readServiceRecord(std::string_view name) {
    if (!validName(name)) {
        fail(kErrInvalidName);
        return std::nullopt;
    }
    bool ok;
    auto fields = readFields(recordPath(name, ".service"), ok);
    if (!ok) {
        fail(kErrServiceDoesNotExist);
        return std::nullopt;
    }
    ServiceRecord r;
    // A record without an account line thus reads as an empty account, not as the default of
    // ServiceRecord.
    r.account.clear();
    for (auto& [k, v] : fields) {
        if (k == "name") r.name = v;
        else if (k == "displayName") r.displayName = v;
        else if (k == "binaryPath") r.binaryPath = v;
        else if (k == "account") r.account = v;
        else if (k == "dependency") r.dependencies.push_back(v);
        else if (k == "startType") {
            const char* start[] = {"boot", "system", "automatic", "demand", "disabled"};
            // An unknown word leaves the default start type in place.
            for (int i = 0; i < 5; ++i)
                if (v == start[i]) r.startType = StartType(i);
        }
    }
    return r;
}

// ---- status --------------------------------------------------------------------------

int queryServiceStatus(std::string_view name, ServiceStatus& s) {
    if (!validName(name)) return fail(kErrInvalidName);
    s = ServiceStatus{};
    bool ok;
    auto fields = readFields(recordPath(name, ".status"), ok);
    // An installed service that has no status file yet gives the default status and success. The
    // record is looked for only in this case, so a program that reports without being installed
    // can be queried too.
    if (!ok) return isServiceInstalled(name) ? kServiceOk : fail(kErrServiceDoesNotExist);
    for (auto& [k, v] : fields) {
        int n = toInt(v);
        if (k == "state") s.state = n;
        else if (k == "controlsAccepted") s.controlsAccepted = unsigned(n);
        else if (k == "win32ExitCode") s.win32ExitCode = n;
        else if (k == "serviceExitCode") s.serviceExitCode = n;
        else if (k == "checkPoint") s.checkPoint = n;
        else if (k == "waitHint") s.waitHint = n;
        else if (k == "processId") s.processId = n;
    }
    // The file keeps the last report even after a crash, so "running" is believed only while the
    // process lives. The exit codes and the process id stay as reported.
    if (!processAlive(s.processId)) {
        s.state = kStopped;
        s.controlsAccepted = 0;
    }
    return kServiceOk;
}

int controlService(std::string_view name, int control, ServiceStatus* out) {
    ServiceStatus s;
    int rc = queryServiceStatus(name, s);
    // The caller gets the status from before the control, also when the control is then refused.
    if (out) *out = s;
    if (rc != kServiceOk) return rc;
    if (s.state == kStopped) return fail(kErrServiceNotActive);
    int sig = 0;
    switch (control) {
        case kControlInterrogate: return kServiceOk;
        case kControlStop:
            // What the service accepts comes from its last report, so a control it did not
            // announce is refused here and no signal is sent.
            if (!(s.controlsAccepted & kAcceptStop)) return fail(kErrCannotAcceptControl);
            sig = SIGTERM;
            break;
        case kControlPause:
        case kControlContinue:
            if (!(s.controlsAccepted & kAcceptPauseContinue)) return fail(kErrCannotAcceptControl);
            sig = control == kControlPause ? SIGUSR1 : SIGUSR2;
            break;
        default: return fail(kErrCannotAcceptControl);
    }
    // Success means that the signal was sent, not that the service has acted on it; the new state
    // shows up in a later query. A process that ended since the query gives "not active".
    if (::kill(s.processId, sig) != 0) return fail(errno == EPERM ? kErrAccessDenied : kErrServiceNotActive);
    return kServiceOk;
}

// ---- dispatcher ----------------------------------------------------------------------

int runServiceDispatcher(std::string_view name, ServiceMain main,
                         const std::vector<std::string>& args) {
    Dispatch& d = dispatch();
    {
        std::lock_guard lk(d.m);
        // One dispatcher at a time in a process; the flag is set under the same lock as the test,
        // so of two callers one is refused.
        if (d.active || !validName(name)) return fail(kErrDispatcherUnavailable);
        d.active = true;
        d.name = std::string(name);
        d.handler = nullptr;
    }
    // Clears a stop left over from an earlier run, which would otherwise end the new one at once.
    // The history is dropped for the same reason: it covers a single run.
    serviceStopEvent().reset();
    ::unlink(recordPath(name, ".history").c_str());
    // Every thread of the service blocks the controls' signals (its own threads inherit
    // the mask), so that the watcher takes each one as it is sent: a handler run on some
    // thread may be held back by the runtime (ThreadSanitizer holds a thread's handlers
    // until its next call, and a waiting thread makes none).
    const sigset_t served = servedSignals();
    sigset_t callerMask;
    ::pthread_sigmask(SIG_BLOCK, &served, &callerMask);
    // Comes after the mask is set and before the service thread starts, so a control sent early
    // already has a watcher.
    ensureSignalHandling();

    // The service's name takes the first place, as a program's name does in argv: name "a" with
    // arguments "x" and "y" gives "a", "x", "y".
    std::vector<std::string> a{std::string(name)};
    a.insert(a.end(), args.begin(), args.end());
    std::exception_ptr failure;
    std::thread t([&] {
        try {
            main(a);
        } catch (...) {
            // An exception that left the thread function would end the process through
            // std::terminate, so it is carried over. After the join it can be read without a lock.
            failure = std::current_exception();
        }
    });
    t.join();
    {
        std::lock_guard lk(d.m);
        // From here on signals go to the console handler or the default action, and status reports
        // are refused.
        d.active = false;
        d.handler = nullptr;
    }
    ::pthread_sigmask(SIG_SETMASK, &callerMask, nullptr);
    // A program exit (or anything else) on the service thread goes on in the caller.
    if (failure) std::rethrow_exception(failure);
    return kServiceOk;
}

bool registerControlHandler(std::string_view name, ControlHandler handler) {
    Dispatch& d = dispatch();
    std::lock_guard lk(d.m);
    // The name has to be that of the running service, whatever its letter case. A later
    // registration replaces the earlier handler.
    if (!d.active || asciiLowered(d.name) != asciiLowered(name)) {
        fail(kErrServiceDoesNotExist);
        return false;
    }
    d.handler = std::move(handler);
    return true;
}

bool reportServiceStatus(const ServiceStatus& s) {
    std::string name;
    {
        Dispatch& d = dispatch();
        std::lock_guard lk(d.m);
        if (!d.active) {
            fail(kErrDispatcherUnavailable);
            return false;
        }
        // Copied so that the files are written without the lock, which the watcher needs to serve
        // signals.
        name = d.name;
    }
    // The process id written is that of this process; the one in s is ignored. Control requests
    // are sent to this number.
    std::string text = fileLine("name", name) + fileLine("state", std::to_string(s.state)) +
                       fileLine("controlsAccepted", std::to_string(s.controlsAccepted)) +
                       fileLine("win32ExitCode", std::to_string(s.win32ExitCode)) +
                       fileLine("serviceExitCode", std::to_string(s.serviceExitCode)) +
                       fileLine("checkPoint", std::to_string(s.checkPoint)) +
                       fileLine("waitHint", std::to_string(s.waitHint)) +
                       fileLine("processId", std::to_string(::getpid()));
    if (const std::string path = recordPath(name, ".status"); !writeFileAtomic(path, text)) {
        failAt(kErrDatabaseUnavailable, path, errno);
        return false;
    }
    const std::string line = std::to_string(s.state) + " " + std::to_string(s.controlsAccepted) + " " +
                             std::to_string(s.win32ExitCode) + " " + std::to_string(s.serviceExitCode) +
                             " " + std::to_string(s.checkPoint) + " " + std::to_string(s.waitHint) +
                             " " + std::to_string(::getpid()) + "\n";
    // The history is an extra: if it cannot be opened or written, the report still counts as made.
    // O_APPEND and a single write put each line at the end of the file as one piece.
    const int fd = ::open(recordPath(name, ".history").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        [[maybe_unused]] ssize_t n = ::write(fd, line.data(), line.size());
        ::close(fd);
    }
    return true;
}

std::vector<ServiceStatus> serviceStatusHistory(std::string_view name) {
    std::vector<ServiceStatus> r;
    std::string text;
    if (!validName(name) || !readFile(recordPath(name, ".history"), text)) return r;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) break;  // a line still being written
        ServiceStatus st;
        // The order has to match the line built in reportServiceStatus: "4 1 0 0 3 2000 812" reads
        // as state 4, controls 1, both exit codes 0, check point 3, wait hint 2000, process 812. A
        // line with fewer than seven numbers is skipped.
        if (std::sscanf(text.substr(start, end - start).c_str(), "%d %u %d %d %d %d %d", &st.state,
                        &st.controlsAccepted, &st.win32ExitCode, &st.serviceExitCode, &st.checkPoint,
                        &st.waitHint, &st.processId) == 7)
            r.push_back(st);
        start = end + 1;
    }
    return r;
}

void setConsoleHandler(std::function<bool(int event)> handler) {
    Dispatch& d = dispatch();
    {
        std::lock_guard lk(d.m);
        // Used only while no service is active. An empty function brings back the default action
        // for the ending signals.
        d.consoleHandler = std::move(handler);
    }
    ensureSignalHandling();
}

}  // namespace platform::service
