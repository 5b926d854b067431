/*
 * Splits one line into words, checks the verb and the exact number of arguments against a table,
 * then changes the controller pair and builds the single reply. Disk commands look the disk up by
 * name; the other commands except help first turn their argument into the slot of an existing
 * controller. A check that fails returns its error before anything has changed.
 */
#include "sim/control/control.h"

#include <sstream>
#include <vector>

namespace kxsim {

namespace {

const char* kHelp =
    "ok commands: fail DISK | restore DISK | gone N | return N | battery N good|low|failed | "
    "stop N | start N | restart N | refuse N WORD | accept N | reserve N | unreserve N";

std::vector<std::string> words(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

std::string error(const std::string& why) { return "error: " + why; }

// Each command with the arguments it takes, so a line with too few or too many names them.
struct Verb {
    const char* name;
    const char* usage;
    std::size_t arguments;
};
// The argument counts here are what lets the branches below read w[1] and w[2] without testing the
// size. A new verb needs a row here and a branch in runControlCommand; with the row alone it ends
// in the last error.
constexpr Verb kVerbs[] = {
    {"help", "help", 0},
    {"fail", "fail DISKpttll", 1},
    {"restore", "restore DISKpttll", 1},
    {"gone", "gone N", 1},
    {"return", "return N", 1},
    {"battery", "battery N good|low|failed", 2},
    {"stop", "stop N", 1},
    {"start", "start N", 1},
    {"restart", "restart N", 1},
    {"refuse", "refuse N WORD", 2},
    {"accept", "accept N", 1},
    {"reserve", "reserve N", 1},
    {"unreserve", "unreserve N", 1},
};

}  // namespace

std::string runControlCommand(ControllerPair& pair, std::string_view line) {
    const std::vector<std::string> w = words(line);
    if (w.empty()) return error("empty line (help lists the commands)");
    const std::string verb = lower(w[0]);
    const Verb* known = nullptr;
    for (const Verb& v : kVerbs)
        if (verb == v.name) known = &v;
    if (!known) return error("unknown command " + w[0] + " (help lists the commands)");
    // The subtraction cannot wrap, because an empty line has already returned.
    if (w.size() - 1 < known->arguments) return error(std::string("missing argument: ") + known->usage);
    if (w.size() - 1 > known->arguments) return error(std::string("too many arguments: ") + known->usage);
    if (verb == "help") return kHelp;

    if (verb == "fail" || verb == "restore") {
        const bool failed = verb == "fail";
        const bool found = pair.with([&](Subsystem& s) {
            // The lookup and the change happen inside one call, and only a bool leaves it, so no
            // pointer into the subsystem is kept afterwards.
            Device* d = s.findDevice(w[1]);
            if (d) d->failed = failed;
            return d != nullptr;
        });
        if (!found) return error("no disk " + w[1]);
        return "ok " + upper(w[1]) + (failed ? " failed" : " good");
    }

    // The rest name a controller.
    const int count = pair.with([](Subsystem& s) { return s.controllerCount(); });
    int slot = -1;
    // Only the one-character texts "0" and "1" count, so "01" leaves the slot at -1. With a single
    // controller "1" is read as a slot but then fails against the count.
    if (w[1].size() == 1 && w[1][0] >= '0' && w[1][0] <= '1') slot = w[1][0] - '0';
    if (slot < 0 || slot >= count)
        return error("no controller " + w[1] + (count == 1 ? " (the only one is 0)" : " (0 or 1)"));
    const std::string which = "controller " + w[1];

    if (verb == "gone" || verb == "return") {
        // The whole fault record is read, one field changed and the record written back. Starting
        // from an empty record would clear a refusal or reservation set by an earlier command.
        Faults f = pair.faults(slot);
        f.accessDeviceGone = verb == "gone";
        pair.setFaults(slot, f);
        return "ok " + which + (f.accessDeviceGone ? " command LUN gone" : " command LUN back");
    }
    if (verb == "battery") {
        const std::string state = lower(w[2]);
        const char* text = state == "good"     ? kBatteryGoodText
                           : state == "low"    ? kBatteryLowText
                           : state == "failed" ? kBatteryFailedText
                                               : nullptr;
        if (!text) return error("no battery state " + w[2] + ": " + known->usage);
        pair.with([&](Subsystem& s) { s.controllers[slot].batteryCharge = text; });
        return "ok " + which + " battery " + state;
    }
    if (verb == "stop") {
        pair.shutdown(slot);
        return "ok " + which + " stopped";
    }
    if (verb == "start") {
        // A running controller is left alone: "start" does not reset it, while "restart" acts
        // whatever the state.
        if (pair.running(slot)) return "ok " + which + " running";
        pair.pressReset(slot);
        return "ok " + which + " starting";
    }
    if (verb == "refuse" || verb == "accept") {
        // A command beginning with the word is answered with an error and changes nothing.
        Faults f = pair.faults(slot);
        // An empty word means nothing is refused, so "accept" just clears it. Lower case here does
        // no harm: the command line raises both sides before comparing.
        f.refusedCommand = verb == "refuse" ? lower(w[2]) : std::string();
        pair.setFaults(slot, f);
        return "ok " + which + (f.refusedCommand.empty() ? " takes every command" : " refuses " + f.refusedCommand);
    }
    if (verb == "reserve" || verb == "unreserve") {
        // As when another host holds a reservation on the controller's units.
        Faults f = pair.faults(slot);
        f.reservationConflict = verb == "reserve";
        pair.setFaults(slot, f);
        return "ok " + which + (f.reservationConflict ? " reserved" : " not reserved");
    }
    if (verb == "restart") {
        pair.restart(slot);
        return "ok " + which + " restarting";
    }
    return error("unknown command " + w[0]);  // a verb of the table without its branch
}

}  // namespace kxsim
