// Another process of the same user for the automation tests.
//   ole_peer report <ProgID>      gets the active object of the ProgID from the running object
//                                 table and reports to it as a window program does (methods 1,
//                                 2, 3); exits 0 when every call succeeded.
//   ole_peer active <clsid>       calls the active object of the class: exit 0 when it answered,
//                                 3 when there is none to be had.
//   ole_peer -Embedding           started by a client's creation: serves one object of the class
//                                 in KX_PEER_CLSID (method 1 Echo(text, text by reference):
//                                 the reference gets the text in upper case, the result is this
//                                 process's id), and ends when the client lets go.
#include <unistd.h>

#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/ole/running_objects.h"
#include "platform/base/ascii_text.h"

namespace ole = platform::ole;

namespace {
int report(const char* progId) {
    std::shared_ptr<ole::Dispatch> mgr;
    if (ole::failed(ole::getActiveObjectByProgId(progId, mgr))) return 3;
    ole::DispatchDriver d(mgr);
    std::string host = "srv1", subsystem = "lab", word = "10000001000", files = "a.phy,b.grd";
    bool ok = d.call(1, {ole::Variant::byRef(&host), ole::Variant::byRef(&subsystem), ole::Variant::byRef(&word)}).ok();
    ok = ok && d.call(2, {ole::Variant::byRef(&host), ole::Variant::byRef(&subsystem), ole::Variant::byRef(&files)}).ok();
    ok = ok && d.call(3, {ole::Variant::byRef(&host), ole::Variant::byRef(&subsystem), ole::Variant(2)}).ok();
    return ok ? 0 : 4;
}

// Exit 0 when the class has an active object that answers a call, 3 when there is none.
int active(const char* clsid) {
    std::shared_ptr<ole::Dispatch> obj;
    if (ole::failed(ole::RunningObjectTable::getActiveObject(clsid, obj))) return 3;
    return ole::DispatchDriver(obj).call(1, {ole::Variant("x")}).ok() ? 0 : 4;
}

int embedding() {
    const char* clsid = std::getenv("KX_PEER_CLSID");
    if (!clsid) return 5;
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    ole::ClassFactory f;
    f.clsid = clsid;
    f.singleUse = true;
    f.create = [&]() -> std::shared_ptr<ole::Dispatch> {
        auto map = std::make_shared<ole::DispatchMap>();
        map->method(1, "Echo", {ole::Variant::Type::Text, ole::Variant::Type::TextRef}, [](const ole::Args& a) {
            a.ref(1) = platform::asciiUppered(a.text(0));
            return ole::Variant(static_cast<std::int32_t>(getpid()));
        });
        return std::shared_ptr<ole::Dispatch>(map.get(), [map, &m, &cv, &released](ole::Dispatch*) mutable {
            map.reset();
            std::lock_guard lk(m);
            released = true;
            cv.notify_all();
        });
    };
    unsigned cookie = 0;
    if (ole::failed(ole::ClassObjects::registerClassObject(f, cookie))) return 6;
    std::unique_lock lk(m);
    cv.wait(lk, [&] { return released; });
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "report") == 0) return report(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "active") == 0) return active(argv[2]);
    if (argc == 2 && std::strcmp(argv[1], "-Embedding") == 0) return embedding();
    return 2;
}
