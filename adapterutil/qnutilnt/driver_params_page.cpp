/*
 * Shows an adapter's driver parameters in a list and lets the user change them, either as the
 * driver reports them or as the raw "name=value;" text in the registry. The constructor asks the
 * driver once for its full parameter table; the answer, kept in table_, decides whether later
 * reads fetch that table or one summary at a time. The mode lives in the view, and Fill rebuilds
 * the list from it. A double click opens a dialog, and a change that is carried out goes to the
 * driver, the registry or both before Fill reads everything again. Registry texts exist twice, for
 * all adapters and for one.
 */
#include "adapterutil/qnutilnt/driver_params_page.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <span>

#include "adapterutil/qnutilnt/qnutilnt_app.h"
#include "adapterutil/qnutilnt/qnutilnt_dialogs.h"
#include "adapterutil/qnutilnt/qnutilnt_ids.h"
#include "platform/registry/registry.h"
#include "platform/base/ascii_text.h"

namespace qnutilnt {

namespace ui = platform::ui;
namespace reg = platform::registry;

namespace {

// Counts the terminator, so a longer service name is cut to 255 characters.
constexpr std::size_t kServiceNameBytes = 256;
// Bounds the parameter counts and indexes used with the driver's buffers, whatever count the
// driver reports.
constexpr std::size_t kMaxNames = 64;

// The value of the item, with a found flag (a value of 0xFFFFFFFF is a value here).
std::optional<std::uint32_t> findParam(std::string& text, std::string& name) {
    // Both strings are lowered in place, which makes the search case-blind but changes the
    // caller's strings. Callers that need the originals pass copies.
    text = platform::asciiLowered(text);
    name = platform::asciiLowered(name);
    if (name.size() > text.size()) return std::nullopt;
    std::size_t at = 0;
    const std::size_t end = text.size();
    auto blanks = [&] {
        while (at < end && (text[at] == ' ' || text[at] == '\t')) ++at;
    };
    // Moves just past the next semicolon; false means that no further item exists.
    auto nextItem = [&] {
        const std::size_t semi = text.find(';', at);
        if (semi == std::string::npos) return false;
        at = semi + 1;
        return true;
    };
    for (;;) {
        blanks();
        if (at >= end) return std::nullopt;
        // Names are compared only at the start of an item, so a name inside a value or in the
        // middle of another name does not match.
        if (text.compare(at, name.size(), name) != 0) {
            if (!nextItem()) return std::nullopt;
            continue;
        }
        at += name.size();
        blanks();
        // The name must be followed by "=", which rejects mere prefixes. Looking for "link" in
        // "link-speed=2; link=1" matches the first four letters, meets "-", goes on to the next
        // item and returns 1.
        if (at >= end || text[at] != '=') {
            if (!nextItem()) return std::nullopt;
            continue;
        }
        ++at;
        blanks();
        // An item with an empty value counts as not set, and the search goes on: "a=; a=5" gives
        // 5.
        if (at < end && text[at] == ';') {
            ++at;
            continue;
        }
        std::uint32_t value = 0;
        // The text is already in lower case, so "0X" is recognised too. "0x1F" is read as 1 * 16 +
        // 15 = 31; without the prefix the digits are decimal.
        const bool hex = at + 1 < end && text[at] == '0' && text[at + 1] == 'x';
        if (hex) at += 2;
        for (; at < end; ++at) {
            const char c = text[at];
            if (c == ' ' || c == '\t' || c == ';') break;
            if (c >= '0' && c <= '9') value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(c - '0');
            else if (hex && c >= 'a' && c <= 'f') value = value * 16 + static_cast<std::uint32_t>(c - 'a' + 10);
            else return std::nullopt;
        }
        return value;
    }
}

template <class... A>
std::string fmt(const char* f, A... a) {
    char b[64];
    std::snprintf(b, sizeof b, f, a...);
    return b;
}

// A flag without a word of its own is shown as its number.
std::string dynamicText(int flag) {
    switch (flag) {
    case 0: return "Reboot";
    case 1: return "Yes";
    case 2: return "Restart";
    default: return std::to_string(flag);
    }
}

// The field may be full to its last byte with no terminator, so the length is bounded by n.
std::string fixedText(const std::uint8_t* p, std::size_t n) {
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n));
}

