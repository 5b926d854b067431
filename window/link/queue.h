// The first-in, first-out queue through which the serial reader thread hands received texts
// to the thread that runs a command.
#pragma once
#include <list>
#include <memory>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/sync.h"

namespace kxwin {

// One piece of serial input.
class CSerialText {
public:
    explicit CSerialText(std::string text) : m_text(std::move(text)) {}
    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};

class CQueue {
public:
    static constexpr long kMaxCount = 1024;

    CQueue();
    ~CQueue();
    CQueue(const CQueue&) = delete;
    CQueue& operator=(const CQueue&) = delete;

    // Appends; the queue owns the entry until it is taken. Never refuses an entry: past
    // kMaxCount waiting entries the semaphore stops counting but the list keeps them.
    void PutEntry(std::unique_ptr<CSerialText> entry);
    // The oldest entry, waiting up to `timeoutMs` of platform time for one (0: no wait), or
    // null. The taker owns what it gets.
    std::unique_ptr<CSerialText> GetEntry(platform::Millis timeoutMs);

    // Entries waiting (for tests and diagnostics).
    size_t GetCount();

private:
    std::unique_ptr<CSerialText> takeHead(bool counted);

    std::list<std::unique_ptr<CSerialText>> m_list;
    platform::Semaphore m_semaphore;
    platform::CriticalSection m_section;
};

}  // namespace kxwin
