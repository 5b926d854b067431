/*
 * Answers key look-ups over a record kind's tables: fields through a hash index built at
 * construction, groups and lists by a scan in table order.
 */
#include "window/model/field_layout.h"

namespace kxwin {

// The spans and the index's keys only view the caller's tables, which must outlive the layout.
RecordLayout::RecordLayout(std::string_view kind, std::span<const FieldDef> fields,
                           std::span<const ListGroupDef> groups,
                           std::span<const FileItem> fileOrder)
    : kind_(kind), fields_(fields), groups_(groups), fileOrder_(fileOrder) {
    index_.reserve(fields.size() * 2);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // emplace keeps the first entry, so a repeated key resolves to its earliest field.
        index_.emplace(fields[i].key, static_cast<int>(i));
    }
}

int RecordLayout::indexOf(std::string_view key) const {
    auto it = index_.find(key);
    return it == index_.end() ? -1 : it->second;
}

int RecordLayout::groupOf(std::string_view countKey) const {
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        if (groups_[g].countKey == countKey) return static_cast<int>(g);
    }
    return -1;
}

std::pair<int, int> RecordLayout::listOf(std::string_view listKey) const {
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        // Slots from width on default to empty keys, which an empty listKey would match.
        for (int l = 0; l < groups_[g].width; ++l) {
            if (groups_[g].lists[static_cast<std::size_t>(l)].key == listKey) {
                return {static_cast<int>(g), l};
            }
        }
    }
    return {-1, -1};
}

}  // namespace kxwin
