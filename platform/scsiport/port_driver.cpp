// The port stand-in: finds adapters for a miniport, serialises its routines (start I/O, the
// interrupt routine, the timer and the deferred calls all run under one lock per adapter),
// hands it requests one at a time until it asks for the next, delivers the adapter's
// interrupts and its timer on the platform clock, and publishes each adapter as a port.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/base/ascii_text.h"
#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "platform/base/sync.h"
#include "platform/base/system_error.h"
#include "platform/eventlog/eventlog.h"
#include "platform/registry/registry.h"
#include "platform/scsi/scsi_registry.h"
#include "platform/scsiport/port_host.h"

namespace platform::scsiport {

namespace {

constexpr const char* kDeviceMapKey = "HARDWARE\\DEVICEMAP\\Scsi";
constexpr const char* kMachinePrefix = "\\Registry\\Machine\\";
// The ids that logError reports; initializePort registers a message text for both under the
// driver's name.
constexpr std::uint32_t kEventControllerError = 11;
constexpr std::uint32_t kEventFirmwareError = 12;

struct AlignedFree {
    void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t(4096)); }
};
using Block = std::unique_ptr<std::uint8_t[], AlignedFree>;
Block zeroedBlock(std::size_t n) {
    // A length of 0 still allocates one byte, so the block has an address of its own. That matters
    // for the adapter extension, whose address is the key in byExtension.
    auto* p = static_cast<std::uint8_t*>(::operator new[](n ? n : 1, std::align_val_t(4096)));
    std::memset(p, 0, n ? n : 1);
    return Block(p);
}

// Largest uncached block that getUncachedExtension grants, 64 MB until setUncachedLimit changes
// it.
std::uint32_t g_uncachedLimit = 64u << 20;

struct Instance;

// One adapter with its miniport state, request lists and threads. Two mutexes divide the work:
// lock is held while a miniport routine runs, qm_ guards the lists and flags for short moments.
// Where both are needed, lock is taken first; the notifications a routine makes take qm_ while
// lock is already held, so taking them the other way round could deadlock.
class Adapter : public std::enable_shared_from_this<Adapter> {
public:
    Adapter(Instance& instance, const MiniportInitData& init, PciSlot slot, int order)
        : instance_(instance), init_(init), slot_(std::move(slot)), order_(order),
          extension_(zeroedBlock(init.deviceExtensionSize)) {}
    // Harmless after an earlier stopThreads, because by then no joinable thread is left.
    ~Adapter() { stopThreads(); }

    void* extension() const { return extension_.get(); }
    const PciSlot& slot() const { return slot_; }
    Instance& instance() { return instance_; }
    int order() const { return order_; }
    // Stays -1 for a dump adapter, and until the port is published.
    int port = -1;
    PortConfiguration config;
    std::uint32_t uncachedAsked = 0;
    Block uncached;
    // Bases this adapter has mapped, so that releaseAdapter can take them out of the shared list.
    // Guarded by the registry's mutex, not by qm_.
    std::vector<std::pair<MappedAddress, std::uint32_t>> bases;

    void startThreads();
    void stopThreads();
    bool stopping() const;
    void execute(Srb& srb);
    // As the port device runs a request: a busy answer is tried again after a pause, a
    // bounded number of times, before the caller sees it.
    void executeRetryingBusy(Srb& srb);
    // Scans the bus on the calling thread and records the units found.
    void scan();
    std::vector<ScsiUnitInfo> units() const {
        std::lock_guard lk(qm_);
        return units_;
    }
    std::string deviceName() const {
        return "\\Device\\ScsiPort" + (port >= 0 ? std::to_string(port) : std::string());
    }

    // Called by the miniport's notifications (with the adapter lock held).
    void completed(Srb* srb);
    void readyForNext(bool lu = false);
    void busChanged();
    void resetSeen() {
        std::lock_guard lk(qm_);
        ++notes_.resetDetected;
    }
    PortNotifications notes() const {
        std::lock_guard lk(qm_);
        return notes_;
    }
    bool scanPending() const {
        std::lock_guard lk(qm_);
        return rescan_ || scanning_;
    }
    bool routinesIdle();
    void timerCall(HwTimer routine, std::uint32_t micros);
    void deferEnable(HwTimer routine);
    Srb* findOutstanding(std::uint8_t path, std::uint8_t target, std::uint8_t lun,
                         std::uint8_t tag);
    std::vector<Srb*> outstandingAt(std::uint8_t path, std::uint8_t target, std::uint8_t lun);

    std::mutex lock;  // serialises every routine of the miniport for this adapter
    const MiniportInitData& init() const { return init_; }
    void runDeferred();
    void signalInterrupt();

private:
    void dispatchLoop();
    void interruptLoop();
    void timerLoop();
    void scanLoop();
    void scanBus();

    Instance& instance_;
    MiniportInitData init_;
    PciSlot slot_;
    int order_;
    Block extension_;

    mutable std::mutex qm_;
    std::condition_variable cv_;
    // From queueing until execute takes it off, a request is in exactly one of three lists: queue_
    // while it waits, outstanding_ while the miniport has it, done_ once completed and not yet
    // collected by its caller. Moves between them happen under qm_.
    std::deque<Srb*> queue_;
    std::vector<Srb*> outstanding_;
    std::vector<Srb*> done_;
    // False from the moment a request is handed to startIo until the miniport asks for the next
    // one or execute takes back an unanswered request.
    bool ready_ = true;
    bool stop_ = false;
    // Starts true so that the interrupt thread looks at the line once when it begins; an interrupt
    // raised during initialisation is then not lost.
    bool irq_ = true;
    bool rescan_ = false;
    bool scanning_ = false;
    bool scanServed_ = false;  // a scan thread takes the scans the miniport asks for
    // Bus scans under way (the port's own, or the first one on the loading thread), and how
    // many of them wait for a request of theirs: a scan between its requests is work, not
    // a wait for time.
    int scansRunning_ = 0;
    int scansWaiting_ = 0;
    HwTimer timerRoutine_ = nullptr;
    bool interruptRunning_ = false;  // an interrupt taken by its thread, served or about to
    bool timerRunning_ = false;      // a timer call taken by its thread, run or about to
    // Has a meaning only while timerRoutine_ is set.
    Micros timerDue_ = 0;
    std::vector<Millis> requestDeadlines_;  // of the callers waiting for their requests
    std::vector<HwTimer> deferred_;
    std::vector<ScsiUnitInfo> units_;
    std::vector<std::thread> threads_;  // the routines' threads: dispatch, interrupt, timer
    std::thread scanThread_;
    bool routinesGone_ = true;  // no routine thread runs (before the start, after the stop)
    PortNotifications notes_;
};

// One registered driver with the adapters it brought up. Adapters keep a reference to their
// Instance, so the registry holds it by unique_ptr: its address stays the same when the list
// grows, and it must outlive them.
struct Instance {
    const void* driverObject = nullptr;
    std::string driverName;
    std::string serviceKey;  // below HKEY_LOCAL_MACHINE; empty for the dump instance
    std::vector<std::shared_ptr<Adapter>> adapters;
    bool dump() const { return driverObject == nullptr; }
};

// State shared by all drivers, guarded by m. An entry in byExtension keeps its adapter alive until
// releaseAdapter erases it. The mutex is not recursive, so code that holds it must not call
// adapterOf or publisher.
struct Registry {
    std::mutex m;
    std::vector<std::unique_ptr<Instance>> instances;
    std::map<const void*, std::shared_ptr<Adapter>> byExtension;
    std::vector<std::pair<MappedAddress, std::uint32_t>> mapped;
    std::shared_ptr<PortPublisher> publisher;
};
Registry& reg() {
    static Registry r;
    return r;
}

