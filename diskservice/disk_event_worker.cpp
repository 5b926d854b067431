// The worker: opens the filter driver's service device, keeps one read pending on a reader
// thread and writes each record that arrives to the application log.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "diskservice/disk_service.h"
#include "platform/base/host_identity.h"
#include "platform/base/named_event.h"
#include "platform/base/sync.h"
#include "platform/base/system_text.h"
#include "platform/eventlog/eventlog.h"
#include "platform/kernel/user_io.h"
#include "platform/service/service.h"

namespace diskservice {

namespace svc = platform::service;

namespace {

constexpr int kStartWaitHint = 3000;
constexpr std::size_t kMostComputerName = 256;
// SCSI additional sense codes for a power-on or reset and for changed parameters; WriteSenseEvent
// logs these two as information and other codes as errors.
constexpr std::uint8_t kAscPowerOnReset = 0x29;
constexpr std::uint8_t kAscParametersChanged = 0x2A;
// The sense data starts at record byte 20 and its byte 12 holds the additional sense code, so the
// code is at record byte 32.
constexpr std::size_t kRecordAscOffset = 20 + 12;

// Guards the g_stopEvent pointer only; the event itself is set and waited on without this lock.
std::mutex g_stopMutex;
std::shared_ptr<platform::Event> g_stopEvent;  // made by the worker, set by the handlers
std::atomic<std::uint32_t> g_sequence{0};
// This text and g_computerName are filled in by DiskEventWorker before its loop and read on the
// same thread by WriteSenseEvent, so they need no lock.
std::string g_osText;
std::string g_computerName;

// Returns a copy of the pointer, so the event stays alive while a handler sets it after the lock
// is released.
std::shared_ptr<platform::Event> stopEvent() {
    std::lock_guard lk(g_stopMutex);
    return g_stopEvent;
}

void say(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

// What the worker and its reader thread share.
struct Worker {
    std::unique_ptr<kernel::UserHandle> device;
    // Belongs to the reader while readerRunning is true; the worker reads it only after joining
    // the reader.
    SenseRecordBuffer record{};
    std::uint32_t bytes = 0;
    // 1 from a complete read until the worker has written the record. It tells the reader's signal
    // from one made by someone else who set the named event.
    std::atomic<int> arrival{0};
    // "KXMDiskEvent" (auto reset, initially clear): the reader's signal to the worker.
    std::unique_ptr<platform::NamedEvent> diskEvent;
    std::atomic<bool> stopping{false};
    std::atomic<bool> readerRunning{false};
    std::thread reader;

    // Joins the finished thread first, because assigning to a std::thread that is still joinable
    // terminates the program. The flag is set before the thread exists, so the worker can't take a
    // starting reader for an idle one.
    void startReader() {
        if (reader.joinable()) reader.join();
        readerRunning = true;
        reader = std::thread([this] { RecordReaderThread(); });
    }
    void RecordReaderThread();
    // Must run on each way out once a reader was started, since destroying a joinable std::thread
    // terminates the program. The order matters: stopping is set first so that the reader doesn't
    // log its cancelled read, and the close comes before the join because the join would otherwise
    // wait for a record.
    void end() {
        stopping = true;
        if (device) device->close();  // cancels the pending read
        if (reader.joinable()) reader.join();
    }
};

// Makes one read and ends; the worker starts a new thread for the next record. Only a full record
// sets diskEvent.
void Worker::RecordReaderThread() {
    std::uint32_t returned = 0;
    const kernel::Status s =
        device->deviceControl(kControlReadRecord, nullptr, 0, record.data(), kSenseRecordSize, &returned);
    if (!kernel::succeeded(s)) {
        // A read cancelled by a stop is no failure.
        if (!stopping) LogErrorEvent(kernel::systemErrorOf(s), kEventDeviceControl);
        arrival.exchange(0);
        readerRunning = false;
        return;
    }
    if (returned < kSenseRecordSize) {
        arrival.exchange(0);
        readerRunning = false;
        return;
    }
    arrival.exchange(1);
    bytes = returned;
    readerRunning = false;
    // The signal comes last, so the worker wakes with arrival already at 1.
    diskEvent->set();
}

std::string localTimeText() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Milliseconds within the second: a count of 1234567 gives 567.
    const int ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    return FormatEventTime(local, ms, platform::timeZoneMinutesWest());
}

}  // namespace

// Called from the control and console handlers; does nothing while the worker has not made its
// event yet.
void SignalStop() {
    if (auto e = stopEvent()) e->set();
}

// Takes the next sequence number for each record and chooses the entry type from the additional
// sense code: 0x29 at byte 32 gives information, 0x03 gives error.
void WriteSenseEvent(const SenseRecordBuffer& record) {
    const std::vector<std::uint8_t> data =
        BuildSenseEventData(record, g_osText, g_computerName, g_sequence++, localTimeText());
    const std::uint8_t asc = record[kRecordAscOffset];
    const bool information = asc == kAscPowerOnReset || asc == kAscParametersChanged;
    ReportEventData(data, kEventSenseRecord,
                    static_cast<int>(information ? platform::eventlog::EventType::information
                                                 : platform::eventlog::EventType::error));
}

// Runs on the caller's thread until a stop or a failure and returns nothing; a failure shows only
// in the event log and, at the console, in FrameState's debugFailed.
void DiskEventWorker() {
    ReportServiceStatus(svc::kStartPending, 0, kStartWaitHint);
    auto stop = std::make_shared<platform::Event>(true, false);
    {
        std::lock_guard lk(g_stopMutex);
        g_stopEvent = stop;
    }
    ReportServiceStatus(svc::kStartPending, 0, kStartWaitHint);

    const std::optional<platform::VersionRecord> version = platform::versionRecord();
    if (!version) {
        LogErrorEvent(platform::lastSystemError(), kEventVersion);
        return;
    }
    if (version->platformId == platform::kPlatformNt) {
        char text[256];
        std::snprintf(text, sizeof text, "Windows NT %d.%d build %d %s", version->major, version->minor,
                      version->build, version->servicePack.c_str());
        g_osText = text;
        say("'" + g_osText + "'is the Operating System that is currently nRunning\n");
    } else {
        g_osText.clear();
        say("WINNT is not nRunning\n");
    }
    // A missing computer name is logged but does not end the worker; the entries then carry an
    // empty name.
    if (auto name = platform::computerName(kMostComputerName))
        g_computerName = *name;
    else
        LogErrorEvent(platform::lastSystemError(), kEventComputerName);

    Worker w;
    kernel::Status status = kernel::kStatusSuccess;
    w.device = kernel::UserHandle::open(kServiceDeviceName, &status);
    if (!w.device) {
        LogErrorEvent(kernel::systemErrorOf(status), kEventOpenDevice);
        return;
    }
    status = w.device->deviceControl(kControlRegister, nullptr, 0, nullptr, 0);
    if (!kernel::succeeded(status)) {
        LogErrorEvent(kernel::systemErrorOf(status), kEventDeviceControl);
        w.end();
        return;
    }
    int error = 0;
    // Has to exist before startReader, because the reader sets it without a null check.
    w.diskEvent = platform::NamedEvent::create(kDiskEventName, false, false, error);
    if (!w.diskEvent) {
        LogErrorEvent(error, kEventOpenNamedEvent);
        w.end();
        return;
    }
    w.startReader();
    ReportServiceStatus(svc::kRunning, 0, 0);

    for (;;) {
        // The result is the index in this list: 0 for the disk event, 1 for the stop event; any
        // other value is handled as a failed wait.
        const int which = platform::waitForAny({w.diskEvent.get(), stop.get()});
        if (which == 0) {
            if (w.arrival.load()) {
                // The join hands the shared record over to this thread. The next reader starts
                // only after the entry is written, so no read overwrites the record meanwhile.
                if (w.reader.joinable()) w.reader.join();
                WriteSenseEvent(w.record);
                w.arrival.exchange(0);
                w.bytes = 0;
                w.startReader();
            } else if (!w.readerRunning) {
                // Only while no reader runs, so that no second read fills the shared record.
                std::uint32_t returned = 0;
                // Reached when the disk event was set without a record from the reader. The read
                // is made on this thread, so the loop does not see a stop until it returns.
                status = w.device->deviceControl(kControlReadRecord, nullptr, 0, w.record.data(), kSenseRecordSize,
                                                 &returned);
                if (!kernel::succeeded(status)) {
                    LogErrorEvent(kernel::systemErrorOf(status), kEventDeviceControl);
                    w.end();
                    return;
                }
                if (returned == kSenseRecordSize) WriteSenseEvent(w.record);
            }
        } else if (which == 1) {
            w.end();
            return;
        } else {
            LogErrorEvent(platform::lastSystemError(), kEventWait);
            w.end();
            return;
        }
    }
}

}  // namespace diskservice
