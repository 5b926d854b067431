// Invoking an object of another process: the frames that carry a call over a local channel,
// the proxy a caller holds, and the loop that serves one connected caller. Incoming calls
// run where the program says: after initialize(), on the thread of its message loop,
// between messages, as the platform delivers them.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ole/dispatch.h"
#include "platform/ui/local_channel.h"

namespace platform::ole {

// The program's OLE start: incoming calls are handed to the message loop's thread.
[[nodiscard]] bool initialize();
using CallExecutor = std::function<void(const std::function<void()>&)>;
// nullptr: incoming calls run on the connection's own thread, one at a time.
void setCallExecutor(CallExecutor executor);
void runIncomingCall(const std::function<void()>& fn);

// Frames: a call ('I'), a verb ('V'), the creation of an object by a class factory ('C'),
// and replies.
std::string encodeCall(int dispid, unsigned flags, const std::vector<Variant>& args);
[[nodiscard]] bool decodeCall(const std::string& frame, int& dispid, unsigned& flags, std::vector<Variant>& args,
                std::vector<std::string>& refStore);
std::string encodeReply(Result r, const Variant& value, const std::vector<Variant>& args);
[[nodiscard]] bool decodeReply(const std::string& frame, Result& r, Variant& value, std::vector<Variant>& args);

// A caller's proxy for an object on the other end of a connection.
class RemoteDispatch : public Dispatch {
public:
    explicit RemoteDispatch(std::unique_ptr<ui::LocalConnection> c) : conn_(std::move(c)) {}
    Result Invoke(int dispid, unsigned flags, std::vector<Variant>& args, Variant* result) override;
    // A verb for the object (the server's document shows or hides itself).
    [[nodiscard]] Result DoVerb(int verb);
    pid_t serverPid() const { return conn_->peerPid(); }
    // The connection's descriptor, to watch for the server's end (never read from it).
    int connectionFd() const { return conn_->fd(); }

private:
    std::mutex m_;
    std::unique_ptr<ui::LocalConnection> conn_;
};

// Serves calls of one connected caller on `object` until the caller goes.
void serveCalls(ui::LocalConnection& c, const std::shared_ptr<Dispatch>& object);

}  // namespace platform::ole
