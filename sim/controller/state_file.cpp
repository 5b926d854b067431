/*
 * Converts a whole subsystem to and from a text of [kind] headers followed by "key = value" lines,
 * and loads, saves and probes files holding that text. The field templates name each record's keys
 * once and hand every key with its member to a visitor: Writer appends a line per field, while
 * Reader carries one parsed line and sets the member whose key matches. stateText() drives the
 * Writer over all records; parseStateText() makes a new Reader for every key line and sends it
 * through the fields of the record opened by the latest header. Loading replaces the caller's
 * subsystem only after the whole text has passed its checks.
 */
#include "sim/controller/state_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/base/paths.h"
#include "platform/base/ascii_text.h"

namespace kxsim {

namespace {

// One list of fields per record kind, walked by the writer and by the reader alike.
template <class V>
void portFields(HostPort& p, const std::string& prefix, V& v) {
    // The Writer lets every prefix through; a Reader holding "port2.address" turns "port1." away
    // here, and one holding "model" turns both away.
    if (!v.mayHave(prefix)) return;
    std::string key = prefix;  // one buffer for every field's name
    auto field = [&](std::string_view name, auto& value) {
        // Cutting back to the prefix drops the previous name: after "port1.port_id" the buffer
        // shrinks to "port1." and grows to "port1.profile". The visitor gets a view of this
        // buffer, so it must not keep the key past the call.
        key.resize(prefix.size());
        key += name;
        v(key, value);
    };
    field("port_id", p.portId);
    field("profile", p.profile);
    field("topology", p.topology);
    field("topology_state", p.topologyState);
    field("address", p.address);
    field("al_pa", p.alpa);
    field("al_pa_state", p.alpaState);
    field("targets", p.targets);
    field("preferred_targets", p.preferredTargets);
    field("transfer_rate", p.transferRate);
    field("host_function_mode", p.hostFunctionMode);
    field("host_functions", p.hostFunctions);
    field("node_name", p.nodeName);
    field("node_name_valid", p.nodeNameValid);
    field("system_id", p.systemId);
    field("path_a", p.pathA);
    field("path_b", p.pathB);
    field("host_path", p.hostPath);
    field("brtp_allocation_class", p.brtpAllocationClass);
    field("qvtp_allocation_class", p.qvtpAllocationClass);
    field("arbitration", p.arbitration);
    field("maximum_hosts", p.maximumHosts);
    field("maximum_nodes", p.maximumNodes);
    field("packet_4k", p.packet4k);
    field("remote_disk_copy_data", p.remoteDiskCopyData);
    field("ql_node", p.qlNode);
}

template <class V>
void controllerFields(Controller& c, V& v) {
    // These strings are the file format itself. A renamed key makes files written under the old
    // name fail to load with "unknown key", whereas reordering lines here changes just the order
    // of the output. The slot is no field of this list: the callers write and read it themselves,
    // because it selects which controller the fields belong to.
    v("model", c.model);
    v("vendor_id", c.vendorId);
    v("product_id", c.productId);
    v("copyright_line", c.copyrightLine);
    v("serial", c.serial);
    v("firmware", c.firmware);
    v("hardware", c.hardware);
    v("prompt", c.prompt);
    v("scsi_address", c.scsiAddress);
    v("time", c.time);
    v("node_id", c.nodeId);
    v("allocation_class", c.allocationClass);
    v("scsi_version", c.scsiVersion);
    v("command_lun", c.commandLun);
    v("command_lun_number", c.commandLunNumber);
    v("command_lun_target", c.commandLunTarget);
    v("command_lun_identifier", c.commandLunIdentifier);
    // The file counts ports from 1 and the array from 0, so "port1." keys fill ports[0] and
    // "port2." keys fill ports[1].
    portFields(c.ports[0], "port1.", v);
    portFields(c.ports[1], "port2.", v);
    v("remote_copy_node", c.remoteCopyNode);
    v("cache_megabytes", c.cacheMegabytes);
    v("cache_type", c.cacheType);
    v("cache_version", c.cacheVersion);
    v("cache_state", c.cacheState);
    v("cache_battery", c.cacheBattery);
    v("unflushed_data", c.unflushedData);
    v("cache_flush_timer", c.cacheFlushTimer);
    v("cache_policy", c.cachePolicy);
    v("mirrored_cache", c.mirroredCache);
    v("multi_cluster", c.multiCluster);
    v("paths_handed_over", c.pathsHandedOver);
    v("mirror_state", c.mirrorState);
    v("mirror_battery", c.mirrorBattery);
    v("battery_charge", c.batteryCharge);
    v("battery_expires", c.batteryExpires);
    v("ups", c.ups);
    v("extra", c.extra);
    v("state", c.state);
    v("pending_firmware", c.pendingFirmware);
    v("patch_level", c.patchLevel);
    v("fault.silent", c.faults.silent);
    v("fault.cut_short", c.faults.cutShort);
    v("fault.unit_attention", c.faults.unitAttention);
    v("fault.busy", c.faults.busy);
    v("fault.reservation_conflict", c.faults.reservationConflict);
    v("fault.not_ready", c.faults.notReady);
    v("fault.access_device_gone", c.faults.accessDeviceGone);
    v("fault.gone_while_down", c.faults.goneWhileDown);
    v("fault.serial_flips", c.faults.serialFlips);
    v("fault.never_returns", c.faults.neverReturns);
    v("fault.no_lock_page", c.faults.noLockPage);
    v("fault.refused_command", c.faults.refusedCommand);
    v("fault.disk_sense", c.faults.diskSense);
    v("fault.disk_sense_opcode", c.faults.diskSenseOpcode);
    v("fault.disk_short_transfer", c.faults.diskShortTransfer);
}

template <class V>
void deviceFields(Device& d, V& v) {
    v("name", d.name);
    v("type", d.type);
    v("port", d.port);
    v("target", d.target);
    v("lun", d.lun);
    v("vendor", d.vendor);
    v("product", d.product);
    v("revision", d.revision);
    v("blocks", d.blocks);
    v("transportable", d.transportable);
    v("transfer_rate", d.transferRate);
    v("misconfigured", d.misconfigured);
    v("failed", d.failed);
    v("remote", d.remote);
    v("configured", d.configured);
    v("initialized", d.initialized);
    v("save_config", d.saveConfig);
    // A list of partitions is written as one "partition" line per entry, so this key may occur
    // several times in a record, or not at all when the list is empty.
    v("partition", d.partitions);
}

template <class V>
void setFields(StorageSet& s, V& v) {
    v("name", s.name);
    v("type", s.type);
    v("members", s.members);
    // Runs parallel to "members", one state per member; the parser refuses a set whose two lists
    // differ in length.
    v("member_states", s.memberStates);
    v("chunksize", s.chunksize);
    v("policy", s.policy);
    v("reconstruct", s.reconstruct);
    v("copy", s.copy);
    v("read_source", s.readSource);
    v("autospare", s.autospare);
    v("dt_support", s.dtSupport);
    v("state", s.state);
    v("run", s.run);
    v("initialized", s.initialized);
    v("save_config", s.saveConfig);
    v("partition", s.partitions);
}

template <class V>
void unitFields(Unit& u, V& v) {
    v("name", u.name);
    v("uses", u.uses);
    // A single value here, unlike the repeated "partition" lines of devices and sets: the member's
    // type picks the visitor overload, and with it the form of the line.
    v("partition", u.partition);
    v("run", u.run);
    v("write_protect", u.writeProtect);
    v("read_cache", u.readCache);
    v("readahead", u.readahead);
    v("writeback", u.writeback);
    v("max_cached", u.maxCached);
    v("max_read_cached", u.maxReadCached);
    v("max_write_cached", u.maxWriteCached);
    v("access_id", u.accessId);
    v("tape_format", u.tapeFormat);
    v("identifier", u.identifier);
    v("access", u.access);
    v("error_mode", u.errorMode);
    // Flattens a two-by-two table: i = 0, 1, 2, 3 gives the suffixes 0_1, 0_2, 1_1 and 1_2, the
    // first number counting from 0 and the second from 1.
    for (int i = 0; i < 4; ++i) v("port_access_" + std::to_string(i / 2) + "_" + std::to_string(i % 2 + 1), u.portAccess[i]);
    v("preferred_path", u.preferredPath);
    v("online_to", u.onlineTo);
    v("lun_id", u.lunId);
    v("snapshot_of", u.snapshotOf);
    v("write_history_log", u.writeHistoryLog);
    v("host_busy", u.hostBusy);
    v("used_by", u.usedBy);
}

template <class V>
void connectionFields(HostConnection& h, V& v) {
    v("name", h.name);
    v("operating_system", h.operatingSystem);
    v("controller", h.controller);
    v("port", h.port);
    v("address", h.address);
    v("online", h.online);
    v("unit_offset", h.unitOffset);
    v("host_id", h.hostId);
    v("adapter_id", h.adapterId);
}

template <class V>
void remoteCopyFields(RemoteCopySet& r, V& v) {
    v("name", r.name);
    v("unit", r.unit);
    v("operation_mode", r.operationMode);
    v("error_mode", r.errorMode);
    v("failover_mode", r.failoverMode);
    v("outstanding_ios", r.outstandingIos);
    v("lun_id", r.lunId);
    // Takes one "target" line per entry, each holding a name and a state.
    v("target", r.targets);
}

template <class V>
void associationFields(Association& a, V& v) {
    v("name", a.name);
    v("members", a.members);
    v("fail_all", a.failAll);
    v("order_all", a.orderAll);
    v("log_unit", a.logUnit);
}

template <class V>
void subsystemFields(Subsystem& s, V& v) {
    v("name", s.name);
    v("redundancy", s.redundancy);
    v("restart_delay_ms", s.restartDelayMs);
    v("next_lun_serial", s.nextLunSerial);
    v("classic_cabinet", s.classicCabinet);
    v("unit_size_before_geometry", s.unitSizeBeforeGeometry);
}

const char* stateName(RunState r) {
    switch (r) {
        case RunState::ShutDown: return "shutdown";
        case RunState::Dead: return "dead";
        default: return "running";  // a restart under way finishes at once
    }
}

// The visitor that produces text. Its operators take non-const references because the field
// templates are shared with the Reader, which assigns through them; here the values are just read.
// A new field type needs an operator in both classes, or the templates will not compile for one of
// them.
class Writer {
public:
    void header(const char* kind) { out_ += std::string("\n[") + kind + "]\n"; }
    bool mayHave(std::string_view) const { return true; }
    void line(std::string_view key, const std::string& value) {
        out_ += key;
        // An empty value still gets its line, "key =", without a trailing space; the parser reads
        // that back as an empty string or an empty list.
        out_ += value.empty() ? " =\n" : " = " + value + "\n";
    }
    void operator()(std::string_view k, std::string& v) { line(k, v); }
    void operator()(std::string_view k, int& v) { line(k, std::to_string(v)); }
    void operator()(std::string_view k, std::int64_t& v) { line(k, std::to_string(v)); }
    void operator()(std::string_view k, bool& v) { line(k, v ? "yes" : "no"); }
    void operator()(std::string_view k, Redundancy& v) { line(k, redundancyName(v)); }
    void operator()(std::string_view k, RunState& v) { line(k, stateName(v)); }
    void operator()(std::string_view k, std::vector<std::string>& v) {
        std::string t;
        // The separator goes in front of a word once t has content, so "a", "b" becomes "a b" with
        // no space at either end. The reader splits on whitespace again.
        for (const auto& x : v) t += (t.empty() ? "" : " ") + x;
        line(k, t);
    }
    void operator()(std::string_view k, std::vector<int>& v) {
        std::string t;
        for (int x : v) t += (t.empty() ? "" : " ") + std::to_string(x);
        line(k, t);
    }
    void operator()(std::string_view k, std::vector<Partition>& v) {
        // Number, blocks, start: partition 2 of 1000 blocks starting at 500 is written "2 1000
        // 500", the order in which the Reader takes the words apart.
        for (const auto& p : v)
            line(k, std::to_string(p.number) + " " + std::to_string(p.blocks) + " " +
                        std::to_string(p.start));
    }
    void operator()(std::string_view k, std::vector<RemoteCopyTarget>& v) {
        for (const auto& t : v) line(k, t.name + " " + t.state);
    }
    const std::string& text() const { return out_; }

private:
    std::string out_;
};

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

bool toNumber(const std::string& text, std::int64_t& out) {
    if (text.empty()) return false;
    // strtoll sets errno on overflow but does not reset it on success, so an old error would
    // otherwise reject a good number. The end check below refuses leftovers: "12" passes, "12x"
    // and "-" do not. On failure `out` is left unwritten, so callers may use it only after a true
    // result.
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    out = n;
    return true;
}

// Sets the field named `key` from `value`; reports whether the key was known and whether the
// value could be read.
class Reader {
public:
    Reader(const std::string& key, const std::string& value) : key_(key), value_(value) {}
    bool known() const { return known_; }
    bool good() const { return good_; }
    // Whether the key can be one of the fields named with `prefix` (spares building their
    // names for every line of a record).
    bool mayHave(std::string_view prefix) const { return key_.starts_with(prefix); }