// Returns an owning pointer, so the adapter stays alive for the caller even if it is released from
// the registry right afterwards.
std::shared_ptr<Adapter> adapterOf(const void* extension) {
    std::lock_guard lk(reg().m);
    auto it = reg().byExtension.find(extension);
    return it == reg().byExtension.end() ? nullptr : it->second;
}

class InProcessPublisher : public PortPublisher {
public:
    int publish(std::shared_ptr<ScsiPortBackend> backend) override {
        return attachScsiPort(std::move(backend)).port;
    }
    void withdraw(int port) override { detachScsiPort(port); }
};

std::shared_ptr<PortPublisher> publisher() {
    std::lock_guard lk(reg().m);
    // The in-process publisher is created on first use, unless setPortPublisher has supplied
    // another one by then.
    if (!reg().publisher) reg().publisher = std::make_shared<InProcessPublisher>();
    return reg().publisher;
}

// ---- the adapter's threads ----------------------------------------------------------------

void Adapter::startThreads() {
    {
        std::lock_guard lk(qm_);
        routinesGone_ = false;
        // A dump adapter has no scan thread. If a rescan it asks for counted as pending work,
        // routinesIdle would stay false from then on.
        scanServed_ = !instance_.dump();
    }
    threads_.emplace_back([this] { dispatchLoop(); });
    threads_.emplace_back([this] { interruptLoop(); });
    threads_.emplace_back([this] { timerLoop(); });
    if (!instance_.dump()) scanThread_ = std::thread([this] { scanLoop(); });
}

void Adapter::stopThreads() {
    {
        std::lock_guard lk(qm_);
        stop_ = true;
    }
    cv_.notify_all();
    // The threads that run the miniport's routines end first; then the callers whose
    // requests it still held may let go of them (the bus scan's own among them).
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
    {
        std::lock_guard lk(qm_);
        // Callers in execute whose request the miniport still held wait for this flag. The scan
        // thread can be one of them, so joining it before this point could block for good.
        routinesGone_ = true;
    }
    cv_.notify_all();
    if (scanThread_.joinable()) scanThread_.join();
}

void Adapter::runDeferred() {
    for (;;) {
        std::vector<HwTimer> run;
        {
            std::lock_guard lk(qm_);
            // The list is swapped out because a routine may defer another one, which takes qm_
            // again; the loop goes on until a pass finds nothing. The callers hold the adapter
            // lock, so deferred routines are serialised like the others.
            run.swap(deferred_);
        }
        if (run.empty()) return;
        for (HwTimer r : run) r(extension());
    }
}

void Adapter::dispatchLoop() {
    for (;;) {
        {
            std::unique_lock q(qm_);
            cv_.wait(q, [&] { return stop_ || (ready_ && !queue_.empty()); });
            if (stop_) return;
        }
        // A request leaves the queue only under the miniport's lock and goes to it at once, so
        // a caller whose request timed out finds it either still queued (and takes it back
        // alone) or held by the miniport (and takes it back only between its routines).
        std::lock_guard l(lock);
        Srb* s = nullptr;
        {
            std::lock_guard q(qm_);
            if (stop_) return;
            // Looked at again because qm_ was free while this thread waited for the adapter lock;
            // a caller that timed out may have taken the request back in that time.
            if (!ready_ || queue_.empty()) continue;
            s = queue_.front();
            queue_.pop_front();
            // Both changes come before startIo, which may complete the request and ask for the
            // next one before it returns. Made afterwards, they would undo its readiness, and
            // completed would not find the request.
            ready_ = false;
            outstanding_.push_back(s);
        }
        init_.startIo(extension(), s);
        runDeferred();
    }
}

void Adapter::signalInterrupt() {
    {
        std::lock_guard lk(qm_);
        // Sets a flag instead of calling the miniport. A device may raise its line in the middle
        // of a register write made by a routine that holds the adapter lock, and running the
        // interrupt routine there would deadlock.
        irq_ = true;
    }
    cv_.notify_all();
}

void Adapter::interruptLoop() {
    std::unique_lock q(qm_);
    for (;;) {
        cv_.wait(q, [&] { return stop_ || irq_; });
        if (stop_) return;
        // Cleared before the line is served, so a signal that arrives meanwhile causes another
        // pass.
        irq_ = false;
        interruptRunning_ = true;
        q.unlock();
        {
            std::lock_guard l(lock);
            // A level-triggered line: serve it while it stays asserted and the routine
            // claims it.
            for (int i = 0; i < 64 && slot_.function->interruptAsserted(); ++i)
                if (!init_.interrupt || !init_.interrupt(extension())) break;
            runDeferred();
        }
        q.lock();
        interruptRunning_ = false;
    }
}

void Adapter::timerLoop() {
    std::unique_lock q(qm_);
    for (;;) {
        if (stop_) return;
        if (!timerRoutine_) {
            cv_.wait(q);
            continue;
        }
        const Micros left = timerDue_ - tickMicros();
        if (left > 0) {
            // Microseconds are rounded up to milliseconds: 1500 left gives 2, and 1 gives 1.
            // Rounded down, the last fraction would become a wait of 0 and the loop would spin.
            // After waking, everything is checked again, since timerCall may have changed the
            // routine or the time.
            cv_.wait_for(q, std::chrono::milliseconds(clock().realSlice((left + 999) / 1000)));
            continue;
        }
        HwTimer routine = timerRoutine_;
        // The slot is emptied before the call so that the routine can arm the timer again from
        // inside; emptied afterwards, that new request would be wiped out.
        timerRoutine_ = nullptr;
        timerRunning_ = true;
        q.unlock();
        {
            std::lock_guard l(lock);
            routine(extension());
            runDeferred();
        }
        q.lock();
        timerRunning_ = false;
    }
}

bool Adapter::routinesIdle() {
    // Waits for a routine in progress to finish, so this must not be called from within one.
    std::lock_guard l(lock);
    std::lock_guard q(qm_);
    if (routinesGone_) return true;
    // Work some thread is about to pick up. A queued request while ready_ is false does not count,
    // because only the miniport or a time-out can move it on.
    if (irq_ || interruptRunning_ || timerRunning_ || !deferred_.empty() || (ready_ && !queue_.empty()))
        return false;
    if (rescan_ && scanServed_) return false;
    // Unequal counts mean that some scan is between two requests: with two running and one
    // waiting, the other is still working.
    if (scansRunning_ != scansWaiting_) return false;
    // A timer call or a caller whose time has come is about to act: time has done its part.
    if (timerRoutine_ && timerDue_ <= tickMicros()) return false;
    const Millis now = clock().now();
    return std::none_of(requestDeadlines_.begin(), requestDeadlines_.end(),
                        [now](Millis d) { return d <= now; });
}

void Adapter::scanLoop() {
    std::unique_lock q(qm_);
    for (;;) {
        cv_.wait(q, [&] { return stop_ || rescan_; });
        if (stop_) return;
        // Cleared before the scan, so a bus change reported while it runs leads to another scan.
        // scanning_ is set under the same lock, which leaves no moment when scanPending would miss
        // the work.
        rescan_ = false;
        scanning_ = true;
        ++scansRunning_;
        q.unlock();
        scanBus();
        q.lock();
        scanning_ = false;
        --scansRunning_;
    }
}

// ---- requests -------------------------------------------------------------------------------

// The adapter whose bus this thread scans.
thread_local const Adapter* t_scanning = nullptr;