// A summary has no flags and no description. Those members keep their defaults unless ReadTable
// fills them from the larger table entry.
ParamRow rowOf(const fcadapter::control::ParamSummaryEntry& e) {
    ParamRow r;
    r.name = std::string(e.name, strnlen(e.name, sizeof e.name));
    r.minimum = e.minimum.get();
    r.maximum = e.maximum.get();
    r.defaultValue = e.defaultValue.get();
    r.current = e.current.get();
    return r;
}

// Decides whether the driver is asked for all its parameters. Filling the list and looking up a
// clicked row must pass the same answer, or row numbers would point at other parameters.
bool diagnostic() {
    auto* app = CQnutilntApp::instance();
    return app && app->diagnostic();
}

// Writes the text with the type the value has, a plain string when it has none.
int writeText(reg::Key& key, const std::string& text) {
    reg::Value old;
    reg::ValueType type = reg::ValueType::string;
    // Only an expandable string keeps its type. A missing or unreadable value, or one of another
    // type, is written as a plain string.
    if (key.readValue("DriverParameter", old) == 0 && old.type == reg::ValueType::expandString) type = old.type;
    return key.writeValue("DriverParameter", reg::Value::ofString(text, type));
}

}  // namespace

// Finds the service through the SCSI device map: port 2 leads to the key "Scsi Port 2", whose
// Driver value names the service. Returns 1 on success; on 0 the name is left unchanged.
int ReadDriverServiceName(std::string& name) {
    const int port = qnutil::FirstPortNumber();
    if (port < 0) return 0;
    reg::Key key;
    if (reg::Key::open(reg::Root::localMachine, "hardware\\devicemap\\Scsi\\Scsi Port " + std::to_string(port), key) != 0)
        return 0;
    std::string value;
    if (key.readString("Driver", value) != 0) return 0;
    if (value.size() >= kServiceNameBytes) value.resize(kServiceNameBytes - 1);
    if (value.empty()) return 0;
    name = value;
    return 1;
}

// The global key ends in "Device", the one for adapter 0 in "Device0".
std::string ParamKeyPath(const std::string& service, bool global, int adapter) {
    std::string path = "System\\CurrentControlSet\\Services\\" + service + "\\Parameters\\Device";
    if (!global) path += std::to_string(adapter);
    return path;
}

std::uint32_t FindParamValue(std::string& text, std::string& name) {
    // A value equal to kParamAbsent cannot be told from a missing one here; code in this file that
    // must know uses findParam.
    return findParam(text, name).value_or(kParamAbsent);
}

// ---- the page ----

CDriverParamsPage::CDriverParamsPage(CQnutilntView& view, int adapter, std::string revision)
    : CQnutilntPage(IDD_DRIVER_PARAMS_PAGE, view, adapter), revision_(std::move(revision)) {
    // Only the result of this call matters; the buffer is dropped. A driver that does not answer
    // is handled through single summaries for as long as the page exists.
    std::array<std::uint8_t, qnutil::kParamListBytes> buf{};
    table_ = qnutil::ReturnExtendedRegValues(buf, qnutil::AdapterHandle(adapter), diagnostic()) == 0;
    images_.create("driver parameters", 16, 16);
    // The order matters, as the image index is a bit mask: 0 for set nowhere, 1 for global, 2 for
    // this adapter, 3 for both.
    for (int icon : {146, 144, 145, 147}) images_.addIcon(icon);
    onNotify(IDC_PARAM_LIST, ui::NM_CLICK, &CDriverParamsPage::OnClick);
    onNotify(IDC_PARAM_LIST, ui::NM_DBLCLK, &CDriverParamsPage::OnDoubleClick);
    onClicked(IDC_PARAMS_MODE, &CDriverParamsPage::OnModeChange);
    onClicked(IDC_REGISTRY_MODE, &CDriverParamsPage::OnModeChange);
    onClicked(IDC_DEFAULTS, &CDriverParamsPage::OnDefaults);
}

bool CDriverParamsPage::OnInitDialog() {
    setItemText(IDC_DRIVER_REVISION, revision_);
    // The mode comes from the view, so a new page opens in the mode last chosen. Fill looks at the
    // view too, not at the buttons.
    checkRadioButton(IDC_PARAMS_MODE, IDC_REGISTRY_MODE, view_.paramsMode ? IDC_REGISTRY_MODE : IDC_PARAMS_MODE);
    listView(IDC_PARAM_LIST).setImageList(&images_, ui::ListView::kSmallImages);
    FitList(IDC_PARAM_LIST, 50);
    Fill();
    return true;
}

