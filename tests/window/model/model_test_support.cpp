/*
 * Feeds fixture files to the parser and compares or prints the records that come out. Files are
 * found below the directory in KX_MODEL_FIXTURES, one subdirectory for each operation. The check
 * and the text picture both walk a record's layout, not a list of names kept here, so a field
 * added to a layout is covered without a change in this code.
 */
#include "tests/window/model/model_test_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace kxtest {

namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR and LF as they are in the file, which matters because the parsers count
// line ends. A file that cannot be opened reads as empty text.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void recordText(std::ostringstream& out, const kxwin::CFieldRecord& r) {
    for (std::size_t i = 0; i < r.FieldCount(); ++i) {
        std::string_view key = r.Layout().fields()[i].key;
        out << "  " << key << " = \"" << r.Value(i) << "\"\n";
        for (std::size_t g = 0; g < r.GroupCount(); ++g) {
            // A group's rows are printed right below the field named by its afterKey, so the
            // picture follows the layout's order.
            if (r.Layout().groups()[g].afterKey != key) continue;
            for (std::size_t row = 0; row < r.Rows(static_cast<int>(g)); ++row) {
                out << "    [" << row << "]";
                for (int l = 0; l < r.Layout().groups()[g].width; ++l) {
                    out << " \"" << r.Cell(static_cast<int>(g), row, l) << "\"";
                }
                out << "\n";
            }
        }
    }
}

}  // namespace

std::string fixture(std::string_view operation, std::string_view name) {
    fs::path p = fs::path(KX_MODEL_FIXTURES) / operation / (std::string(name) + ".txt");
    // The failure is not fatal: the test goes on with an empty text, and later expectations may
    // fail as a result of it.
    if (!fs::exists(p)) ADD_FAILURE() << "no fixture " << p;
    return readAll(p);
}

std::vector<std::pair<std::string, std::string>> fixturesOf(std::string_view operation) {
    std::vector<std::pair<std::string, std::string>> out;
    fs::path dir = fs::path(KX_MODEL_FIXTURES) / operation;
    // A missing directory is no failure here; the caller gets an empty list and decides.
    if (!fs::is_directory(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.is_regular_file()) out.emplace_back(e.path().filename().string(), readAll(e.path()));
    }
    // A directory is walked in no specified order; sorting by file name makes runs and their
    // messages repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

std::string withCrLf(std::string_view text) {
    std::string out;
    for (char c : text) {
        // A "\n" that already has its "\r" would get a second one, so the text passed in should
        // have bare line feeds.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

void scanFixtures(kxwin::CCliReplyParser& p, std::string_view name) {
    // Tells a missing file from an empty one: a missing file skips the parse, an empty one is
    // still parsed.
    auto file = [&](std::string_view op) -> std::optional<std::string> {
        fs::path path = fs::path(KX_MODEL_FIXTURES) / op / (std::string(name) + ".txt");
        if (!fs::exists(path)) return std::nullopt;
        return readAll(path);
    };
    // The controllers come first because later parses depend on them: units are read only for a
    // family-59 "this" controller, and the release and the connection status also use the
    // controller records.
    if (auto t = file("sho_this")) p.ParseShowController("this", *t);
    if (auto t = file("sho_other")) p.ParseShowController("other", *t);
    if (auto t = file("release_version")) p.ParseReleaseVersion(*t);
    if (auto t = file("sho_connection")) p.ParseShowConnection(*t);
    if (auto t = file("sho_device")) p.ParseShowDevice(*t);
    if (auto t = file("sho_stor")) p.ParseShowStorage(*t);
    if (auto t = file("sho_unit")) p.ParseShowUnit(*t);
    if (auto t = file("show_remote")) p.ParseShowRemote(*t);
    if (auto t = file("show_association")) p.ParseShowAssociation(*t);
}

void expectRecord(const kxwin::CFieldRecord& r, const RecordExpectation& e,
                  const std::string& what) {
    const auto& layout = r.Layout();
    for (const auto& [key, value] : e.fields) {
        // Without this check a misspelled key would match no field in the loop below and its
        // expected value would never be compared.
        EXPECT_GE(layout.indexOf(key), 0) << what << ": no field " << key;
    }
    for (std::size_t i = 0; i < r.FieldCount(); ++i) {
        const auto& def = layout.fields()[i];
        // Starts from the layout's initial value, so a field the parser set by mistake shows up
        // even if the test does not list it.
        std::string_view want = def.initial;
        for (const auto& [key, value] : e.fields) {
            if (key == def.key) want = value;
        }
        EXPECT_EQ(r.Value(i), want) << what << ": " << def.key;
    }
    for (std::size_t g = 0; g < r.GroupCount(); ++g) {
        const auto countKey = layout.groups()[g].countKey;
        // Stays null for a group the test does not list, which then must have 0 rows.
        const std::vector<std::vector<std::string_view>>* rows = nullptr;
        for (const auto& [key, list] : e.lists) {
            if (key == countKey) rows = &list;
        }
        const std::size_t have = r.Rows(static_cast<int>(g));
        const std::size_t want = rows ? rows->size() : 0;
        EXPECT_EQ(have, want) << what << ": rows of " << countKey;
        // Stops at the shorter of the two lists: a wrong row count is reported once above and no
        // row outside either list is read.
        for (std::size_t row = 0; rows && row < std::min(have, want); ++row) {
            const auto& cells = (*rows)[row];
            for (int l = 0; l < layout.groups()[g].width; ++l) {
                // An expected row may be shorter than the group is wide; the cells left out must
                // be empty.
                std::string_view cell = static_cast<std::size_t>(l) < cells.size() ? cells[l] : "";
                EXPECT_EQ(r.Cell(static_cast<int>(g), row, l), cell)
                    << what << ": " << countKey << " row " << row << " list " << l;
            }
        }
    }
}

std::string modelText(const kxwin::CSubsystemModel& m) {
    std::ostringstream out;
    out << m.status.name << " = " << m.status.value << "\ncontrollers " << m.controllerCount
        << ", snapshots " << m.snapshotCount << "\n";
    for (int i = 0; i < 2; ++i) {
        // A slot stays empty until a controller reply has been parsed.
        if (!m.controllers[i]) continue;
        out << "controller " << i << "\n";
        recordText(out, *m.controllers[i]);
    }
    // The comma makes both the heading and the record one loop body; with a semicolon the record
    // would fall outside the loop.
    for (const auto& r : m.devices) out << "device\n", recordText(out, r);
    for (const auto& r : m.storageSets) out << "storage set\n", recordText(out, r);
    for (const auto& r : m.units) out << "unit\n", recordText(out, r);
    for (const auto& r : m.hostConnections) out << "host connection\n", recordText(out, r);
    for (const auto& r : m.remoteCopySets) out << "remote copy set\n", recordText(out, r);
    for (const auto& [name, r] : m.associations) out << "association " << name << "\n", recordText(out, r);
    return out.str();
}

}  // namespace kxtest
