#include "agent/vn_request/vn_request.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "agent/codeload/code_load.h"
#include "agent/scan/model_table.h"
#include "agent/vn_request/admission.h"
#include "agent/scsi_win/scsi_cli.h"
#include "agent/scsi_win/scsi_layer.h"
#include "agent/vn_socket/vn_socket.h"
#include "agent/vn_thread/vn_thread.h"
#include "agent/vn_win/vn_win.h"
#include "protocol/password/vn_passwd.h"
#include "platform/base/settings.h"
#include "platform/net/net.h"

namespace agent {
namespace {

namespace net = platform::net;

constexpr const char* kTagValidate = "VN_TCP: ValidateClient";
constexpr const char* kTagClientConnect = "VN_TCP: ClientConnect";
constexpr const char* kTagRequest = "VN_TCP: ProcessRequest";

std::string format(const char* fmt, auto... args) {
    char buffer[kRequestMax + 256];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

const std::string& endMarker() {
    static const std::string fallback = kEndMarker;
    const std::string& m = agentState().endMarker;
    return m.empty() ? fallback : m;
}

bool send(int socket, const std::string& text) {
    return socketWrite(socket, text.data(), static_cast<int>(text.size())) >= 0;
}
bool sendReply(int socket, const std::string& text) { return send(socket, text + endMarker()); }

// The official name of a name or dotted address; `failed` is the value ValidateClient gives
// for a look-up that failed for want of resources (-3) or could not run (-4), else 0.
std::optional<std::string> officialName(const std::string& name, int& failed) {
    const LookUpResult r = net::IpAddress::parse(name) ? LookUpAddress(*net::IpAddress::parse(name)) : LookUpName(name);
    failed = r.busy ? -4 : r.shortage ? -3 : 0;
    if (!r.entry) return std::nullopt;
    return r.entry->officialName;
}

// Compares without an early exit, so the time taken does not tell how much of a guess was right.
bool sameKey(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// One read with the text cut at an embedded zero, as the peer's C text would be. The count,
// 0 closed, negative failed.
int readText(int socket, std::string& text, int capacity) {
    std::vector<char> buffer(static_cast<std::size_t>(capacity));
    const int n = socketRead(socket, buffer.data(), capacity);
    if (n <= 0) return n;
    text.assign(buffer.data(), static_cast<std::size_t>(n));
    if (auto z = text.find('\0'); z != std::string::npos) text.resize(z);
    return n;
}

std::string cutAtDot(const std::string& name) { return name.substr(0, name.find('.')); }

}  // namespace

platform::Millis loginAnswerWait() { return platform::waitSetting("AGENT_LOGIN_ANSWER", kLoginAnswerMs); }

RequestFields SplitRequest(std::string_view request) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (fields.size() < 3 && at < request.size()) {
        if (request[at] == '|') {
            ++at;
            continue;
        }
        std::size_t end = request.find('|', at);
        if (end == std::string_view::npos) end = request.size();
        fields.emplace_back(request.substr(at, end - at));
        at = end;
    }
    RequestFields r;
    if (fields.size() > 0) r.code = fields[0];
    if (fields.size() > 1) r.subsystem = fields[1];
    if (fields.size() > 2) r.argument = fields[2];
    return r;
}

int RequestCode(const std::string& code) {
    if (code.empty() || code[0] < '0' || code[0] > '9') return -1;
    long value = 0;
    for (char c : code) {
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > 1'000'000) return 1'000'000;  // no such code; keeps the value in range
    }
    return static_cast<int>(value);
}

std::optional<LoginAnswer> ParseLoginAnswer(std::string_view answer) {
    if (answer.empty() || answer[0] < '0' || answer[0] > '9') return std::nullopt;
    // Words end at a blank or a line end, so a line end after the passkey is not part of it.
    std::vector<std::string> words;
    std::string word;
    for (char c : answer) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    LoginAnswer a;
    a.level = RequestCode(words[0]);
    if (words.size() > 1) a.passkey = words[1];
    return a;
}

bool CliCommandAllowed(int level, std::string_view command) {
    if (level >= 2) return true;
    if (level < 1) return false;
    return command.starts_with("sho") || command.starts_with("cl") || command.starts_with("loc");
}

int ReplyMessage(int socket, std::string_view severity, std::string_view message,
                 std::string_view detail, std::string_view tag) {
    std::string text;
    ReportMessage(text, severity, message, detail, tag);
    return sendReply(socket, text) ? 0 : 1;
}

int ValidateClient(const std::string& peerName, int socket, const std::string& host) {
    if (peerName.empty()) return -1;
    int failed = 0;
    std::optional<std::string> peer = officialName(peerName, failed);
    if (!peer) return failed < 0 ? failed : -1;
    std::string peerLower = *peer;
    StrLower(peerLower);
    const std::string detail = format(" Client: %s ", peer->c_str());

    // Copied: the list is read-only once the agent runs, and the walk may greet more than once.
    const ClientList clients = agentState().clients;
    for (const ClientRecord& entry : clients) {
        std::optional<std::string> name = officialName(entry.name, failed);
        if (!name) {
            if (failed < 0) return failed;
            continue;
        }
        StrLower(*name);
        if (name->empty() || peerLower.empty() || *name != peerLower) continue;

        unsigned challenge;
        {
            std::lock_guard g(agentState().challengeLock);
            challenge = DrawChallenge(agentState().config.storedPassword);
        }
        if (!sendReply(socket, format("GENERAL: %i %i", entry.accessLevel, static_cast<int>(challenge))))
            return -2;
        if (net::waitReadable(socket, static_cast<long>(loginAnswerWait())) <= 0) return -2;
        std::string answer;
        if (readText(socket, answer, kRequestMax) <= 0) return -2;
        std::optional<LoginAnswer> parsed;
        {
            std::lock_guard g(agentState().tokeniserLock);
            parsed = ParseLoginAnswer(answer);
        }
        if (!parsed) return -1;
        const int level = parsed->level;
        auto refuse = [&] {
            std::string text;
            if (host.empty())
                ReportMessage(text, "INFORMATION", "Validation failed", detail, kTagValidate);
            else
                hostGuard().report(host, text, "INFORMATION", "Validation failed", detail, kTagValidate);
            if (!sendReply(socket, text)) return -2;
            return -1;
        };
        if (level <= 1) {
            if (level > entry.accessLevel) return refuse();
            // A view login is frequent and proves nothing; it is not logged.
            std::string text = format("%s: %s - %s (%s)", "INFORMATION", "Validation successful",
                                      detail.c_str(), kTagValidate);
            if (!sendReply(socket, text)) return -2;
            return level;
        }
        char expected[kxpass::kPasskeyDigits + 1] = {};
        CreatePasskey(agentState().config.storedPassword.c_str(), challenge, expected);
        if (level > entry.accessLevel) return refuse();
        if ((level & 2) == 0 && (level & 4) == 0) continue;
        if (parsed->passkey.empty() || !sameKey(parsed->passkey, expected)) return refuse();
        std::string text;
        ReportMessage(text, "INFORMATION", "Validation successful", detail, kTagValidate);
        if (!sendReply(socket, text)) return -2;
        return level;
    }
    return -1;
}

namespace {

class Connection {
public:
    explicit Connection(ConnectionSlot slot) : slot_(std::move(slot)) {}
    ~Connection() {
        // Out of the guard's sight before the socket is closed: it may shut down only a socket
        // that is still this connection's.
        if (slot_.live) hostGuard().leave(slot_.host, slot_.live);
        socketClose(slot_.socket);
        for (const Held& h : held_) {
            h.record->lockHolder = nullptr;
            h.record->subsystemLock.unlock();
        }
    }