    void operator()(std::string_view k, std::string& v) {
        if (match(k)) v = value_;
    }
    void operator()(std::string_view k, int& v) {
        std::int64_t n;
        // The order of the && matters: check() runs only for the matching key, so the other int
        // fields visited on the way do not mark a text value such as "running" as bad.
        if (match(k) && check(toNumber(value_, n))) v = static_cast<int>(n);
    }
    void operator()(std::string_view k, std::int64_t& v) {
        std::int64_t n;
        if (match(k) && check(toNumber(value_, n))) v = n;
    }
    void operator()(std::string_view k, bool& v) {
        if (!match(k)) return;
        if (value_ == "yes" || value_ == "true" || value_ == "1") v = true;
        else if (value_ == "no" || value_ == "false" || value_ == "0") v = false;
        else good_ = false;
    }
    void operator()(std::string_view k, Redundancy& v) {
        if (match(k)) check(parseRedundancy(value_, v));
    }
    void operator()(std::string_view k, RunState& v) {
        if (!match(k)) return;
        if (value_ == "running") v = RunState::Running;
        else if (value_ == "shutdown") v = RunState::ShutDown;
        else if (value_ == "dead") v = RunState::Dead;
        else good_ = false;
    }
    void operator()(std::string_view k, std::vector<std::string>& v) {
        if (match(k)) v = words(value_);
    }
    void operator()(std::string_view k, std::vector<int>& v) {
        if (!match(k)) return;
        // Replaces the old list, so a repeated key does not add to it. A bad word ends the walk
        // with the numbers before it already stored, which does no harm to the caller because the
        // parse then fails as a whole.
        v.clear();
        for (const auto& w : words(value_)) {
            std::int64_t n;
            if (!check(toNumber(w, n))) return;
            v.push_back(static_cast<int>(n));
        }
    }
    void operator()(std::string_view k, std::vector<Partition>& v) {
        if (!match(k)) return;
        const auto w = words(value_);
        std::int64_t n, b, st;
        // The word count is tested first, since w[0] to w[2] exist only if it holds; the three
        // numbers are compared only once all have been read. "1 2048 0" passes, while "0 2048 0"
        // fails because partition numbers start at 1.
        if (!check(w.size() == 3 && toNumber(w[0], n) && toNumber(w[1], b) && toNumber(w[2], st) &&
                   n > 0 && b > 0 && st >= 0))
            return;
        // Appends, so that repeated "partition" lines build up the list in file order.
        v.push_back({static_cast<int>(n), b, st});
    }
    void operator()(std::string_view k, std::vector<RemoteCopyTarget>& v) {
        if (!match(k)) return;
        const auto w = words(value_);
        if (!check(w.size() == 2)) return;
        v.push_back({w[0], w[1]});
    }

private:
    // Marks the key as known before its value is looked at, so a malformed value is reported as a
    // bad value and not as an unknown key. One Reader matches at most once; a key repeated on a
    // later line gets a new Reader, and for single values the later line wins.
    bool match(std::string_view k) {
        if (k != key_ || known_) return false;
        known_ = true;
        return true;
    }
    bool check(bool ok) {
        if (!ok) good_ = false;
        return ok;
    }
    std::string key_, value_;
    bool known_ = false, good_ = true;
};

// Returns a string of its own, so callers may pass a temporary such as line.substr(0, eq) and keep
// the result.
std::string trim(std::string_view s) { return std::string(platform::trim(s)); }

}  // namespace

std::string stateText(const Subsystem& original) {
    // Works on a copy because the field templates want non-const references, which the const
    // argument cannot give.
    Subsystem s = original;
    Writer w;
    std::string head = "# kxsim subsystem state\n";
    w.header("subsystem");
    subsystemFields(s, w);
    for (int k = 0; k < s.controllerCount(); ++k) {
        w.header("controller");
        // The slot must come before the other fields: the parser refuses any other controller key
        // until it knows which controller to fill.
        w.line("slot", std::to_string(k));
        controllerFields(s.controllers[k], w);
    }
    for (auto& d : s.devices) {
        w.header("device");
        deviceFields(d, w);
    }
    for (auto& x : s.sets) {
        w.header("set");
        setFields(x, w);
    }
    for (auto& u : s.units) {
        w.header("unit");
        unitFields(u, w);
    }
    for (auto& h : s.connections) {
        w.header("connection");
        connectionFields(h, w);
    }
    for (auto& r : s.remoteCopySets) {
        w.header("remote_copy_set");
        remoteCopyFields(r, w);
    }
    for (auto& a : s.associations) {
        w.header("association");
        associationFields(a, w);
    }
    return head + w.text();
}

// Builds the result in a local subsystem and moves it to `out` at the very end, so a failed parse
// leaves the caller's object as it was. `error` may be null.
bool parseStateText(const std::string& text, Subsystem& out, std::string* error) {
    Subsystem s;
    // The sets come from the text alone; any that a new Subsystem holds would otherwise stand
    // beside the ones read.
    s.sets.clear();
    std::string kind;
    int slot = -1;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
        return false;
    };
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        ++lineNo;
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[') {
            // Also catches a lone "[", whose last character is not "]"; past this test the line
            // has at least two characters and size() - 2 cannot wrap below zero.
            if (line.back() != ']') return fail("bad header " + line);
            kind = line.substr(1, line.size() - 2);
            // Forgets the slot of the previous controller record, so each one must name its own.
            // List records are appended as their header is met, and the key lines that follow fill
            // back(); subsystem and controller records fill objects that already exist.
            slot = -1;
            if (kind == "device") s.devices.emplace_back();
            else if (kind == "set") s.sets.emplace_back();
            else if (kind == "unit") s.units.emplace_back();
            else if (kind == "connection") s.connections.emplace_back();
            else if (kind == "remote_copy_set") s.remoteCopySets.emplace_back();
            else if (kind == "association") s.associations.emplace_back();
            else if (kind != "subsystem" && kind != "controller") return fail("unknown record [" + kind + "]");
            continue;
        }
        // Splits at the first '=', so a value may contain more of them: "extra = a=b" gives the
        // key "extra" and the value "a=b".
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) return fail("expected key = value");
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        Reader r(key, value);
        if (kind == "subsystem") subsystemFields(s, r);
        else if (kind == "controller") {
            if (key == "slot") {
                if (value != "0" && value != "1") return fail("slot must be 0 or 1");
                slot = value[0] - '0';
                continue;
            }
            if (slot < 0) return fail("a controller record starts with its slot");
            controllerFields(s.controllers[slot], r);
        } else if (kind == "device") deviceFields(s.devices.back(), r);
        else if (kind == "set") setFields(s.sets.back(), r);
        else if (kind == "unit") unitFields(s.units.back(), r);
        else if (kind == "connection") connectionFields(s.connections.back(), r);
        else if (kind == "remote_copy_set") remoteCopyFields(s.remoteCopySets.back(), r);
        else if (kind == "association") associationFields(s.associations.back(), r);
        else return fail("key outside a record");
        // Tested before good(), which stays true when no field matched the key.
        if (!r.known()) return fail("unknown key " + key);
        if (!r.good()) return fail("bad value for " + key + ": " + value);
    }
    // A record without its name cannot be reached; a unit on nothing neither.
    for (const auto& d : s.devices)
        if (d.name.empty()) return fail("a device has no name");
    // Checked after the last line because "members" and "member_states" are separate keys that may
    // come in either order.
    for (const auto& x : s.sets) {
        if (x.name.empty() || x.type.empty()) return fail("a set has no name or type");
        if (x.memberStates.size() != x.members.size()) {
            lineNo = 0;
            return fail("set " + x.name + ": member_states must match members");
        }
    }
    for (const auto& u : s.units)
        if (u.name.empty() || u.uses.empty()) return fail("a unit has no name or storage");
    for (auto& c : s.controllers)
        if (c.state == RunState::Restarting) c.state = RunState::Running;
    s.spareset();
    s.failedset();
    s.sortDevices();
    out = std::move(s);
    return true;
}

