// The records of the field model. A record is a fixed sequence of named text fields in the
// order of its layout (field_tables.h), plus the counted lists the layout gives it. Values
// are text; numbers and counts are decimal text.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "window/model/field_layout.h"
#include "window/model/field_tables.h"

namespace kxwin {

// One named text field. A fresh pair has an empty name and an empty value.
struct CNameValuePair {
    std::string name;
    std::string value;

    bool operator==(const CNameValuePair&) const = default;
};

// A record over a layout: field names come from the layout, values are held here, and each
// group of parallel lists is held as rows (entry i of every list of the group is row i), so
// the lists of a group can never differ in length. A record with no list holds no rows.
//
// The count field of a group ("..._Num") is ordinary text that the parsers keep; it may
// differ from the number of rows where the layout's owner says so (a storage set without
// members counts "0" but owns one empty row). The layout must outlive the record; the
// reference layouts live for the process.
class CFieldRecord {
public:
    // Called with the layout's kind and the key when code reaches for a field or list the
    // layout does not have. In debug and test builds the default stops the program; in
    // others it does nothing. Returns the handler it replaces.
    using MissingFieldHandler = void (*)(std::string_view kind, std::string_view key);
    static MissingFieldHandler SetMissingFieldHandler(MissingFieldHandler handler);

    explicit CFieldRecord(const RecordLayout& layout);

    const RecordLayout& Layout() const { return *layout_; }

    // Fields by position.
    std::size_t FieldCount() const { return values_.size(); }
    std::string_view FieldName(std::size_t i) const;
    const std::string& Value(std::size_t i) const;
    void SetValue(std::size_t i, std::string_view value);
    CNameValuePair Pair(std::size_t i) const;

    // Fields by key (the field name; unnamed fields by their keys::). An unknown key reads as
    // empty and is not written; Set tells whether the field exists. Reaching for a field or
    // list the layout does not have is reported (see MissingFieldHandler): a family whose
    // table names a field otherwise must not read "" unnoticed. Has() asks without a report.
    [[nodiscard]] bool Has(std::string_view key) const { return layout_->indexOf(key) >= 0; }
    const std::string& Get(std::string_view key) const;
    bool Set(std::string_view key, std::string_view value);
    // Appends to a field's value.
    void Append(std::string_view key, std::string_view text);

    // Lists by group (the order of the layout's groups).
    std::size_t GroupCount() const { return groups_.size(); }
    [[nodiscard]] int GroupOf(std::string_view countKey) const { return layout_->groupOf(countKey); }
    std::size_t Rows(int group) const;
    const std::string& Cell(int group, std::size_t row, int list) const;
    void SetCell(int group, std::size_t row, int list, std::string_view value);
    // Appends one row; missing values are empty. Does not touch the count field.
    void AppendRow(int group, std::initializer_list<std::string_view> values);
    void ClearRows(int group);

    // Lists by list key ("Device_UsedBy", "Set_Member", keys::kRcTargetName ...).
    std::size_t ListLength(std::string_view listKey) const;
    const std::string& Entry(std::string_view listKey, std::size_t i) const;
    std::vector<std::string> List(std::string_view listKey) const;
    [[nodiscard]] bool HasList(std::string_view listKey) const { return layout_->listOf(listKey).first >= 0; }

    // The count field of a group read as a number (empty or not a number: 0).
    int CountValue(int group) const;

    bool operator==(const CFieldRecord& o) const;

private:
    int indexOrReport(std::string_view key) const;
    std::pair<int, int> listOrReport(std::string_view listKey) const;
    struct Group {
        std::size_t width = 0;
        std::vector<std::string> cells;  // row-major
        bool operator==(const Group&) const = default;
    };
    const RecordLayout* layout_;
    std::vector<std::string> values_;
    std::vector<Group> groups_;
};

class CControllerRecord : public CFieldRecord {
public:
    explicit CControllerRecord(const RecordLayout& layout)
        : CFieldRecord(layout) {}
};

class CDeviceRecord : public CFieldRecord {
public:
    explicit CDeviceRecord(const RecordLayout& layout)
        : CFieldRecord(layout) {}
};

class CStorageSetRecord : public CFieldRecord {
public:
    explicit CStorageSetRecord(const RecordLayout& layout)
        : CFieldRecord(layout) {}
};

class CUnitRecord : public CFieldRecord {
public:
    explicit CUnitRecord(const RecordLayout& layout)
        : CFieldRecord(layout) {}
};

class CHostConnectionRecord : public CFieldRecord {
public:
    explicit CHostConnectionRecord(const RecordLayout& layout)
        : CFieldRecord(layout) {}
};

// One target of a remote copy set: two pairs without names, the target's name and state.
struct CRemoteCopyTarget {
    CNameValuePair name;
    CNameValuePair state;
    bool operator==(const CRemoteCopyTarget&) const = default;
};

// A remote copy set keeps its target entries and "RC_Target_Num" together: the targets are
// only changed through SetTargets / ClearTargets, which write the count with them.
class CRemoteCopySetRecord : public CFieldRecord {
public:
    explicit CRemoteCopySetRecord(const RecordLayout& layout)
        : CFieldRecord(layout) {}

    std::size_t TargetCount() const;
    CRemoteCopyTarget Target(std::size_t i) const;
    void SetTargets(const std::vector<CRemoteCopyTarget>& targets);
    void ClearTargets();
};

// An association: an empty text, its name, four pairs and the member entries (each a
// member name and a second value that stays empty). "Assoc_Member_Num" is not kept: the
// members are counted by the list.
class CAssociationRecord : public CFieldRecord {
public:
    explicit CAssociationRecord(const RecordLayout& layout)
        : CFieldRecord(layout) {}

    const std::string& Name() const { return Get(keys::kAssocName); }
    std::size_t MemberCount() const;
    const std::string& Member(std::size_t i) const;
    void AddMember(std::string_view name);
};

}  // namespace kxwin
