// An event named across the processes of one user, like the system's named events
// ("\BaseNamedEvents\KXMDiskEvent"): every process that creates or opens the name holds one
// handle on the same event. A holder is a datagram socket in the name's folder of the
// runtime folder; setting the event tells every holder, and each holder's own waits (alone
// or with other objects in waitForAny) take it as an event of its reset kind.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/base/sync.h"

namespace platform {

class NamedEvent : public Event {
public:
    // Creates the event of this name, or opens it when other holders have it already.
    // nullptr with a system error code when the name cannot be held: kErrorInvalidHandle
    // when something other than an event stands under the name.
    [[nodiscard]] static std::unique_ptr<NamedEvent> create(std::string_view name, bool manualReset,
                                                            bool initiallySet, int& error);
    ~NamedEvent() override;
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    // Sets the event for every holder of the name, this one included.
    void set();
    const std::string& name() const { return name_; }
    // The folder that stands for the name.
    static std::string folderFor(std::string_view name);

private:
    NamedEvent(std::string name, bool manualReset, bool initiallySet);
    void listen();

    std::string name_;
    std::string folder_;
    std::string own_;  // this holder's socket
    int fd_ = -1;
    std::atomic<bool> closing_{false};
    std::thread listener_;
};

}  // namespace platform
