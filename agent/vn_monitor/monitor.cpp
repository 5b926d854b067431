#include "agent/vn_monitor/monitor.h"

#include <cstdio>

#include "agent/scan/model_table.h"
#include "agent/scsi_win/scsi_cli.h"
#include "agent/scsi_win/scsi_layer.h"
#include "agent/vn_snmp/snmp.h"
#include "agent/vn_socket/vn_socket.h"
#include "agent/vn_win/vn_win.h"
#include "platform/base/settings.h"

namespace agent {

namespace {

constexpr const char* kTag = "VN_MONITOR: MonitorSubsys";

std::string format(const char* fmt, auto... args) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

// How the page reads of a poll came out, judged one read at a time; NotRun: the subsystem
// was not free in time. The result codes are not ORed together: -2 | -3 is -1, so two
// ordinary errors (CHECK CONDITION, BUSY) would read as a failed pass-through and turn COMM on.
enum class PollRead { Done, CommFailed, Skipped, NotRun };

struct PollReplies {
    std::optional<std::string> sho_this, sho_other;
    std::optional<std::vector<RemoteCopyEntry>> remoteCopy;
};

bool readsRemoteCopy(const SubsystemRecord& r) {
    return r.modelType == 10 && r.firmware.size() >= 4 && r.firmware[3] == 'P';
}

// The device work of a poll, under the subsystem lock.
PollRead readSubsystem(SubsystemRecord& r, MonitorState& st, PollReplies& replies) {
    if (!r.subsystemLock.lockWithin(monitorLockWait())) return PollRead::NotRun;
    std::lock_guard g(r.subsystemLock, std::adopt_lock);
    if (ScsiDevOpen(r) == nullptr) return PollRead::CommFailed;
    (void)ScsiExecCli(r, "clear_errors cli");
    struct Page {
        int code;
        ModePage* into;
    };
    std::vector<Page> pages = {{0x2A, &st.pages.p2A}, {0x2C, &st.pages.p2C}, {0x3C, &st.pages.p3C},
                               {0x3D, &st.pages.p3D}};
    if (r.modelType == 8) pages.insert(pages.end(), {{0x29, &st.pages.p29}, {0x3B, &st.pages.p3B}, {0x3A, &st.pages.p3A}});
    PollRead outcome = PollRead::Done;
    for (const Page& p : pages) {
        ModeBuffer buffer{};
        const int rc = ScsiModeSense(r, p.code, buffer);
        if (rc == kScsiGood) {
            std::copy(std::begin(buffer), std::end(buffer), p.into->begin());
        } else if (rc == kScsiFailed) {
            outcome = PollRead::CommFailed;  // the pass-through itself failed
        } else if (outcome == PollRead::Done) {
            outcome = PollRead::Skipped;
        }
    }
    if (outcome == PollRead::Done) {
        replies.sho_this = ScsiExecCli(r, "sho this");
        replies.sho_other = ScsiExecCli(r, "sho other");
        if (readsRemoteCopy(r)) {
            (void)ScsiExecCli(r, "clear cli");
            if (auto reply = ScsiExecCli(r, "sho remote full")) {
                std::lock_guard t(agentState().tokeniserLock);
                replies.remoteCopy = ParseRemoteCopySets(*reply);
            }
        }
    }
    ScsiDevClose(r);
    return outcome;
}

// Opens each access device by itself and reads its state from page 0x2B. The devices are
// opened through a record of the sweep's own, so the subsystem's current access device,
// which clients read at any time, never shows the device being swept. False when the
// subsystem was not free in time.
bool sweepAccessDevices(SubsystemRecord& r, MonitorState& st) {
    if (!r.subsystemLock.lockWithin(monitorLockWait())) return false;
    std::lock_guard g(r.subsystemLock, std::adopt_lock);
    st.values[kLun] = 0;
    SubsystemRecord sweep;
    sweep.name = r.name;
    sweep.modelType = r.modelType;
    sweep.devices = r.devices;
    st.deviceStates.resize(r.devices.size(), kDeviceStateUnknown);
    st.previousDeviceStates.resize(r.devices.size(), kDeviceStateUnknown);
    // Each node keeps its own state slot: were the slots counted over the unreserved nodes
    // only, a node reserved in this poll would shift every later node's state onto its
    // neighbour's and report changes that did not happen.
    for (std::size_t k = 0; k < r.devices.size(); ++k) {
        AccessDeviceNode& node = r.devices[k];
        if (node.reserved) continue;
        sweep.currentDevice = node.name;
        sweep.reservedFlag = node.reserved;
        int state = kDeviceUnreachable;
        // A page that did not come back good holds no state: the device counts as unreachable.
        if (ScsiDevOpen(sweep, false) != nullptr) {
            ModeBuffer page{};
            if (ScsiModeSense(sweep, 0x2B, page) == kScsiGood) state = page[18];
        }
        // A reservation conflict marks the node for good, whether it came in answer to the
        // open's TEST UNIT READY (the open then fails) or to the page.
        node.reserved = sweep.reservedFlag;
        st.deviceStates[k] = static_cast<std::uint8_t>(state);
        if (state != 0) st.values[kLun] = 1;
        const bool changes = !st.firstPoll && state != st.previousDeviceStates[k];
        if (changes) {
            st.changed[kLun] = 1;
            if (state == kDeviceUnreachable) {
                AddLunItem(st, format("%s:%d ", node.name.c_str(), state));
            } else {
                InquiryData inq{};
                if (ScsiInquiry(sweep, inq) == kScsiGood && (inq[248] & 1) == 0)
                    AddLunItem(st, format("D%d%02d:%d ", inq[246], inq[247], state));
            }
        }
        ScsiDevClose(sweep);
    }
    return true;
}

// A poll that could not have the subsystem in time: its status is not known, and it says so
// as before the first poll, rather than show the last one as if it were current. One warning
// a stretch of such polls.
void reportNotPolled(SubsystemRecord& r, MonitorState& st) {
    if (!st.unpolled)
        ReportMessage("WARNING", "Subsystem not polled",
                      r.name + ": its lock was not free for " + std::to_string(monitorLockWait() / 1000) +
                          " s; its status is not known until a poll runs",
                      kTag);
    st.unpolled = true;
    StatusValues notKnown;
    notKnown.fill(kStatusNotKnown);
    r.texts.setStatus(StatusText(notKnown));
    if (r.cabinetMonitorType == 2) r.texts.setCabinet(kFanTextAtStart, kPowerTextAtStart, kTempTextAtStart);
    WriteStatusFile(r.name, formatStatusFile(notKnown, StatusPages{}, r.modelType));
}

void sendTcpNotice(const ClientRecord& c, const std::string& notice) {
    const int s = c.notificationPort > 0 ? socketConnectByPort(c.name, c.notificationPort)
                                         : socketConnectByService(c.name, "vngui");
    if (s < 0) return;  // a client that does not listen is passed over
    socketWrite(s, notice.data(), static_cast<int>(notice.size()));
    socketClose(s);
}

}  // namespace

platform::Millis monitorSleep() { return platform::waitSetting("AGENT_MONITOR_SLEEP", kMonitorSleepMs); }
platform::Millis monitorLockWait() { return platform::waitSetting("AGENT_MONITOR_LOCK", kMonitorLockWaitMs); }

void NotifyClients(const std::string& notice) {
    for (const ClientRecord& c : agentState().clients) {
        if (c.notificationKind == 1 || c.notificationKind == 3) sendTcpNotice(c, notice);
        if (c.notificationKind == 2 || c.notificationKind == 3) snmpSendNotice(c.name, notice);
    }
}

void MonitorPoll(SubsystemRecord& r, MonitorState& st) {
    PollReplies replies;
    PollRead read = readSubsystem(r, st, replies);
    if (read == PollRead::Skipped) return;  // nothing was analysed: no status, file or notice
    // The sweep comes before the analysis, which needs no lock: a sweep that cannot run
    // leaves the poll wholly unanalysed.
    if (read == PollRead::Done && !sweepAccessDevices(r, st)) read = PollRead::NotRun;
    if (read == PollRead::NotRun) return reportNotPolled(r, st);
    st.unpolled = false;
    const bool openFailed = read == PollRead::CommFailed;
    if (!openFailed) {
        AnalyseDisks(st, r.modelType);
        AnalyseCabinet(st, r.cabinetMonitorType);
        if (replies.sho_this && replies.sho_other) {
            std::lock_guard t(agentState().tokeniserLock);
            AnalyseBattery(st, *replies.sho_this, *replies.sho_other);
        }
        if (replies.remoteCopy) CompareRemoteCopySets(st, std::move(*replies.remoteCopy));
        AddRemoteCopyChanges(st);
    }
    if (FinishStatus(st, openFailed))
        ReportMessage("CRITICAL", "Unable to open device", r.currentDevice, kTag);
    r.texts.setStatus(StatusText(st.values));
    if (r.cabinetMonitorType == 2) r.texts.setCabinet(st.fanText, st.powerText, st.tempText);
    WriteStatusFile(r.name, formatStatusFile(st.values, st.pages, r.modelType));

    if (st.changed[kOvrl]) {
        const std::string digits = ReportDigits(st);
        const std::string& computer = agentState().host.computerName;
        const std::string notice =
            NoticeText(computer, r.name, digits, ModelTypeName(r.modelType), st.texts);
        ReportMessage("WARNING", "",
                      "A subsystem change has been detected: " + computer + " " + r.name + " " +
                          LabelledDigits(digits) + "\n",
                      kTag);
        ReportMessage("WARNING", "", notice + "\n", kTag);
        NotifyClients(notice);
    }
    EndPoll(st);
}

void MonitorWait(SubsystemRecord& r, MonitorState& st) {
    if (!st.unpolled) st.firstPoll = false;  // changes are told only against a poll that ran
    const platform::Millis second = monitorSleep();
    int seconds = 0;
    for (;;) {
        if (r.requestFlags.fetch_and(~kForcedPollFlag) & kForcedPollFlag) return;
        platform::sleepMs(second);
        if (r.monitorInterval > 0 && ++seconds > r.monitorInterval) return;
    }
}

void MonitorSubsys(SubsystemRecord& r) {
    auto state = std::make_unique<MonitorState>();
    state->deviceStates.assign(r.devices.size(), kDeviceStateUnknown);
    state->previousDeviceStates = state->deviceStates;
    for (;;) {
        MonitorPoll(r, *state);
        MonitorWait(r, *state);
    }
}

void UseMonitor(AgentHooks& hooks) {
    hooks.MonitorSubsys = MonitorSubsys;
    hooks.TrapInit = snmpInit;
}

}  // namespace agent
