// An automation object that takes any call and keeps it: a stand-in for an outside program's
// object (such as the manager program's) that a test registers and then reads.
#pragma once
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/ole/dispatch.h"

namespace platform::ole {

class RecordingObject : public Dispatch {
public:
    struct Call {
        int dispid = 0;
        unsigned flags = 0;
        std::vector<Variant> args;  // texts by reference kept as texts
        std::string describe() const;
    };
    Result Invoke(int dispid, unsigned flags, std::vector<Variant>& args, Variant* result) override;
    std::vector<Call> calls() const;
    // One call a line: 1("srv1", "lab", "10000001000").
    std::string transcript() const;
    // Waits (platform clock) until at least n calls came.
    bool waitForCalls(std::size_t n, Millis timeout);

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::vector<Call> calls_;
};

}  // namespace platform::ole