// Runs one request from start to end on the caller's thread. It registers the request's memory for
// DMA, queues the request, and waits until it is done, its time is up or the adapter stops. A
// request the miniport still holds after its time-out is ended by a bus reset where the miniport
// has a reset routine. Whatever is still unanswered is taken off the lists, and the memory is then
// unregistered. The caller must not hold the adapter lock, which the threads need to serve the
// request.
void Adapter::execute(Srb& srb) {
    Block ext = zeroedBlock(init_.srbExtensionSize);
    // The pointer stays null when the miniport asked for no extension, although the block itself
    // is never empty.
    srb.SrbExtension = init_.srbExtensionSize ? ext.get() : nullptr;
    srb.SrbStatus = kSrbStatusPending;
    PhysicalMap& pm = physicalMemory();
    // Taken back by the bus addresses they got, not by what the request says when it ends:
    // the miniport shortens its lengths (a read that moved nothing ends with none), and a
    // range left behind would give the next memory allocated there a stale bus address.
    std::vector<PhysicalAddress> mapped;
    const auto lend = [&](void* host, std::size_t length, const char* what) {
        if (!host || !length) return;
        // If the map has no room, the request still goes out; that memory simply has no bus
        // address.
        if (const auto at = pm.add(host, length, what)) mapped.push_back(*at);
    };
    lend(srb.DataBuffer, srb.DataTransferLength, "request data");
    lend(srb.SenseInfoBuffer, srb.SenseInfoBufferLength, "request sense");
    lend(srb.SrbExtension, init_.srbExtensionSize, "request extension");

    std::unique_lock q(qm_);
    queue_.push_back(&srb);
    // Only the thread that scans this very adapter is marked, so requests from other callers leave
    // the scan counts alone.
    const bool forScan = t_scanning == this;
    if (forScan) ++scansWaiting_;
    cv_.notify_all();
    const auto isDone = [&] { return std::find(done_.begin(), done_.end(), &srb) != done_.end(); };
    // The time-out is in seconds and 0 counts as 1, so a value of 0 or 1 gives 1000 ms and 5 gives
    // 5000 ms.
    const Millis limit = static_cast<Millis>(srb.TimeOutValue ? srb.TimeOutValue : 1) * 1000;
    const Millis deadline = clock().now() + limit;
    requestDeadlines_.push_back(deadline);
    // The wait also ends when the adapter stops, hence the second test: only a request found in
    // done_ counts as answered.
    bool answered = waitOnUntil(cv_, q, deadline, [&] { return isDone() || stop_; }) && isDone();
    const auto isOutstanding = [&] {
        return std::find(outstanding_.begin(), outstanding_.end(), &srb) != outstanding_.end();
    };
    const bool wasOutstanding = isOutstanding();
    if (!answered && stop_ && wasOutstanding) {
        // The adapter is going away while the miniport still holds the request: its memory
        // goes only once no routine of the miniport can run and touch it any more.
        cv_.wait(q, [&] { return routinesGone_ || isDone(); });
        answered = isDone();
    }
    std::unique_lock routines(lock, std::defer_lock);
    if (!answered && !stop_ && wasOutstanding && init_.resetBus) {
        // A request the miniport holds past its time-out: the bus is reset, so that the
        // miniport lets go of everything it holds before the request's memory goes.
        q.unlock();
        // qm_ is given up first to keep the order of lock before qm_. It also has to be free for
        // resetBus, which reports the requests it ends through completed.
        routines.lock();
        init_.resetBus(extension(), srb.PathId);
        runDeferred();
        q.lock();
        answered = isDone();
        // The reset happened because this request ran out of time, so its caller is told of a
        // time-out and not of a bus reset. Other requests ended by the same reset keep the bus
        // reset status.
        if (answered && srbStatusCode(srb.SrbStatus) == kSrbStatusBusReset) srb.SrbStatus = kSrbStatusTimeout;
    }
    // Reached when the miniport has no reset routine. Waiting for the adapter lock lets a running
    // routine finish, and that routine may still complete the request, so done_ is looked at once
    // more.
    if (!answered && !routines.owns_lock() && !routinesGone_ && isOutstanding()) {
        // The miniport holds it: its memory is taken back only while none of its routines runs.
        q.unlock();
        routines.lock();
        q.lock();
        answered = isDone();
    }
    if (!answered) {
        // The miniport never answered, or the adapter is going away: take it back.
        auto wasQueued = std::find(queue_.begin(), queue_.end(), &srb);
        if (wasQueued != queue_.end()) queue_.erase(wasQueued);
        auto out = std::find(outstanding_.begin(), outstanding_.end(), &srb);
        if (out != outstanding_.end()) outstanding_.erase(out);
        // A status the miniport has already written is kept. A request still pending gets no
        // device when the adapter is stopping, and a time-out otherwise.
        if (srb.SrbStatus == kSrbStatusPending) srb.SrbStatus = stop_ ? kSrbStatusNoDevice : kSrbStatusTimeout;
        // A miniport that never answered may not ask for the next request either. Without this,
        // the requests behind would sit in the queue until their own time-outs.
        ready_ = true;
        cv_.notify_all();
    } else {
        done_.erase(std::find(done_.begin(), done_.end(), &srb));
    }
    if (forScan) --scansWaiting_;
    // Two callers may have the same deadline. Erasing one equal entry is enough, since equal
    // entries are interchangeable.
    requestDeadlines_.erase(std::find(requestDeadlines_.begin(), requestDeadlines_.end(), deadline));
    q.unlock();
    if (routines.owns_lock()) routines.unlock();
    for (const PhysicalAddress at : mapped) pm.remove(at);
    // The extension block is freed on return, so the request must not keep pointing to it.
    srb.SrbExtension = nullptr;
}

void Adapter::executeRetryingBusy(Srb& srb) {
    const Srb asked = srb;
    // The count starts at 0, so the request runs at most kBusyRetries + 1 times. When the last run
    // is still busy, the caller sees that status.
    for (std::uint32_t retries = 0;; ++retries) {
        execute(srb);
        if (srbStatusCode(srb.SrbStatus) != kSrbStatusBusy || retries == kBusyRetries || stopping()) return;
        sleepMs(waitSetting("PortBusyRetry", kBusyRetryDelayMs));
        srb = asked;  // the miniport may have shortened the length or set a status
    }
}

void Adapter::completed(Srb* srb) {
    std::lock_guard lk(qm_);
    auto it = std::find(outstanding_.begin(), outstanding_.end(), srb);
    if (it == outstanding_.end()) return;  // not ours, or completed already
    outstanding_.erase(it);
    // From here the waiting caller may wake, return and free the request once qm_ is released. The
    // status must be set before this call, and the request must not be touched after it.
    done_.push_back(srb);
    cv_.notify_all();
}

void Adapter::readyForNext(bool lu) {
    std::lock_guard lk(qm_);
    // Both notifications open the same queue; lu only chooses which counter goes up.
    ++(lu ? notes_.nextLuRequest : notes_.nextRequest);
    ready_ = true;
    cv_.notify_all();
}

void Adapter::busChanged() {
    std::lock_guard lk(qm_);
    ++notes_.busChange;
    // A flag and not a count, so several changes reported before the scan thread gets to them are
    // covered by one scan.
    rescan_ = true;
    cv_.notify_all();
}

void Adapter::timerCall(HwTimer routine, std::uint32_t micros) {
    std::lock_guard lk(qm_);
    // There is one timer per adapter: a new call replaces the one before, and 0 microseconds
    // empties the slot. The notification makes timerLoop work out its wait again.
    timerRoutine_ = micros ? routine : nullptr;
    timerDue_ = tickMicros() + micros;
    cv_.notify_all();
}

