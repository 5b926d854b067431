/*
 * Keeps in-memory serial lines whose two ends share one mutex, one condition variable and a queue
 * of texts stamped with a due time. The device's end appends to the queue; the program's end,
 * handed out by open, takes from its front once the clock has reached the stamp. Bytes go the
 * other way by a direct call of the device's function from write, under a Hold. A separate table
 * with its own mutex maps normalized port names to lines.
 */
#include "platform/serial/virtual_serial_line.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>

#include "platform/base/system_error.h"
#include "platform/serial/serial_map.h"

namespace platform {

// The program's end. Its reads keep their own time line: a read starts where the last one
// ended (at the text it gave, or at its time-out), as a reader that reads without a break
// does, so that a silence is judged by the times the text was due, not by when this thread
// happened to run.
class VirtualSerialLine::ProgramEnd : public SerialLine {
public:
    explicit ProgramEnd(std::shared_ptr<VirtualSerialLine> line)
        : line_(std::move(line)), lastEnd_(clock().now()) {}
    // Frees the line for the next opener. The line itself may live on with its other owners, and
    // what was written and the device's function stay as they were.
    ~ProgramEnd() override {
        std::lock_guard lk(line_->m_);
        line_->open_ = false;
        line_->aborted_ = false;
        line_->due_.clear();
    }

    int applySettings(const SerialSettings& settings) override {
        std::lock_guard lk(line_->m_);
        line_->settings_ = settings;
        return 0;
    }

    int write(std::string_view data) override {
        // The device's function is copied under the lock but called without it: an answer given
        // from inside it goes through deliver, which takes the same non-recursive mutex.
        DeviceInput input;
        {
            std::lock_guard lk(line_->m_);
            line_->written_.append(data);
            input = line_->input_;
        }
        if (input) {
            Hold hold(*line_);
            input(data);
        }
        return 0;
    }

    SerialRead read(char* buffer, std::size_t size, Millis timeout) override {
        VirtualSerialLine& l = *line_;
        Clock& c = clock();
        auto* manual = dynamic_cast<ManualClock*>(&c);
        std::unique_lock lk(l.m_);
        // With lastEnd_ 1000 and timeout 50 the deadline is 1050. If this thread only runs at
        // 1100, upTo is still 1050, so text due at 1060 is left alone, the read times out and
        // lastEnd_ becomes 1050; the next read, with deadline 1100, gets the text.
        const Millis deadline = lastEnd_ + std::max<Millis>(timeout, 0);
        for (;;) {
            // Checked before the queue, so an abort wins over text that is already due. The flag
            // stays set until clearErrors, a close or a new open.
            if (l.aborted_) return {kErrorOperationAborted, 0};
            const Millis now = c.now();
            const Millis upTo = std::min(now, deadline);
            if (!l.due_.empty() && l.due_.front().at <= upTo) {
                std::size_t n = 0;
                // Joins the texts that are due into one read. With size 4 and a text of 10 bytes,
                // 4 are copied and the other 6 stay in front with their due time.
                while (n < size && !l.due_.empty() && l.due_.front().at <= upTo) {
                    Due& d = l.due_.front();
                    const std::size_t k = std::min(size - n, d.text.size());
                    std::memcpy(buffer + n, d.text.data(), k);
                    n += k;
                    lastEnd_ = std::max(lastEnd_, d.at);
                    d.text.erase(0, k);
                    if (d.text.empty()) l.due_.pop_front();
                }
                return {0, n};
            }
            if (now >= deadline) {
                // Text being handed over now may be due before the deadline: a silence is
                // only judged once it is all there.
                if (l.holds_ > 0) {
                    l.cv_.wait_for(lk, std::chrono::milliseconds(1));
                    continue;
                }
                lastEnd_ = deadline;
                return {};
            }
            const Millis wake = l.due_.empty() ? deadline : std::min(deadline, l.due_.front().at);
            if (manual && l.holds_ == 0) {
                // Nothing is due before `wake`: on the test clock the wait passes at once.
                lk.unlock();
                // Slept without the lock, so that deliver and abortRead can get in; the loop then
                // looks at everything afresh.
                manual->sleep(wake - now);
                lk.lock();
            } else if (manual) {
                // Text may be on its way: time stands until it has been handed over.
                l.cv_.wait_for(lk, std::chrono::milliseconds(1));
            } else {
                l.cv_.wait_for(lk, std::chrono::milliseconds(c.realSlice(wake - now)));
            }
        }
    }