    void run() {
        lastRequest_ = platform::tickCount();
        for (;;) {
            // A holder that has gone silent gives its configuration locks back in the end.
            if (!held_.empty()) {
                const platform::Millis left = nextIdleRelease() - platform::tickCount();
                if (left <= 0 || net::waitReadableOnClock(slot_.socket, static_cast<long>(left)) == 0) {
                    releaseIdleLocks();
                    continue;
                }
            }
            std::string request;
            // One byte more than a request may hold tells an over-long request apart.
            const int n = readText(slot_.socket, request, kRequestMax + 1);
            if (n <= 0) return;
            // Closed for a newcomer while the request came in: it goes unanswered.
            if (slot_.live && !slot_.live->begin()) return;
            struct Served {
                LiveConnection* live;
                ~Served() {
                    if (live) live->end();
                }
            } served{slot_.live.get()};
            lastRequest_ = platform::tickCount();
            if (n > kRequestMax) {
                // The rest of it would be read as further requests: the connection ends.
                error("WARNING", "Request too long",
                      format("%s: a request may hold at most %d bytes", peer(), kRequestMax));
                return;
            }
            if (!serve(request)) return;
        }
    }

private:
    struct Held {
        SubsystemRecord* record;
        platform::Millis since;  // when this connection took it
    };