void Adapter::deferEnable(HwTimer routine) {
    std::lock_guard lk(qm_);
    // No thread is woken, because whoever runs the current miniport routine calls runDeferred
    // after it.
    deferred_.push_back(routine);
}

Srb* Adapter::findOutstanding(std::uint8_t path, std::uint8_t target, std::uint8_t lun,
                              std::uint8_t tag) {
    std::lock_guard lk(qm_);
    // The tag 0xFF asks for the request at this address that was sent without a queue action; the
    // first match is returned.
    for (Srb* s : outstanding_)
        if (s->PathId == path && s->TargetId == target && s->Lun == lun &&
            (tag == 0xFF ? !(s->SrbFlags & kSrbFlagsQueueActionEnable) : s->QueueTag == tag))
            return s;
    return nullptr;
}

std::vector<Srb*> Adapter::outstandingAt(std::uint8_t path, std::uint8_t target,
                                         std::uint8_t lun) {
    std::lock_guard lk(qm_);
    // Returns a copy because completeRequest calls completed for the entries, which takes qm_ and
    // changes outstanding_.
    std::vector<Srb*> r;
    for (Srb* s : outstanding_)
        if ((path == 0xFF || s->PathId == path) && (target == 0xFF || s->TargetId == target) &&
            (lun == 0xFF || s->Lun == lun))
            r.push_back(s);
    return r;
}

// ---- the port device ------------------------------------------------------------------------

int systemErrorOf(const Srb& s) {
    // The upper two bits of the status are flags, such as the one for valid sense data, and have
    // to be masked off before the code is compared.
    switch (s.SrbStatus & 0x3F) {
        case kSrbStatusSelectionTimeout:
        case kSrbStatusNoDevice:
        case kSrbStatusInvalidPathId: return kErrorDeviceNotConnected;
        case kSrbStatusBusy: return kErrorBusy;
        case kSrbStatusTimeout:
        case kSrbStatusCommandTimeout: return kErrorSemTimeout;
        case kSrbStatusInvalidRequest: return kErrorInvalidFunction;
        default: return kErrorIoDevice;
    }
}

// Turns a SCSI request into a request block and its outcome back into a result. Data and sense go
// through buffers owned by this call, which outlive the request because execute returns only after
// taking it back from the miniport.
ScsiResult runOn(const std::shared_ptr<Adapter>& a, const ScsiUnit& unit, const ScsiRequest& r) {
    if (!a) return ScsiResult::refusedWith(kErrorDeviceNotConnected);
    Srb srb;
    srb.PathId = static_cast<std::uint8_t>(unit.path);
    srb.TargetId = static_cast<std::uint8_t>(unit.target);
    srb.Lun = static_cast<std::uint8_t>(unit.lun);
    srb.CdbLength = r.cdbLength;
    std::copy(r.cdb.begin(), r.cdb.end(), srb.Cdb);
    std::vector<std::uint8_t> data(r.transferLength());
    if (r.direction == ScsiDirection::Out) std::copy(r.dataOut.begin(), r.dataOut.end(), data.begin());
    srb.SrbFlags = r.direction == ScsiDirection::In ? kSrbFlagsDataIn
                   : r.direction == ScsiDirection::Out ? kSrbFlagsDataOut
                                                       : 0;
    srb.DataBuffer = data.empty() ? nullptr : data.data();
    srb.DataTransferLength = static_cast<std::uint32_t>(data.size());
    // The length field of the request block has 8 bits, so the sense buffer is capped at 255
    // bytes.
    std::vector<std::uint8_t> sense(std::min<std::size_t>(r.senseLength, 255));
    srb.SenseInfoBuffer = sense.empty() ? nullptr : sense.data();
    srb.SenseInfoBufferLength = static_cast<std::uint8_t>(sense.size());
    // Milliseconds become whole seconds, rounded up so that a short time-out is not cut: 5000
    // gives 5 and 1500 gives 2.
    srb.TimeOutValue = static_cast<std::uint32_t>((r.timeout + 999) / 1000);
    a->executeRetryingBusy(srb);

    const std::uint8_t st = srb.SrbStatus & 0x3F;
    // An overrun status is taken as success too. The byte count comes from DataTransferLength,
    // which the miniport may have shortened, and is capped at the buffer size before anything is
    // copied.
    if (st == kSrbStatusSuccess || st == kSrbStatusDataOverrun) {
        const std::size_t moved = std::min<std::size_t>(srb.DataTransferLength, data.size());
        if (r.direction == ScsiDirection::In) std::copy_n(data.begin(), moved, r.dataIn.begin());
        return ScsiResult::goodWith(moved);
    }
    // The unit itself answered with a status other than good, so that status goes to the caller,
    // with sense data only when the miniport flagged it as valid. An error with a good SCSI status
    // falls through to the system error below.
    if (st == kSrbStatusError && srb.ScsiStatus != kScsiGood) {
        ScsiResult res = ScsiResult::withStatus(srb.ScsiStatus);
        if (srb.SrbStatus & kSrbStatusAutosenseValid)
            res.sense.assign(sense.begin(), sense.begin() + std::min<std::size_t>(
                                                                srb.SenseInfoBufferLength, sense.size()));
        return res;
    }
    return ScsiResult::refusedWith(systemErrorOf(srb));
}

// An open port or unit. It holds the adapter weakly, so an open handle does not keep the adapter
// alive; once the adapter is gone, calls answer that the device is not connected.
class PortHandle : public ScsiDevice {
public:
    PortHandle(int port, std::optional<ScsiAddress> a, std::weak_ptr<Adapter> adapter)
        : ScsiDevice(port, std::move(a)), adapter_(std::move(adapter)) {}
    ScsiPortInquiry inquiryData() override {
        // A handle with an address stands for one unit; the port's inventory and miniport controls
        // are served on the port handle.
        if (address()) return {kErrorInvalidFunction, {}};
        auto a = adapter_.lock();
        if (!a) return {kErrorDeviceNotConnected, {}};
        ScsiPortInquiry r;
        for (const auto& u : a->units()) {
            // Starting a new bus entry whenever the path changes works because scanBus records the
            // units in bus order. A bus without units gets no entry.
            if (r.buses.empty() || r.buses.back().bus != u.unit.path) r.buses.push_back({u.unit.path, {}});
            r.buses.back().units.push_back(u);
        }
        return r;
    }

    int miniportControl(std::vector<std::uint8_t>& buffer, int path) override {
        if (address()) return kErrorInvalidFunction;
        auto a = adapter_.lock();
        if (!a) return kErrorDeviceNotConnected;
        // The lower bound also guarantees that bytes 12 to 15, read below as the time-out, are
        // there.
        if (buffer.size() < 28 || buffer.size() > 0xFFFFFF) return kErrorInvalidParameter;
        Srb srb;
        srb.Function = kSrbFunctionIoControl;
        srb.PathId = static_cast<std::uint8_t>(path);
        srb.DataBuffer = buffer.data();
        srb.DataTransferLength = static_cast<std::uint32_t>(buffer.size());
        srb.SrbFlags = kSrbFlagsDataIn | kSrbFlagsDataOut;
        const std::uint32_t seconds = buffer[12] | buffer[13] << 8 | buffer[14] << 16 | std::uint32_t(buffer[15]) << 24;
        // A time-out of 0 counts as 10 seconds, the cap is 3600, and 10 more are added so that the
        // port waits longer than the buffer asks for: 0 gives 20, 60 gives 70 and 5000 gives 3610.
        srb.TimeOutValue = std::min<std::uint32_t>(seconds ? seconds : 10, 3600) + 10;
        // The caller's buffer is the data buffer itself, so the miniport's answer is written
        // straight into it.
        a->executeRetryingBusy(srb);
        return (srb.SrbStatus & 0x3F) == kSrbStatusSuccess ? 0 : systemErrorOf(srb);
    }

protected:
    ScsiResult run(const ScsiUnit& unit, const ScsiRequest& r) override {
        return runOn(adapter_.lock(), unit, r);
    }

private:
    std::weak_ptr<Adapter> adapter_;
};

