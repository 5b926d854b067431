/*
 * Turns bytes typed on a pty or an in-process line into commands for one controller and sends the
 * replies back in timed pieces. Bytes reach feed() from the thread begun by start() or from the
 * virtual line's callback; feed() gathers them in line_, and a line end calls answer(), which runs
 * the command and passes echo and reply to emit(). Times are offsets from the start of the answer:
 * emit() stamps them on a virtual line's pieces and sleeps them out on the pty.
 */
#include "sim/controller/serial_front.h"

#include <algorithm>
#include <chrono>

namespace kxsim {

namespace {

// Longest command line kept; a terminal that sends more without a carriage return gets the
// line cut here rather than a buffer that grows without end.
constexpr std::size_t kMaxCommandLine = 4096;

}  // namespace

SerialFront::SerialFront(std::shared_ptr<ControllerPair> pair, int slot, SerialFrontOptions options)
    : pair_(std::move(pair)), slot_(slot), options_(options) {}

SerialFront::~SerialFront() { stop(); }

int SerialFront::start() {
    if (thread_.joinable()) return 0;
    const int e = pty_.open();
    if (e != 0) return e;
    stop_ = false;
    pty_.clearAbort();
    thread_ = std::thread([this] { loop(); });
    return 0;
}

void SerialFront::stop() {
    if (virtual_) virtual_->setDeviceInput(nullptr);
    if (!thread_.joinable()) return;
    // The flag goes up before the read is aborted, so the woken loop sees it and leaves; the pty
    // is closed after the join, when the thread can no longer be using it.
    stop_ = true;
    pty_.abortRead();
    thread_.join();
    pty_.close();
}

void SerialFront::setOptions(const SerialFrontOptions& options) {
    std::lock_guard<std::mutex> g(optionsMutex_);
    options_ = options;
}

SerialFrontOptions SerialFront::options() const {
    std::lock_guard<std::mutex> g(optionsMutex_);
    return options_;
}

std::shared_ptr<platform::VirtualSerialLine> SerialFront::startVirtual() {
    if (virtual_) return virtual_;
    virtual_ = platform::VirtualSerialLine::create();
    virtual_->setDeviceInput([this](std::string_view bytes) {
        std::lock_guard<std::mutex> g(feedMutex_);
        feed(bytes.data(), bytes.size());
    });
    return virtual_;
}

void SerialFront::loop() {
    char buf[256];
    while (!stop_) {
        const platform::SerialRead r = pty_.read(buf, sizeof buf, 250);
        if (r.error != 0) {
            if (stop_) break;
            // A hang-up or a passing error: look again shortly.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        feed(buf, r.count);
    }
}

void SerialFront::feed(const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const char c = bytes[i];
        // A line feed right after the carriage return belongs to the same line end.
        if (c == '\n' && lastWasCr_) {
            lastWasCr_ = false;
            continue;
        }
        // Kept in a member because the two bytes of one line end may arrive in separate reads.
        lastWasCr_ = c == '\r';
        if (c == '\r' || c == '\n') {
            answer(line_);
            line_.clear();
            continue;
        }
        if (line_.size() < kMaxCommandLine) line_ += c;
    }
}

void SerialFront::answer(const std::string& command) {
    const SerialFrontOptions o = options();
    if (!pair_->running(slot_) || pair_->faults(slot_).silent) {
        // Nothing comes back, but the command still reaches the record.
        pair_->execute(slot_, command, "serial");
        return;
    }
    answerStart_ = platform::tickCount();
    emitted_ = 0;
    if (o.echo) emit(command + "\r\n", 0);
    if (o.replyDelay > 0 && !virtual_) std::this_thread::sleep_for(std::chrono::milliseconds(o.replyDelay));
    std::optional<std::string> reply = pair_->execute(slot_, command, "serial");
    if (!reply) return;
    std::string text = *reply;
    if (!o.prompt) {
        // Cuts at the last line end only if a '>' follows it: "OK\r\nX> " becomes "OK\r\n", while
        // a reply without a prompt stays whole.
        const std::size_t end = text.rfind("\r\n");
        if (end != std::string::npos && text.find('>', end) != std::string::npos) text.resize(end + 2);
    }
    const std::size_t burst = std::max<std::size_t>(1, o.burstBytes);
    platform::Millis offset = o.replyDelay;
    if (!virtual_) emitted_ = offset;  // the pty has waited the delay already
    // With 64-byte bursts, a 20 ms gap and no delay, 150 bytes go out as 64, 64 and 22 at offsets
    // 0, 20 and 40.
    for (std::size_t at = 0; at < text.size() && !stop_; at += burst) {
        if (at > 0) offset += o.burstGap;
        if (!emit(std::string_view(text).substr(at, burst), offset)) return;
    }
}

bool SerialFront::emit(std::string_view text, platform::Millis offset) {
    if (virtual_) {
        virtual_->deliver(text, answerStart_ + offset);
        return true;
    }
    // Sleeps just the step since the previous piece, as offsets count from the start of the
    // answer.
    if (offset > emitted_) std::this_thread::sleep_for(std::chrono::milliseconds(offset - emitted_));
    emitted_ = offset;
    return pty_.write(text) == 0;
}

}  // namespace kxsim
