// A record kind of a controller family is data: the names of its fields in order, their
// initial values, and the counted lists it owns. Records, parsers and the configuration file
// all work over a layout, so a family adds a table instead of a class.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <unordered_map>

namespace kxwin {

// One field. `name` is the field's name (also its configuration-file key); fields that
// carry no name have an empty `name` and are reached by their `key`, which is internal and
// never written anywhere. For named fields the key is the name.
struct FieldDef {
    std::string_view name;
    std::string_view key;
    std::string_view initial;
};

constexpr FieldDef named(std::string_view name, std::string_view initial = {}) {
    return FieldDef{name, name, initial};
}
constexpr FieldDef unnamed(std::string_view key, std::string_view initial = {}) {
    return FieldDef{{}, key, initial};
}

// One list of a group: its key, and the name the configuration file gives its entries
// (entries carry no name in the model).
struct ListDef {
    std::string_view key;
    std::string_view entryName;
};

// Parallel lists that grow and shrink together (entry i of each belongs together). They are
// counted by the field `countKey` and stand in record order right behind the field
// `afterKey`.
struct ListGroupDef {
    std::string_view countKey;
    std::string_view afterKey;
    std::array<ListDef, 3> lists{};
    int width = 0;
    // The record owns one empty row while the count says 0 (the parse leaves it so); the
    // configuration file's reader keeps that.
    bool keepsEmptyRow = false;
};

// One item of a record kind's order in the configuration file: a pair written and read by
// its field name, a pair written but read as empty (a value that is stale once saved), or
// the rows of the group counted by `key`, each row written list by list under the lists'
// entry names. A kind with no items is not in the file.
// An unnamed item is written with an empty name line and read from the record's empty-named
// pairs in their order (the first unnamed item from the first such pair, ...).
struct FileItem {
    enum class Kind { Pair, WrittenOnly, Rows, Unnamed };
    Kind kind;
    std::string_view key;
};
constexpr FileItem filePair(std::string_view name) { return {FileItem::Kind::Pair, name}; }
constexpr FileItem fileWrittenOnly(std::string_view name) {
    return {FileItem::Kind::WrittenOnly, name};
}
constexpr FileItem fileRows(std::string_view countKey) { return {FileItem::Kind::Rows, countKey}; }
constexpr FileItem fileUnnamed(std::string_view key) { return {FileItem::Kind::Unnamed, key}; }

class RecordLayout {
public:
    RecordLayout(std::string_view kind, std::span<const FieldDef> fields,
                 std::span<const ListGroupDef> groups, std::span<const FileItem> fileOrder = {});
    RecordLayout(const RecordLayout&) = delete;
    RecordLayout& operator=(const RecordLayout&) = delete;

    std::string_view kind() const { return kind_; }
    std::span<const FieldDef> fields() const { return fields_; }
    std::span<const ListGroupDef> groups() const { return groups_; }
    // The record's order in the configuration file; its first item starts a record there.
    std::span<const FileItem> fileOrder() const { return fileOrder_; }

    // Index of the field with this key, -1 when the layout has none.
    [[nodiscard]] int indexOf(std::string_view key) const;
    // Index of the group counted by this field, -1 when there is none.
    [[nodiscard]] int groupOf(std::string_view countKey) const;
    // Group and position within the group of the list with this key; group -1 when none.
    [[nodiscard]] std::pair<int, int> listOf(std::string_view listKey) const;

private:
    std::string_view kind_;
    std::span<const FieldDef> fields_;
    std::span<const ListGroupDef> groups_;
    std::span<const FileItem> fileOrder_;
    std::unordered_map<std::string_view, int> index_;
};

}  // namespace kxwin