class PortBackend : public ScsiPortBackend {
public:
    explicit PortBackend(std::weak_ptr<Adapter> a) : adapter_(std::move(a)) {}
    ScsiOpenResult open(int port, const std::optional<ScsiUnit>& unit) override {
        // Only the adapter is checked here. Whether a unit answers at the given address shows when
        // a request is sent to it.
        if (adapter_.expired()) return {nullptr, kErrorFileNotFound};
        std::optional<ScsiAddress> a;
        if (unit) a = ScsiAddress{port, unit->path, unit->target, unit->lun};
        return {std::make_unique<PortHandle>(port, a, adapter_), 0};
    }

private:
    std::weak_ptr<Adapter> adapter_;
};

// ---- the device map -------------------------------------------------------------------------

std::string portKeyPath(int port) {
    return std::string(kDeviceMapKey) + "\\Scsi Port " + std::to_string(port);
}

std::string peripheralTypeName(std::uint8_t type) {
    // The low five bits of the first inquiry byte hold the device type; the upper three are the
    // peripheral qualifier. For example, 0x25 is type 5.
    switch (type & 0x1F) {
        case 0: return "DiskPeripheral";
        case 1: return "TapePeripheral";
        case 5: return "CdRomPeripheral";
        default: return "OtherPeripheral";
    }
}

// Takes away the subkeys under `key` (at `path` within a port's map) that the new map, whose
// lower-cased paths `kept` holds, has not.
void pruneDeviceMap(registry::Key& key, const std::string& path, const std::set<std::string>& kept) {
    // The names are collected before anything is deleted, so the deletions do not disturb the
    // enumeration.
    std::vector<std::string> names;
    if (key.subkeyNames(names) != 0) return;
    for (const std::string& n : names) {
        const std::string sub = path.empty() ? n : path + "\\" + n;
        registry::Key child;
        // Registry names ignore case, so paths are compared in lower case. A key that stays is
        // searched further down, since a unit below it may have gone.
        if (!kept.count(asciiLowered(sub))) static_cast<void>(key.deleteSubkeyTree(n));
        else if (key.openSubkey(n, child) == 0) pruneDeviceMap(child, sub, kept);
    }
}

// The device map tells tools what the port found; the port serves its units without it, so
// a key or value that cannot be written is passed over. A rescan writes the new map over the
// old one and only then takes away what is gone: a tool reading the map meanwhile (the
// adapter utility looks up the port's driver in it) finds the port's entries all along.
void writeDeviceMap(Adapter& a) {
    // A dump adapter has no port and therefore no map entry.
    if (a.port < 0) return;
    registry::Key key;
    if (registry::Key::create(registry::Root::localMachine, portKeyPath(a.port), key) != 0) return;
    static_cast<void>(key.writeString("Driver", a.instance().driverName));
    std::set<std::string> kept;
    auto keep = [&kept](const std::string& path) { kept.insert(asciiLowered(path)); };
    for (int bus = 0; bus < a.config.numberOfBuses; ++bus) {
        registry::Key b;
        const std::string busPath = "Scsi Bus " + std::to_string(bus);
        const std::string initiator =
            busPath + "\\Initiator Id " + std::to_string(a.config.initiatorBusId[static_cast<std::size_t>(bus)]);
        // A bus that is skipped here is not put in kept, so entries left from an earlier scan of
        // it are pruned at the end.
        if (key.createSubkey(initiator, b) != 0) continue;
        keep(busPath);
        keep(initiator);
        for (const auto& u : a.units()) {
            if (u.unit.path != bus) continue;
            registry::Key l;
            const std::string target = busPath + "\\Target Id " + std::to_string(u.unit.target);
            const std::string lun = target + "\\Logical Unit Id " + std::to_string(u.unit.lun);
            if (key.createSubkey(lun, l) != 0) continue;
            keep(target);
            keep(lun);
            std::string ident;
            // In standard inquiry data, bytes 8 to 35 hold the vendor, product and revision texts,
            // 28 characters together. Shorter data gives a shorter identifier.
            for (std::size_t i = 8; i < 36 && i < u.inquiry.size(); ++i)
                ident += static_cast<char>(u.inquiry[i]);
            static_cast<void>(l.writeString("Identifier", ident));
            // Missing inquiry data is treated as type 0x1F, which is named OtherPeripheral.
            static_cast<void>(l.writeString("Type", peripheralTypeName(u.inquiry.empty() ? 0x1F : u.inquiry[0])));
            static_cast<void>(l.writeBinary("InquiryData", u.inquiry));
        }
    }
    pruneDeviceMap(key, "", kept);
}

void removeDeviceMap(int port) {
    registry::Key key;
    if (port >= 0 && registry::Key::open(registry::Root::localMachine, kDeviceMapKey, key) == 0)
        static_cast<void>(key.deleteSubkeyTree("Scsi Port " + std::to_string(port)));
}

bool Adapter::stopping() const {
    std::lock_guard lk(qm_);
    return stop_;
}

void Adapter::scan() {
    {
        std::lock_guard lk(qm_);
        // scanLoop does this counting itself, because there it has to happen in the same locked
        // step as the change of rescan_ and scanning_.
        ++scansRunning_;
    }
    scanBus();
    std::lock_guard lk(qm_);
    --scansRunning_;
}

void Adapter::scanBus() {
    t_scanning = this;
    // Clears the thread's mark on every way out. Left set, it would make a later request from this
    // thread count as part of a scan.
    struct Ended {
        ~Ended() { t_scanning = nullptr; }
    } ended;
    std::vector<ScsiUnitInfo> found;
    for (int bus = 0; bus < config.numberOfBuses && !stopping(); ++bus)
        for (int target = 0; target < config.maximumNumberOfTargets && !stopping(); ++target) {
            // The adapter's own id on the bus is not a unit to ask.
            if (target == config.initiatorBusId[static_cast<std::size_t>(bus)]) continue;
            const int luns = std::min<int>(config.maximumNumberOfLogicalUnits, 8);
            for (int lun = 0; lun < luns; ++lun) {
                std::vector<std::uint8_t> inq(36);
                ScsiRequest r = ScsiRequest::in({kOpInquiry, 0, 0, 0, 36, 0}, inq);
                r.timeout = 5000;
                ScsiResult res = runOn(shared_from_this(), {bus, target, lun}, r);
                // A peripheral qualifier of 3 in the top three bits says that the target cannot
                // have a device at this unit number; 0x7F, for example, gives 3.
                if (!res.good() || res.bytesMoved == 0 || (inq[0] >> 5) == 3) {
                    // Without a unit 0 the target is taken as absent, so an empty id costs one
                    // request instead of up to eight. A gap at a higher number is only passed
                    // over.
                    if (lun == 0) break;
                    continue;
                }
                inq.resize(res.bytesMoved);
                found.push_back({{bus, target, lun}, false, inq});
            }
        }
    // A scan cut short knows only part of the bus, so it is dropped and the earlier unit list and
    // device map stay.
    if (stopping()) return;
    {
        std::lock_guard lk(qm_);
        // The list is replaced in one step, so a reader of units sees either the old scan or the
        // new one.
        units_ = std::move(found);
    }
    writeDeviceMap(*this);
}

