// Shared by the model tests: fixture files, a full scan over them, whole-record expectations
// and a text picture of a model for failure messages.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "window/model/cli_reply_parser.h"

namespace kxtest {

// The text of fixtures/<operation>/<name>.txt.
std::string fixture(std::string_view operation, std::string_view name);
// Every fixture file of an operation, as (file name, text).
std::vector<std::pair<std::string, std::string>> fixturesOf(std::string_view operation);

// Line ends rewritten: every "\n" becomes "\r\n".
std::string withCrLf(std::string_view text);

// Runs the scan's parses over the fixtures named `name` (operations without such a file are
// skipped), in scan order.
void scanFixtures(kxwin::CCliReplyParser& parser, std::string_view name);

// Expected values of a record: the fields listed must hold these values, every other field
// its initial value; the groups listed (by count key) must hold these rows, every other group
// no rows.
struct RecordExpectation {
    std::vector<std::pair<std::string_view, std::string_view>> fields = {};
    std::vector<std::pair<std::string_view, std::vector<std::vector<std::string_view>>>> lists = {};
};
void expectRecord(const kxwin::CFieldRecord& record, const RecordExpectation& expected,
                  const std::string& what);

// A readable picture of the whole model.
std::string modelText(const kxwin::CSubsystemModel& model);

}  // namespace kxtest
