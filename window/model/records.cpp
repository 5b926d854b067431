/*
 * Keeps a record's text values by position and finds those positions through the record's layout.
 * Construction sizes the values and the row groups from the layout, and the access methods then
 * change only texts and rows. Access by key goes through one lookup that reports an unknown name
 * to a handler shared by all records, and then falls back to an empty text or no write. Access by
 * position or group checks its range and stays silent. The remote copy and association records
 * build their lists on these group methods.
 */
#include "window/model/records.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace kxwin {

namespace {
// The getters return references, so their fallback has to be an object that outlives the call.
const std::string kEmpty;

void reportMissing(std::string_view kind, std::string_view key) {
#ifdef KX_FIELD_CHECKS
    // The views need not end in a null character, so their lengths are passed along with "%.*s".
    std::fprintf(stderr, "field record: the %.*s layout has no field or list \"%.*s\"\n",
                 static_cast<int>(kind.size()), kind.data(), static_cast<int>(key.size()),
                 key.data());
    std::abort();
#endif
}

CFieldRecord::MissingFieldHandler g_missingField = reportMissing;
}  // namespace

CFieldRecord::MissingFieldHandler CFieldRecord::SetMissingFieldHandler(MissingFieldHandler handler) {
    MissingFieldHandler old = g_missingField;
    // Null brings back the default, so the handler is never null and the lookups can call it
    // without a test. The value returned can be passed back in to undo the change.
    g_missingField = handler ? handler : reportMissing;
    return old;
}

// When the handler returns, the negative index still reaches the caller, which must test it before
// using it.
int CFieldRecord::indexOrReport(std::string_view key) const {
    const int i = layout_->indexOf(key);
    if (i < 0) g_missingField(layout_->kind(), key);
    return i;
}

// Gives the group and the list's place within it. Callers may pass a negative group on unchecked,
// because Rows answers 0 and Cell an empty text for it.
std::pair<int, int> CFieldRecord::listOrReport(std::string_view listKey) const {
    const std::pair<int, int> at = layout_->listOf(listKey);
    if (at.first < 0) g_missingField(layout_->kind(), listKey);
    return at;
}

// Only the layout's address is kept. Values start with the layout's initial texts; groups start
// without rows, and their widths are set here for every later row calculation.
CFieldRecord::CFieldRecord(const RecordLayout& layout) : layout_(&layout) {
    const auto fields = layout.fields();
    values_.reserve(fields.size());
    for (const FieldDef& f : fields) values_.emplace_back(f.initial);
    groups_.resize(layout.groups().size());
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        groups_[g].width = static_cast<std::size_t>(layout.groups()[g].width);
    }
}

std::string_view CFieldRecord::FieldName(std::size_t i) const {
    return i < values_.size() ? layout_->fields()[i].name : std::string_view{};
}

const std::string& CFieldRecord::Value(std::size_t i) const {
    return i < values_.size() ? values_[i] : kEmpty;
}

// A position past the end is ignored; the record never grows by a write.
void CFieldRecord::SetValue(std::size_t i, std::string_view value) {
    if (i < values_.size()) values_[i].assign(value);
}

CNameValuePair CFieldRecord::Pair(std::size_t i) const {
    return CNameValuePair{std::string(FieldName(i)), Value(i)};
}

const std::string& CFieldRecord::Get(std::string_view key) const {
    int i = indexOrReport(key);
    return i < 0 ? kEmpty : values_[static_cast<std::size_t>(i)];
}

bool CFieldRecord::Set(std::string_view key, std::string_view value) {
    int i = indexOrReport(key);
    if (i < 0) return false;
    values_[static_cast<std::size_t>(i)].assign(value);
    return true;
}

void CFieldRecord::Append(std::string_view key, std::string_view text) {
    int i = indexOrReport(key);
    if (i >= 0) values_[static_cast<std::size_t>(i)].append(text);
}

std::size_t CFieldRecord::Rows(int group) const {
    if (group < 0 || static_cast<std::size_t>(group) >= groups_.size()) return 0;
    const Group& g = groups_[static_cast<std::size_t>(group)];
    // Six cells at width 2 are three rows. A group of width 0 has no rows, and the test also keeps
    // the division from failing.
    return g.width == 0 ? 0 : g.cells.size() / g.width;
}