// ---- bring-up -------------------------------------------------------------------------------

std::string hkLocalMachinePath(const std::string& registryPath) {
    const std::string_view prefix = kMachinePrefix;
    // The prefix is matched without regard to case: \Registry\Machine\System\X becomes System\X. A
    // path without the prefix is returned as it is.
    if (istartsWith(registryPath, prefix)) return registryPath.substr(prefix.size());
    return registryPath;
}

std::optional<std::string> argumentText(const Instance& in, int order) {
    if (in.serviceKey.empty()) return std::nullopt;
    // The key with the adapter's own number comes first, then the common one. The number counts
    // the adapters already up, so a candidate that fails leaves its number to the next.
    for (const std::string& sub : {"\\Parameters\\Device" + std::to_string(order),
                                  std::string("\\Parameters\\Device")}) {
        registry::Key key;
        std::string text;
        if (registry::Key::open(registry::Root::localMachine, in.serviceKey + sub, key) == 0 &&
            key.readString("DriverParameter", text) == 0)
            return text;
    }
    return std::nullopt;
}

PortConfiguration initialConfiguration(const MiniportInitData& init, const PciSlot& slot) {
    PortConfiguration c;
    c.systemIoBusNumber = static_cast<std::uint32_t>(slot.location.bus);
    c.slotNumber = static_cast<std::uint32_t>(slot.location.slot);
    c.srbExtensionSize = init.srbExtensionSize;
    c.mapBuffers = init.mapBuffers;
    c.needPhysicalAddresses = init.needPhysicalAddresses;
    c.taggedQueuing = init.taggedQueuing;
    c.autoRequestSense = init.autoRequestSense;
    c.multipleRequestPerLu = init.multipleRequestPerLu;
    for (const PciBar& b : slot.function->bars()) {
        // Ranges are packed: registers without a window are skipped and do not use up one of the
        // entries the miniport asked for.
        if (c.accessRanges.size() == init.numberOfAccessRanges) break;
        if (b.size == 0) continue;
        const std::uint32_t v = slot.function->config32(b.configOffset);
        // The low bits of a base address register are flags: an I/O register reading 0x1001 gives
        // the start 0x1000.
        c.accessRanges.push_back({v & (b.io ? ~0x3u : ~0xFu), b.size, !b.io});
    }
    // Missing entries are filled with empty ranges, so the miniport can index as many as it asked
    // for.
    c.accessRanges.resize(init.numberOfAccessRanges);
    return c;
}

std::uint16_t hexId(const std::string& s) {
    return static_cast<std::uint16_t>(std::strtoul(s.c_str(), nullptr, 16));
}

std::string driverNameOf(const std::string& serviceKey) {
    const auto slash = serviceKey.find_last_of('\\');
    return slash == std::string::npos ? serviceKey : serviceKey.substr(slash + 1);
}

void releaseAdapter(const std::shared_ptr<Adapter>& a) {
    // Threads go first, so no routine runs while the rest is taken apart. For an adapter that
    // failed to come up no thread ever ran, but this still wakes callers who queued a request
    // through its published port.
    a->stopThreads();
    if (a->port >= 0) {
        publisher()->withdraw(a->port);
        removeDeviceMap(a->port);
        a->port = -1;
    }
    // Only the bus address goes here; the block itself is freed together with the adapter.
    if (a->uncached) physicalMemory().removeHost(a->uncached.get());
    std::lock_guard lk(reg().m);
    for (const auto& b : a->bases) {
        auto& m = reg().mapped;
        // One entry is erased for each base of this adapter, so an equal mapping made by another
        // one stays in the list.
        auto it = std::find(m.begin(), m.end(), b);
        if (it != m.end()) m.erase(it);
    }
    reg().byExtension.erase(a->extension());
}

}  // namespace

// Walks the bus for matching functions and brings up those this driver does not have yet. For
// each, the adapter is registered by its extension, the miniport's findAdapter runs, the port is
// published, and initialize runs; the threads and the first scan follow. A failure at findAdapter
// or initialize releases that adapter and moves on to the next function.
std::uint32_t initializePort(const void* driverObject, const std::string* registryPath,
                             const MiniportInitData& init, void* context) {
    // These four routines are required. The reset and adapter control routines may be null and are
    // tested where they are used.
    if (!init.findAdapter || !init.initialize || !init.startIo || !init.interrupt)
        return kStatusNoSuchDevice;
    Instance* instance = nullptr;
    {
        std::lock_guard lk(reg().m);
        for (auto& i : reg().instances)
            if (i->driverObject == driverObject) instance = i.get();
        if (!instance) {
            reg().instances.push_back(std::make_unique<Instance>());
            instance = reg().instances.back().get();
            instance->driverObject = driverObject;
            if (registryPath) {
                instance->serviceKey = hkLocalMachinePath(*registryPath);
                instance->driverName = driverNameOf(instance->serviceKey);
            } else {
                instance->driverName = "crashdump";
            }
            eventlog::setMessageTable(
                instance->driverName,
                {{kEventControllerError,
                  "The driver detected a controller error on %1 (unique value %2)."},
                 {kEventFirmwareError,
                  "The driver detected a firmware error on %1 (unique value %2)."}});
        }
    }
    bool any = false;
    for (const PciSlot& slot : pciBus().slots()) {
        if (slot.function->vendorId() != hexId(init.vendorId) ||
            slot.function->deviceId() != hexId(init.deviceId))
            continue;
        bool claimed = false;
        for (const auto& a : instance->adapters)
            claimed = claimed || a->slot().location == slot.location;
        if (claimed) continue;

        auto a = std::make_shared<Adapter>(*instance, init, slot,
                                           static_cast<int>(instance->adapters.size()));
        {
            std::lock_guard lk(reg().m);
            // Must come before findAdapter, because the services the miniport calls from there
            // look the adapter up by its extension.
            reg().byExtension[a->extension()] = a;
        }
        a->config = initialConfiguration(init, slot);
        const auto arg = argumentText(*instance, a->order());
        bool again = false;
        std::uint32_t found;
        {
            std::lock_guard l(a->lock);
            found = init.findAdapter(a->extension(), context, nullptr, arg ? arg->c_str() : nullptr,
                                     &a->config, &again);
        }
        bool up = false;
        if (found == kFindFound) {
            // The adapter holds the function and the function holds this callback. A strong
            // pointer here would close that circle and keep both alive for good.
            std::weak_ptr<Adapter> weak = a;
            slot.function->setInterruptSignal([weak] {
                if (auto s = weak.lock()) s->signalInterrupt();
            });
            // The port exists before the adapter is initialised, so that what the miniport
            // logs meanwhile names it; requests wait until the adapter runs.
            if (!instance->dump()) a->port = publisher()->publish(std::make_shared<PortBackend>(a));
            // Declared inside this block so that it is released before releaseAdapter runs below.
            std::lock_guard l(a->lock);
            up = init.initialize(a->extension());
            a->runDeferred();
        }
        if (!up) {
            // The device is cut off before the adapter is dismantled, so no new signal is sent to
            // it.
            slot.function->setInterruptSignal(nullptr);
            releaseAdapter(a);
            continue;
        }
        {
            // adapterExtensions() lists the adapters from other threads while more are found.
            std::lock_guard lk(reg().m);
            instance->adapters.push_back(a);
        }
        a->startThreads();
        any = true;
        // Needs the threads running, since the scan sends ordinary requests and waits for the
        // dispatch thread to hand them on.
        if (!instance->dump()) a->scan();
    }
    return any ? kStatusSuccess : kStatusNoSuchDevice;
}