    void abortRead() override {
        std::lock_guard lk(line_->m_);
        line_->aborted_ = true;
        line_->cv_.notify_all();
    }

    int clearErrors() override {
        std::lock_guard lk(line_->m_);
        line_->aborted_ = false;
        return 0;
    }

private:
    std::shared_ptr<VirtualSerialLine> line_;
    Millis lastEnd_;
};

VirtualSerialLine::Hold::Hold(VirtualSerialLine& line) : line_(line) {
    std::lock_guard lk(line_.m_);
    ++line_.holds_;
}

// Holds are counted, so they may overlap; the clock is free to move again when the last one is
// gone.
VirtualSerialLine::Hold::~Hold() {
    std::lock_guard lk(line_.m_);
    --line_.holds_;
    line_.cv_.notify_all();
}

std::shared_ptr<VirtualSerialLine> VirtualSerialLine::create() {
    // The constructor is private, which rules out make_shared; the shared_ptr is needed because
    // open calls shared_from_this.
    return std::shared_ptr<VirtualSerialLine>(new VirtualSerialLine());
}

void VirtualSerialLine::setDeviceInput(DeviceInput input) {
    std::lock_guard lk(m_);
    input_ = std::move(input);
}

void VirtualSerialLine::deliver(std::string_view text, Millis at) {
    std::lock_guard lk(m_);
    if (!open_ || text.empty()) return;
    // Keeps due times from decreasing, since read looks only at the front: texts handed over for
    // 50 and then 30 are both queued for 50.
    lastDue_ = std::max(lastDue_, at);
    due_.push_back({lastDue_, std::string(text)});
    cv_.notify_all();
}

std::string VirtualSerialLine::written() const {
    std::lock_guard lk(m_);
    return written_;
}

int VirtualSerialLine::open(const SerialSettings& settings, std::unique_ptr<SerialLine>& end) {
    {
        std::lock_guard lk(m_);
        if (open_) return kErrorAccessDenied;
        open_ = true;
        aborted_ = false;
        due_.clear();
        settings_ = settings;
    }
    end = std::make_unique<ProgramEnd>(shared_from_this());
    return 0;
}

bool VirtualSerialLine::isOpen() const {
    std::lock_guard lk(m_);
    return open_;
}

SerialSettings VirtualSerialLine::settings() const {
    std::lock_guard lk(m_);
    return settings_;
}

namespace {
std::mutex g_linesMutex;
// Callers hold g_linesMutex while they use the map.
std::map<std::string, std::shared_ptr<VirtualSerialLine>>& lines() {
    static std::map<std::string, std::shared_ptr<VirtualSerialLine>> m;
    return m;
}
}  // namespace

bool attachVirtualSerialLine(std::string_view portName, std::shared_ptr<VirtualSerialLine> line) {
    const std::string name = normalSerialPortName(portName);
    if (name.empty() || !line) return false;
    std::lock_guard lk(g_linesMutex);
    // Replaces a line attached under the same name; a program that has the old one open keeps it
    // through its own pointer.
    lines()[name] = std::move(line);
    return true;
}

void detachVirtualSerialLine(std::string_view portName) {
    std::lock_guard lk(g_linesMutex);
    lines().erase(normalSerialPortName(portName));
}

std::shared_ptr<VirtualSerialLine> findVirtualSerialLine(std::string_view portName) {
    const std::string name = normalSerialPortName(portName);
    std::lock_guard lk(g_linesMutex);
    auto it = lines().find(name);
    return it == lines().end() ? nullptr : it->second;
}

}  // namespace platform