    const char* peer() const { return slot_.peer.c_str(); }
    int socket() const { return slot_.socket; }
    bool holds(SubsystemRecord* r) const {
        return std::any_of(held_.begin(), held_.end(), [r](const Held& h) { return h.record == r; });
    }

    // A refused or failed request: the event is counted for the peer's host, so that no
    // client can fill the event log.
    bool error(const char* severity, const char* message, const std::string& detail) {
        std::string text;
        note(text, severity, message, detail);
        return sendReply(socket(), text);
    }
    void note(std::string& text, std::string_view severity, std::string_view message, std::string_view detail) {
        if (slot_.host.empty())
            ReportMessage(text, severity, message, detail, kTagRequest);
        else
            hostGuard().reportRequest(slot_.host, text, severity, message, detail, kTagRequest);
    }
    bool reply(const std::string& text) { return sendReply(socket(), text); }

    bool serve(const std::string& request) {
        // SplitRequest keeps no state between calls: no lock is shared for it.
        const RequestFields f = SplitRequest(request);
        const int code = RequestCode(f.code);
        SubsystemList& subsystems = agentState().subsystems;
        SubsystemRecord* record = nullptr;
        bool all = false;
        if (kxproto::NamesSubsystem(code)) {
            if (!f.subsystem)
                return error("WARNING", "Unknown storage subsystem",
                             format("%s: Storage subsystem name not sent", peer()));
            if (code == kxproto::kForcePoll && *f.subsystem == "ALL") {
                all = true;
            } else {
                for (auto& r : subsystems)
                    if (r->name == *f.subsystem) {
                        record = r.get();
                        break;
                    }
                if (!record)
                    return error("WARNING", "Unknown storage subsystem",
                                 format("%s: Requested subsystem: %s", peer(), f.subsystem->c_str()));
            }
        }
        const int level = slot_.level;
        switch (code) {
            case kxproto::kBanner: return banner();
            case kxproto::kVersion:
                return reply(format("TORVEL Agent, Version %d.%s, Build %d", kAgentVersionMajor,
                                    kAgentVersionMinor, kAgentBuild));
            case kxproto::kHostIdentity: {
                const HostIdentity& h = agentState().host;
                return reply(format("%s %d %s %s", h.computerName.c_str(), h.processorType,
                                    h.systemName.c_str(), h.dottedVersion().c_str()));
            }
            case kxproto::kListSubsystems: return reply(subsystemList());
            case kxproto::kStatusWord: return reply(record->texts.status());
            case kxproto::kFanText:
                return reply(record->cabinetMonitorType == 2 ? record->texts.fan() : "No data available");
            case kxproto::kPowerText:
                return reply(record->cabinetMonitorType == 2 ? record->texts.power() : "No data available");
            case kxproto::kTemperatureText:
                return reply(record->cabinetMonitorType == 2 ? record->texts.temp() : "No data available");
            case kxproto::kDeviceList: {
                std::string text = std::to_string(record->devices.size());
                for (const auto& d : record->devices) text += " " + d.name;
                return reply(text);
            }
            case kxproto::kCliCommand: return cliCommand(*record, f.argument.value_or(""));
            case kxproto::kObtainLock:
                if ((level & 2) == 0)
                    return error("WARNING", "Validation failed",
                                 format("%s: Error validating client configure access", peer()));
                return take(record) && reply("");
            case kxproto::kReleaseLock:
                if ((level & 2) == 0)
                    return error("INFORMATION", "Validation failed",
                                 format("%s: Error validating client unconfigure access", peer()));
                if (!holds(record))
                    return error("WARNING", "Unable to release lock",
                                 format("%s: Error during unconfigure on system: %s", peer(),
                                        record->name.c_str()));
                release(record);
                return reply("");
            case kxproto::kCodeLoadIdentity:
            case kxproto::kCodeLoad: {
                if (level < 2) {
                    std::string detail = format("%s: Unauthorized access level for subsystem: %s",
                                                peer(), record->name.c_str());
                    std::string text;
                    note(text, "WARNING", "", detail);
                    return reply(detail);
                }
                if (code == kxproto::kCodeLoad) return codeLoadTransfer(*record, f.argument.value_or(""));
                if (!record->currentDevice.empty() && record->currentDevice[0] == '!' &&
                    record->modelType != 11)
                    return reply(format("Error: Non-SCSI device: Device %s", record->currentDevice.c_str()));
                return reply(format("%s,%s,%s,%s,", std::string(ModelTypeName(record->modelType)).c_str(),
                                    record->firmware.c_str(), record->thisSerial.c_str(),
                                    record->otherSerial.c_str()));
            }
            case kxproto::kCodeLoadLocked:
                if (!holds(record)) return error("WARNING", "Unable to obtain lock", format("(%s)", peer()));
                CodeLoad(std::move(transfer_), *record, socket(), transferName_, record->name);
                release(record);
                return true;
            case kxproto::kForcePoll:
                if ((level & 2) == 0)
                    return error("WARNING", "", "Error: Unauthorized access level for 250 command");
                if (all) {
                    for (auto& r : subsystems) r->requestFlags.fetch_or(kForcedPollFlag);
                } else {
                    record->requestFlags.fetch_or(kForcedPollFlag);
                }
                return reply("");
            default:
                return error("WARNING", "Unknown message type", format("(%s)", peer()));
        }
    }

