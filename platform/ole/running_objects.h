// The running object table and the class objects of a process: objects registered as the
// active object of their class, and factories that make objects of a class. Each registration
// listens on a socket of its own in the runtime folder (mode 0600, served only to this user),
// so another process of the user finds it; in the same process the call is direct.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/ole/dispatch.h"

namespace platform::ole {

class RunningObjectTable {
public:
    // Registers the object as its class's active object; the cookie revokes it.
    [[nodiscard]] static Result registerActive(const std::string& clsid, std::shared_ptr<Dispatch> object, unsigned& cookie);
    static Result revokeActive(unsigned cookie);
    // The active object of the class: this process's, else another process's (a proxy);
    // MK_E_UNAVAILABLE when there is none.
    [[nodiscard]] static Result getActiveObject(const std::string& clsid, std::shared_ptr<Dispatch>& out);
};

// The active object of the class a ProgID names in the registry.
[[nodiscard]] Result getActiveObjectByProgId(const std::string& progId, std::shared_ptr<Dispatch>& out);

struct ClassFactory {
    std::string clsid;
    // Makes one object; nullptr when it cannot.
    std::function<std::shared_ptr<Dispatch>()> create;
    // A single-use factory serves one creation, then is gone: the next client starts a new
    // server process.
    bool singleUse = false;
};

class ClassObjects {
public:
    [[nodiscard]] static Result registerClassObject(ClassFactory factory, unsigned& cookie);
    static Result revoke(unsigned cookie);
    static void revokeAll();
};

// A new object of the class: from a factory of this process, of another process of this
// user, or of the registered server program, started with "-Embedding" and waited for (the
// named wait OleServerStart, 30 s by default).
[[nodiscard]] Result createInstance(const std::string& clsid, std::shared_ptr<Dispatch>& out);
[[nodiscard]] Result createInstanceByProgId(const std::string& progId, std::shared_ptr<Dispatch>& out);

// Where the registrations' sockets are.
std::string objectFolder();

}  // namespace platform::ole