// ---- services -------------------------------------------------------------------------------

std::uint32_t getBusData(void* extension, std::uint32_t bus, std::uint32_t slot, void* buffer,
                         std::uint32_t length) {
    auto f = pciBus().at(static_cast<int>(bus), static_cast<int>(slot));
    if (!f || !buffer) return 0;
    length = std::min<std::uint32_t>(length, 256);
    f->readConfig(0, {static_cast<std::uint8_t*>(buffer), length});
    return length;
}

std::uint32_t setBusDataByOffset(void* extension, std::uint32_t bus, std::uint32_t slot,
                                 const void* buffer, std::uint32_t offset, std::uint32_t length) {
    auto f = pciBus().at(static_cast<int>(bus), static_cast<int>(slot));
    if (!f || !buffer || offset >= 256) return 0;
    // Clipped at the end of the 256-byte space: 10 bytes asked at offset 250 write 6, and 6 is
    // returned.
    length = std::min<std::uint32_t>(length, 256 - offset);
    f->writeConfig(offset, {static_cast<const std::uint8_t*>(buffer), length});
    return length;
}

namespace {
// The space is tagged above the low 32 bits, which hold the bus address: I/O port 0x1000 becomes
// 0x200001000. With a tag present a valid base is never 0, which leaves 0 free to mean refusal.
constexpr MappedAddress kMemorySpace = 1ull << 32;
constexpr MappedAddress kIoSpace = 2ull << 32;

bool rangeDecoded(std::uint64_t start, std::uint32_t length, bool io) {
    if (start == 0 || length == 0 || start > 0xFFFFFFFFull || start + length > 0x1'0000'0000ull)
        return false;
    // The first and the last word must fall in the same window of the same function. For 0x100
    // bytes at 0xE0000000, the words at 0xE0000000 and 0xE00000FC are tried.
    const auto first = pciBus().decode(static_cast<std::uint32_t>(start), io);
    const auto last = pciBus().decode(static_cast<std::uint32_t>(start + length - 4), io);
    return first.function && first.function == last.function && first.bar == last.bar;
}

PciDecode decodeMapped(MappedAddress at) {
    {
        std::lock_guard lk(reg().m);
        // The access must lie within a base that is still mapped, so an address kept after
        // freeDeviceBase reaches nothing. The registry's mutex is released before the bus is
        // asked.
        const bool known = std::any_of(reg().mapped.begin(), reg().mapped.end(), [&](const auto& m) {
            return at >= m.first && at + 4 <= m.first + m.second;
        });
        if (!known) return {};
    }
    const bool io = (at & ~0xFFFF'FFFFull) == kIoSpace;
    return pciBus().decode(static_cast<std::uint32_t>(at), io);
}
}  // namespace

bool validateRange(void* extension, std::uint32_t bus, std::uint64_t start, std::uint32_t length,
                   bool inIoSpace) {
    return rangeDecoded(start, length, inIoSpace);
}

MappedAddress getDeviceBase(void* extension, std::uint32_t bus, std::uint64_t start,
                            std::uint32_t length, bool inIoSpace) {
    if (!rangeDecoded(start, length, inIoSpace)) return 0;
    const MappedAddress m = (inIoSpace ? kIoSpace : kMemorySpace) | start;
    // Looked up before the mutex is taken, because adapterOf takes the same one.
    auto a = adapterOf(extension);
    std::lock_guard lk(reg().m);
    // Recorded twice: this list admits accesses, and the adapter's own list lets releaseAdapter
    // undo mappings the miniport did not free.
    reg().mapped.emplace_back(m, length);
    if (a) a->bases.emplace_back(m, length);
    return m;
}

void freeDeviceBase(void* extension, MappedAddress base) {
    auto a = adapterOf(extension);
    std::lock_guard lk(reg().m);
    auto& m = reg().mapped;
    // Removes one entry only, so a base that was mapped twice stays usable until it is freed
    // twice.
    auto it = std::find_if(m.begin(), m.end(), [&](const auto& e) { return e.first == base; });
    if (it != m.end()) m.erase(it);
    if (a) {
        auto& b = a->bases;
        auto j = std::find_if(b.begin(), b.end(), [&](const auto& e) { return e.first == base; });
        if (j != b.end()) b.erase(j);
    }
}

std::uint32_t readRegisterUlong(MappedAddress at) {
    const auto d = decodeMapped(at);
    return d.function ? d.function->read32(d.bar, d.offset) : 0xFFFFFFFFu;
}
void writeRegisterUlong(MappedAddress at, std::uint32_t value) {
    const auto d = decodeMapped(at);
    if (d.function) d.function->write32(d.bar, d.offset, value);
}
// The address carries its space, so port and register accesses can share one path.
std::uint32_t readPortUlong(MappedAddress at) { return readRegisterUlong(at); }
void writePortUlong(MappedAddress at, std::uint32_t value) { writeRegisterUlong(at, value); }
void readRegisterBufferUlong(MappedAddress at, std::uint32_t* buffer, std::uint32_t count) {
    // Every word is checked and decoded by itself. A block that runs past its mapping reads
    // 0xFFFFFFFF for the words beyond the end.
    for (std::uint32_t i = 0; i < count; ++i) buffer[i] = readRegisterUlong(at + 4 * i);
}
void writeRegisterBufferUlong(MappedAddress at, const std::uint32_t* buffer, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) writeRegisterUlong(at + 4 * i, buffer[i]);
}

void* getUncachedExtension(void* extension, PortConfiguration* config, std::uint32_t length) {
    auto a = adapterOf(extension);
    if (!a) return nullptr;
    // Recorded before any refusal, so uncachedLengthAsked also shows a length that was not
    // granted.
    a->uncachedAsked = length;
    if (a->uncached) return a->uncached.get();  // one block per adapter, kept across finds
    if (length == 0 || length > g_uncachedLimit) return nullptr;
    Block b = zeroedBlock(length);
    // The block goes to the adapter only once it has a bus address; if the map refuses it, it is
    // freed on return.
    if (!physicalMemory().add(b.get(), length, "uncached extension")) return nullptr;
    a->uncached = std::move(b);
    return a->uncached.get();
}

PhysicalAddress getPhysicalAddress(void* extension, Srb* srb, void* virtualAddress,
                                   std::uint32_t* length) {
    std::size_t left = 0;
    // The host pointer alone decides the answer, so the same lookup serves the uncached block and
    // a request's memory. Ranges start at 1 MB or above, so 0 cannot be mistaken for an address.
    const auto p = physicalMemory().physicalOf(virtualAddress, &left);
    if (!p) {
        if (length) *length = 0;
        return 0;
    }
    if (length) *length = static_cast<std::uint32_t>(std::min<std::size_t>(left, 0xFFFFFFFFu));
    return *p;
}

void stallExecution(std::uint32_t microseconds) { stallMicros(microseconds); }