    bool banner() {
        const std::string lines[] = {"\n", "Zelt Agent for KX Series Controllers\n",
                                     format("TORVEL Agent, Version %d.%s, Build %d\n", kAgentVersionMajor,
                                            kAgentVersionMinor, kAgentBuild),
                                     "\n"};
        for (const std::string& line : lines)
            if (!send(socket(), line)) return false;
        return send(socket(), endMarker());
    }

    std::string subsystemList() const {
        const SubsystemList& subsystems = agentState().subsystems;
        std::string text = format("%d ", static_cast<int>(subsystems.size()));
        for (const auto& r : subsystems) {
            std::string type(ModelTypeName(r->modelType));
            if (r->modelType == 10 && !r->releasePrefix.empty() && r->releasePrefix >= "V85")
                type += r->releasePrefix;
            text += r->name + "," + type + "," + r->productId + "," + r->firmware + "," +
                    r->currentDevice + " ";
        }
        return text;
    }

    bool cliCommand(SubsystemRecord& record, std::string command) {
        StrLower(command);
        // Clients may end the command with a line end. Below level 2, where only some
        // commands may run, any other control character could carry a second command past
        // the access check; from level 2 on every command may run, so nothing is refused.
        while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
        const bool controlCharacter = std::any_of(command.begin(), command.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
        });
        if ((slot_.level < 2 && controlCharacter) || !CliCommandAllowed(slot_.level, command))
            return error("WARNING", "Unauthorized CLI command request", format("(%s)", peer()));