void CDriverParamsPage::OnDestroy() {
    // Descriptions are put in the status bar only with the full table, so only then is there
    // something to clear.
    if (table_)
        if (CMainFrame* f = MainFrame()) f->SetStatusText("");
}

void CDriverParamsPage::OnSize(int, int) { FitList(IDC_PARAM_LIST, 50); }

// Answers 0 with the text, 1 when the service name or the key cannot be had, and 2 when the value
// is unreadable or too long. The text is empty for 1 and 2; FillRegistry and ModifyRegistry tell
// the cases apart by the number.
int CDriverParamsPage::ReadText(bool global, std::string& text) {
    text.clear();
    std::string service;
    if (!ReadDriverServiceName(service)) return 1;
    reg::Key key;
    if (reg::Key::open(reg::Root::localMachine, ParamKeyPath(service, global, adapter_), key) != 0) return 1;
    std::string value;
    // The added 1 is the terminator, which must fit in the parameter buffer as well.
    if (key.readString("DriverParameter", value) != 0 || value.size() + 1 > qnutil::kParamTextBytes) return 2;
    text = value;
    return 0;
}

bool CDriverParamsPage::ReadTable(std::vector<ParamRow>& rows, bool all) {
    rows.clear();
    std::array<std::uint8_t, qnutil::kParamListBytes> buf{};
    if (qnutil::ReturnExtendedRegValues(buf, qnutil::AdapterHandle(adapter_), all) != 0) return false;
    namespace ctl = fcadapter::control;
    // The count is the driver's own; it is capped before it is used to step through the buffer.
    const std::size_t count = std::min<std::size_t>(platform::readWire<ctl::ListHead>(buf).count.get(), kMaxNames);
    for (std::size_t i = 0; i < count; ++i) {
        const auto e = platform::readWire<ctl::DriverParamEntry>(
            ctl::entryAt<ctl::DriverParamEntry>(buf, sizeof(ctl::ListHead), i));
        ParamRow r = rowOf(e.summary);
        r.offered = e.firstFlag.get();
        r.dynamic = e.secondFlag.get();
        r.description = fixedText(reinterpret_cast<const std::uint8_t*>(e.description), sizeof e.description);
        rows.push_back(std::move(r));
    }
    return true;
}

namespace {
// Fetches one parameter. The index goes out in the head, and the answer returns in the same buffer
// with the entry at position index, not at the front. The driver's count is passed on only when
// the request succeeds.
std::optional<ParamRow> summaryOf(int adapter, std::uint32_t index, std::uint32_t* count = nullptr) {
    namespace ctl = fcadapter::control;
    std::array<std::uint8_t, qnutil::kParamSummaryBytes> buf{};
    ctl::GetParameterHead head;
    head.index.set(index);
    platform::writeWire(std::span(buf), head);
    if (index >= kMaxNames || qnutil::GetParamSummary(qnutil::AdapterHandle(adapter), buf) != 0) return std::nullopt;
    if (count) *count = platform::readWire<ctl::GetParameterHead>(buf).count.get();
    return rowOf(platform::readWire<ctl::ParamSummaryEntry>(ctl::entryAt<ctl::ParamSummaryEntry>(buf, sizeof head, index)));
}
}  // namespace

std::vector<ParamRow> CDriverParamsPage::ReadSummaries() {
    std::vector<ParamRow> rows;
    std::uint32_t count = kMaxNames;
    bool counted = false;
    for (std::uint32_t i = 0; i < count && i < kMaxNames; ++i) {
        std::uint32_t driverCount = 0;
        auto r = summaryOf(adapter_, i, &driverCount);
        if (!r) continue;
        // The first answer replaces the provisional limit of 64 by the driver's count: with 12
        // parameters the loop ends after index 11.
        if (!counted) {
            count = driverCount;
            counted = true;
        }
        rows.push_back(std::move(*r));
    }
    return rows;
}

