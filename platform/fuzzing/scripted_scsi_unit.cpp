/*
 * Answers SCSI requests from the bytes of a fuzz input, so that the code above the SCSI layer
 * meets arbitrary statuses, sense data and data. A target sets up once, which attaches a single
 * unit for the life of the process, and then loads a script for an input. From there a request
 * enters through execute, whose answer eats bytes from a shared read position. The same script and
 * the same sequence of requests thus give the same answers.
 */
#include "platform/fuzzing/scripted_scsi_unit.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/eventlog/eventlog.h"

namespace kxfuzz {

namespace {
// Seeds depend on this order, as an outcome byte picks an entry by its remainder: 0x07 % 6 = 1 is
// CHECK CONDITION. The 6 in answer must equal the number of entries.
constexpr std::uint8_t kStatuses[] = {
    platform::kScsiGood,          platform::kScsiCheckCondition,     platform::kScsiBusy,
    platform::kScsiReservationConflict, platform::kScsiCommandTerminated, platform::kScsiQueueFull,
};
constexpr int kDeviceGone = 1167;
constexpr int kNotReady = 21;

// KX_FUZZ_TRACE=1 prints each request and the script's answer, for writing seeds.
bool tracing() {
    static const bool on = [] {
        const char* t = std::getenv("KX_FUZZ_TRACE");
        return t != nullptr && *t == '1';
    }();
    return on;
}
}  // namespace

void ScriptedScsiUnit::load(Input script) {
    std::lock_guard lk(m_);
    script_ = script;
    at_ = 0;
}

int ScriptedScsiUnit::next() { return at_ < script_.size() ? script_[at_++] : -1; }

// Moves past at most the bytes that are left and returns how many that was; a null `to` skips
// them. The caller holds m_ through execute.
std::size_t ScriptedScsiUnit::take(std::size_t n, std::uint8_t* to) {
    n = std::min(n, script_.size() - at_);
    if (to != nullptr) std::copy_n(script_.begin() + static_cast<long>(at_), n, to);
    at_ += n;
    return n;
}

platform::ScsiResult ScriptedScsiUnit::execute(const platform::ScsiRequest& request) {
    std::lock_guard lk(m_);
    platform::ScsiResult r = answer(request);
    if (tracing())
        std::fprintf(stderr, "scsi %02x %02x: status %02x error %d sense %zu data %zu, at %zu\n",
                     request.cdb[0], request.cdb[2], r.status, r.systemError, r.sense.size(),
                     r.bytesMoved, at_);
    return r;
}

platform::ScsiResult ScriptedScsiUnit::answer(const platform::ScsiRequest& request) {
    const int outcome = next();
    if (outcome < 0) return platform::ScsiResult::refusedWith(kDeviceGone);
    if (outcome >= 0xF0) return platform::ScsiResult::refusedWith(kNotReady);
    platform::ScsiResult r = platform::ScsiResult::withStatus(kStatuses[outcome % 6]);
    if (r.status == platform::kScsiCheckCondition) {
        const int n = next();
        if (n > 0) {
            r.sense.resize(static_cast<std::size_t>(n));
            // First shrinks to what the script still had, then to the length asked for. The
            // position has passed all n bytes by then, so the request's limit does not shift where
            // the next answer starts.
            r.sense.resize(take(r.sense.size(), r.sense.data()));
            r.sense.resize(std::min(r.sense.size(), request.senseLength));
        }
    } else if (r.status == platform::kScsiGood && request.direction == platform::ScsiDirection::In) {
        const int lo = next(), hi = next();
        // Bytes 0x10 and 0x01 give 0x0110 = 272. A length byte missing at the script's end comes
        // as -1 and counts as 0.
        const std::size_t n = static_cast<std::size_t>(std::max(lo, 0) | std::max(hi, 0) << 8);
        // The script's bytes go straight to the room given; those past it are passed over.
        const std::size_t given = std::min({n, script_.size() - at_, request.dataIn.size()});
        // With n = 272, room for 36 and 100 bytes left, 36 are copied and the skip below uses up
        // the other 64.
        take(given, request.dataIn.data());
        take(n - given, nullptr);
        r.bytesMoved = given;
    }
    return r;
}

std::vector<std::uint8_t> ScriptedScsiUnit::listedInquiry() {
    std::vector<std::uint8_t> inquiry(36, ' ');
    inquiry[0] = 0x0C;  // array controller
    inquiry[1] = inquiry[2] = inquiry[3] = 0;
    // The count of bytes after this one: 5 + 31 makes the 36 of the buffer.
    inquiry[4] = 31;
    inquiry[5] = inquiry[6] = inquiry[7] = 0;
    return inquiry;
}

// The port and this object share the unit, so load can swap the script without a new attach.
ScriptedScsiPort::ScriptedScsiPort() : unit_(std::make_shared<ScriptedScsiUnit>()) {
    auto port = std::make_shared<platform::ScsiVirtualPort>();
    const platform::ScsiUnit at{0, 5, 1};
    port->addUnit(at, unit_);
    reg_ = platform::attachScsiPort(port, {{at, true, false}});
}

ScriptedScsiPort::~ScriptedScsiPort() { platform::detachScsiPort(reg_.port); }

namespace {
ScriptedScsiPort* g_port = nullptr;
}

void setUpScsiTarget() {
    useInstantClock();
    setenv("KX_SCSI_SG", "off", 1);
    for (auto log : {platform::eventlog::Log::application, platform::eventlog::Log::system}) {
        const std::string path = platform::eventlog::logFilePath(log);
        ::unlink(path.c_str());
        // The unlink above is needed because symlink fails on a path that exists.
        if (::symlink("/dev/null", path.c_str()) != 0) std::abort();
    }
    if (g_port == nullptr) g_port = new ScriptedScsiPort;  // kept until the process ends
}

ScriptedScsiPort& scriptedPort(Input script) {
    if (g_port == nullptr) std::abort();  // setUpScsiTarget first
    g_port->load(script);
    return *g_port;
}

}  // namespace kxfuzz