        const bool held = holds(&record);
        if (!held && !acquire(record)) return false;
        auto giveBack = [&] {
            if (!held) record.subsystemLock.unlock();
        };
        if (ScsiDevOpen(record) == nullptr) {
            const int err = errno;
            std::string device = record.currentDevice;
            giveBack();
            return error("WARNING", "Unable to open device",
                         format("%s: ScsiDevOpen():, Error on device %s: %s ", peer(), device.c_str(),
                                std::strerror(err)));
        }
        // The reply is gathered and sent once the subsystem is given back: a client that does
        // not take it holds nothing but its own connection while the send deadline runs.
        std::string text;
        bool pastBound = false;
        const std::size_t bound = platform::replyBound();
        const int result = ScsiExecCli(
            [&text, &pastBound, bound](const char* data, int length) {
                if (text.size() + static_cast<std::size_t>(length) > bound) {
                    pastBound = true;
                    return -1;
                }
                text.append(data, static_cast<std::size_t>(length));
                return length;
            },
            record, command);
        std::string device = record.currentDevice;
        ScsiDevClose(record);
        giveBack();
        if (pastBound)
            return error("WARNING", "Unable to execute command",
                         format("%s: ScsiExecCli(): reply longer than %zu bytes on device %s", peer(), bound,
                                device.c_str()));
        if (!send(socket(), text)) return false;
        if (result == -2) return false;
        if (result < 0) {
            const std::string detail = format("%s: ScsiExecCli(): Error on device %s", peer(), device.c_str());
            // A failure before any reply leaves its text without an end marker: this reply
            // ends it. After a reply that ended with one, a second reply would be taken for
            // the answer to the client's next request, so it goes to the log only.
            if (!text.ends_with(endMarker())) return error("WARNING", "Device communication error", detail);
            std::string logged;
            ReportClientEvent(logged, "WARNING", "Device communication error", detail, kTagRequest);
        }
        return true;
    }

    // "file name:chunk size"; the lock is taken only for a request that can be served. The
    // chunk size follows the last ':', so a file name that holds one is still read whole.
    bool codeLoadTransfer(SubsystemRecord& record, const std::string& argument) {
        const std::size_t colon = argument.rfind(':');
        std::string name, chunk;
        {
            std::lock_guard g(agentState().tokeniserLock);
            if (colon != std::string::npos) {
                name = argument.substr(0, colon);
                chunk = argument.substr(colon + 1);
            }
        }
        while (!chunk.empty() && (chunk.back() == '\n' || chunk.back() == '\r')) chunk.pop_back();
        auto warn = [&](const std::string& text) {
            std::string logged;
            note(logged, "WARNING", "", text);
            return reply(text);
        };
        if (name.empty() || chunk.empty()) return warn("Error: Invalid codeload file transfer request");
        long size = 0;
        for (char c : chunk) {
            if (c < '0' || c > '9' || size > kChunkMax) size = -1;
            if (size < 0) break;
            size = size * 10 + (c - '0');
        }
        if (size < kChunkMin || size > kChunkMax)
            return warn(format("Error: Invalid codeload chunk size (%d to %d)", kChunkMin, kChunkMax));
        if (!take(&record)) return false;
        transfer_.reset();
        transferName_ = name;
        bool silent = false;
        transfer_ = CodeLoadTransfer(name, static_cast<int>(size), record.name, socket(), lockIdleLimit(), &silent);
        // A silent sender gives the lock back with its connection: what it might still send
        // would be read as requests.
        return !silent;
    }

    // A lock goes back once the connection has sent nothing for the idle limit since it took
    // the lock: one that had to wait for it first still gets the whole limit.
    platform::Millis idleRelease(const Held& h) const {
        return std::max(lastRequest_, h.since) + lockIdleLimit();
    }
    platform::Millis nextIdleRelease() const {
        platform::Millis next = idleRelease(held_.front());
        for (const Held& h : held_) next = std::min(next, idleRelease(h));
        return next;
    }