// The columns are dropped along with the rows because the two modes, and the two kinds of
// parameter list, have different ones.
void CDriverParamsPage::Fill() {
    auto& list = listView(IDC_PARAM_LIST);
    list.deleteAllItems();
    while (list.columnCount() > 0) list.deleteColumn(0);
    if (view_.paramsMode == 0) FillParameters(list);
    else FillRegistry(list);
}

void CDriverParamsPage::FillParameters(ui::ListView& list) {
    std::vector<ParamRow> rows;
    // Summaries carry no dynamic flag, so that column exists only with the full table. The widths
    // of either layout add up to 100.
    if (table_) {
        SetColumns(list, {{"Parameter", 25}, {"Current", 15}, {"Minimum", 15}, {"Maximum", 15}, {"Default", 15}, {"Dynamic", 15}});
    } else {
        SetColumns(list, {{"Parameter", 20}, {"Current", 20}, {"Minimum", 20}, {"Maximum", 20}, {"Default", 20}});
    }
    std::string globalText, adapterText;
    // The results can be ignored: a text that could not be read is empty, so no name is found in
    // it and no icon bit is set.
    ReadText(true, globalText);
    ReadText(false, adapterText);
    if (table_) {
        if (!ReadTable(rows, diagnostic())) return;
    } else {
        rows = ReadSummaries();
    }
    for (const ParamRow& r : rows) {
        // Fresh copies for each row, since findParam lowers its arguments and the name is still
        // needed as the driver spells it.
        std::string g = globalText, a = adapterText, n1 = r.name, n2 = r.name;
        const int icon = (findParam(g, n1) ? 1 : 0) | (findParam(a, n2) ? 2 : 0);
        const int row = list.insertItem(list.itemCount(), r.name, icon);
        list.setItemText(row, 1, fmt("0x%X", r.current));
        list.setItemText(row, 2, fmt("0x%X", r.minimum));
        list.setItemText(row, 3, fmt("0x%X", r.maximum));
        list.setItemText(row, 4, fmt("0x%X", r.defaultValue));
        if (table_) list.setItemText(row, 5, dynamicText(r.dynamic));
    }
}

void CDriverParamsPage::FillRegistry(ui::ListView& list) {
    SetColumns(list, {{"Key", 20}, {"Value", 80}});
    // Row 0 is the global text and row 1 the adapter's. Every outcome adds exactly one row,
    // because ModifyRegistry tells the two apart by row number alone.
    for (int row = 0; row < 2; ++row) {
        const bool global = row == 0;
        const std::string name = global ? "Device" : "Device" + std::to_string(adapter_);
        std::string text;
        switch (ReadText(global, text)) {
        case 1: AddRow(list, name, "Registry Key Does Not Exist", global ? 1 : 2); break;
        case 2: AddRow(list, "Error", "Error Reading Registry Value"); break;
        default: AddRow(list, name, text, global ? 1 : 2); break;
        }
    }
}

void CDriverParamsPage::OnClick(ui::Notification& n) {
    if (view_.paramsMode != 0 || !table_ || n.item < 0) return;
    std::vector<ParamRow> rows;
    // The table is read anew on each click and may be shorter than the list on screen, hence the
    // range check.
    if (!ReadTable(rows, diagnostic()) || n.item >= static_cast<int>(rows.size())) return;
    if (CMainFrame* f = MainFrame()) f->SetStatusText(rows[static_cast<std::size_t>(n.item)].description);
}

void CDriverParamsPage::OnDoubleClick(ui::Notification& n) {
    // A negative item means that the double click hit no row.
    if (n.item < 0) return;
    if (view_.paramsMode == 0) ModifyParameter(n.item);
    else ModifyRegistry(n.item);
}

void CDriverParamsPage::OnModeChange() {
    view_.paramsMode = checkedRadioButton(IDC_PARAMS_MODE, IDC_REGISTRY_MODE) == IDC_REGISTRY_MODE ? 1 : 0;
    // In registry mode clicks no longer update the description, so the old one would stay in the
    // status bar.
    if (view_.paramsMode == 1 && table_)
        if (CMainFrame* f = MainFrame()) f->SetStatusText("");
    Fill();
}