void requestComplete(void* extension, Srb* srb) {
    if (auto a = adapterOf(extension); a && srb) a->completed(srb);
}
void nextRequest(void* extension) {
    if (auto a = adapterOf(extension)) a->readyForNext();
}
void nextLuRequest(void* extension, std::uint8_t, std::uint8_t, std::uint8_t) {
    if (auto a = adapterOf(extension)) a->readyForNext(true);
}
void resetDetected(void* extension) {
    if (auto a = adapterOf(extension)) a->resetSeen();
}
void busChangeDetected(void* extension, std::uint8_t path) {
    // The path is not passed on; a change on one bus leads to a scan of the whole adapter.
    if (auto a = adapterOf(extension)) a->busChanged();
}
void requestTimerCall(void* extension, HwTimer routine, std::uint32_t microseconds) {
    if (auto a = adapterOf(extension)) a->timerCall(routine, microseconds);
}
void callEnableInterrupts(void* extension, HwTimer routine) {
    if (auto a = adapterOf(extension); a && routine) a->deferEnable(routine);
}
void callDisableInterrupts(void* extension, HwTimer routine) {
    // Runs at once on the calling thread. A miniport routine that calls this already holds the
    // adapter lock, which keeps the interrupt routine out; taking that lock again here would
    // deadlock.
    if (routine) routine(extension);
}

Srb* getSrb(void* extension, std::uint8_t path, std::uint8_t target, std::uint8_t lun,
            std::uint8_t queueTag) {
    auto a = adapterOf(extension);
    return a ? a->findOutstanding(path, target, lun, queueTag) : nullptr;
}

void completeRequest(void* extension, std::uint8_t path, std::uint8_t target, std::uint8_t lun,
                     std::uint8_t status) {
    auto a = adapterOf(extension);
    if (!a) return;
    for (Srb* s : a->outstandingAt(path, target, lun)) {
        // The status goes in first, because after completed the request belongs to its caller
        // again and may be gone.
        s->SrbStatus = status;
        a->completed(s);
    }
}

void limitDeviceAccess(void* extension, std::vector<std::pair<PhysicalAddress, std::size_t>> windows) {
    // The limit is stored under the address of the adapter's PciFunction, so it applies to
    // transfers that pass this same address as their master.
    if (auto a = adapterOf(extension))
        physicalMemory().limit(static_cast<const void*>(a->slot().function.get()), std::move(windows));
}

void logError(void* extension, Srb* srb, std::uint8_t path, std::uint8_t target,
              std::uint8_t lun, std::uint32_t errorCode, std::uint32_t uniqueId) {
    auto a = adapterOf(extension);
    const std::string source = a ? a->instance().driverName : "scsiport";
    char unique[16];
    std::snprintf(unique, sizeof unique, "0x%08X", uniqueId);
    std::vector<std::uint8_t> data;
    // The entry's data is five 32-bit words, lowest byte first, 20 bytes in all: error code,
    // unique value, path, target and unit.
    for (std::uint32_t w : {errorCode, uniqueId, std::uint32_t{path}, std::uint32_t{target},
                            std::uint32_t{lun}})
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    eventlog::reportEvent(eventlog::Log::system, source, eventlog::EventType::error, 0,
                          errorCode == kErrorBadFirmware ? kEventFirmwareError : kEventControllerError,
                          {a ? a->deviceName() : std::string("\\Device\\ScsiPort"), unique}, data);
}

// ---- host -----------------------------------------------------------------------------------

void setPortPublisher(std::shared_ptr<PortPublisher> p) {
    std::lock_guard lk(reg().m);
    // A null pointer brings back the in-process publisher at the next use. Ports are withdrawn
    // through the publisher set at that time, so it should be changed before adapters come up.
    reg().publisher = std::move(p);
}

std::vector<void*> adapterExtensions(const void* driverObject) {
    std::lock_guard lk(reg().m);
    std::vector<void*> r;
    for (const auto& i : reg().instances)
        if (i->driverObject == driverObject)
            for (const auto& a : i->adapters) r.push_back(a->extension());
    return r;
}

int portNumberOf(void* extension) {
    auto a = adapterOf(extension);
    return a ? a->port : -1;
}

PciLocation locationOf(void* extension) {
    auto a = adapterOf(extension);
    return a ? a->slot().location : PciLocation{-1, -1};
}

std::optional<PortConfiguration> configurationOf(void* extension) {
    auto a = adapterOf(extension);
    if (!a) return std::nullopt;
    return a->config;
}

std::uint32_t uncachedLengthAsked(void* extension) {
    auto a = adapterOf(extension);
    return a ? a->uncachedAsked : 0;
}

// Applies to blocks asked for later; one already granted stays as it is.
void setUncachedLimit(std::uint32_t bytes) { g_uncachedLimit = bytes; }

void executeRequest(void* extension, Srb& srb) {
    auto a = adapterOf(extension);
    if (!a) {
        srb.SrbStatus = kSrbStatusNoDevice;
        return;
    }
    // Runs the request once: a busy status goes straight back to the caller, without the retries
    // that port handles make.
    a->execute(srb);
}

void runSerialised(void* extension, const std::function<void()>& f) {
    auto a = adapterOf(extension);
    if (!a) return;
    // Gives f the same conditions as a miniport routine, with the deferred calls run after it. f
    // must not call executeRequest or routinesIdle for this adapter, since both may need the lock
    // held here.
    std::lock_guard l(a->lock);
    f();
    a->runDeferred();
}

PortNotifications notificationsOf(void* extension) {
    auto a = adapterOf(extension);
    return a ? a->notes() : PortNotifications{};
}

bool routinesIdle(void* extension) {
    auto a = adapterOf(extension);
    // An extension with no adapter behind it counts as idle, so waiting for one that is gone ends.
    return !a || a->routinesIdle();
}

bool busScanPending(void* extension) {
    auto a = adapterOf(extension);
    return a && a->scanPending();
}

std::vector<ScsiUnitInfo> scannedUnits(void* extension) {
    auto a = adapterOf(extension);
    return a ? a->units() : std::vector<ScsiUnitInfo>{};
}

void shutdownInstance(const void* driverObject) {
    std::unique_ptr<Instance> gone;
    {
        std::lock_guard lk(reg().m);
        auto& v = reg().instances;
        auto it = std::find_if(v.begin(), v.end(),
                               [&](const auto& i) { return i->driverObject == driverObject; });
        if (it == v.end()) return;
        // The instance leaves the list under the mutex, but the rest runs without it, because the
        // miniport's stop routine calls services that take it. gone keeps the instance alive until
        // its adapters, which refer to it, have been released.
        gone = std::move(*it);
        v.erase(it);
    }
    for (const auto& a : gone->adapters) {
        {
            // The threads are still running here, so the lock keeps the control calls apart from
            // the other routines.
            std::lock_guard l(a->lock);
            if (a->init().adapterControl) {
                SupportedControlTypeList list;
                list.maxControlType = static_cast<std::uint32_t>(list.supported.size());
                a->init().adapterControl(a->extension(),
                                         AdapterControlType::querySupportedControlTypes, &list);
                // stopAdapter is sent only if the miniport marked it as supported in the list it
                // has just filled in.
                if (list.supported[static_cast<std::size_t>(AdapterControlType::stopAdapter)])
                    a->init().adapterControl(a->extension(), AdapterControlType::stopAdapter,
                                             nullptr);
            }
        }
        a->slot().function->setInterruptSignal(nullptr);
        releaseAdapter(a);
    }
}

void shutdownAllInstances() {
    std::vector<const void*> all;
    {
        std::lock_guard lk(reg().m);
        // The keys are copied because shutdownInstance takes the same mutex and erases from this
        // list. The null key of a dump instance is among them.
        for (const auto& i : reg().instances) all.push_back(i->driverObject);
    }
    for (const void* d : all) shutdownInstance(d);
}

}  // namespace platform::scsiport
