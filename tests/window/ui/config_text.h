// A configuration file as the tests read it: its bytes, its lines without CR LF, the lists
// it holds against the counts in front of them, and the same file as the writer put it down
// before it followed the counts (an empty entry behind a storage set's zero count); and the
// benchmark's subsystem as a file of it can be loaded again.
#pragma once

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "sim/controller/large_subsystem.h"
#include "window/model/field_tables.h"
#include "window/model/subsystem_model.h"

namespace kxtest {

inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// One record of a file: the layout whose start pair begins it and the lines [from, to).
struct FileRecord {
    const kxwin::RecordLayout* layout;
    std::size_t from, to;
};

inline std::vector<FileRecord> recordsOf(const std::vector<std::string>& lines, const kxwin::ModelLayouts& layouts) {
    const kxwin::RecordLayout* kinds[] = {layouts.controller,     layouts.device,        layouts.storageSet,
                                          layouts.unit,           layouts.hostConnection, layouts.remoteCopySet};
    std::vector<FileRecord> records;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        for (const kxwin::RecordLayout* k : kinds) {
            if (!k || k->fileOrder().empty() || lines[i] != k->fileOrder().front().key) continue;
            if (!records.empty()) records.back().to = i;
            records.push_back({k, i, lines.size()});
            break;
        }
    }
    return records;
}

// Every list whose count differs from the entries written behind it, one line each ("" when
// every list holds the entries its count counts).
inline std::string listsOffTheirCounts(const std::string& text, const kxwin::ModelLayouts& layouts) {
    const std::vector<std::string> lines = linesOf(text);
    std::string out;
    for (const FileRecord& r : recordsOf(lines, layouts)) {
        for (const kxwin::FileItem& item : r.layout->fileOrder()) {
            if (item.kind != kxwin::FileItem::Kind::Rows) continue;
            const kxwin::ListGroupDef& g = r.layout->groups()[static_cast<std::size_t>(r.layout->groupOf(item.key))];
            std::size_t count = 0, entries = 0;
            for (std::size_t i = r.from; i + 1 < r.to; i += 2) {
                if (lines[i] == g.countKey)
                    std::from_chars(lines[i + 1].data(), lines[i + 1].data() + lines[i + 1].size(), count);
                if (lines[i] == g.lists[0].entryName) ++entries;
            }
            if (count != entries)
                out += lines[r.from + 1] + ": " + std::string(g.countKey) + " " + std::to_string(count) + ", " +
                       std::to_string(entries) + " entries\n";
        }
    }
    return out;
}

// The file with one empty entry behind every zero count of a storage set's lists, where the
// writer used to put the parser's placeholder row.
inline std::string withStrayEntries(const std::string& text, const kxwin::ModelLayouts& layouts) {
    const std::vector<std::string> lines = linesOf(text);
    std::string out;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        out += lines[i] + "\r\n" + lines[i + 1] + "\r\n";
        if (lines[i + 1] != "0") continue;
        for (const kxwin::ListGroupDef& g : layouts.storageSet->groups()) {
            if (lines[i] != g.countKey) continue;
            for (int l = 0; l < g.width; ++l) out += std::string(g.lists[static_cast<std::size_t>(l)].entryName) + "\r\n\r\n";
        }
    }
    return out;
}

// The benchmark's subsystem, its spare and failed sets included, with no container cut into
// more than the eight partitions the CLI makes (the units on the others go with them), and
// without remote copy; `s` then holds its storage.
inline void takeLoadableLargeStorage(kxsim::Subsystem& s) {
    kxsim::Subsystem large = kxsim::largeSubsystem();
    for (kxsim::StorageSet& set : large.sets)
        if (set.partitions.size() > 8) set.partitions.resize(8);
    // Nor concatenated sets, which the load does not make.
    std::erase_if(large.sets, [](const kxsim::StorageSet& set) { return set.type == "concatset"; });
    std::erase_if(large.units, [&](const kxsim::Unit& u) { return u.partition > 8 || !large.findSet(u.uses); });
    s.devices = large.devices;
    s.sets = large.sets;
    s.units = large.units;
    s.connections = large.connections;  // the units' access paths name them
    s.remoteCopySets.clear();
    s.associations.clear();
}

// A file opened for viewing shows the devices, storage sets and units that were saved.
inline void expectStorageAsSaved(const kxwin::CSubsystemModel& shown, const kxwin::CSubsystemModel& saved) {
    EXPECT_TRUE(shown.devices == saved.devices);
    EXPECT_TRUE(shown.storageSets == saved.storageSets);
    EXPECT_TRUE(shown.units == saved.units);
}

// The pair loses its configuration: no units, no sets but the spare and failed sets, and
// devices without partitions that wait for "run config".
inline void loseConfiguration(kxsim::Subsystem& s) {
    s.units.clear();
    s.sets.clear();
    s.spareset();
    s.failedset();
    for (kxsim::Device& d : s.devices) {
        d.configured = false;
        d.partitions.clear();
    }
}

}  // namespace kxtest