void CDriverParamsPage::ModifyParameter(int row) {
    std::optional<ParamRow> entry;
    if (table_) {
        std::vector<ParamRow> rows;
        if (ReadTable(rows, diagnostic()) && row < static_cast<int>(rows.size())) entry = rows[static_cast<std::size_t>(row)];
    } else {
        entry = summaryOf(adapter_, static_cast<std::uint32_t>(row));
    }
    if (!entry) return;
    CModifyParamDlg dlg(*entry, table_);
    if (dlg.DoModal() != ui::IDOK || dlg.newValue.empty()) return;
    // Builds one item in the registry's own syntax, such as "depth=0x20;", so that the same text
    // serves both the merge and the driver.
    const std::string item = entry->name + "=" + dlg.newValue + ";";
    if (dlg.permanent) MergeRegistryParams(item, dlg.global);
    qnutil::SetDriverParams(item, qnutil::AdapterHandle(adapter_));
    // Reading everything again shows the value the driver now reports, not the one that was typed.
    Fill();
}

void CDriverParamsPage::ModifyRegistry(int row) {
    const bool global = row == 0;
    std::string text;
    // Only a missing key leads to the question. With an unreadable value (2) the editor opens with
    // an empty text, and OK writes over what was there.
    if (ReadText(global, text) == 1) {
        CCreateKeyDlg ask("The Registry Entry Does Not Exist.", "Would You Like To Create It?");
        if (ask.DoModal() != ui::IDOK) return;
        text.clear();
    }
    CModifyRegistryDlg dlg(text);
    if (dlg.DoModal() != ui::IDOK) return;
    WriteRegistryParams(dlg.text, global);
    Fill();
}

void CDriverParamsPage::OnDefaults() {
    CCreateKeyDlg ask("Are you sure you want to set", "all registry values to defaults?");
    if (ask.DoModal() != ui::IDOK) return;
    // The texts are emptied, not the keys removed: with no items left, nothing overrides a
    // default. The running driver is not told here.
    WriteRegistryParams("", true);
    WriteRegistryParams("", false);
    Fill();
}

void CDriverParamsPage::WriteRegistryParams(const std::string& text, bool global) {
    std::string service;
    if (!ReadDriverServiceName(service)) return;
    const std::string path = ParamKeyPath(service, global, adapter_);
    reg::Key key;
    int r = 0;
    if (reg::Key::open(reg::Root::localMachine, path, key) == 0) {
        r = writeText(key, text);
    } else {
        bool created = false;
        r = reg::Key::create(reg::Root::localMachine, path, key, &created);
        // A new key has no earlier value whose type could be kept, so a plain string is written
        // directly.
        if (r == 0 && created) r = key.writeString("DriverParameter", text);
    }
    if (r != 0) ui::appMessageBox("Error Setting Registry Value");
}

// Rebuilds the whole text instead of patching it: the driver's names in the driver's order, each
// with the value from the item or else from the current text. With names a and b, "b=3; a=1" and
// the item "b=0x5;" become "a=0x1; b=0x5; ". Names without a value are left out, and so is any
// text that matches no driver name.
void CDriverParamsPage::MergeRegistryParams(const std::string& item, bool global) {
    std::string service;
    if (!ReadDriverServiceName(service)) return;
    const std::string path = ParamKeyPath(service, global, adapter_);
    reg::Key key;
    if (reg::Key::open(reg::Root::localMachine, path, key) != 0) {
        // Creates the key with an empty text, so that the value can be read below like an existing
        // one.
        WriteRegistryParams("", global);
        if (reg::Key::open(reg::Root::localMachine, path, key) != 0) return;
    }
    std::string current;
    if (key.readString("DriverParameter", current) != 0 || current.size() + 1 > qnutil::kParamTextBytes) return;

    // The driver's names in its order.
    std::vector<ParamRow> rows;
    if (table_) {
        // Asks for all parameters, unlike the list on the page. With the shorter table, a setting
        // of a parameter not shown would be lost from the rebuilt text.
        if (!ReadTable(rows, true)) {
            ui::appMessageBox("Error Issuing ReturnExtendedRegValues");
            return;
        }
    } else {
        rows = ReadSummaries();
    }
    // Optional values keep "not set" apart from every number, 0 and 0xFFFFFFFF included.
    std::vector<std::optional<std::uint32_t>> values(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string text = current, name = rows[i].name;
        values[i] = findParam(text, name);
    }
    if (table_) {
        std::vector<ParamRow> again;
        if (!ReadTable(again, true)) {
            ui::appMessageBox("Error Issuing ReturnExtendedRegValues");
            return;
        }
    }
    // Runs after the current values are in place, so that the item wins for the name it holds and
    // the others stay.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string text = item, name = rows[i].name;
        if (auto v = findParam(text, name)) values[i] = v;
    }
    std::string merged;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!values[i]) continue;
        std::string name = rows[i].name;
        name = platform::asciiLowered(name);
        // The blank after the semicolon does no harm, as findParam skips blanks before a name.
        merged += name + "=" + fmt("0x%X", *values[i]) + "; ";
    }
    // The driver reads no more than its buffer: a longer text is not written.
    if (merged.size() + 1 > qnutil::kParamTextBytes || writeText(key, merged) != 0)
        ui::appMessageBox("Error Setting Registry Value");
}

