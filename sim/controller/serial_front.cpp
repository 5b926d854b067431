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
    if (!thread_.joinable()) return;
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

void SerialFront::loop() {
    std::string line;
    bool lastWasCr = false;
    char buf[256];
    while (!stop_) {
        const platform::SerialRead r = pty_.read(buf, sizeof buf, 250);
        if (r.error != 0) {
            if (stop_) break;
            // A hang-up or a passing error: look again shortly.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        for (std::size_t i = 0; i < r.count; ++i) {
            const char c = buf[i];
            // A line feed right after the carriage return belongs to the same line end.
            if (c == '\n' && lastWasCr) {
                lastWasCr = false;
                continue;
            }
            lastWasCr = c == '\r';
            if (c == '\r' || c == '\n') {
                answer(line);
                line.clear();
                continue;
            }
            if (line.size() < kMaxCommandLine) line += c;
        }
    }
}

void SerialFront::answer(const std::string& command) {
    const SerialFrontOptions o = options();
    if (!pair_->running(slot_) || pair_->faults(slot_).silent) {
        // Nothing comes back, but the command still reaches the record.
        pair_->execute(slot_, command, "serial");
        return;
    }
    if (o.echo) pty_.write(command + "\r\n");
    if (o.replyDelay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(o.replyDelay));
    std::optional<std::string> reply = pair_->execute(slot_, command, "serial");
    if (!reply) return;
    std::string text = *reply;
    if (!o.prompt) {
        const std::size_t end = text.rfind("\r\n");
        if (end != std::string::npos && text.find('>', end) != std::string::npos) text.resize(end + 2);
    }
    send(text, o);
}

void SerialFront::send(const std::string& text, const SerialFrontOptions& o) {
    const std::size_t burst = std::max<std::size_t>(1, o.burstBytes);
    for (std::size_t at = 0; at < text.size() && !stop_; at += burst) {
        if (at > 0 && o.burstGap > 0) std::this_thread::sleep_for(std::chrono::milliseconds(o.burstGap));
        if (pty_.write(std::string_view(text).substr(at, burst)) != 0) return;
    }
}

}  // namespace kxsim
