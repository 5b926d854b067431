#include "window/model/config_file.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "platform/base/ascii_text.h"

namespace kxwin {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A count as the file writes it: decimal digits, empty for 0. Nothing for any other text.
std::optional<std::size_t> countOf(std::string_view text) {
    if (text.empty()) return 0;
    std::size_t n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

// ------------------------------------------------------------------------------ writing

void writeLine(std::string& out, std::string_view text) {
    // A value never holds a line break in the file: one would shift every pair behind it. A
    // carriage return alone breaks no line and is read back as it is.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool lineBreak = c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n');
        out += lineBreak ? ' ' : c;
    }
    out += kLineEnd;
}

void writePair(std::string& out, std::string_view name, std::string_view value) {
    writeLine(out, name);
    writeLine(out, value);
}

// A count field's value, never promising more rows than the record holds: the reader refuses
// such a file.
std::string countToWrite(const CFieldRecord& record, int group) {
    const std::string& value = record.Get(record.Layout().groups()[static_cast<std::size_t>(group)].countKey);
    const auto n = countOf(value);
    if (n && *n <= record.Rows(group)) return value;
    return std::to_string(record.Rows(group));
}

// The entries written are the ones the count pair counts: a reader that follows the counts
// would take an entry beyond them (the empty row a spare or failed set keeps while its count
// is 0) for the pairs behind it.
std::size_t entriesToWrite(const CFieldRecord& record, int group) {
    return countOf(countToWrite(record, group)).value_or(0);
}

void writeRecord(std::string& out, const CFieldRecord& record) {
    const RecordLayout& layout = record.Layout();
    for (const FileItem& item : layout.fileOrder()) {
        if (item.kind == FileItem::Kind::Rows) {
            const int g = layout.groupOf(item.key);
            const ListGroupDef& def = layout.groups()[static_cast<std::size_t>(g)];
            for (std::size_t r = 0; r < entriesToWrite(record, g); ++r) {
                for (int l = 0; l < def.width; ++l)
                    writePair(out, def.lists[static_cast<std::size_t>(l)].entryName, record.Cell(g, r, l));
            }
            continue;
        }
        if (item.kind == FileItem::Kind::Unnamed) {
            writePair(out, "", record.Get(item.key));
            continue;
        }
        const int g = layout.groupOf(item.key);
        writePair(out, item.key, g >= 0 ? countToWrite(record, g) : record.Get(item.key));
    }
}

template <class Records>
void writeAll(std::string& out, const Records& records) {
    for (const auto& r : records) writeRecord(out, r);
}

// ------------------------------------------------------------------------------ reading

struct Pair {
    std::string_view name;
    std::string_view value;
};

class FileReader {
public:
    explicit FileReader(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

    std::string why;

    // "line N: " for the value of the pair at the index (each pair is a name line and a value line).
    static std::string valueLine(std::size_t pair) { return "line " + std::to_string(2 * pair + 2) + ": "; }

    // The value of the first pair with this name, as a count: 0 when there is none; nothing
    // (and `why`) when the value is not a count.
    std::optional<std::size_t> ReadCount(std::string_view name) {
        for (std::size_t i = 0; i < pairs_.size(); ++i) {
            const Pair& p = pairs_[i];
            if (!platform::iequals(p.name, name)) continue;
            auto n = countOf(p.value);
            if (!n) why = valueLine(i) + std::string(name) + " is not a count: \"" + std::string(p.value) + "\"";
            return n;
        }
        return 0;
    }

    // The first `count` records starting with the layout's first file item; false (and `why`)
    // when the file holds fewer or one of them promises more list entries than it holds.
    template <class Record>
    bool ReadRecords(std::size_t count, const RecordLayout& layout, std::vector<Record>& out) {
        if (count == 0) return true;
        if (layout.fileOrder().empty()) {
            why = std::string("no file order for the ") + std::string(layout.kind()) + " records";
            return false;
        }
        const std::string_view start = layout.fileOrder().front().key;
        std::size_t at = 0;
        for (std::size_t i = 0; i < count; ++i) {
            at = FindFieldPosition(at, pairs_.size(), start);
            if (at == kNone) {
                why = PromiseBroken(count, i, layout);
                return false;
            }
            Record record(layout);
            if (!ReadRecord(record, at)) return false;
            out.push_back(std::move(record));
            // A record without the unnamed pairs its kind ends with comes from a family
            // without them: their search runs past the next record's start, so the records
            // behind it stay unread (a controller slot stays blank). The file must still hold
            // every record its header promises: one cut short is no other family's file.
            if (missingUnnamed_) {
                missingUnnamed_ = false;
                return HoldsRecords(count, i + 1, at, start, layout);
            }
            ++at;
        }
        return true;
    }

    template <class Record>
    bool ReadRecord(Record& record, std::size_t start) {
        const RecordLayout& layout = record.Layout();
        std::size_t end = start + 1;
        while (end < pairs_.size() && !platform::icontains(pairs_[end].name, CConfigFile::kRecordStartMark)) ++end;
        std::size_t unnamedFrom = start + 1;
        for (const FileItem& item : layout.fileOrder()) {
            if (item.kind == FileItem::Kind::WrittenOnly) {
                record.Set(item.key, "");
            } else if (item.kind == FileItem::Kind::Unnamed) {
                const std::size_t p = FindFieldPosition(unnamedFrom, end, "");
                if (p == kNone) {
                    missingUnnamed_ = true;
                } else {
                    record.Set(item.key, pairs_[p].value);
                    unnamedFrom = p + 1;
                }
            } else if (item.kind == FileItem::Kind::Pair) {
                const std::size_t p = FindFieldPosition(start, end, item.key);
                if (p != kNone) record.Set(item.key, pairs_[p].value);
            } else if (!ReadRows(record, layout.groupOf(item.key), start, end)) {
                return false;
            }
        }
        return true;
    }

private:
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

    static std::string PromiseBroken(std::size_t count, std::size_t held, const RecordLayout& layout) {
        return "the header promises " + std::to_string(count) + " " + std::string(layout.kind()) +
               " records, the file holds " + std::to_string(held);
    }

    // Whether the records from `held` up to `count` start after `at`; false (and `why`) when
    // the file ends first.
    bool HoldsRecords(std::size_t count, std::size_t held, std::size_t at, std::string_view start,
                      const RecordLayout& layout) {
        for (; held < count; ++held) {
            at = FindFieldPosition(at + 1, pairs_.size(), start);
            if (at == kNone) {
                why = PromiseBroken(count, held, layout);
                return false;
            }
        }
        return true;
    }

    // The first pair in [from, to) with this name (case ignored).
    std::size_t FindFieldPosition(std::size_t from, std::size_t to, std::string_view name) const {
        for (std::size_t i = from; i < to; ++i)
            if (platform::iequals(pairs_[i].name, name)) return i;
        return kNone;
    }

    // The entries of a group follow its count pair in order; each entry's pairs are looked
    // for from where the entry begins.
    bool ReadRows(CFieldRecord& record, int group, std::size_t start, std::size_t end) {
        const ListGroupDef& def = record.Layout().groups()[static_cast<std::size_t>(group)];
        record.ClearRows(group);
        const auto count = countOf(record.Get(def.countKey));
        const std::size_t countAt = FindFieldPosition(start, end, def.countKey);
        const std::string where = valueLine(countAt == kNone ? start : countAt);
        if (!count) {
            why = where + std::string(def.countKey) + " is not a count: \"" + record.Get(def.countKey) + "\"";
            return false;
        }
        std::size_t cursor = countAt == kNone ? start : countAt + 1;
        for (std::size_t r = 0; r < *count; ++r) {
            record.AppendRow(group, {});
            const std::size_t rowStart = cursor;
            for (int l = 0; l < def.width; ++l) {
                const std::string_view name = def.lists[static_cast<std::size_t>(l)].entryName;
                const std::size_t p = FindFieldPosition(rowStart, end, name);
                if (p == kNone) {
                    why = where + std::string(def.countKey) + " promises " + std::to_string(*count) + " entries, entry " +
                          std::to_string(r + 1) + " has no " + std::string(name);
                    return false;
                }
                record.SetCell(group, r, l, pairs_[p].value);
                cursor = std::max(cursor, p + 1);
            }
        }
        // The count is kept as the decimal number of entries read, so that it matches the rows
        // as after a scan: "03" becomes "3"; an empty count stays empty but for a group that
        // keeps its empty row, which counts "0".
        if (!record.Get(def.countKey).empty() || def.keepsEmptyRow)
            record.Set(def.countKey, std::to_string(*count));
        if (*count == 0 && def.keepsEmptyRow) record.AppendRow(group, {});
        return true;
    }

    std::vector<Pair> pairs_;
    bool missingUnnamed_ = false;
};

// The file's lines, each without its CR LF or LF.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

}  // namespace

std::string CConfigFile::Write(const CSubsystemModel& model) {
    std::vector<const CControllerRecord*> controllers;
    for (int i = 0; i < std::min(model.controllerCount, 2); ++i)
        if (model.controllers[static_cast<std::size_t>(i)]) controllers.push_back(&*model.controllers[static_cast<std::size_t>(i)]);

    std::string out;
    writePair(out, kControllerCount, std::to_string(controllers.size()));
    writePair(out, kDeviceCount, std::to_string(model.devices.size()));
    writePair(out, kSetCount, std::to_string(model.storageSets.size()));
    writePair(out, kUnitCount, std::to_string(model.units.size()));
    // A family whose controllers keep no host connections has no count for them.
    if (model.Layouts().hostConnection) writePair(out, kHostCount, std::to_string(model.hostConnections.size()));
    for (const CControllerRecord* c : controllers) writeRecord(out, *c);
    writeAll(out, model.devices);
    writeAll(out, model.storageSets);
    writeAll(out, model.units);
    writeAll(out, model.hostConnections);
    writeAll(out, model.remoteCopySets);
    return out;
}

CConfigFile::ReadResult CConfigFile::Read(std::string_view text, const ModelLayouts& layouts) {
    ReadResult result;
    auto refuse = [&result](Refusal refusal, std::string why) {
        result.refusal = refusal;
        result.why = std::move(why);
        result.model.reset();
        return std::move(result);
    };
    const std::vector<std::string_view> lines = linesOf(text);
    if (lines.empty()) return refuse(Refusal::WrongType, "the file is empty");
    if (!platform::icontains(lines.front(), kFirstLineMark))
        return refuse(Refusal::WrongType, "the first line is not the controller count");
    if (lines.size() % 2 != 0)
        return refuse(Refusal::Malformed, "the file ends inside a pair: line " + std::to_string(lines.size()) +
                                              " names a field without its value");

    std::vector<Pair> pairs;
    pairs.reserve(lines.size() / 2);
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) pairs.push_back({lines[i], lines[i + 1]});
    FileReader file(std::move(pairs));

