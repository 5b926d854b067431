// The controller's command-line interface: one command in, one reply text out, the
// subsystem changed on the way. Show commands are answered by the controller family's
// renderer; change commands check their input and refuse a bad one with "Error nnnn: ..."
// and no change. ControllerPair runs it under its lock.
#pragma once
#include <string>
#include <vector>

#include "sim/controller/subsystem.h"

namespace kxsim {

// Error numbers of the refusals. Those the window programs and the agent react to keep
// their meaning: 1020 chunk size, 4150 units that cannot be run down, 4240/4400 host
// limits, 9070 a set that still has partitions, 9130 a unit a host holds online, 9260 a
// container that still has partitions, 9520 a remote disk in a stripeset.
enum CliError : int {
    kErrInvalidCommand = 1000,
    kErrUnknownSwitch = 1010,
    kErrChunksize = 1020,
    kErrMissingParameter = 1030,
    kErrInvalidValue = 1040,
    kErrNameInUse = 2010,
    kErrNotFound = 2020,
    kErrInUse = 2030,
    kErrMemberCount = 2040,
    kErrInvalidName = 2050,
    kErrPartition = 2060,
    kErrRemoteCopy = 2080,
    kErrNotAllowed = 2090,
    kErrOtherController = 3000,
    kErrRundown = 4150,
    kErrMaxNodes = 4240,
    kErrMaxHosts = 4400,
    kErrSetPartitions = 9070,
    kErrUnitOnline = 9130,
    kErrInitPartitions = 9260,
    kErrRemoteInStripeset = 9520,
};

// The code-load utility's dialogue, one per controller; it lives between commands.
struct PtldDialogue {
    enum class Stage { Off, Main, PatchMenu, PatchConfirm, PatchLines, LoadMenu, LoadConfirm };
    Stage stage = Stage::Off;
    std::vector<std::string> lines;  // patch lines entered so far
    bool bad = false;                // a line was refused; "0" leaves without installing
};

// What a command asks of the controller besides its reply.
enum class CliAction { None, RestartThis, RestartOther, RestartBoth, ShutdownThis, ShutdownOther };

struct CliReply {
    std::string text;           // the whole reply, prompt included; empty when none comes
    bool answered = true;       // false: the controller sends nothing (it restarts)
    CliAction action = CliAction::None;
};

// Runs one command on the controller in slot `at` (which must be running).
CliReply runCliCommand(Subsystem& s, PtldDialogue& dialogue, int at, const std::string& command);

// Splits a command into words, joining "key = value", "key= value" and "key =value" into
// one "key=value" word and keeping a parenthesised list such as "(0, 1, 4)" in one word.
std::vector<std::string> splitCommandWords(const std::string& command);

}  // namespace kxsim
