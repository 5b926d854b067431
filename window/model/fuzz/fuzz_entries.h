// Entry points that run one reply through one parse operation and check the model that comes
// out. The libFuzzer targets call them, and so does a test that runs every seed once.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "window/model/subsystem_model.h"

namespace kxwin::fuzz {

struct Operation {
    std::string_view name;  // also the name of the fixture folder holding its seeds
    std::string_view command;
};

// The parse operations of a scan, in scan order.
std::span<const Operation> operations();
const Operation* findOperation(std::string_view name);

// What is wrong with a model after a parse; empty when nothing is.
std::string checkModel(const CSubsystemModel& model);

// Parses `reply` as the reply of the operation into a model that already holds a
// dual-controller pair (so the unit, connection and release-version parses have the values
// they read), then parses it once more, and returns what is wrong: a broken model or a second
// parse that gave another model. Empty when all is well.
std::string checkReply(const Operation& op, std::string_view reply);

// For a fuzzer: checkReply, aborting with the message when something is wrong.
int runOne(std::string_view operationName, const unsigned char* data, std::size_t size);

}  // namespace kxwin::fuzz