    auto controllers = file.ReadCount(kControllerCount);
    auto devices = file.ReadCount(kDeviceCount);
    auto sets = file.ReadCount(kSetCount);
    auto units = file.ReadCount(kUnitCount);
    if (!controllers || !devices || !sets || !units) return refuse(Refusal::Malformed, file.why);
    if (*controllers < 1 || *controllers > 2)
        return refuse(Refusal::Malformed, "the controller count is " + std::to_string(*controllers));

    CSubsystemModel model(layouts);
    std::vector<CControllerRecord> read;
    if (!file.ReadRecords(*controllers, *layouts.controller, read) ||
        !file.ReadRecords(*devices, *layouts.device, model.devices) ||
        !file.ReadRecords(*sets, *layouts.storageSet, model.storageSets) ||
        !file.ReadRecords(*units, *layouts.unit, model.units))
        return refuse(Refusal::Malformed, file.why);
    model.controllerCount = static_cast<int>(read.size());
    for (std::size_t i = 0; i < 2; ++i) {
        if (i < read.size()) model.controllers[i] = std::move(read[i]);
        else model.controllers[i] = model.NewController();
    }
    result.model = std::move(model);
    return result;
}

void CConfigFile::TakeFileRecords(CSubsystemModel& current, CSubsystemModel&& fromFile) {
    current.controllerCount = fromFile.controllerCount;
    current.controllers = std::move(fromFile.controllers);
    current.devices = std::move(fromFile.devices);
    current.storageSets = std::move(fromFile.storageSets);
    current.units = std::move(fromFile.units);
}

}  // namespace kxwin
