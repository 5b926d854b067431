/*
 * Emulates a controller's command line: splits one command into words, matches them with their
 * abbreviations, applies them to the Subsystem and builds a reply that normally ends in the
 * prompt. A Run lives for one command; go() hands the input to an open PTLD dialogue first, then
 * tests the refused word, then picks a handler by the first word. The dialogue belongs to the
 * caller and so lasts from one command to the next. Restarts and shutdowns are not carried out
 * here: the reply's action names them for the caller.
 */
#include "sim/controller/cli.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "sim/controller/cli_internal.h"
#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"

namespace kxsim {

// Works in two passes, one to tidy blanks and one to split. "set this ID = (1, 2)" first becomes
// "set this ID=(1, 2)" and then three words, the last being "ID=(1, 2)".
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
    // Blanks split words only at depth 0. A stray ")" leaves the depth at 0, so later words still
    // separate, while a "(" that is not closed keeps the rest of the line in one word.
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

// Splits each word at its first "=", so a value may hold further ones. Keys are raised to upper
// case for matching, but values stay as typed because some, such as the prompt, keep their case.
// "KEY=" has a value that is empty, which hasValue tells apart from a bare "KEY".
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

// True when `word` is a beginning of the keyword, in either case, with at least minLen characters;
// 0 asks for the whole keyword. For SHOW with 3, "sho" and "SHOW" match, "sh" is too short and
// "shows" too long. An empty word does not match a keyword.
bool is(const std::string& word, const char* keyword, std::size_t minLen) {
    const std::string k = keyword;
    if (minLen == 0) minLen = k.size();
    return word.size() >= minLen && word.size() <= k.size() && platform::istartsWith(k, word);
}

namespace {
// Finds the full name for a typed one: an exact name first, then an alias, then a beginning of
// three or more characters that fits one name only. The exact test must come first, since among
// the controller switches PATH is also the beginning of PATH_A. There "CACHE_F" gives
// CACHE_FLUSH_TIMER, while "CACHE" fits several names and gives an empty string, which callers
// report as unknown.
template <class Names>
std::string canonOf(const std::string& key, const Names& names, std::initializer_list<Alias> aliases) {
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
}  // namespace

std::string canon(const std::string& key, std::initializer_list<const char*> names,
                  std::initializer_list<Alias> aliases) {
    return canonOf(key, names, aliases);
}

// Takes digits only, so a sign is refused and callers need test just the lower bound they care
// about and the upper one. Eighteen digits fit a long long, so stoll cannot overflow; a longer
// text fails even if it is mostly leading zeros.
bool parseInt(const std::string& text, long long& out) {
    if (text.empty() || text.size() > 18) return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    out = std::stoll(text);
    return true;
}

namespace {

bool validNameFrom(const std::string& name, std::size_t first) {
    // The limit of 9 covers the whole name, so a connection name that begins with "!" has 8
    // characters left after it. The first test also refuses an empty name and a lone "!", and
    // keeps name[first] in range.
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

// Accepts D0 to D4094 in either case. "D4095" has a permitted length but fails on the number, and
// a lone "D" fails on the length.
bool validUnitName(const std::string& name) {
    if (name.size() < 2 || name.size() > 5 || platform::asciiUpper(name[0]) != 'D')
        return false;
    long long n;
    return parseInt(name.substr(1), n) && n <= 4094;
}

// Parentheses are dropped wherever they stand, and commas and blanks both separate, so empty items
// vanish: "(1,,2)" gives "1" and "2", and "()" gives an empty list.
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

// The words are split from the member `command`, because `cmd` has been moved from by then.
// Members are initialized in the order the class declares them, so `command` must stay declared
// ahead of `words`.
Run::Run(Subsystem& sub, PtldDialogue& dlg, int slot, std::string cmd)
    : s(sub), d(dlg), at(slot), command(std::move(cmd)),
      words(splitCommandWords(command)), renderer(rendererFor(sub.controllers[slot])) {}

// An index past the end gives an empty string, so handlers can ask for an argument and test it
// with empty() instead of checking the count. The string is static, which keeps the returned
// reference valid.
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

// Goes through ok() so that an error also ends in the prompt. The code is padded to four digits: 7
// would print as "Error 0007: ".
CliReply Run::err(int code, const std::string& text) {
    char head[32];
    std::snprintf(head, sizeof head, "Error %04d: ", code);
    return ok(head + text + "\r\n");
}

// For a controller that goes down while it handles the command: there is no text and no prompt,
// only the action for the caller.
CliReply Run::noAnswer(CliAction action) {
    CliReply r;
    r.answered = false;
    r.action = action;
    return r;
}

CliReply Run::go() {
    // Must come before the command table: while a dialogue is open, an input such as "1" is a menu
    // choice and would otherwise be an unknown command. An empty line matters there too, so it is
    // tested for only afterwards.
    if (d.stage != PtldDialogue::Stage::Off) return dialogue();
    if (words.empty()) return ok();
    // Compares with the beginning of the whole command text, not with its first word alone, so a
    // refused "set" stops "SET THIS ..." before its handler can change anything.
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
    // FULL is the one word allowed after the item; it is accepted but changes nothing in what is
    // shown.
    for (std::size_t k = i + 1; k < words.size(); ++k)
        if (!is(words[k], "FULL", 4)) return err(kErrUnknownSwitch, "Unknown keyword " + words[k]);
    // Keywords are tried before names, so an item whose name also matches a keyword here is not
    // reached by that name.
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
    // A name is looked up kind by kind, and the first kind that has it decides the display. A
    // connection is the exception in what it shows: the whole connection table, not one row.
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
    // Nothing is lit or remembered: LOCATE only tells whether the named item exists, and CANCEL
    // and ALL succeed at once.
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
    // A connection's own name is exempt from the in-use test, so renaming it to itself is not
    // refused.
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
        // Only a list that named the connection is rewritten, with single blanks between names:
        // after HOST1 is renamed to HOST9, "(HOST1,HOST2)" becomes "HOST9 HOST2". Other lists keep
        // their text.
        if (changed) {
            std::string joined;
            for (const auto& n : names) joined += (joined.empty() ? "" : " ") + n;
            u.access = joined;
        }
    }
    // Comes after the loop, which finds entries by comparing them with h->name. Changed earlier,
    // the old name would no longer match and the access lists would keep it.
    h->name = upper(to);
    return ok();
}

CliReply Run::runProgram(std::size_t i) {
    const std::string& program = word(i);
    if (is(program, "CONFIG", 4)) {
        std::string body = "Config Local Program Invoked\r\n\r\nConfig is building its tables and "
                           "determining what devices exist\r\non the subsystem. Please be patient.\r\n\r\n";
        // Adds just the devices not yet configured and marks them as needing INITIALIZE. A second
        // run therefore lists nothing unless new devices have appeared since.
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
        // Starts from a fresh dialogue so that no lines of an earlier patch remain. The reply is
        // built by hand, not with ok(), because the menu's own question takes the place of the
        // prompt; from here on go() sends input to dialogue().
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
    // Menus look at the first word only. An empty line gives an empty input, which menus call
    // invalid and the yes/no questions take as a no.
    const std::string input = words.empty() ? std::string() : words[0];
    CliReply r;
    // Ends the dialogue: the state is reset and the normal prompt returns, so the next line is a
    // command again.
    auto leave = [&](const std::string& text) {
        d = PtldDialogue{};
        return ok(text);
    };
    // Stays in the dialogue at the given stage. The text carries its own question, so no prompt is
    // added.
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
            // "y", "ye" and "yes" agree, and other input cancels. Both ways leave the utility; no
            // image is loaded in this dialogue.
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
                // Both must be cleared for each entry: old lines would shift the meaning of the
                // new ones, and an old error would make the new patch fail at its end.
                d.lines.clear();
                d.bad = false;
                return menu(Stage::PatchLines,
                            "Enter the patch one line at a time; 0 ends the entry.\r\nPatch: ");
            }
            return menu(Stage::PatchMenu, patchMenu);
        case Stage::PatchLines: {
            std::string line;
            // Joins the words again, so blanks inside a record do not matter: "12 AB" is taken as
            // "12AB".
            for (const auto& w : words) line += w;
            if (line == "0") {
                // The patch is stored only when no line was wrong and at least the release and the
                // patch number were given. A wrong line was reported when it came, so the closing
                // text then just says that nothing was installed.
                if (d.bad || d.lines.size() < 2)
                    return leave(d.bad ? "Patch not installed.\r\n"
                                       : "You incorrectly entered the patch information.\r\n");
                Controller& c = s.controllers[at];
                c.patchLevel = platform::parseNumber<int>(d.lines[1]).value_or(0);
                return leave("Patch " + d.lines[1] + " entered. Restart the controller to make it "
                             "take effect.\r\n");
            }
            // After a wrong line the remaining ones are swallowed until "0". Leaving at once would
            // make the rest of a pasted patch run as commands.
            if (d.bad) return menu(Stage::PatchLines, "Patch: ");
            const Controller& c = s.controllers[at];
            // The number of lines accepted so far tells what this one must be: none, the release;
            // one, the patch number; two or more, a record of hexadecimal digits.
            const std::size_t n = d.lines.size();
            bool good = true;
            std::string problem = "You incorrectly entered the patch information.";
            if (n == 0) {
                good = sameName(line, c.release());
            } else if (n == 1) {
                long long number = 0;
                good = parseInt(line, number) && number >= 1 && number <= 99;
                const std::size_t dash = c.firmware.find('-');
                const int running = dash == std::string::npos
                                        ? 0
                                        : platform::parseLeadingNumber<int>(c.firmware.substr(dash + 1)).value_or(0);
                // The higher of the level in the firmware text and the level already entered
                // counts, since an entered patch waits for a restart. If the text after the dash
                // begins with 2 and patchLevel is 3, the result is 3: then 3 is already installed,
                // 4 is accepted and 5 needs others first.
                const int installed = std::max(running, c.patchLevel);
                if (good && number <= installed) {
                    good = false;
                    problem = "Patch " + line + " is already installed in this controller.";
                } else if (good && number > installed + 1) {
                    good = false;
                    problem = "Patch " + line + " requires other patches to be installed first.";
                }
            } else {
                // The test for an empty line is needed because all_of is true for an empty range;
                // without it a blank line would be stored as a record.
                good = !line.empty() &&
                       std::all_of(line.begin(), line.end(),
                                   [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)); });
            }
            if (!good) {
                // The line is not stored, so the count stays where it was, but the entry can no
                // longer succeed.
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
    // Any of the three override switches lifts the check on online units; their NO forms are
    // accepted and change nothing. Short forms must be unique: "IGN" is enough for IGNORE_ERRORS,
    // but "NOI" fits two names and is reported as unknown.
    for (const Arg& a : toArgs(words, i + 1)) {
        const std::string k = canon(a.key, {"IGNORE_ERRORS", "IMMEDIATE_SHUTDOWN", "OVERRIDE_ONLINE",
                                            "NOIGNORE_ERRORS", "NOIMMEDIATE_SHUTDOWN"});
        if (k.empty()) return err(kErrUnknownSwitch, "Unknown switch " + a.key);
        if (k == "IGNORE_ERRORS" || k == "OVERRIDE_ONLINE" || k == "IMMEDIATE_SHUTDOWN") override = true;
    }
    const int slot = here ? at : 1 - at;
    // The pair is tested before the partner's state is read, so a single controller gets this
    // error and its missing neighbour is not looked at.
    if (!here && !s.dual()) return err(kErrOtherController, "Not configured for dual-redundancy");
    if (!here && s.controllers[slot].state == RunState::Dead)
        return err(kErrOtherController, "Other controller not responding");
    // Units a host holds online cannot be run down unless the partner takes them over.
    const bool partner = s.dual() && s.controllers[1 - slot].running();
    // `partner` is the controller that stays, seen from the one going down. When controller 0
    // restarts the other, slot is 1 and the partner is 0; if that one is running, busy units do
    // not hold up the command. A single controller has no partner and needs an override while a
    // running unit is busy.
    if (!override && !partner) {
        for (const auto& u : s.units)
            if (u.hostBusy && u.run)
                return err(kErrRundown, "Unable to rundown online units (" + u.name + ")");
    }
    // This controller goes down and cannot answer. When the other one goes, this one replies as
    // usual and the action travels with the reply.
    if (here) return noAnswer(shutdown ? CliAction::ShutdownThis : CliAction::RestartThis);
    CliReply r = ok();
    r.action = shutdown ? CliAction::ShutdownOther : CliAction::RestartOther;
    return r;
}

// ---------------------------------------------------------------- set this / other

namespace {

// What the switches of one "set this/other" change beyond the controller: settings of the
// pair, and whether the pair restarts (without an answer, for a mirrored-cache change).
struct PairChange {
    // The two flags are separate because a remote copy change restarts the controllers after an
    // answer, while a mirrored-cache change restarts them without one.
    bool restart = false, noReply = false;
    bool mirrorChange = false, mirror = false;
    bool remoteChange = false;
    std::string remoteNode;
    bool clusterChange = false, cluster = false;
};

// One switch as its row applies it: the controller being changed, the host ports the switch
// names (both when it names none), the switch's canonical name and its value.
struct ControllerSwitch {
    Run& run;
    Subsystem& s;
    // This is the working copy made by setController, and `ports` points into it. A row should
    // make its controller changes here, since one written straight to s.controllers would survive
    // a later switch that fails, or be overwritten when the copy is stored.
    Controller& c;
    const std::vector<HostPort*>& ports;
    bool ql;
    bool singlePath;  // a KXN controller's one host path and its KLDB node
    const std::string& k;
    const std::string& v;  // as typed
    const std::string& V;  // upper case
    PairChange& pair;
    // Scratch space for the number parsed by the current row; it carries nothing from one switch
    // to the next.
    long long num = 0;
};

// A switch of "set this/other": its name, whether it takes a value, and what it does; an
// error reply when the value does not fit.
struct ControllerSwitchRow {
    const char* name;
    bool takesValue;
    std::optional<CliReply> (*apply)(ControllerSwitch& w);
};

using Outcome = std::optional<CliReply>;

// Serves both the targets a port answers and its preferred ones, told apart by the switch name.
// The whole list is read and checked before a port is touched.
Outcome setTargets(ControllerSwitch& w) {
    std::vector<int> list;
    for (const auto& item : splitList(w.v)) {
        if (!parseInt(item, w.num) || w.num > 15) return w.run.err(kErrInvalidValue, "Targets must be 0 to 15");
        list.push_back(static_cast<int>(w.num));
    }
    // The family's limit on the number of targets applies to ID only; a preferred list is held
    // just to the range 0 to 15.
    const std::size_t limit = static_cast<std::size_t>(rendererFor(w.c).hostPortTargetLimit());
    if (w.k == "ID" && list.size() > limit)
        return w.run.err(kErrInvalidValue, "A host port takes " + std::to_string(limit) + " targets at most");
    // Naming preferred targets on a QL controller takes back the handing over of its paths, which
    // the NOPREF switches turn on.
    if (w.ql && w.k != "ID") w.c.pathsHandedOver = false;
    for (HostPort* hp : w.ports) {
        if (w.k != "ID") {
            hp->preferredTargets = list;
            continue;
        }
        // Each target keeps its host function.
        std::vector<std::string> functions;
        // Modes are carried over by target number, not by position. With targets 1 and 2 in modes
        // A and B, ID=(2,3) keeps B for 2 and gives 3 an empty mode, so both lists end up equally
        // long.
        for (int t : list) {
            std::string mode;
            for (std::size_t j = 0; j < hp->targets.size() && j < hp->hostFunctions.size(); ++j)
                if (hp->targets[j] == t) mode = hp->hostFunctions[j];
            functions.push_back(mode);
        }
        hp->targets = list;
        hp->hostFunctions = functions;
    }
    return std::nullopt;
}

Outcome setQlNode(ControllerSwitch& w) {
    // A QL host port's ID is its node number on the bus; a KXN host path's is its KLDB node.
    for (HostPort* hp : w.ports) {
        // Each port is held to its own node limit, and numbering starts at 0: with maximumNodes
        // 32, node 31 is accepted and 32 refused.
        if (!parseInt(w.v, w.num) || w.num >= hp->maximumNodes)
            return w.run.err(kErrInvalidValue, "ID must be 0 to Max Nodes - 1");
        hp->qlNode = static_cast<int>(w.num);
    }
    return std::nullopt;
}

Outcome setMirroredCache(ControllerSwitch& w) {
    w.pair.mirrorChange = true;
    // One function serves both rows, and the switch name tells on from off. The result goes to the
    // pair change, not to this controller alone, so that both controllers end up alike.
    w.pair.mirror = w.k == "MIRRORED_CACHE";
    w.pair.restart = w.pair.noReply = true;
    return std::nullopt;
}

Outcome setAllocationClassOfPorts(ControllerSwitch& w) {
    if (!parseInt(w.v, w.num) || w.num > 255) return w.run.err(kErrInvalidValue, w.k + " must be 0 to 255");
    for (HostPort* hp : w.ports)
        (w.k == "QVTP_ALLOCATION_CLASS" ? hp->qvtpAllocationClass : hp->brtpAllocationClass) = static_cast<int>(w.num);
    return std::nullopt;
}

Outcome setHostPath(ControllerSwitch& w) {
    // Other models get the same reply as for a switch that does not exist.
    if (!w.singlePath) return w.run.err(kErrUnknownSwitch, "Unknown switch " + w.k);
    for (HostPort* hp : w.ports) hp->hostPath = w.k == "PATH";
    return std::nullopt;
}

// The rows also supply the names for abbreviations, so a new row can break short forms in use:
// "CACHE_P" means CACHE_POLICY only while no other name begins that way. A row returns nullopt
// when it succeeded and an error reply otherwise.
const ControllerSwitchRow kControllerSwitches[] = {
    {"NOUPS", false, [](ControllerSwitch& w) -> Outcome { w.c.ups = "NOUPS"; return std::nullopt; }},
    {"NOCACHE_UPS", false, [](ControllerSwitch& w) -> Outcome { w.c.ups = "NOUPS"; return std::nullopt; }},
    {"UPS", true,
     [](ControllerSwitch& w) -> Outcome {
         // Values must be spelled out in full; abbreviation works for switch names only. The
         // comparison uses the upper-case value, so the case typed does not matter.
         if (w.V != "NODE_ONLY" && w.V != "DATACENTER_WIDE")
             return w.run.err(kErrInvalidValue, "UPS must be NODE_ONLY or DATACENTER_WIDE");
         w.c.ups = w.V;
         return std::nullopt;
     }},
    {"CACHE_UPS", false, [](ControllerSwitch& w) -> Outcome { w.c.ups = "DATACENTER_WIDE"; return std::nullopt; }},
    {"ALLOCATION_CLASS", true,
     [](ControllerSwitch& w) -> Outcome {
         const int limit = rendererFor(w.c).allocationClassLimit();
         if (!parseInt(w.v, w.num) || w.num > limit)
             return w.run.err(kErrInvalidValue, "ALLOCATION_CLASS must be 0 to " + std::to_string(limit));
         w.c.allocationClass = static_cast<int>(w.num);
         return std::nullopt;
     }},
    {"TIME", true,
     [](ControllerSwitch& w) -> Outcome {
         std::string t = w.V;
         const std::size_t colon = t.find(':');
         if (colon == std::string::npos || t.size() < 12)
             return w.run.err(kErrInvalidValue, "TIME must be dd-mmm-yyyy:hh:mm:ss");
         // The first colon parts the date from the time and becomes a blank:
         // "01-jan-2000:10:20:30" is kept as "01-JAN-2000 10:20:30". Later colons stay.
         t[colon] = ' ';
         w.c.time = t;
         return std::nullopt;
     }},
    {"CACHE_FLUSH_TIMER", true,
     [](ControllerSwitch& w) -> Outcome {
         // A number is stored in its plain form, so "007" is kept as "7".
         if (w.V == "DEFAULT") w.c.cacheFlushTimer = "DEFAULT";
         else if (parseInt(w.v, w.num) && w.num >= 1 && w.num <= 65535) w.c.cacheFlushTimer = std::to_string(w.num);
         else return w.run.err(kErrInvalidValue, "CACHE_FLUSH_TIMER must be DEFAULT or 1 to 65535");
         return std::nullopt;
     }},
    {"IDENTIFIER", true,
     [](ControllerSwitch& w) -> Outcome {
         if (!parseInt(w.v, w.num) || w.num > 9999) return w.run.err(kErrInvalidValue, "IDENTIFIER must be a number");
         w.c.commandLunIdentifier = std::to_string(w.num);
         return std::nullopt;
     }},
    {"NOIDENTIFIER", false, [](ControllerSwitch& w) -> Outcome { w.c.commandLunIdentifier.clear(); return std::nullopt; }},
    {"CACHE_POLICY", true,
     [](ControllerSwitch& w) -> Outcome {
         if (w.V != "A" && w.V != "B") return w.run.err(kErrInvalidValue, "CACHE_POLICY must be A or B");
         w.c.cachePolicy = w.V;
         return std::nullopt;
     }},
    {"NODE_ID", true, [](ControllerSwitch& w) -> Outcome { w.c.nodeId = w.V; return std::nullopt; }},
    {"PROMPT", true,
     [](ControllerSwitch& w) -> Outcome {
         // Taken from the value as typed, to keep its case. The quotes come off before the length
         // is tested, so they do not count toward the 24 characters and an empty pair of quotes is
         // refused.
         std::string p = w.v;
         if (p.size() >= 2 && p.front() == '"' && p.back() == '"') p = p.substr(1, p.size() - 2);
         if (p.empty() || p.size() > 24 || p.find('>') != std::string::npos)
             return w.run.err(kErrInvalidValue, "PROMPT must be 1 to 24 characters");
         w.c.prompt = p;
         return std::nullopt;
     }},
    {"SCSI_VERSION", true,
     [](ControllerSwitch& w) -> Outcome {
         if (w.V != "SCSI-2" && w.V != "SCSI-3")
             return w.run.err(kErrInvalidValue, "SCSI_VERSION must be SCSI-2 or SCSI-3");
         w.c.scsiVersion = w.V;
         return std::nullopt;
     }},
    {"MIRRORED_CACHE", false, setMirroredCache},
    {"NOMIRRORED_CACHE", false, setMirroredCache},
    {"REMOTE_COPY", true,
     [](ControllerSwitch& w) -> Outcome {
         if (!validSetName(w.v)) return w.run.err(kErrInvalidName, "Invalid remote copy node name " + w.v);
         // Kept aside for the pair, because the node name must be the same on both controllers,
         // and followed by a restart that still sends the reply.
         w.pair.remoteChange = true;
         w.pair.remoteNode = w.V;
         w.pair.restart = true;
         return std::nullopt;
     }},
    {"NOREMOTE_COPY", false,
     [](ControllerSwitch& w) -> Outcome {
         if (!w.s.remoteCopySets.empty()) return w.run.err(kErrRemoteCopy, "Delete the remote copy sets first");
         w.pair.remoteChange = true;
         w.pair.remoteNode.clear();
         w.pair.restart = true;
         return std::nullopt;
     }},
    {"TOPOLOGY", true,
     [](ControllerSwitch& w) -> Outcome {
         if (w.V != "FABRIC" && w.V != "LOOP_HARD" && w.V != "LOOP_SOFT" && w.V != "OFFLINE")
             return w.run.err(kErrInvalidValue, "Topology must be FABRIC, LOOP_HARD, LOOP_SOFT or OFFLINE");
         for (HostPort* hp : w.ports) {
             hp->topology = w.V;
             // The state follows from the setting at once: FABRIC gives "fabric up", OFFLINE gives
             // "offline", and both loop settings give "loop up".
             hp->topologyState = w.V == "FABRIC" ? "fabric up" : w.V == "OFFLINE" ? "offline" : "loop up";
         }
         return std::nullopt;
     }},
    {"AL_PA", true,
     [](ControllerSwitch& w) -> Outcome {
         for (HostPort* hp : w.ports) {
             hp->alpa = w.V;
             hp->alpaState = "not yet negotiated";
         }
         return std::nullopt;
     }},
    {"PROFILE", true,
     [](ControllerSwitch& w) -> Outcome {
         for (HostPort* hp : w.ports) hp->profile = w.V;
         return std::nullopt;
     }},
    // A QL port's or KXN host path's "ID=n" is its node; a parenthesized list is the SCSI
    // targets of the older family's one port.
    {"ID", true,
     [](ControllerSwitch& w) -> Outcome {
         // On other controllers a value without parentheses is a list too: "ID=5" sets the single
         // target 5, where a QL port would take 5 as its node.
         return (w.ql || w.singlePath) && w.v.find('(') == std::string::npos ? setQlNode(w) : setTargets(w);
     }},
    {"PREFERRED_ID", true, setTargets},
    {"PREF", true, setTargets},
    {"NOPREFERRED_ID", false,
     [](ControllerSwitch& w) -> Outcome {
         for (HostPort* hp : w.ports) hp->preferredTargets.clear();
         if (w.ql) w.c.pathsHandedOver = true;
         return std::nullopt;
     }},
    {"NOPREF", false,
     [](ControllerSwitch& w) -> Outcome {
         for (HostPort* hp : w.ports) hp->preferredTargets.clear();
         if (w.ql) w.c.pathsHandedOver = true;
         return std::nullopt;
     }},
    {"TRANSFER_RATE_REQUESTED", true,
     [](ControllerSwitch& w) -> Outcome {
         std::string rate = w.V;
         // "20MHZ" is cut to "20". The length test leaves a bare "MHZ" whole, which then fails as
         // an invalid rate.
         if (rate.size() > 3 && rate.substr(rate.size() - 3) == "MHZ") rate.resize(rate.size() - 3);
         if (rate != "ASYNCHRONOUS" && rate != "5" && rate != "10" && rate != "20" && rate != "40")
             return w.run.err(kErrInvalidValue, "TRANSFER_RATE_REQUESTED must be ASYNCHRONOUS, 5, 10, 20 or 40 MHZ");
         for (HostPort* hp : w.ports) hp->transferRate = rate;
         return std::nullopt;
     }},
    {"HOST_FUNCTION", true,
     [](ControllerSwitch& w) -> Outcome {
         std::vector<std::string> items = splitList(w.v);
         if (items.empty()) return w.run.err(kErrInvalidValue, "HOST_FUNCTION needs a mode");
         // Two items with a number first set the mode of one target. Other values set the mode of
         // the whole port from the last item and clear the modes of its single targets.
         if (items.size() == 2 && parseInt(items[0], w.num)) {
             // "(target,mode)": the mode of that target, on every port that has it.
             bool found = false;
             for (HostPort* hp : w.ports) {
                 for (std::size_t j = 0; j < hp->targets.size(); ++j) {
                     if (hp->targets[j] != w.num) continue;
                     // The list may be shorter than the targets, for instance after a whole-port
                     // mode cleared it. It must grow before it is indexed; the added entries are
                     // empty modes.
                     hp->hostFunctions.resize(hp->targets.size());
                     hp->hostFunctions[j] = upper(items[1]);
                     found = true;
                 }
             }
             if (!found) return w.run.err(kErrInvalidValue, "No host port has target " + items[0]);
         } else {
             for (HostPort* hp : w.ports) {
                 hp->hostFunctionMode = upper(items.back());
                 hp->hostFunctions.clear();
             }
         }
         return std::nullopt;
     }},
    {"MAX_NODES", true,
     [](ControllerSwitch& w) -> Outcome {
         if (!parseInt(w.v, w.num) || w.num < 2 || w.num > 126)
             return w.run.err(kErrInvalidValue, "Max Nodes must be 2 to 126");
         for (HostPort* hp : w.ports) {
             // Keeps the node limit above the host limit: with maximumHosts 8, the least accepted
             // value is 9. If the second port fails after the first was changed, only the working
             // copy holds that change and it is dropped.
             if (w.num <= hp->maximumHosts) return w.run.err(kErrMaxNodes, "Max Nodes must be greater than Max Hosts");
             hp->maximumNodes = static_cast<int>(w.num);
         }
         return std::nullopt;
     }},
    {"MAXIMUM_HOSTS", true,
     [](ControllerSwitch& w) -> Outcome {
         for (HostPort* hp : w.ports) {
             // The counterpart of the MAX_NODES test. Switches apply in the order typed, so
             // raising both needs MAX_NODES first: from 16 nodes, "MAXIMUM_HOSTS=20 MAX_NODES=32"
             // fails because 20 is above 15, while the reverse order passes.
             if (!parseInt(w.v, w.num) || w.num < 1 || w.num > hp->maximumNodes - 1)
                 return w.run.err(kErrMaxHosts, "Max Hosts must be from 1 to Max Nodes - 1");
             hp->maximumHosts = static_cast<int>(w.num);
         }
         return std::nullopt;
     }},
    {"COMMAND_CONSOLE_LUN", false, [](ControllerSwitch& w) -> Outcome { w.c.commandLun = true; return std::nullopt; }},
    {"NOCOMMAND_CONSOLE_LUN", false, [](ControllerSwitch& w) -> Outcome { w.c.commandLun = false; return std::nullopt; }},
    // The terminal's speed and parity change nothing the emulator shows.
    {"TERMINAL_SPEED", true, [](ControllerSwitch&) -> Outcome { return std::nullopt; }},
    {"TERMINAL_PARITY", true, [](ControllerSwitch&) -> Outcome { return std::nullopt; }},
    {"SCS_NODENAME", true,
     [](ControllerSwitch& w) -> Outcome {
         std::string name = w.V;
         if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
         // The name rule also demands a letter in front and would allow 9 characters; the second
         // test lowers that to 6. The quotes are already gone when the length is counted.
         if (!validSetName(name) || name.size() > 6)
             return w.run.err(kErrInvalidValue, "SCS_NODENAME must be 1 to 6 letters and digits");
         for (HostPort* hp : w.ports) hp->nodeName = name;
         return std::nullopt;
     }},
    {"QVTP_ALLOCATION_CLASS", true, setAllocationClassOfPorts},
    {"BRTP_ALLOCATION_CLASS", true, setAllocationClassOfPorts},
    // The one host path of a KXN controller; other host ports have no such switch.
    {"PATH", false, setHostPath},
    {"NOPATH", false, setHostPath},
    {"PATH_A", false, [](ControllerSwitch& w) -> Outcome { for (HostPort* hp : w.ports) hp->pathA = true; return std::nullopt; }},
    {"NOPATH_A", false, [](ControllerSwitch& w) -> Outcome { for (HostPort* hp : w.ports) hp->pathA = false; return std::nullopt; }},
    {"PATH_B", false, [](ControllerSwitch& w) -> Outcome { for (HostPort* hp : w.ports) hp->pathB = true; return std::nullopt; }},
    {"NOPATH_B", false, [](ControllerSwitch& w) -> Outcome { for (HostPort* hp : w.ports) hp->pathB = false; return std::nullopt; }},
    // Like multi-cluster, the 4K packets wait for a restart the user asks for: the controller
    // does not restart by itself.
    {"QL_4K_PACKET_CAPABILITY", false,
     [](ControllerSwitch& w) -> Outcome { for (HostPort* hp : w.ports) hp->packet4k = true; return std::nullopt; }},
    {"NOQL_4K_PACKET_CAPABILITY", false,
     [](ControllerSwitch& w) -> Outcome { for (HostPort* hp : w.ports) hp->packet4k = false; return std::nullopt; }},
    {"QL_ARBITRATION", true,
     [](ControllerSwitch& w) -> Outcome {
         const bool sync = w.V == "SYNCHRONOUS";
         if (!sync && w.V != "ASYNCHRONOUS")
             return w.run.err(kErrInvalidValue, "QL_ARBITRATION must be SYNCHRONOUS or ASYNCHRONOUS");
         for (HostPort* hp : w.ports) hp->arbitration = sync;
         return std::nullopt;
     }},
    {"REMOTE_DISK_COPY_DATA", false,
     [](ControllerSwitch& w) -> Outcome { for (HostPort* hp : w.ports) hp->remoteDiskCopyData = true; return std::nullopt; }},
    {"NOREMOTE_DISK_COPY_DATA", false,
     [](ControllerSwitch& w) -> Outcome { for (HostPort* hp : w.ports) hp->remoteDiskCopyData = false; return std::nullopt; }},
    {"MULTI_CLUSTER", false,
     [](ControllerSwitch& w) -> Outcome {
         // Recorded for the pair, so both controllers receive it, but `restart` is left alone.
         w.pair.clusterChange = true;
         w.pair.cluster = true;
         return std::nullopt;
     }},
    {"NOMULTI_CLUSTER", false,
     [](ControllerSwitch& w) -> Outcome {
         w.pair.clusterChange = true;
         w.pair.cluster = false;
         return std::nullopt;
     }},
};

const std::vector<const char*>& controllerSwitchNames() {
    // Built once, from the table itself, so the names offered for matching cannot drift from the
    // rows that apply them.
    static const std::vector<const char*> names = [] {
        std::vector<const char*> r;
        for (const ControllerSwitchRow& row : kControllerSwitches) r.push_back(row.name);
        return r;
    }();
    return names;
}

// The switch's host port (0 or 1) with the rest of its name, or -1 for a switch of both.
int portOf(const std::string& key, std::string& rest) {
    // The port part must be typed in full; only the rest may be shortened. "PORT_2_TOPOLOGY" gives
    // port 1 and "TOPOLOGY". In the NO form the "NO" moves to the rest, so "NOPORT_1_PATH_A" gives
    // port 0 and "NOPATH_A".
    if (key.rfind("PORT_1_", 0) == 0) { rest = key.substr(7); return 0; }
    if (key.rfind("PORT_2_", 0) == 0) { rest = key.substr(7); return 1; }
    if (key.rfind("NOPORT_1_", 0) == 0) { rest = "NO" + key.substr(9); return 0; }
    if (key.rfind("NOPORT_2_", 0) == 0) { rest = "NO" + key.substr(9); return 1; }
    rest = key;
    return -1;
}

}  // namespace

// Applies the switches of one command in order, all or none. With "PROMPT=X TIME=1" the prompt
// fits but the time does not, so the error returns and the old prompt stays too.
CliReply Run::setController(int slot, const std::vector<Arg>& args) {
    if (args.empty()) return err(kErrMissingParameter, "No switch given");
    // A copy, stored back only after the last switch has succeeded. The early returns in the loop
    // therefore need no undoing.
    Controller c = s.controllers[slot];
    PairChange pair;
    pair.mirror = c.mirroredCache;
    pair.remoteNode = c.remoteCopyNode;
    pair.cluster = c.multiCluster;
    const bool ql = hostPortKindOf(c.model) == HostPortKind::QL;
    const bool singlePath = hostPortKindOf(c.model) == HostPortKind::SinglePath;
    for (const Arg& a : args) {
        std::string rest;
        const int port = portOf(a.key, rest);
        const std::string k = canonOf(rest, controllerSwitchNames(), {});
        if (k.empty()) return err(kErrUnknownSwitch, "Unknown switch " + a.key);
        // A row is found for each name that gets this far, since the names come from the same
        // table; that is why it is used below without a null test.
        const ControllerSwitchRow* row = nullptr;
        for (const ControllerSwitchRow& r : kControllerSwitches)
            if (k == r.name) row = &r;
        if (row->takesValue && (!a.hasValue || a.value.empty())) return err(kErrMissingParameter, k + " needs a value");
        std::vector<HostPort*> ports;
        // The pointers lead into the copy `c`, so changes to a port are kept or dropped together
        // with the rest of the controller.
        if (port >= 0) ports.push_back(&c.ports[port]);
        else ports = {&c.ports[0], &c.ports[1]};
        const std::string V = upper(a.value);
        ControllerSwitch w{*this, s, c, ports, ql, singlePath, k, a.value, V, pair};
        if (Outcome failed = row->apply(w)) return *failed;
    }
    s.controllers[slot] = c;
    // Mirrored cache and remote copy are settings of the pair.
    const int count = s.controllerCount();
    // Has to follow the store above: `c` still holds the old pair settings, and storing it
    // afterwards would undo the new ones on this controller. Settings that no switch named are
    // left as they are.
    for (int k = 0; k < count; ++k) {
        if (pair.mirrorChange) s.controllers[k].mirroredCache = pair.mirror;
        if (pair.remoteChange) s.controllers[k].remoteCopyNode = pair.remoteNode;
        if (pair.clusterChange) s.controllers[k].multiCluster = pair.cluster;
    }
    // Tested before the plain restart, so a command that changes both mirrored cache and remote
    // copy gets no answer. A single controller restarts alone, a pair together.
    if (pair.noReply) return noAnswer(s.dual() ? CliAction::RestartBoth : CliAction::RestartThis);
    CliReply r = ok();
    if (pair.restart) r.action = s.dual() ? CliAction::RestartBoth : CliAction::RestartThis;
    return r;
}

}  // namespace cli

// The caller must pass the same dialogue object for each command of one session; with a fresh one,
// the answer to a PTLD menu would be run as a command.
CliReply runCliCommand(Subsystem& s, PtldDialogue& dialogue, int at, const std::string& command) {
    cli::Run run(s, dialogue, at, command);
    return run.go();
}

}  // namespace kxsim