const std::string& CFieldRecord::Cell(int group, std::size_t row, int list) const {
    if (group < 0 || static_cast<std::size_t>(group) >= groups_.size() || list < 0) return kEmpty;
    const Group& g = groups_[static_cast<std::size_t>(group)];
    if (static_cast<std::size_t>(list) >= g.width || row >= Rows(group)) return kEmpty;
    // Cells lie row after row: at width 2, row 2 and list 1 give cell 2 * 2 + 1 = 5.
    return g.cells[row * g.width + static_cast<std::size_t>(list)];
}

void CFieldRecord::SetCell(int group, std::size_t row, int list, std::string_view value) {
    if (group < 0 || static_cast<std::size_t>(group) >= groups_.size() || list < 0) return;
    Group& g = groups_[static_cast<std::size_t>(group)];
    // Only existing rows can be written; new ones come from AppendRow.
    if (static_cast<std::size_t>(list) >= g.width || row >= Rows(group)) return;
    g.cells[row * g.width + static_cast<std::size_t>(list)].assign(value);
}

void CFieldRecord::AppendRow(int group, std::initializer_list<std::string_view> values) {
    if (group < 0 || static_cast<std::size_t>(group) >= groups_.size()) return;
    Group& g = groups_[static_cast<std::size_t>(group)];
    auto it = values.begin();
    // Adds exactly `width` cells whatever is passed: at width 2, one value is followed by an empty
    // cell, and a third value would be dropped. Rows and Cell rely on the cell count being a
    // multiple of the width.
    for (std::size_t l = 0; l < g.width; ++l) {
        g.cells.emplace_back(it != values.end() ? *it++ : std::string_view{});
    }
}

void CFieldRecord::ClearRows(int group) {
    if (group < 0 || static_cast<std::size_t>(group) >= groups_.size()) return;
    groups_[static_cast<std::size_t>(group)].cells.clear();
}

std::size_t CFieldRecord::ListLength(std::string_view listKey) const {
    return Rows(listOrReport(listKey).first);
}

const std::string& CFieldRecord::Entry(std::string_view listKey, std::size_t i) const {
    auto [g, l] = listOrReport(listKey);
    return Cell(g, i, l);
}

std::vector<std::string> CFieldRecord::List(std::string_view listKey) const {
    auto [g, l] = listOrReport(listKey);
    std::vector<std::string> out;
    for (std::size_t r = 0; r < Rows(g); ++r) out.push_back(Cell(g, r, l));
    return out;
}

int CFieldRecord::CountValue(int group) const {
    if (group < 0 || static_cast<std::size_t>(group) >= groups_.size()) return 0;
    const std::string& text = Get(layout_->groups()[static_cast<std::size_t>(group)].countKey);
    int n = 0;
    // Reads leading digits only, so "12 x" gives 12. Empty text, a leading blank, a number too
    // large for int and a negative number all give 0.
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    return ec == std::errc() && n > 0 ? n : 0;
}

bool CFieldRecord::operator==(const CFieldRecord& o) const {
    // Layouts are compared by address, so records over two separate layouts differ even if their
    // fields and values match.
    return layout_ == o.layout_ && values_ == o.values_ && groups_ == o.groups_;
}

std::size_t CRemoteCopySetRecord::TargetCount() const {
    return Rows(GroupOf("RC_Target_Num"));
}

CRemoteCopyTarget CRemoteCopySetRecord::Target(std::size_t i) const {
    int g = GroupOf("RC_Target_Num");
    // A position past the last target gives two empty pairs, as Cell answers with empty text.
    return CRemoteCopyTarget{{"", Cell(g, i, 0)}, {"", Cell(g, i, 1)}};
}

void CRemoteCopySetRecord::SetTargets(const std::vector<CRemoteCopyTarget>& targets) {
    int g = GroupOf("RC_Target_Num");
    // The old rows go first, since AppendRow only adds. The count is then written from the rows
    // really held, so an empty vector leaves "0".
    ClearRows(g);
    for (const auto& t : targets) AppendRow(g, {t.name.value, t.state.value});
    Set("RC_Target_Num", std::to_string(Rows(g)));
}

void CRemoteCopySetRecord::ClearTargets() {
    ClearRows(GroupOf("RC_Target_Num"));
    Set("RC_Target_Num", "0");
}

std::size_t CAssociationRecord::MemberCount() const {
    return Rows(GroupOf("Assoc_Member_Num"));
}

const std::string& CAssociationRecord::Member(std::size_t i) const {
    return Cell(GroupOf("Assoc_Member_Num"), i, 0);
}

void CAssociationRecord::AddMember(std::string_view name) {
    // The name goes into list 0, the one Member reads; repeated names are kept as separate rows.
    AppendRow(GroupOf("Assoc_Member_Num"), {name, {}});
}

}  // namespace kxwin
