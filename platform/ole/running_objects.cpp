/*
 * Publishes objects and class factories as listening sockets whose file names carry class, process
 * and cookie, so a directory listing is enough to find them. Registration opens the socket,
 * attaches a handler and files an Entry under its cookie; revoking takes the Entry out and stops
 * the listener. Lookups try this process's entries first, then connect to the sockets in the
 * folder. Creation can go further: it starts the registered server program and polls until a
 * factory answers. A client sends a factory one creation frame, reads one reply, then uses the
 * same connection for calls.
 */
#include "platform/ole/running_objects.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"
#include "platform/ole/registration.h"
#include "platform/ole/remote.h"
#include "platform/ui/local_channel.h"

namespace platform::ole {

namespace {

struct Entry {
    std::string clsid;
    std::shared_ptr<Dispatch> object;       // active objects
    ClassFactory factory;                   // class objects
    bool isFactory = false;
    std::shared_ptr<ui::LocalListener> listener;
};

// Guards g_next, entries() and retired(). It is not recursive, and it is released before a
// factory's create runs or a listener is stopped.
std::mutex g_m;
// Numbering starts at 1, so a caller can keep 0 for no registration, as TemplateServer does.
unsigned g_next = 1;
std::map<unsigned, Entry>& entries() {
    static std::map<unsigned, Entry> m;
    return m;
}

// The answer of a single-use factory that has made its object already.
constexpr Result kFactorySpent = RPC_E_DISCONNECTED;

std::vector<std::shared_ptr<ui::LocalListener>>& retired() {
    static auto* v = new std::vector<std::shared_ptr<ui::LocalListener>>();
    return *v;
}

// With a class id that escapes to abc, process 412 and cookie 3, a factory's socket is
// abc.412.3.factory. The process id keeps equal cookies of two processes apart.
std::string socketName(const std::string& clsid, unsigned cookie, bool factory) {
    return platform::escapeFileName(clsid) + "." + std::to_string(getpid()) + "." + std::to_string(cookie) +
           (factory ? ".factory" : ".object");
}

// Sockets of a class in the folder, newest registration first.
std::vector<std::string> socketsOf(const std::string& clsid, bool factory) {
    std::vector<std::string> r;
    const std::string prefix = platform::escapeFileName(clsid) + ".";
    const std::string suffix = factory ? ".factory" : ".object";
    const std::string folder = objectFolder();
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            // The name must be longer than both ends together, so they cannot overlap and
            // something stands between them: for abc. and .object that means more than 11
            // characters.
            if (n.size() > prefix.size() + suffix.size() && n.compare(0, prefix.size(), prefix) == 0 &&
                n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
                r.push_back(platform::joinPath(folder, n));
        }
        closedir(d);
    }
    std::sort(r.rbegin(), r.rend());
    return r;
}

// The first registration of another process that answers; stale sockets (nobody listening)
// are removed, since only this user's processes can have made them.
std::unique_ptr<ui::LocalConnection> connectAny(const std::string& clsid, bool factory) {
    for (const std::string& path : socketsOf(clsid, factory)) {
        std::string error;
        if (auto c = ui::LocalConnection::connect(path, error)) return c;
        if (error.find("Connection refused") != std::string::npos) ::unlink(path.c_str());
    }
    return nullptr;
}

// The cookie is drawn first because the socket's name contains it. When the socket cannot be
// opened, cookie holds a number that no entry has, and revoking it gives E_FAIL.
Result registerEntry(Entry e, unsigned& cookie) {
    {
        std::lock_guard lk(g_m);
        cookie = g_next++;
    }
    std::string error;
    auto listener = std::shared_ptr<ui::LocalListener>(
        ui::LocalListener::open(platform::joinPath(objectFolder(), socketName(e.clsid, cookie, e.isFactory)), error));
    if (!listener) return E_FAIL;
    e.listener = listener;
    if (e.isFactory) {
        const ClassFactory factory = e.factory;
        // A strong pointer captured in the listener's own handler could keep the listener alive
        // for good.
        const std::weak_ptr<ui::LocalListener> weak = listener;
        const unsigned id = cookie;
        auto spent = std::make_shared<std::atomic<bool>>(false);
        listener->serve([factory, weak, id, spent](ui::LocalConnection& c) {
            std::string frame;
            if (!c.receive(frame) || frame != "C") return;
            // exchange returns the old value, so of two callers at once one reads false and
            // creates, while the other reads true and gets kFactorySpent, a failure that sends
            // createFromRunningServer on to the next socket.
            if (factory.singleUse) {
                // One creation only; a caller that got in meanwhile is told to look further.
                if (spent->exchange(true)) {
                    // A caller gone meanwhile has nothing left to be told.
                    static_cast<void>(c.send(encodeReply(kFactorySpent, Variant(), {})));
                    return;
                }
                // The factory is gone for everyone else; its listener lives on (retired) to
                // serve the object it makes.
                if (auto l = weak.lock()) l->closeListening();
                // The lock ends with this block, so create below can itself register or look up
                // objects without blocking on g_m.
                std::lock_guard lk(g_m);
                if (auto it = entries().find(id); it != entries().end()) {
                    retired().push_back(std::move(it->second.listener));
                    entries().erase(it);
                }
            }
            std::shared_ptr<Dispatch> object;
            try {
                runIncomingCall([&] { object = factory.create(); });
            } catch (...) {
                object.reset();
            }
            // createRemote waits for this reply before it hands out a proxy. A create that threw
            // is reported like one that returned null.
            if (!c.send(encodeReply(object ? S_OK : CO_E_SERVER_EXEC_FAILURE, Variant(), {}))) return;
            if (!object) return;
            serveCalls(c, object);
            // The caller let go: its reference goes on the thread the calls ran on.
            runIncomingCall([&] { object.reset(); });
        });
    } else {
        const std::shared_ptr<Dispatch> object = e.object;
        listener->serve([object](ui::LocalConnection& c) { serveCalls(c, object); });
    }
    std::lock_guard lk(g_m);
    entries()[cookie] = std::move(e);
    return S_OK;
}

// The listener is moved out under the lock and stopped after it, because a single-use factory's
// handler takes g_m itself. An unknown cookie, or one revoked or spent before, gives E_FAIL.
Result revokeEntry(unsigned cookie) {
    std::shared_ptr<ui::LocalListener> listener;
    {
        std::lock_guard lk(g_m);
        auto it = entries().find(cookie);
        if (it == entries().end()) return E_FAIL;
        listener = std::move(it->second.listener);
        entries().erase(it);
    }
    if (listener) listener->stop();
    return S_OK;
}

// Starts the class's registered server program for embedding; its pid, or 0.
pid_t startServer(const std::string& clsid) {
    std::string path;
    if (failed(serverProgram(clsid, path))) return 0;
    // A program that fails to start still yields a pid here; createInstance learns of it when the
    // child ends.
    const pid_t pid = fork();
    if (pid < 0) return 0;
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) dup2(null, 0);
        execl(path.c_str(), path.c_str(), "-Embedding", static_cast<char*>(nullptr));
        // execl returns only on failure; _exit then ends the child without running the exit
        // handlers it inherited from the parent.
        _exit(127);
    }
    return pid;
}

}  // namespace

