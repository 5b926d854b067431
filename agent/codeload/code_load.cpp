/*
 * Takes a controller image from a client's socket and loads it into one controller, or into both
 * of a redundant pair. CodeLoadTransfer collects the bytes in a temporary file. CodeLoad takes
 * that file over and picks one of three routes by file size and model type: patch lines, the load
 * utility, or a direct buffer write. After each load it keeps reopening the device until the
 * expected serial number answers, and in a pair it then moves the device over to the partner for
 * the second pass. Only final texts carry the end marker, so a client can tell progress from
 * outcome.
 */
#include "agent/codeload/code_load.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "agent/ctlparse/ctl_parser.h"
#include "agent/scsi_win/scsi_cli.h"
#include "agent/scsi_win/scsi_layer.h"
#include "agent/vn_agent/agent.h"
#include "agent/vn_socket/vn_socket.h"
#include "agent/vn_win/vn_win.h"
#include "platform/base/settings.h"
#include "platform/net/net.h"

namespace agent {
namespace {

constexpr const char* kTag = "VN_TCP: ProcessRequest";
constexpr std::string_view kMarker = "<EoM>";
constexpr std::size_t kMarkerLine = 6;  // "<EoM>" and one byte more
// Matches the ten characters to which the controller parser cuts a serial number.
constexpr std::size_t kSerialCompare = 10;
// Counts the line end too, so 130 characters and a newline still fit. DoPtldPatch sizes its fgets
// buffer from this value, so a line that passed OverlongPatchLine is read whole in one call.
constexpr std::size_t kPatchLineMax = 131;

// The result is cut at 1023 characters. The arguments go on to a C variadic call, so strings must
// be passed as c_str().
std::string format(const char* fmt, auto... args) {
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

bool sendText(int socket, const std::string& text) {
    return socketWrite(socket, text.data(), static_cast<int>(text.size())) >= 0;
}

// A final text: written to the event log and sent plain with the end marker.
int finalText(int socket, const char* severity, const std::string& text) {
    // The result of the send is ignored: the outcome is already logged, and -1 is returned so that
    // callers can write "return finalText(...)".
    ReportMessage(severity, "", text, kTag);
    sendText(socket, text + kEndMarker);
    return -1;
}

// Compares at most ten characters. The empty record that LookAgain gives after a failed open
// therefore does not match a full serial number, and the polling loops go on.
bool sameSerial(const std::string& a, const std::string& b) {
    return a.compare(0, kSerialCompare, b, 0, kSerialCompare) == 0 &&
           std::min(a.size(), kSerialCompare) == std::min(b.size(), kSerialCompare);
}

// "%d," per target, lowest first, without the last comma.
std::string targetList(std::uint32_t targets) {
    // Targets 0 and 2 (mask 5) first give "0,2," and then "0,2"; an empty mask gives an empty
    // text.
    std::string text;
    for (int t = 0; t < 32; ++t)
        if (targets & (1u << t)) text += std::to_string(t) + ",";
    if (!text.empty()) text.pop_back();
    return text;
}

struct Controllers {
    ControllerRecord self, other;
};

// The answering controller's record and its partner's, read anew.
Controllers ReadControllerInfo(SubsystemRecord& record) {
    ParseContext context;
    context.record = &record;
    ParseControllers(context);
    // The second record stays as freshly constructed unless the first one reports a redundant or
    // multibus pair.
    return {context.model.controllers[0], context.model.controllers[1]};
}

// What a device that is open again shows of the answering controller; the open may fail
// while the controllers restart.
ControllerRecord LookAgain(SubsystemRecord& record) {
    ScsiDevClose(record);
    if (ScsiDevOpen(record) == nullptr) return {};
    ScsiExecCli(record, "");
    return ReadControllerInfo(record).self;
}

long fileSize(std::FILE* f) {
    // Bytes still in the stdio buffer are written out first. The file is left at its start for the
    // readers that follow; a failed seek or tell gives -1.
    std::fflush(f);
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    const long size = std::ftell(f);
    std::rewind(f);
    return size;
}

// True when a reply came at all; what the controller said in it is not looked at.
bool cliReturns(SubsystemRecord& record, std::string_view command) {
    return ScsiExecCli(record, command).has_value();
}

}  // namespace

long codeLoadImageMax() {
    const long v = platform::settingNumber("KX_CODELOAD_IMAGE_MAX", kImageMaxDefault);
    // Zero and negative settings fall back to the default, so the limit cannot be switched off
    // with them.
    return v > 0 ? v : kImageMaxDefault;
}

std::string EchoedFileName(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        // A newline becomes "\x0a" and a percent sign "\x25". Bytes from 0x80 up pass unchanged,
        // so UTF-8 names stay readable.
        if (c < 0x20 || c == 0x7f || c == '%')
            out += format("\\x%02x", c);
        else
            out += static_cast<char>(c);
    }
    return out;
}

// Masks 3 and 4 give "port_1_pref=0,1 port_2_pref=2" for model type 9. For the other types the
// second mask is not used, and the same call gives "pref=0,1".
std::string PreferenceText(int modelType, std::uint32_t port0Preferred, std::uint32_t port1Preferred) {
    std::string text;
    auto add = [&](const char* prefix, std::uint32_t targets) {
        if (targets == 0) return;
        if (!text.empty()) text += " ";
        text += prefix + targetList(targets);
    };
    if (modelType == 9) {
        add("port_1_pref=", port0Preferred);
        add("port_2_pref=", port1Preferred);
    } else {
        add("pref=", port0Preferred);
    }
    return text;
}

TransferFile CodeLoadTransfer(const std::string& fileName, int chunkSize, const std::string& subsystemName,
                              int socket, platform::Millis idleLimit, bool* silent) {
    // Cleared at the start, so that after a null result it tells the idle limit apart from the
    // other failures.
    if (silent) *silent = false;
    TransferFile file(std::tmpfile());
    if (!file) {
        finalText(socket, "WARNING", format("Error: tmpfile(): %s", std::strerror(errno)));
        return nullptr;
    }
    std::vector<char> buffer(static_cast<std::size_t>(chunkSize) + 1);
    if (!sendText(socket, std::string("Begin file transfer") + kEndMarker)) return nullptr;

    // The marker may arrive split over reads: the last bytes stay back until the next read
    // shows whether they begin it.
    std::string pending;
    long written = 0;
    const long cap = codeLoadImageMax();
    bool tooLarge = false, writeFailed = false;
    int writeErrno = 0;
    // Once the limit is passed or a write fails, further data is dropped, but the loop still reads
    // up to the marker. The client can thus finish sending before it gets the error. An image of
    // exactly the limit is accepted.
    auto keep = [&](const char* data, std::size_t n) {
        if (tooLarge || writeFailed || n == 0) return;
        if (written + static_cast<long>(n) > cap) {
            tooLarge = true;
            return;
        }
        if (std::fwrite(data, 1, n, file.get()) != n) {
            writeFailed = true;
            // Saved at once, because the socket reads that follow may change errno before the
            // error is reported.
            writeErrno = errno;
        }
        written += static_cast<long>(n);
    };
    for (;;) {
        // The limit runs anew before each read, so it bounds silence and not the length of the
        // whole transfer. A negative limit skips the wait, and the read itself blocks.
        if (idleLimit >= 0 && platform::net::waitReadableOnClock(socket, static_cast<long>(idleLimit)) == 0) {
            if (silent) *silent = true;
            finalText(socket, "WARNING",
                      format("Error: nothing received for %lld s while transferring codeload file: %s; the "
                             "partial file is deleted and the lock of subsystem %s given back",
                             static_cast<long long>(idleLimit / 1000), EchoedFileName(fileName).c_str(),
                             subsystemName.c_str()));
            return nullptr;
        }
        const int n = socketRead(socket, buffer.data(), chunkSize);
        if (n <= 0) {
            finalText(socket, "WARNING", "Error: while transfering codeload file");
            return nullptr;
        }
        pending.append(buffer.data(), static_cast<std::size_t>(n));
        // The marker counts only as the last six bytes received so far; the same text followed by
        // more data in one read is kept as image data. If "ab<Eo" was held back and "M>" with one
        // more byte arrives, "ab" is written and the loop ends.
        if (pending.size() >= kMarkerLine &&
            std::string_view(pending).substr(pending.size() - kMarkerLine, kMarker.size()) == kMarker) {
            keep(pending.data(), pending.size() - kMarkerLine);
            break;
        }
        // Five bytes are enough: a marker that is not yet complete lacks at least one of its six.
        const std::size_t hold = kMarkerLine - 1;
        if (pending.size() > hold) {
            keep(pending.data(), pending.size() - hold);
            pending.erase(0, pending.size() - hold);
        }
    }
    if (tooLarge) {
        finalText(socket, "WARNING",
                  format("Error: codeload file larger than %ld bytes; not transferred", cap));
        return nullptr;
    }
    // fwrite may only have filled the buffer, so a full disk can first show in this flush.
    if (writeFailed || std::fflush(file.get()) != 0) {
        finalText(socket, "WARNING", format("Error: fwrite(): %s", std::strerror(writeFailed ? writeErrno : errno)));
        return nullptr;
    }
    const std::string text = format("Success. Download of codeload file: %s to subsystem: %s.",
                                    EchoedFileName(fileName).c_str(), subsystemName.c_str());
    ReportMessage("INFORMATION", "", text, kTag);
    if (!sendText(socket, text + kEndMarker)) return nullptr;
    return file;
}

// A kScsiFailed result costs one retry wait and other results that are not good cost two, so with
// the default of 1 s the 31 attempts sleep 31 to 62 s. The callers here go on whatever it returns.
int WaitUnitReady(SubsystemRecord& record) {
    const platform::Millis retry = platform::waitSetting("CODELOAD_UNIT_READY_RETRY", kUnitReadyRetryMs);
    for (int attempt = 0; attempt < kUnitReadyAttempts; ++attempt) {
        const int r = ScsiTUR(record);
        if (r == kScsiGood) return 0;
        if (r != kScsiFailed) platform::sleepMs(retry);
        platform::sleepMs(retry);
    }
    return -1;
}

std::size_t OverlongPatchLine(std::FILE* image) {
    std::rewind(image);
    std::size_t number = 1, length = 0;
    for (int c; (c = std::fgetc(image)) != EOF;) {
        // The newline is counted before it resets the length. The loop stops inside the first line
        // that is too long, so the line number is still that line's.
        if (++length > kPatchLineMax) break;
        if (c == '\n') {
            ++number;
            length = 0;
        }
    }
    std::rewind(image);
    return length > kPatchLineMax ? number : 0;
}

// Answers the utility's prompts, then sends the file one line per command. Each command must get a
// reply, or the patch ends with -1 at that point.
int DoPtldPatch(SubsystemRecord& record, std::FILE* image) {
    WaitUnitReady(record);
    for (const char* step : {"run ptld", "2", "1", "y"})
        if (!cliReturns(record, step)) return -1;
    platform::sleepMs(platform::waitSetting("CODELOAD_PTLD_SETTLE", kPtldSettleMs));
    // The same file is sent again to the partner in a pair, so each pass must start from the
    // beginning.
    std::rewind(image);
    char line[kPatchLineMax + 1];
    while (std::fgets(line, sizeof line, image)) {
        std::string command = line;
        if (record.modelType == 10 || record.modelType == 12) {
            std::string kept;
            // Model types 10 and 12 get letters and digits only, with a single newline: "12-34 AB"
            // goes out as "1234AB". The other types get the line as it is, without its line end.
            for (unsigned char c : command)
                if (std::isalnum(c)) kept += static_cast<char>(c);
            command = kept + "\n";
        } else {
            while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
        }
        if (!cliReturns(record, command)) return -1;
    }
    // fgets returns null at the end of the file and on a read error alike; only the first may
    // count as a finished patch.
    if (std::ferror(image)) return -1;
    return cliReturns(record, "0") ? 0 : -1;
}

int DoPtldLoad(SubsystemRecord& record, std::FILE* image) {
    WaitUnitReady(record);
    for (const char* step : {"run ptld", "1", "1", "y"})
        if (!cliReturns(record, step)) return -1;
    platform::sleepMs(platform::waitSetting("CODELOAD_PTLD_SETTLE", kPtldSettleMs));
    return ScsiWriteBuffer(record, image, false);
}

int CodeLoad(TransferFile file, SubsystemRecord& record, int socket, const std::string& fileName,
             const std::string& subsystemName) {
    const std::string device = record.currentDevice;
    if (!file)
        return finalText(socket, "WARNING",
                         format("Error: Temp file no longer exists. Cannot perform load/patch on Device: %s",
                                device.c_str()));
    const long size = fileSize(file.get());
    if (size < 0)
        return finalText(socket, "WARNING", format("Error: fwrite(): %s", std::strerror(errno)));
    // A file of exactly 1,000,000 bytes still goes as a patch.
    const bool patch = size <= kPatchMaxBytes;
    // A patch goes to the controller line by line: a line longer than a command can be would
    // go cut, its rest as a command of its own. Such a patch is refused before anything is sent.
    if (patch)
        if (const std::size_t line = OverlongPatchLine(file.get()))
            return finalText(socket, "WARNING",
                             format("Error: Patch file %s: line %zu is longer than %zu characters. Nothing was sent "
                                    "to Device: %s",
                                    fileName.c_str(), line, kPatchLineMax, device.c_str()));
    // Progress texts carry no end marker and are not logged. When one cannot be sent, the function
    // returns without a final text, since the client can no longer be reached.
    if (!sendText(socket, patch ? "Performing code patch" : "Performing code load")) return -1;

    if (ScsiDevOpen(record) == nullptr)
        return finalText(socket, "WARNING",
                         format("Error: ScsiDevOpen(): Device: Device %s: %s ", device.c_str(),
                                std::strerror(errno)));
    // Declared only after the open succeeded; from here on every return closes the device.
    struct Closer {
        SubsystemRecord& r;
        ~Closer() { ScsiDevClose(r); }
    } closer{record};
    auto fail = [&](const std::string& text) { return finalText(socket, "WARNING", text); };

    // Serial numbers, revisions and preferred targets must be read before the first load: the
    // later checks compare against them, and the failover command clears the preference.
    const Controllers start = ReadControllerInfo(record);
    if (start.self.flags & kCtlMultibusFailover)
        return fail("Error: Multibus Failover is not supported for codeload at this time.");
    const bool dual = (start.self.flags & kCtlDualRedundant) != 0;
    const int type = record.modelType;
    const bool shutdownFailover = type == 10 || type == 12;
    std::string failoverCommand, preference;
    if (dual) {
        // Each command makes the first controller give up the device to its partner. Only the
        // "nopref" forms wipe a setting that has to be restored, so the shutdown types keep no
        // preference text.
        failoverCommand = type == 9 ? "set this noport_1_pref noport_2_pref"
                          : shutdownFailover ? "shutdown this"
                                             : "set this nopref";
        if (!shutdownFailover)
            preference = PreferenceText(type, start.self.hostPorts[0].preferred, start.self.hostPorts[1].preferred);
    }
    const std::string thisSerial = start.self.serialNumber, otherSerial = start.other.serialNumber;
    // A short serial number means that the show reply was not understood. Going on would let an
    // empty record pass for the restarted controller.
    if (thisSerial.size() < kSerialCompare)
        return fail(format("Error: ScsiExecCli2(): Device: %s", device.c_str()));

    const platform::Millis restartWait = platform::waitSetting("CODELOAD_RESTART", kRestartWaitMs);
    const platform::Millis rebootPoll = platform::waitSetting("CODELOAD_REBOOT_POLL", kRebootPollMs);
    const platform::Millis rebootLimit = platform::waitSetting("CODELOAD_REBOOT_LIMIT", kRebootLimitMs);
    const platform::Millis failoverPoll = platform::waitSetting("CODELOAD_FAILOVER_POLL", kFailoverPollMs);
    const platform::Millis failoverLimit = platform::waitSetting("CODELOAD_FAILOVER_LIMIT", kFailoverLimitMs);

    // Pass 0 loads the controller that answers now and pass 1 its partner. Both use the same
    // record, because after the failover the same device reaches the partner.
    for (int i = 0; i < (dual ? 2 : 1); ++i) {
        const std::string& serial = i == 0 ? thisSerial : otherSerial;
        const std::string& oldRevision = i == 0 ? start.self.softwareRevision : start.other.softwareRevision;
        if (!sendText(socket, format("Loading controller : %s\n", serial.c_str()))) return -1;
        if (patch) {
            if (DoPtldPatch(record, file.get()) != 0 || !cliReturns(record, "restart this"))
                return fail(format("Error: ScsiExecCli2(): Device: %s", device.c_str()));
        } else if (type < 8) {
            if (DoPtldLoad(record, file.get()) != 0)
                return fail(format("Error: DoPtldLoad(): Device: %s", device.c_str()));
        } else {
            WaitUnitReady(record);
            if (ScsiWriteBuffer(record, file.get(), false) != 0)
                return fail(format("Error: ScsiWritebuffer(): Device: %s", device.c_str()));
        }
        if (!sendText(socket, format("Waiting for restart of controller : %s\n", serial.c_str()))) return -1;
        platform::sleepMs(restartWait);
        // The limit starts after the fixed wait, so with the defaults a restart may take about 180
        // s plus 900 s.
        const platform::Millis restartedAt = platform::tickCount();
        ControllerRecord seen;
        // Used for the timeout texts only; empty looks during the restart do not overwrite it.
        std::string lastRevision = oldRevision;
        for (;;) {
            platform::sleepMs(rebootPoll);
            if (platform::tickCount() - restartedAt > rebootLimit)
                return fail(format("Error: Timeout occurred during controller reboot.  Last known info, "
                                   "Controller: %s Firmware: %s",
                                   serial.c_str(), lastRevision.c_str()));
            seen = LookAgain(record);
            if (!seen.softwareRevision.empty()) lastRevision = seen.softwareRevision;
            if (sameSerial(seen.serialNumber, serial)) break;
        }
        // A changed revision is the proof of success, so loading the version that is already
        // installed ends here as an error too.
        if (seen.softwareRevision == oldRevision)
            return fail(format("Error: Firmware did not update.  Old firmware: %s new firmware: %s",
                               oldRevision.c_str(), seen.softwareRevision.c_str()));
        if (!sendText(socket, format("Reboot successful.  Controller: %s New firmware: %s",
                                     seen.serialNumber.c_str(), seen.softwareRevision.c_str())))
            return -1;

        if (i == 0 && dual) {
            if (shutdownFailover &&
                !sendText(socket, format("Shutting down first dual redundant controller. %s", thisSerial.c_str())))
                return -1;
            // The reply is not checked; the failover counts as done when the partner's serial
            // number answers on the device.
            ScsiExecCli(record, failoverCommand);
            const platform::Millis failoverAt = platform::tickCount();
            for (;;) {
                const ControllerRecord now = LookAgain(record);
                if (!now.softwareRevision.empty()) lastRevision = now.softwareRevision;
                if (sameSerial(now.serialNumber, otherSerial)) break;
                if (platform::tickCount() - failoverAt > failoverLimit)
                    return fail(format("Error: Timeout during controller failover.  Last known info, "
                                       "Controller: %s Firmware: %s",
                                       serial.c_str(), lastRevision.c_str()));
                platform::sleepMs(failoverPoll);
            }
        }
    }
    if (dual) {
        if (shutdownFailover) {
            if (!sendText(socket, format("*** Please restart controller: %s ***", thisSerial.c_str()))) return -1;
        } else if (!preference.empty()) {
            const ControllerRecord now = ReadControllerInfo(record).self;
            // The preference belongs to the first controller, but either one may be answering by
            // now, so the command must name the right side.
            const char* which = sameSerial(now.serialNumber, thisSerial) ? "this" : "other";
            ScsiExecCli(record, format("set %s %s\n", which, preference.c_str()));
        }
    }
    const std::string text = format("Success.  Write buffer of codeload file: %s to subsystem: %s.",
                                    EchoedFileName(fileName).c_str(), subsystemName.c_str());
    ReportMessage("INFORMATION", "", text, kTag);
    sendText(socket, text + kEndMarker);
    return 0;
}

}  // namespace agent
