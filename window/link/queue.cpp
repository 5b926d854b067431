#include "window/link/queue.h"

#include <mutex>

namespace kxwin {

CQueue::CQueue() : m_semaphore(0, kMaxCount) {}

CQueue::~CQueue() {
    while (GetEntry(0)) {
    }
}

void CQueue::PutEntry(std::unique_ptr<CSerialText> entry) {
    if (!entry) return;
    std::lock_guard lk(m_section);
    m_list.push_back(std::move(entry));
    // At the maximum the count stays put; the entry is still queued and is found by the
    // takers below without a count.
    m_semaphore.release();
}

size_t CQueue::GetCount() {
    std::lock_guard lk(m_section);
    return m_list.size();
}

// Takes the head under the critical section. An entry taken without a count of its own
// (time-out 0, or one queued while the semaphore was full) gives up a spare count, so that a
// count always stands for an entry in the list.
std::unique_ptr<CSerialText> CQueue::takeHead(bool counted) {
    std::lock_guard lk(m_section);
    if (m_list.empty()) return nullptr;
    std::unique_ptr<CSerialText> e = std::move(m_list.front());
    m_list.pop_front();
    if (!counted && m_semaphore.count() > static_cast<long>(m_list.size())) m_semaphore.wait(0);
    return e;
}

std::unique_ptr<CSerialText> CQueue::GetEntry(platform::Millis timeoutMs) {
    if (m_semaphore.wait(0)) return takeHead(true);
    // No count: the list may still hold entries queued past the semaphore's maximum; they
    // are taken at once rather than after a time-out that would end a reply early.
    if (auto e = takeHead(false)) return e;
    if (timeoutMs == 0) return nullptr;
    if (m_semaphore.wait(timeoutMs)) return takeHead(true);
    return takeHead(false);
}

}  // namespace kxwin