bool saveStateFile(const Subsystem& s, const std::string& path, std::string* error) {
    // The whole text is built before the write begins.
    if (!platform::writeFileAtomic(path, stateText(s))) {
        if (error) *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool loadStateFile(const std::string& path, Subsystem& out, std::string* error) {
    std::string text;
    if (!platform::readFile(path, text)) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    std::string why;
    if (!parseStateText(text, out, &why)) {
        if (error) *error = path + ": " + why;
        return false;
    }
    return true;
}

// Returns an empty string when the path is a regular file from which at least one byte can be
// read, otherwise a short reason. The contents are not parsed, so a file that passes here can
// still be refused by loadStateFile().
std::string stateFileProblem(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) return std::strerror(ENOENT);
    if (!std::filesystem::is_regular_file(status)) return "not a file";
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return std::strerror(errno);
    char c;
    // Opening alone does not prove that reading works, hence the one-byte read; getting no byte
    // means either an error or an empty file, which ferror() tells apart.
    const bool some = std::fread(&c, 1, 1, f) == 1;
    // Saved at once, as fclose() may overwrite errno before the message is made.
    const int e = errno;
    const bool failed = std::ferror(f);
    std::fclose(f);
    if (failed) return std::strerror(e);
    return some ? std::string() : "the file is empty";
}

}  // namespace kxsim