    void releaseIdleLocks() {
        const platform::Millis now = platform::tickCount();
        for (std::size_t i = held_.size(); i-- > 0;) {
            if (idleRelease(held_[i]) > now) continue;
            SubsystemRecord* r = held_[i].record;
            ReportMessage("WARNING", "Configuration lock released",
                          format("%s: no request for %lld s while holding the configuration lock of "
                                 "subsystem %s",
                                 peer(), static_cast<long long>(lockIdleLimit() / 1000), r->name.c_str()),
                          kTagRequest);
            release(r);
        }
    }

    // Waits for a subsystem as long as another keeps it (a connection, a command, a poll, a
    // code load), but not past the end of this connection: a client that leaves while it waits
    // gives back what it holds at once, and meanwhile its own locks still go back at their idle
    // limit, so that clients waiting on each other's locks free each other. False when the
    // connection ended.
    bool acquire(SubsystemRecord& r) {
        if (r.subsystemLock.tryLock()) return true;
        const auto ended = [this] { return net::peerHasEnded(socket()); };
        for (;;) {
            const platform::Millis timeout =
                held_.empty() ? platform::kInfinite
                              : std::max<platform::Millis>(0, nextIdleRelease() - platform::tickCount());
            const bool taken = r.subsystemLock.lockWithin(timeout, ended);
            if (ended()) {
                // Gone while it waited, even if the lock came free meanwhile.
                if (taken) r.subsystemLock.unlock();
                releaseOnEnd(r);
                return false;
            }
            if (taken) return true;
            releaseIdleLocks();
        }
    }

    void releaseOnEnd(const SubsystemRecord& waitedFor) {
        while (!held_.empty()) {
            SubsystemRecord* r = held_.back().record;
            ReportMessage("WARNING", "Configuration lock released",
                          format("%s: the connection ended while waiting for subsystem %s; the "
                                 "configuration lock of subsystem %s is given back",
                                 peer(), waitedFor.name.c_str(), r->name.c_str()),
                          kTagRequest);
            release(r);
        }
    }

    // A repeated 201 or 211 counts once: one 202 or 212 frees the subsystem. False when the
    // connection ended while it waited.
    [[nodiscard]] bool take(SubsystemRecord* r) {
        if (holds(r)) return true;
        if (!acquire(*r)) return false;
        r->lockHolder = this;
        held_.push_back({r, platform::tickCount()});
        if (slot_.live) ++slot_.live->locksHeld;
        return true;
    }

    void release(SubsystemRecord* r) {
        if (slot_.live) --slot_.live->locksHeld;
        held_.erase(std::find_if(held_.begin(), held_.end(), [r](const Held& h) { return h.record == r; }));
        r->lockHolder = nullptr;
        r->subsystemLock.unlock();
    }

    ConnectionSlot slot_;
    std::vector<Held> held_;
    platform::Millis lastRequest_ = 0;
    TransferFile transfer_;  // the image of the last 211, until 212
    std::string transferName_;
};

}  // namespace

void ProcessRequest(ConnectionSlot slot) {
    Connection connection(std::move(slot));
    connection.run();
}