// ---- dialogs ----

CModifyParamDlg::CModifyParamDlg(ParamRow row, bool table) : Dialog(IDD_MODIFY_PARAM), row_(std::move(row)), table_(table) {
    onNotify(IDC_NEW_VALUE, ui::EN_CHANGE, &CModifyParamDlg::OnEdit);
    onClicked(IDC_PERMANENT, &CModifyParamDlg::OnPermanent);
}

bool CModifyParamDlg::OnInitDialog() {
    auto& l = listView(IDC_MODIFY_LIST);
    // The second column takes what the first leaves, so an odd width loses no pixel: 301 splits
    // into 150 and 151.
    const int half = l.rect().width() / 2;
    l.insertColumn(0, "Item", half);
    l.insertColumn(1, "Value", l.rect().width() - half);
    auto row = [&l](const std::string& item, const std::string& value) {
        const int r = l.insertItem(l.itemCount(), item);
        l.setItemText(r, 1, value);
    };
    row("Parameter", row_.name);
    row("Current Value", fmt("0x%X", row_.current));
    row("Minimum", fmt("0x%X", row_.minimum));
    row("Maximum", fmt("0x%X", row_.maximum));
    row("Default", fmt("0x%X", row_.defaultValue));
    if (table_) row("Dynamic", dynamicText(row_.dynamic));
    // Nothing can be confirmed before the value is edited. OnEdit enables Permanent and OK, while
    // Global waits for Permanent.
    enableItem(IDC_PERMANENT, false);
    enableItem(IDC_GLOBAL, false);
    enableItem(ui::IDOK, false);
    return true;
}

void CModifyParamDlg::OnEdit() {
    enableItem(IDC_PERMANENT, true);
    // Clearing the field is a change as well, so OK can be pressed with no value; ModifyParameter
    // drops that case.
    enableItem(ui::IDOK, true);
}

// Ticking Permanent preselects Global, which can then be unticked for this adapter alone.
// Unticking Permanent also clears Global, so it is not left set without Permanent.
void CModifyParamDlg::OnPermanent() {
    const bool on = isDlgButtonChecked(IDC_PERMANENT) != 0;
    enableItem(IDC_GLOBAL, on);
    checkDlgButton(IDC_GLOBAL, on ? 1 : 0);
}

void CModifyParamDlg::OnOK() {
    // The choices are copied into members because the caller reads them after DoModal, when the
    // dialog has closed.
    newValue = itemText(IDC_NEW_VALUE);
    permanent = isDlgButtonChecked(IDC_PERMANENT) != 0;
    global = isDlgButtonChecked(IDC_GLOBAL) != 0;
    EndDialog(ui::IDOK);
}

CModifyRegistryDlg::CModifyRegistryDlg(std::string t) : Dialog(IDD_MODIFY_REGISTRY), text(std::move(t)) {}

bool CModifyRegistryDlg::OnInitDialog() {
    auto& e = edit(IDC_NEW_VALUE);
    // Leaves room for the terminator, the same limit that ReadText and MergeRegistryParams apply.
    e.limitText(static_cast<int>(qnutil::kParamTextBytes) - 1);
    e.setText(text);
    return true;
}

void CModifyRegistryDlg::OnOK() {
    // The member holds the starting text until OK replaces it; after a cancel it is unchanged.
    text = itemText(IDC_NEW_VALUE);
    EndDialog(ui::IDOK);
}

}  // namespace qnutilnt
