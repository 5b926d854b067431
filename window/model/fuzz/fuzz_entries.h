// Entry points that run one reply through one parse operation and check the model that comes
// out. The libFuzzer targets call them, and so does a test that runs every seed once.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "window/model/cli_reply_parser.h"
#include "window/model/subsystem_model.h"

namespace kxwin::fuzz {

struct Operation {
    std::string_view name;  // also the name of the fixture folder holding its seeds
    std::string_view command;
    // Its reply's layout follows the family of the controller the connection goes through,
    // so a reply is read against every pair of the program's family.
    bool followsThePairsFamily = false;
};

// A dual-controller pair, by its "sho this" and "sho other" replies.
struct Pair {
    std::string_view thisReply;
    std::string_view otherReply;
};

// What a family's parse leaves in a model.
struct ModelRules {
    // The most IDs a host port's target list holds.
    std::size_t maxTargets = 8;
    // Every storage set owns a row of each of its lists, an empty one when the count is 0.
    bool setsOwnTheirLists = true;
};

// A window program's reply parser and the pairs a reply is read against: the first the
// program's own family, the others families whose replies it also reads.
struct Family {
    std::unique_ptr<CCliReplyParser> (*makeParser)();
    std::span<const Pair> pairs;
    ModelRules rules;
};

// Kxr59Window's parser and a KXR59 pair.
const Family& kxr59Family();

// The family of a fuzz program; each family's fuzz targets link its own.
const Family& fuzzFamily();

// The parse operations of a scan, in scan order.
std::span<const Operation> operations();
const Operation* findOperation(std::string_view name);

// What is wrong with a model after a parse; empty when nothing is.
std::string checkModel(const CSubsystemModel& model, const ModelRules& rules = {});

// Parses `reply` as the reply of the operation into a model that already holds a
// dual-controller pair of the family (so the unit, connection and release-version parses have
// the values they read), then parses it once more, and returns what is wrong: a broken model
// or a second parse that gave another model. Empty when all is well.
std::string checkReply(const Family& family, const Operation& op, std::string_view reply);
// The same with Kxr59Window's parser.
std::string checkReply(const Operation& op, std::string_view reply);

// For a fuzzer: checkReply, aborting with the message when something is wrong.
int runOne(std::string_view operationName, const unsigned char* data, std::size_t size);

}  // namespace kxwin::fuzz