namespace {

// The refusal the listener logs and sends: "Unauthorized client (who, access level: n)".
void refuse(int socket, const std::string& who, const std::string& address, int level) {
    std::string text;
    hostGuard().report(address, text, "WARNING", "Validation failed",
                       format("Unauthorized client (%s, access level: %d); connection refused\n",
                              who.c_str(), level),
                       kTagClientConnect);
    if (level != -2) sendReply(socket, text);
    // The kernel still delivers the text; the closing thread (the listener, for a host over
    // its cap) does not wait up to the linger time for a peer that does not take it.
    // Without the option the close merely lingers as it would have: nothing to report.
    static_cast<void>(net::setLinger(socket, false, 0));
    socketClose(socket);
}

// A connection that is not let in for a reason other than who it is: said in its own words.
void refuse(int socket, const std::string& address, Refusal why) {
    const std::string who = address.empty() ? "Unknown Client" : address;
    std::string detail;
    switch (why) {
        case Refusal::hostCap:
            detail = format("Too many connections from %s (at most %ld a host); connection refused\n", who.c_str(),
                            platform::settingNumber("KX_AGENT_MAX_CONNECTIONS_PER_HOST", kMaxConnectionsPerHost));
            break;
        case Refusal::agentCap:
            detail = format("Too many connections (at most %ld in all); connection from %s refused\n",
                            platform::settingNumber("KX_AGENT_MAX_CONNECTIONS", kMaxConnections), who.c_str());
            break;
        case Refusal::loginRate:
            detail = format("Too many failed logins from %s; connection refused, try again later\n", who.c_str());
            break;
        case Refusal::lookUps:
            detail = format("Too many host name look-ups under way while admitting %s; connection refused, "
                            "try again later\n",
                            who.c_str());
            break;
        case Refusal::resources:
        case Refusal::none:
            detail = format("Out of resources (%s) while admitting %s; connection refused, try again later\n",
                            agent::socketErrorText(static_cast<int>(net::kErrTooManySockets)).c_str(), who.c_str());
            break;
    }
    std::string text;
    hostGuard().reportRefusal(address, text, "WARNING", "Connection refused", detail, kTagClientConnect);
    sendReply(socket, text);
    static_cast<void>(net::setLinger(socket, false, 0));
    socketClose(socket);
}

ClientEventCounter counterFor(const std::string& address) {
    return [address](std::string& text, std::string_view severity, std::string_view message, std::string_view detail,
                     std::string_view tag) {
        hostGuard().reportClientEvent(address, text, severity, message, detail, tag);
    };
}

// One connection from its greeting to its end, on its own thread: the peer's name, the
// login, then its requests.
void AdmitConnection(int socket, std::string peerName, const std::string& address) {
    const ClientEventScope clientEvents(counterFor(address));
    struct Place {
        const std::string& host;
        ~Place() { hostGuard().release(host); }
    } place{address};
    bool shortage = false, busy = false;
    if (peerName.empty())
        if (auto a = net::IpAddress::parse(address)) peerName = ConfirmedPeerName(*a, &shortage, &busy).value_or("");
    if (busy) return refuse(socket, address, Refusal::lookUps);
    if (shortage) return refuse(socket, address, Refusal::resources);
    const std::optional<platform::Millis> delay = hostGuard().greetingDelay(address);
    if (!delay) return refuse(socket, address, Refusal::loginRate);
    if (*delay > 0) platform::sleepMs(*delay);
    const int level = ValidateClient(peerName, socket, address);
    if (level == -3) return refuse(socket, address, Refusal::resources);
    if (level == -4) return refuse(socket, address, Refusal::lookUps);
    if (level < 0) {
        hostGuard().loginFailed(address);
        refuse(socket, !peerName.empty() ? peerName : (!address.empty() ? address : "Unknown Client"),
               address, level);
        return;
    }
    ProcessRequest({socket, cutAtDot(peerName), level, address, hostGuard().enter(address, socket)});
}

}  // namespace

platform::Millis lockIdleLimit() { return platform::waitSetting("AGENT_LOCK_IDLE", kLockIdleMs); }

void ServeConnection(int socket, const std::string& peerName, const std::string& address) {
    hostGuard().flush();
    const ClientEventScope clientEvents(counterFor(address));
    Refusal why = Refusal::none;
    if (!hostGuard().admit(address, &why)) {
        refuse(socket, address, why);
        return;
    }
    // The listener only accepts: a silent or slow peer holds up its own thread alone.
    if (vnthread_create([socket, peerName, address] { AdmitConnection(socket, peerName, address); }) != 0) {
        ReportMessage("CRITICAL", "Thread error", "ProcessRequest", kTagClientConnect);
        std::perror("ProcessRequest - vnthread_create()");
        hostGuard().release(address);
        refuse(socket, address, Refusal::resources);
    }
}

void UseRequestProtocol(AgentHooks& hooks) {
    hooks.ServeConnection = ServeConnection;
    hooks.ListenerIdle = [] { hostGuard().flush(); };
    hooks.AgentStopping = [] { hostGuard().flush(true); };
}

}  // namespace agent
