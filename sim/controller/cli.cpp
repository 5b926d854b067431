#include "sim/controller/cli.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "sim/controller/cli_internal.h"
#include "platform/base/ascii_text.h"

namespace kxsim {

std::vector<std::string> splitCommandWords(const std::string& command) {
    // Blanks around "=" go, so "KEY = VALUE" is one word; blanks inside parentheses stay.
    std::string t;
    for (std::size_t i = 0; i < command.size(); ++i) {
        char c = command[i];
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
        if (c == '=') {
            while (!t.empty() && t.back() == ' ') t.pop_back();
            t += '=';
            while (i + 1 < command.size() && (command[i + 1] == ' ' || command[i + 1] == '\t'))
                ++i;
            continue;
        }
        t += c;
    }
    std::vector<std::string> words;
    std::string cur;
    int depth = 0;
    for (char c : t) {
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
        if (c == ' ' && depth == 0) {
            if (!cur.empty()) words.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (!cur.empty()) words.push_back(cur);
    return words;
}

namespace cli {

std::vector<Arg> toArgs(const std::vector<std::string>& words, std::size_t from) {
    std::vector<Arg> args;
    for (std::size_t i = from; i < words.size(); ++i) {
        Arg a;
        const std::size_t eq = words[i].find('=');
        if (eq == std::string::npos) {
            a.key = upper(words[i]);
        } else {
            a.key = upper(words[i].substr(0, eq));
            a.value = words[i].substr(eq + 1);
            a.hasValue = true;
        }
        args.push_back(a);
    }
    return args;
}

bool is(const std::string& word, const char* keyword, std::size_t minLen) {
    const std::string k = keyword;
    if (minLen == 0) minLen = k.size();
    return word.size() >= minLen && word.size() <= k.size() && platform::istartsWith(k, word);
}

std::string canon(const std::string& key, std::initializer_list<const char*> names,
                  std::initializer_list<Alias> aliases) {
    const std::string k = upper(key);
    for (const char* n : names)
        if (k == n) return n;
    for (const Alias& a : aliases)
        if (k == a.alias) return a.name;
    if (k.size() < 3) return {};
    std::string found;
    for (const char* n : names) {
        if (std::string(n).rfind(k, 0) == 0) {
            if (!found.empty()) return {};
            found = n;
        }
    }
    return found;
}

bool parseInt(const std::string& text, long long& out) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    out = std::stoll(text);
    return true;
}

namespace {

bool validNameFrom(const std::string& name, std::size_t first) {
    if (name.size() <= first || name.size() > 9) return false;
    if (!std::isalpha(static_cast<unsigned char>(name[first]))) return false;
    for (std::size_t i = first + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            return false;
    }
    return true;
}

}  // namespace

bool validSetName(const std::string& name) { return validNameFrom(name, 0); }

bool validConnectionName(const std::string& name) {
    return validNameFrom(name, !name.empty() && name[0] == '!' ? 1 : 0);
}

bool validUnitName(const std::string& name) {
    if (name.size() < 2 || name.size() > 5 || platform::asciiUpper(name[0]) != 'D')
        return false;
    long long n;
    return parseInt(name.substr(1), n) && n <= 4094;
}

std::vector<std::string> splitList(const std::string& value) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : value) {
        if (c == '(' || c == ')') continue;
        if (c == ',' || c == ' ') {
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

Run::Run(Subsystem& sub, PtldDialogue& dlg, int slot, std::string cmd)
    : s(sub), d(dlg), at(slot), command(std::move(cmd)),
      words(splitCommandWords(command)), renderer(rendererFor(sub.controllers[slot])) {}

const std::string& Run::word(std::size_t i) const {
    static const std::string none;
    return i < words.size() ? words[i] : none;
}

bool Run::otherAvailable() const { return s.dual() && s.controllers[1 - at].running(); }

CliReply Run::ok(const std::string& body) {
    CliReply r;
    r.text = body + "\r\n" + renderer.prompt(s, at);
    return r;
}

CliReply Run::err(int code, const std::string& text) {
    char head[32];
    std::snprintf(head, sizeof head, "Error %04d: ", code);
    return ok(head + text + "\r\n");
}

CliReply Run::noAnswer(CliAction action) {
    CliReply r;
    r.answered = false;
    r.action = action;
    return r;
}

CliReply Run::go() {
    if (d.stage != PtldDialogue::Stage::Off) return dialogue();
    if (words.empty()) return ok();
    const std::string& refused = s.controllers[at].faults.refusedCommand;
    if (!refused.empty() && upper(command).rfind(upper(refused), 0) == 0)
        return err(kErrNotAllowed, "Command refused: " + command);
    const std::string& verb = word(0);
    if (is(verb, "SHOW", 3)) return show(1);
    if (is(verb, "ADD")) return add(1);
    if (is(verb, "DELETE", 3)) return remove(1);
    if (is(verb, "SET")) return set(1);
    if (is(verb, "INITIALIZE", 4)) return initialize(1);
    if (is(verb, "CREATE_PARTITION", 8)) return createPartition(1);
    if (is(verb, "DESTROY_PARTITION", 9)) return destroyPartition(1);
    if (is(verb, "RESTART", 4)) return restartOrShutdown(false, 1);
    if (is(verb, "SHUTDOWN", 3)) return restartOrShutdown(true, 1);
    if (is(verb, "RENAME", 3)) return rename(1);
    if (is(verb, "LOCATE", 3)) return locate(1);
    if (is(verb, "RUN")) return runProgram(1);
    if (is(verb, "CLEAR_ERRORS", 7) || is(verb, "CLEAR")) return ok();
    return err(kErrInvalidCommand, "Unknown command \"" + verb + "\"");
}

// ---------------------------------------------------------------- show

CliReply Run::show(std::size_t i) {
    const std::string& what = word(i);
    if (what.empty()) return err(kErrMissingParameter, "What do you want to show?");
    for (std::size_t k = i + 1; k < words.size(); ++k)
        if (!is(words[k], "FULL", 4)) return err(kErrUnknownSwitch, "Unknown keyword " + words[k]);
    if (is(what, "THIS_CONTROLLER", 4)) return ok(renderer.controller(s, at, at));
    if (is(what, "OTHER_CONTROLLER", 5)) {
        if (!s.dual()) return err(kErrOtherController, "Not configured for dual-redundancy");
        if (!otherAvailable()) return err(kErrOtherController, "Other controller not responding");
        return ok(renderer.controller(s, at, 1 - at));
    }
    if (is(what, "RELEASE_VERSION", 7)) return ok(renderer.releaseVersion(s, at));
    if (is(what, "CONNECTIONS", 4)) return ok(renderer.connections(s, at));
    if (is(what, "DEVICES", 3) || is(what, "DISKS", 4)) return ok(renderer.devices(s, at, ""));
    if (is(what, "STORAGESETS", 4)) return ok(renderer.storageSets(s, at, ""));
    if (is(what, "UNITS", 4)) return ok(renderer.units(s, at, ""));
    if (is(what, "REMOTE_COPY_SETS", 3)) return ok(renderer.remoteCopySets(s, at, ""));
    if (is(what, "ASSOCIATIONS", 5)) return ok(renderer.associations(s, at, ""));
    if (s.findUnit(what)) return ok(renderer.units(s, at, what));
    if (s.findSet(what)) return ok(renderer.storageSets(s, at, what));
    if (s.findDevice(what)) return ok(renderer.devices(s, at, what));
    if (s.findRemoteCopySet(what)) return ok(renderer.remoteCopySets(s, at, what));
    if (s.findAssociation(what)) return ok(renderer.associations(s, at, what));
    if (s.findConnection(what)) return ok(renderer.connections(s, at));
    return err(kErrNotFound, "No such item or keyword: " + what);
}

// ---------------------------------------------------------------- locate, rename, run

CliReply Run::locate(std::size_t i) {
    const std::string& what = word(i);
    if (what.empty()) return err(kErrMissingParameter, "What do you want to locate?");
    if (is(what, "CANCEL") || is(what, "ALL")) return ok();
    if (s.findDevice(what) || s.findSet(what) || s.findUnit(what)) return ok();
    return err(kErrNotFound, "No such device, storageset or unit: " + what);
}

CliReply Run::rename(std::size_t i) {
    const std::string& from = word(i);
    const std::string& to = word(i + 1);
    if (from.empty() || to.empty()) return err(kErrMissingParameter, "RENAME needs an old and a new name");
    HostConnection* h = s.findConnection(from);
    if (!h) return err(kErrNotFound, "No such connection: " + from);
    if (!validConnectionName(to)) return err(kErrInvalidName, "Invalid connection name " + to);
    if (!sameName(from, to) && s.nameInUse(to)) return err(kErrNameInUse, to + " is already in use");
    for (auto& u : s.units) {
        // Access lists name connections; they follow the rename.
        std::vector<std::string> names = splitList(u.access);
        bool changed = false;
        for (auto& n : names)
            if (sameName(n, h->name)) {
                n = to;
                changed = true;
            }
        if (changed) {
            std::string joined;
            for (const auto& n : names) joined += (joined.empty() ? "" : " ") + n;
            u.access = joined;
        }
    }
    h->name = upper(to);
    return ok();
}

CliReply Run::runProgram(std::size_t i) {
    const std::string& program = word(i);
    if (is(program, "CONFIG", 4)) {
        std::string body = "Config Local Program Invoked\r\n\r\nConfig is building its tables and "
                           "determining what devices exist\r\non the subsystem. Please be patient.\r\n\r\n";
        for (auto& dev : s.devices) {
            if (dev.configured) continue;
            dev.configured = true;
            dev.initialized = false;
            body += "add " + dev.type + " " + dev.name + "  " + std::to_string(dev.port) + " " +
                    std::to_string(dev.target) + " " + std::to_string(dev.lun) + "\r\n";
        }
        body += "\r\nConfig - Normal Termination\r\n";
        return ok(body);
    }
    if (is(program, "PTLD", 4)) {
        d = PtldDialogue{};
        d.stage = PtldDialogue::Stage::Main;
        CliReply r;
        r.text = "\r\nPTLD - controller software patch and code load utility\r\n\r\n"
                 "  1. Code load\r\n  2. Patch\r\n  0. Exit\r\n\r\nEnter option: ";
        return r;
    }
    return err(kErrInvalidCommand, "No such program: " + program);
}

// The code-load utility. Patches are entered line by line: the release they are for, the
// patch number, then the patch's hexadecimal records; "0" ends the entry.
CliReply Run::dialogue() {
    using Stage = PtldDialogue::Stage;
    const std::string input = words.empty() ? std::string() : words[0];
    CliReply r;
    auto leave = [&](const std::string& text) {
        d = PtldDialogue{};
        return ok(text);
    };
    auto menu = [&](Stage stage, const std::string& text) {
        d.stage = stage;
        r.text = text;
        return r;
    };
    const std::string patchMenu =
        "\r\n  1. Enter a patch\r\n  2. Delete a patch\r\n  3. List patches\r\n  0. Exit\r\n\r\nEnter option: ";
    switch (d.stage) {
        case Stage::Main:
            if (input == "1")
                return menu(Stage::LoadMenu,
                            "\r\n  1. Load the software image from the host (WRITE BUFFER)\r\n"
                            "  0. Exit\r\n\r\nEnter option: ");
            if (input == "2") return menu(Stage::PatchMenu, patchMenu);
            if (input == "0") return leave("");
            return menu(Stage::Main, "Invalid option.\r\nEnter option: ");
        case Stage::LoadMenu:
            if (input == "1") return menu(Stage::LoadConfirm, "Load new controller software now (y/n)? ");
            if (input == "0") return leave("");
            return menu(Stage::LoadMenu, "Invalid option.\r\nEnter option: ");
        case Stage::LoadConfirm:
            if (is(input, "YES", 1)) return leave("Ready for the software image.\r\n");
            return leave("Code load cancelled.\r\n");
        case Stage::PatchMenu:
            if (input == "1") return menu(Stage::PatchConfirm, "Do you wish to enter a patch (y/n)? ");
            if (input == "3") {
                const Controller& c = s.controllers[at];
                return menu(Stage::PatchMenu, "Patches installed on " + c.release() + ": " +
                                                  std::to_string(c.patchLevel) + "\r\n" + patchMenu);
            }
            if (input == "0") return leave("");
            return menu(Stage::PatchMenu, "Invalid option.\r\nEnter option: ");
        case Stage::PatchConfirm:
            if (is(input, "YES", 1)) {
                d.lines.clear();
                d.bad = false;
                return menu(Stage::PatchLines,
                            "Enter the patch one line at a time; 0 ends the entry.\r\nPatch: ");
            }
            return menu(Stage::PatchMenu, patchMenu);
        case Stage::PatchLines: {
            std::string line;
            for (const auto& w : words) line += w;
            if (line == "0") {
                if (d.bad || d.lines.size() < 2)
                    return leave(d.bad ? "Patch not installed.\r\n"
                                       : "You incorrectly entered the patch information.\r\n");
                Controller& c = s.controllers[at];
                c.patchLevel = std::stoi(d.lines[1]);
                return leave("Patch " + d.lines[1] + " entered. Restart the controller to make it "
                             "take effect.\r\n");
            }
            if (d.bad) return menu(Stage::PatchLines, "Patch: ");
            const Controller& c = s.controllers[at];
            const std::size_t n = d.lines.size();
            bool good = true;
            std::string problem = "You incorrectly entered the patch information.";
            if (n == 0) {
                good = sameName(line, c.release());
            } else if (n == 1) {
                long long number = 0;
                good = parseInt(line, number) && number >= 1 && number <= 99;
                const std::size_t dash = c.firmware.find('-');
                const int running = dash == std::string::npos ? 0 : std::atoi(c.firmware.c_str() + dash + 1);
                const int installed = std::max(running, c.patchLevel);
                if (good && number <= installed) {
                    good = false;
                    problem = "Patch " + line + " is already installed in this controller.";
                } else if (good && number > installed + 1) {
                    good = false;
                    problem = "Patch " + line + " requires other patches to be installed first.";
                }
            } else {
                good = !line.empty() &&
                       std::all_of(line.begin(), line.end(),
                                   [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); });
            }
            if (!good) {
                d.bad = true;
                return menu(Stage::PatchLines, problem + "\r\nPatch: ");
            }
            d.lines.push_back(line);
            return menu(Stage::PatchLines, "Patch: ");
        }
        case Stage::Off: break;
    }
    return leave("");
}

// ---------------------------------------------------------------- restart, shutdown

CliReply Run::restartOrShutdown(bool shutdown, std::size_t i) {
    const std::string& which = word(i);
    bool here;
    if (is(which, "THIS_CONTROLLER", 4)) here = true;
    else if (is(which, "OTHER_CONTROLLER", 5)) here = false;
    else return err(kErrMissingParameter, "Specify THIS_CONTROLLER or OTHER_CONTROLLER");
    bool override = false;
    for (const Arg& a : toArgs(words, i + 1)) {
        const std::string k = canon(a.key, {"IGNORE_ERRORS", "IMMEDIATE_SHUTDOWN", "OVERRIDE_ONLINE",
                                            "NOIGNORE_ERRORS", "NOIMMEDIATE_SHUTDOWN"});
        if (k.empty()) return err(kErrUnknownSwitch, "Unknown switch " + a.key);
        if (k == "IGNORE_ERRORS" || k == "OVERRIDE_ONLINE" || k == "IMMEDIATE_SHUTDOWN") override = true;
    }
    const int slot = here ? at : 1 - at;
    if (!here && !s.dual()) return err(kErrOtherController, "Not configured for dual-redundancy");
    if (!here && s.controllers[slot].state == RunState::Dead)
        return err(kErrOtherController, "Other controller not responding");
    // Units a host holds online cannot be run down unless the partner takes them over.
    const bool partner = s.dual() && s.controllers[1 - slot].running();
    if (!override && !partner) {
        for (const auto& u : s.units)
            if (u.hostBusy && u.run)
                return err(kErrRundown, "Unable to rundown online units (" + u.name + ")");
    }
    if (here) return noAnswer(shutdown ? CliAction::ShutdownThis : CliAction::RestartThis);
    CliReply r = ok();
    r.action = shutdown ? CliAction::ShutdownOther : CliAction::RestartOther;
    return r;
}

// ---------------------------------------------------------------- set this / other

CliReply Run::setController(int slot, const std::vector<Arg>& args) {
    if (args.empty()) return err(kErrMissingParameter, "No switch given");
    Controller c = s.controllers[slot];
    bool restart = false, noReply = false;
    bool mirrorChange = false, mirror = c.mirroredCache;
    bool remoteChange = false;
    std::string remoteNode = c.remoteCopyNode;
    bool clusterChange = false, cluster = c.multiCluster;
    const bool ql = hostPortKindOf(c.model) == HostPortKind::QL;
    auto portOf = [](const std::string& key, std::string& rest) -> int {
        if (key.rfind("PORT_1_", 0) == 0) { rest = key.substr(7); return 0; }
        if (key.rfind("PORT_2_", 0) == 0) { rest = key.substr(7); return 1; }
        if (key.rfind("NOPORT_1_", 0) == 0) { rest = "NO" + key.substr(9); return 0; }
        if (key.rfind("NOPORT_2_", 0) == 0) { rest = "NO" + key.substr(9); return 1; }
        rest = key;
        return -1;
    };
    for (std::size_t n = 0; n < args.size(); ++n) {
        const Arg& a = args[n];
        std::string rest;
        const int port = portOf(a.key, rest);
        const std::string k = canon(rest, {
            "NOUPS", "UPS", "CACHE_UPS", "NOCACHE_UPS", "ALLOCATION_CLASS", "TIME", "CACHE_FLUSH_TIMER",
            "IDENTIFIER", "NOIDENTIFIER", "CACHE_POLICY", "NODE_ID", "PROMPT", "SCSI_VERSION",
            "MIRRORED_CACHE", "NOMIRRORED_CACHE", "REMOTE_COPY", "NOREMOTE_COPY", "TOPOLOGY", "AL_PA",
            "PROFILE", "ID", "PREFERRED_ID", "NOPREFERRED_ID", "TRANSFER_RATE_REQUESTED", "HOST_FUNCTION",
            "MAX_NODES", "MAXIMUM_HOSTS", "PREF", "NOPREF", "COMMAND_CONSOLE_LUN", "NOCOMMAND_CONSOLE_LUN",
            "TERMINAL_SPEED", "TERMINAL_PARITY", "SCS_NODENAME", "QVTP_ALLOCATION_CLASS",
            "BRTP_ALLOCATION_CLASS", "PATH_A", "NOPATH_A", "PATH_B", "NOPATH_B", "QL_4K_PACKET_CAPABILITY",
            "NOQL_4K_PACKET_CAPABILITY", "REMOTE_DISK_COPY_DATA", "NOREMOTE_DISK_COPY_DATA", "MULTI_CLUSTER",
            "NOMULTI_CLUSTER"});
        if (k.empty()) return err(kErrUnknownSwitch, "Unknown switch " + a.key);
        const bool needsValue = k == "UPS" || k == "ALLOCATION_CLASS" || k == "TIME" ||
                                k == "CACHE_FLUSH_TIMER" || k == "IDENTIFIER" || k == "CACHE_POLICY" ||
                                k == "NODE_ID" || k == "PROMPT" || k == "SCSI_VERSION" ||
                                k == "REMOTE_COPY" || k == "TOPOLOGY" || k == "AL_PA" || k == "PROFILE" ||
                                k == "ID" || k == "PREFERRED_ID" || k == "TRANSFER_RATE_REQUESTED" ||
                                k == "HOST_FUNCTION" || k == "MAX_NODES" || k == "MAXIMUM_HOSTS" ||
                                k == "PREF" || k == "TERMINAL_SPEED" || k == "TERMINAL_PARITY" ||
                                k == "SCS_NODENAME" || k == "QVTP_ALLOCATION_CLASS" || k == "BRTP_ALLOCATION_CLASS";
        if (needsValue && (!a.hasValue || a.value.empty()))
            return err(kErrMissingParameter, k + " needs a value");
        const std::string v = a.value;
        const std::string V = upper(v);
        long long num = 0;
        std::vector<HostPort*> ports;
        if (port >= 0) ports.push_back(&c.ports[port]);
        else ports = {&c.ports[0], &c.ports[1]};
        if (k == "NOUPS" || k == "NOCACHE_UPS") {
            c.ups = "NOUPS";
        } else if (k == "UPS") {
            if (V != "NODE_ONLY" && V != "DATACENTER_WIDE") return err(kErrInvalidValue, "UPS must be NODE_ONLY or DATACENTER_WIDE");
            c.ups = V;
        } else if (k == "CACHE_UPS") {
            c.ups = "DATACENTER_WIDE";
        } else if (k == "ALLOCATION_CLASS") {
            const int limit = rendererFor(c).allocationClassLimit();
            if (!parseInt(v, num) || num > limit)
                return err(kErrInvalidValue, "ALLOCATION_CLASS must be 0 to " + std::to_string(limit));
            c.allocationClass = static_cast<int>(num);
        } else if (k == "TIME") {
            std::string t = V;
            const std::size_t colon = t.find(':');
            if (colon == std::string::npos || t.size() < 12) return err(kErrInvalidValue, "TIME must be dd-mmm-yyyy:hh:mm:ss");
            t[colon] = ' ';
            c.time = t;
        } else if (k == "CACHE_FLUSH_TIMER") {
            if (V == "DEFAULT") c.cacheFlushTimer = "DEFAULT";
            else if (parseInt(v, num) && num >= 1 && num <= 65535) c.cacheFlushTimer = std::to_string(num);
            else return err(kErrInvalidValue, "CACHE_FLUSH_TIMER must be DEFAULT or 1 to 65535");
        } else if (k == "IDENTIFIER") {
            if (!parseInt(v, num) || num > 9999) return err(kErrInvalidValue, "IDENTIFIER must be a number");
            c.commandLunIdentifier = std::to_string(num);
        } else if (k == "NOIDENTIFIER") {
            c.commandLunIdentifier.clear();
        } else if (k == "CACHE_POLICY") {
            if (V != "A" && V != "B") return err(kErrInvalidValue, "CACHE_POLICY must be A or B");
            c.cachePolicy = V;
        } else if (k == "NODE_ID") {
            c.nodeId = V;
        } else if (k == "PROMPT") {
            std::string p = v;
            if (p.size() >= 2 && p.front() == '"' && p.back() == '"') p = p.substr(1, p.size() - 2);
            if (p.empty() || p.size() > 24 || p.find('>') != std::string::npos)
                return err(kErrInvalidValue, "PROMPT must be 1 to 24 characters");
            c.prompt = p;
        } else if (k == "SCSI_VERSION") {
            if (V != "SCSI-2" && V != "SCSI-3") return err(kErrInvalidValue, "SCSI_VERSION must be SCSI-2 or SCSI-3");
            c.scsiVersion = V;
        } else if (k == "MIRRORED_CACHE" || k == "NOMIRRORED_CACHE") {
            mirrorChange = true;
            mirror = k == "MIRRORED_CACHE";
            restart = noReply = true;
        } else if (k == "REMOTE_COPY") {
            if (!validSetName(v)) return err(kErrInvalidName, "Invalid remote copy node name " + v);
            remoteChange = true;
            remoteNode = V;
            restart = true;
        } else if (k == "NOREMOTE_COPY") {
            if (!s.remoteCopySets.empty())
                return err(kErrRemoteCopy, "Delete the remote copy sets first");
            remoteChange = true;
            remoteNode.clear();
            restart = true;
        } else if (k == "TOPOLOGY") {
            if (V != "FABRIC" && V != "LOOP_HARD" && V != "LOOP_SOFT" && V != "OFFLINE")
                return err(kErrInvalidValue, "Topology must be FABRIC, LOOP_HARD, LOOP_SOFT or OFFLINE");
            for (HostPort* hp : ports) {
                hp->topology = V;
                hp->topologyState = V == "FABRIC" ? "fabric up" : V == "OFFLINE" ? "offline" : "loop up";
            }
        } else if (k == "AL_PA") {
            for (HostPort* hp : ports) {
                hp->alpa = V;
                hp->alpaState = "not yet negotiated";
            }
        } else if (k == "PROFILE") {
            for (HostPort* hp : ports) hp->profile = V;
        } else if (k == "ID" && ql) {
            // A QL host port's ID is its node number on the bus.
            for (HostPort* hp : ports) {
                if (!parseInt(v, num) || num >= hp->maximumNodes)
                    return err(kErrInvalidValue, "ID must be 0 to Max Nodes - 1");
                hp->qlNode = static_cast<int>(num);
            }
        } else if (k == "SCS_NODENAME") {
            std::string name = V;
            if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
            if (!validSetName(name) || name.size() > 6)
                return err(kErrInvalidValue, "SCS_NODENAME must be 1 to 6 letters and digits");
            for (HostPort* hp : ports) hp->nodeName = name;
        } else if (k == "QVTP_ALLOCATION_CLASS" || k == "BRTP_ALLOCATION_CLASS") {
            if (!parseInt(v, num) || num > 255) return err(kErrInvalidValue, k + " must be 0 to 255");
            for (HostPort* hp : ports)
                (k == "QVTP_ALLOCATION_CLASS" ? hp->qvtpAllocationClass : hp->brtpAllocationClass) = static_cast<int>(num);
        } else if (k == "PATH_A" || k == "NOPATH_A") {
            for (HostPort* hp : ports) hp->pathA = k == "PATH_A";
        } else if (k == "PATH_B" || k == "NOPATH_B") {
            for (HostPort* hp : ports) hp->pathB = k == "PATH_B";
        } else if (k == "QL_4K_PACKET_CAPABILITY" || k == "NOQL_4K_PACKET_CAPABILITY") {
            // Like multi-cluster, it waits for a restart the user asks for: the controller does
            // not restart by itself.
            for (HostPort* hp : ports) hp->packet4k = k == "QL_4K_PACKET_CAPABILITY";
        } else if (k == "REMOTE_DISK_COPY_DATA" || k == "NOREMOTE_DISK_COPY_DATA") {
            for (HostPort* hp : ports) hp->remoteDiskCopyData = k == "REMOTE_DISK_COPY_DATA";
        } else if (k == "MULTI_CLUSTER" || k == "NOMULTI_CLUSTER") {
            clusterChange = true;
            cluster = k == "MULTI_CLUSTER";
        } else if (k == "ID" || k == "PREFERRED_ID" || k == "PREF") {
            std::vector<int> list;
            for (const auto& item : splitList(v)) {
                if (!parseInt(item, num) || num > 15) return err(kErrInvalidValue, "Targets must be 0 to 15");
                list.push_back(static_cast<int>(num));
            }
            if (k == "ID" && list.size() > 16) return err(kErrInvalidValue, "A host port takes 16 targets at most");
            if (ql && k != "ID") c.pathsHandedOver = false;
            for (HostPort* hp : ports) {
                if (k != "ID") {
                    hp->preferredTargets = list;
                    continue;
                }
                // Each target keeps its host function.
                std::vector<std::string> functions;
                for (int t : list) {
                    std::string mode;
                    for (std::size_t j = 0; j < hp->targets.size() && j < hp->hostFunctions.size(); ++j)
                        if (hp->targets[j] == t) mode = hp->hostFunctions[j];
                    functions.push_back(mode);
                }
                hp->targets = list;
                hp->hostFunctions = functions;
            }
        } else if (k == "NOPREFERRED_ID" || k == "NOPREF") {
            for (HostPort* hp : ports) hp->preferredTargets.clear();
            if (ql) c.pathsHandedOver = true;
        } else if (k == "TRANSFER_RATE_REQUESTED") {
            std::string rate = V;
            if (rate.size() > 3 && rate.substr(rate.size() - 3) == "MHZ") rate.resize(rate.size() - 3);
            if (rate != "ASYNCHRONOUS" && rate != "5" && rate != "10" && rate != "20" && rate != "40")
                return err(kErrInvalidValue, "TRANSFER_RATE_REQUESTED must be ASYNCHRONOUS, 5, 10, 20 or 40 MHZ");
            for (HostPort* hp : ports) hp->transferRate = rate;
        } else if (k == "HOST_FUNCTION") {
            std::vector<std::string> items = splitList(v);
            if (items.empty()) return err(kErrInvalidValue, "HOST_FUNCTION needs a mode");
            if (items.size() == 2 && parseInt(items[0], num)) {
                // "(target,mode)": the mode of that target, on every port that has it.
                bool found = false;
                for (HostPort* hp : ports) {
                    for (std::size_t j = 0; j < hp->targets.size(); ++j) {
                        if (hp->targets[j] != num) continue;
                        hp->hostFunctions.resize(hp->targets.size());
                        hp->hostFunctions[j] = upper(items[1]);
                        found = true;
                    }
                }
                if (!found) return err(kErrInvalidValue, "No host port has target " + items[0]);
            } else {
                for (HostPort* hp : ports) {
                    hp->hostFunctionMode = upper(items.back());
                    hp->hostFunctions.clear();
                }
            }
        } else if (k == "MAX_NODES") {
            if (!parseInt(v, num) || num < 2 || num > 126) return err(kErrInvalidValue, "Max Nodes must be 2 to 126");
            for (HostPort* hp : ports) {
                if (num <= hp->maximumHosts)
                    return err(kErrMaxNodes, "Max Nodes must be greater than Max Hosts");
                hp->maximumNodes = static_cast<int>(num);
            }
        } else if (k == "MAXIMUM_HOSTS") {
            for (HostPort* hp : ports) {
                if (!parseInt(v, num) || num < 1 || num > hp->maximumNodes - 1)
                    return err(kErrMaxHosts, "Max Hosts must be from 1 to Max Nodes - 1");
                hp->maximumHosts = static_cast<int>(num);
            }
        } else if (k == "COMMAND_CONSOLE_LUN") {
            c.commandLun = true;
        } else if (k == "NOCOMMAND_CONSOLE_LUN") {
            c.commandLun = false;
        }
        // TERMINAL_SPEED and TERMINAL_PARITY change nothing the emulator shows.
    }
    s.controllers[slot] = c;
    // Mirrored cache and remote copy are settings of the pair.
    const int count = s.controllerCount();
    for (int k = 0; k < count; ++k) {
        if (mirrorChange) s.controllers[k].mirroredCache = mirror;
        if (remoteChange) s.controllers[k].remoteCopyNode = remoteNode;
        if (clusterChange) s.controllers[k].multiCluster = cluster;
    }
    if (noReply) return noAnswer(s.dual() ? CliAction::RestartBoth : CliAction::RestartThis);
    CliReply r = ok();
    if (restart) r.action = s.dual() ? CliAction::RestartBoth : CliAction::RestartThis;
    return r;
}

}  // namespace cli

CliReply runCliCommand(Subsystem& s, PtldDialogue& dialogue, int at, const std::string& command) {
    cli::Run run(s, dialogue, at, command);
    return run.go();
}

}  // namespace kxsim