std::string objectFolder() {
    const std::string f = platform::joinPath(platform::runtimeFolder(), "ole");
    platform::ensureFolder(f);
    return f;
}

Result RunningObjectTable::registerActive(const std::string& clsid, std::shared_ptr<Dispatch> object,
                                          unsigned& cookie) {
    if (!object || clsid.empty()) return E_FAIL;
    Entry e;
    e.clsid = clsid;
    e.object = std::move(object);
    return registerEntry(std::move(e), cookie);
}

Result RunningObjectTable::revokeActive(unsigned cookie) { return revokeEntry(cookie); }

// Cookies count upwards, so walking the map backwards meets the newest first: of cookies 2 and 5
// for the class, 5 is returned.
Result RunningObjectTable::getActiveObject(const std::string& clsid, std::shared_ptr<Dispatch>& out) {
    {
        std::lock_guard lk(g_m);
        // The newest registration of the class in this process is called directly.
        for (auto it = entries().rbegin(); it != entries().rend(); ++it)
            if (!it->second.isFactory && it->second.clsid == clsid) {
                out = it->second.object;
                return S_OK;
            }
    }
    if (auto c = connectAny(clsid, false)) {
        out = std::make_shared<RemoteDispatch>(std::move(c));
        return S_OK;
    }
    return MK_E_UNAVAILABLE;
}

Result getActiveObjectByProgId(const std::string& progId, std::shared_ptr<Dispatch>& out) {
    std::string clsid;
    if (Result r = clsidFromProgId(progId, clsid); failed(r)) return r;
    return RunningObjectTable::getActiveObject(clsid, out);
}

