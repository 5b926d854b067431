#include "platform/ole/client_item.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/ole/remote.h"
#include "platform/ole/running_objects.h"
#include "platform/ui/message_queue.h"

namespace platform::ole {

ClientItem::~ClientItem() { Release(); }

Result ClientItem::CreateNewItem(const std::string& clsid) {
    Release();
    std::shared_ptr<Dispatch> made;
    if (Result r = createInstance(clsid, made); failed(r)) return r;
    if (!made) return CO_E_SERVER_EXEC_FAILURE;
    object_ = std::move(made);
    clsid_ = clsid;
    closed_ = false;
    if (auto* remote = dynamic_cast<RemoteDispatch*>(object_.get())) watchForClose(remote->connectionFd());
    return S_OK;
}

Result ClientItem::DoVerb(int verb) {
    if (!object_ || closed_) return E_FAIL;
    if (auto* remote = dynamic_cast<RemoteDispatch*>(object_.get())) return remote->DoVerb(verb);
    if (auto* target = dynamic_cast<VerbTarget*>(object_.get())) return target->DoVerb(verb);
    return OLEOBJ_E_INVALIDVERB;
}

void ClientItem::Release() {
    stopWatching();
    object_.reset();
}

bool ClientItem::Draw(ui::Canvas& canvas, const ui::Rect& rect) const {
    if (!object_) return false;
    canvas.fillRect(rect, ui::rgb(255, 255, 255));
    canvas.text(ui::Point{rect.left, rect.top}, "embedded " + clsid_ + (closed_ ? " (closed)" : ""));
    return true;
}

// The server's end of the connection going away is the object's close: a thread waits for
// it, without reading, beside the calls that use the connection.
void ClientItem::watchForClose(int fd) {
    wake_ = eventfd(0, EFD_CLOEXEC);
    if (wake_ < 0) return;
    const int wake = wake_;
    watching_ = std::make_shared<bool>(true);
    std::weak_ptr<bool> alive = watching_;
    watcher_ = std::thread([this, fd, wake, alive] {
        pollfd fds[2] = {{fd, POLLRDHUP, 0}, {wake, POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) return;
            if (fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) break;
        }
        ui::MessageQueue::instance().post([this, alive] {
            const auto flag = alive.lock();
            if (!flag || !*flag || closed_) return;
            closed_ = true;
            OnChange(ItemNotice::closed, 0);
        });
    });
}

void ClientItem::stopWatching() {
    if (watching_) *watching_ = false;
    watching_.reset();
    if (wake_ < 0) return;
    const std::uint64_t one = 1;
    static_cast<void>(!write(wake_, &one, sizeof one));
    if (watcher_.joinable()) watcher_.join();
    close(wake_);
    wake_ = -1;
}

}  // namespace platform::ole