Result ClassObjects::registerClassObject(ClassFactory factory, unsigned& cookie) {
    if (!factory.create || factory.clsid.empty()) return E_FAIL;
    Entry e;
    e.clsid = factory.clsid;
    e.factory = std::move(factory);
    e.isFactory = true;
    return registerEntry(std::move(e), cookie);
}

Result ClassObjects::revoke(unsigned cookie) { return revokeEntry(cookie); }

// Cookies are collected first because revokeEntry locks g_m again and erases from the map this
// loop walks.
void ClassObjects::revokeAll() {
    std::vector<unsigned> cookies;
    {
        std::lock_guard lk(g_m);
        for (const auto& [c, e] : entries())
            if (e.isFactory) cookies.push_back(c);
    }
    for (unsigned c : cookies) revokeEntry(c);
}

namespace {
// A lost connection or unreadable reply counts as a failed creation, and out is set only on
// success.
Result createRemote(std::unique_ptr<ui::LocalConnection> c, std::shared_ptr<Dispatch>& out) {
    std::string reply;
    Result r;
    Variant v;
    std::vector<Variant> none;
    if (!c->send("C") || !c->receive(reply) || !decodeReply(reply, r, v, none)) return CO_E_SERVER_EXEC_FAILURE;
    if (failed(r)) return r;
    out = std::make_shared<RemoteDispatch>(std::move(c));
    return S_OK;
}
// Asks the class factories of other processes in turn; true when one made the object.
bool createFromRunningServer(const std::string& clsid, std::shared_ptr<Dispatch>& out) {
    for (const std::string& path : socketsOf(clsid, true)) {
        std::string error;
        auto c = ui::LocalConnection::connect(path, error);
        if (!c) {
            if (error.find("Connection refused") != std::string::npos) ::unlink(path.c_str());
            continue;
        }
        if (!failed(createRemote(std::move(c), out))) return true;
    }
    return false;
}
}  // namespace

Result createInstance(const std::string& clsid, std::shared_ptr<Dispatch>& out) {
    // Copied so that create runs with g_m released. The walk goes forward, so the oldest factory
    // of the class is used, unlike getActiveObject.
    ClassFactory local;
    unsigned localCookie = 0;
    {
        std::lock_guard lk(g_m);
        for (auto& [c, e] : entries())
            if (e.isFactory && e.clsid == clsid) {
                local = e.factory;
                localCookie = c;
                break;
            }
    }
    if (local.create) {
        out = local.create();
        if (local.singleUse) revokeEntry(localCookie);
        return out ? S_OK : CO_E_SERVER_EXEC_FAILURE;
    }
    if (createFromRunningServer(clsid, out)) return S_OK;

    const pid_t pid = startServer(clsid);
    if (pid == 0) return REGDB_E_CLASSNOTREG;
    // Nobody else waits for the server; a thread reaps it when it ends.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    // The flag is shared with the thread because the thread can go on waiting after this function
    // has returned.
    std::thread([pid, ended] {
        int status = 0;
        waitpid(pid, &status, 0);
        ended->store(true);
    }).detach();
    Clock& clk = clock();
    const Millis wait = waitSetting("OleServerStart", 30'000);
    // The wait is bounded on the program's clock and on the steady clock, whichever runs out
    // first: at clk.now() 5'000 the default gives 35'000.
    const Millis deadline = clk.now() + wait;
    const auto realDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait);
    // ended cuts the wait short when the server exits before its factory answers, such as when
    // execl failed.
    while (clk.now() < deadline && std::chrono::steady_clock::now() < realDeadline && !ended->load()) {
        if (createFromRunningServer(clsid, out)) return S_OK;
        // Sleeps realSlice(20) milliseconds but at most 20: a slice of 5 sleeps 5, one of 50
        // sleeps 20.
        std::this_thread::sleep_for(std::chrono::milliseconds(clk.realSlice(20) < 20 ? clk.realSlice(20) : 20));
    }
    return CO_E_SERVER_EXEC_FAILURE;
}

Result createInstanceByProgId(const std::string& progId, std::shared_ptr<Dispatch>& out) {
    std::string clsid;
    if (Result r = clsidFromProgId(progId, clsid); failed(r)) return r;
    return createInstance(clsid, out);
}

}  // namespace platform::ole
