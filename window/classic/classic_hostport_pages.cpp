/*
 * Loads the host port pages of the controller sheet from the two controllers' records and writes
 * edits back. For the QL and KLDB pages a constant layout pairs controls with record keys, and one
 * base class walks it to hook notifications, to fill the controls and, on apply, to copy what
 * differs from the model into the sheet's edit records. Index 0 is this controller and 1 the
 * other; maximum hosts and the allocation classes are shown and written through index 0 alone. The
 * SCSI page instead gives its base a set of control IDs and supplies the target rows and the
 * family "48" differences.
 */
#include "window/classic/classic_hostport_pages.h"

#include <algorithm>

#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"
#include "platform/ui/effects.h"
#include "window/classic/classic_tables.h"
#include "window/classic/classic_helper.h"
#include "window/classic/ids/bhostport_ids.h"
#include "window/classic/ids/hostport48_ids.h"
#include "window/classic/ids/nhostport_ids.h"
#include "window/command/subsystem_helper.h"
#include "window/command/text_compare.h"
#include "window/ui/applet_view.h"
#include "window/ui/main_frame.h"

namespace classic {

namespace ui = platform::ui;
namespace shared = kxwin::keys;
using platform::iequals;

// The initializers are positional, so their order must follow HostportLayout's fields. The 31 is
// the top of the node spins' range, and the closing list names the controls hidden when the
// redundancy is "single".
const HostportLayout kQlHostportLayout{
    IDD_QL_HOST_PORT,
    {{{bhostport_ids::IDC_NODE_NAME_1, bhostport_ids::IDC_NODE_NAME_2}, shared::kNodeNameWord1},
     {{bhostport_ids::IDC_SYSTEM_ID_1, bhostport_ids::IDC_SYSTEM_ID_2}, shared::kSystemId}},
    {{bhostport_ids::IDC_QL_NODE_1, bhostport_ids::IDC_QL_NODE_2}, shared::kNodeNameWord5Again},
    {bhostport_ids::IDC_QL_SPIN_1, bhostport_ids::IDC_QL_SPIN_2},
    31,
    {{{bhostport_ids::IDC_MAX_NODES_1, bhostport_ids::IDC_MAX_NODES_2}, shared::kNodeNameWord6}},
    {{{bhostport_ids::IDC_PATH_A_1, bhostport_ids::IDC_PATH_A_2}, keys::kPathA, true},
     {{bhostport_ids::IDC_PATH_B_1, bhostport_ids::IDC_PATH_B_2}, keys::kPathB, true},
     {{bhostport_ids::IDC_PACKET_4K_1, bhostport_ids::IDC_PACKET_4K_2}, keys::kQl4kPacket, false},
     {{bhostport_ids::IDC_ARBITRATION_1, bhostport_ids::IDC_ARBITRATION_2}, keys::kQlArbitration, false}},
    bhostport_ids::IDC_BRTP,
    bhostport_ids::IDC_QVTP,
    bhostport_ids::IDC_MAX_HOSTS,
    bhostport_ids::IDC_MAX_HOSTS_SPIN,
    bhostport_ids::IDC_CAUTION_ICON,
    {bhostport_ids::IDC_HEADING_2, bhostport_ids::IDC_PATH_A_2, bhostport_ids::IDC_PATH_B_2,
     bhostport_ids::IDC_PACKET_4K_2, bhostport_ids::IDC_ARBITRATION_2, bhostport_ids::IDC_MAX_NODES_2,
     bhostport_ids::IDC_QL_NODE_2, bhostport_ids::IDC_QL_SPIN_2}};

// The empty braces stand for no lists, so the loops over lists in the base page do nothing here.
// The 7 is the top of the node spins' range.
const HostportLayout kKldbHostportLayout{
    IDD_KLDB_HOST_PORT,
    {{{nhostport_ids::IDC_NODE_NAME_1, nhostport_ids::IDC_NODE_NAME_2}, shared::kNodeNameWord1}},
    {{nhostport_ids::IDC_KLDB_NODE_1, nhostport_ids::IDC_KLDB_NODE_2}, shared::kNodeNameWord5},
    {nhostport_ids::IDC_KLDB_SPIN_1, nhostport_ids::IDC_KLDB_SPIN_2},
    7,
    {},
    {{{nhostport_ids::IDC_HOST_PATH_1, nhostport_ids::IDC_HOST_PATH_2}, shared::kHostPath, true}},
    nhostport_ids::IDC_BRTP,
    nhostport_ids::IDC_QVTP,
    nhostport_ids::IDC_MAX_HOSTS,
    nhostport_ids::IDC_MAX_HOSTS_SPIN,
    nhostport_ids::IDC_CAUTION_ICON,
    {nhostport_ids::IDC_HEADING_2, nhostport_ids::IDC_HOST_PATH_2, nhostport_ids::IDC_KLDB_NODE_2,
     nhostport_ids::IDC_KLDB_SPIN_2}};

namespace {

constexpr const char* kControllerSettings = "Controller Settings";

const ApplyRule kHostPortRule{[](unsigned f) { return f == 2 || f == 3; }, false, [](unsigned) { return true; }};
// Differs from the rule above in the last test alone: it holds only while the flags are a number
// below kPageCache.
const ApplyRule kScsiHostPortRule{[](unsigned f) { return f == 2 || f == 3; }, false,
                                  [](unsigned f) { return f < kPageCache; }};

// The later families' first host port page's record fields on this dialog's controls.
kxm59::HostPortPageIds scsiHostPortIds() {
    // Works on a copy of the shared IDs, so a field not overwritten below keeps its kHostPort1Ids
    // value.
    kxm59::HostPortPageIds ids = kxm59::kHostPort1Ids;
    ids.dialog = IDD_SCSI_HOST_PORT;
    ids.firstTarget = hostport48_ids::IDC_TARGET_FIRST;
    ids.firstMode = hostport48_ids::IDC_MODE_FIRST;
    ids.firstRadio1 = hostport48_ids::IDC_PREFERRED_FIRST;
    ids.rate = hostport48_ids::IDC_RATE;
    // Both label slots name the same control, since this dialog has one row to stand for the
    // second controller.
    ids.controller2Labels[0] = ids.controller2Labels[1] = hostport48_ids::IDC_ROW_2;
    ids.rows = C48HostportPage::kRows;
    ids.cautionIcon = hostport48_ids::IDC_CAUTION_ICON;
    return ids;
}
const kxm59::HostPortPageIds kScsiHostPortIds = scsiHostPortIds();

bool family48(const kxwin::CControllerRecord& self) { return iequals(self.Get("Controller_Family"), "48"); }

// Text without a number counts as 0, which CBHostportPage::MaxHostsRange takes as "no limit known
// from this controller".
long nodeCount(const std::string& text) { return platform::parseLeadingNumber<long>(text).value_or(0); }

}  // namespace

// The page keeps a reference to the layout, not a copy, so the layout must outlive it; the two
// namespace constants above do.
CHostportPage::CHostportPage(const HostportLayout& layout)
    : CSheetPage(kPageHostPort, kHostPortRule, layout.dialog, kPageHostPort), m_layout(layout) {
    auto modified = [this](ui::Notification&) { MarkModified(); };
    for (const HostportLayout::Switch& s : layout.switches)
        for (int id : s.ids) {
            // The ID is captured by value because the handler runs long after the loop variable is
            // gone.
            if (s.warnsOnClear) onNotify(id, ui::BN_CLICKED, [this, id](ui::Notification&) { OnPathClicked(id); });
            else onNotify(id, ui::BN_CLICKED, modified);
        }
    for (const HostportLayout::Pair& list : layout.lists)
        for (int id : list.ids) {
            // Two notifications are needed: picking an entry does not raise the edit change, and
            // typing does not raise the selection change.
            onNotify(id, ui::CBN_SELCHANGE, modified);
            onNotify(id, ui::CBN_EDITCHANGE, modified);
        }
    for (int id : {layout.node.ids[0], layout.node.ids[1], layout.brtp, layout.qvtp, layout.maxHosts})
        onNotify(id, ui::EN_CHANGE, modified);
}

bool CHostportPage::OnInitDialog() {
    CSheetPage::OnInitDialog();
    kxwin::CMainFrame* frame = Frame();
    // Without a frame, or with an active view of another type, the cast gives null and the page
    // opens without the icon.
    if (auto* view = frame ? dynamic_cast<kxwin::CAppletView*>(frame->GetActiveView()) : nullptr)
        label(m_layout.cautionIcon).setIcon(&view->m_miscSmall, 3);
    RefreshFromModel();
    return true;
}

void CHostportPage::RefreshFromModel() {
    // Held for the whole refresh, because setting an edit's text raises the same EN_CHANGE as
    // typing and would reach the handlers hooked in the constructor.
    Filling filling(m_filling);
    const kxwin::CControllerRecord* records[2] = {&First(), &Second()};
    for (int column = 0; column < 2; ++column) {
        const kxwin::CControllerRecord& r = *records[column];
        for (const HostportLayout::Pair& text : m_layout.texts) setItemText(text.ids[column], r.Get(text.key));
        spin(m_layout.nodeSpins[column]).setRange(0, m_layout.nodeHigh);
        setItemText(m_layout.node.ids[column], r.Get(m_layout.node.key));
        // An empty value would match every entry.
        for (const HostportLayout::Pair& list : m_layout.lists)
            if (const std::string& value = r.Get(list.key); !value.empty())
                combo(list.ids[column]).selectString(-1, value);
        for (const HostportLayout::Switch& s : m_layout.switches) {
            // A value that is neither word, an empty one included, leaves the check box as it was.
            const std::string& value = r.Get(s.key);
            if (value == "disable") button(s.ids[column]).setCheck(0);
            else if (value == "enable") button(s.ids[column]).setCheck(1);
        }
    }
    // Asked for again on each refresh, since the QL page derives the range from record values that
    // an apply may have changed.
    const auto [low, high] = MaxHostsRange();
    spin(m_layout.maxHostsSpin).setRange(low, high);
    // The controller's own value, the one the apply compares with.
    setItemText(m_layout.maxHosts, First().Get(shared::kMaximumHosts));
    setItemText(m_layout.brtp, First().Get(shared::kBrtpAllocationClass));
    setItemText(m_layout.qvtp, First().Get(shared::kQvtpAllocationClass));
    // Any redundancy other than "single", an empty one too, shows the second column.
    const bool pair = !iequals(First().Get("Controller_Redundancy"), "single");
    for (int id : m_layout.secondColumn) showItem(id, pair);
}

void CHostportPage::OnPathClicked(int id) { OnSwitchClicked(id, std::string(kPathWarning), kControllerSettings); }

bool CHostportPage::CheckClass(int id, const char* kind, std::string& value) {
    // Only a whole number goes to the controller: "12abc" would be sent as it stands.
    const std::string typed = itemText(id);
    // Text that is no whole number gives no value and is refused like one out of range: "255"
    // passes, "256" and "-1" do not.
    const std::optional<long long> number = kxwin::text::typedNumber(typed);
    if (number && *number >= 0 && *number <= 255) {
        // The trimmed text is what OnApply compares and stores, so " 12 " over a model value of
        // "12" is no change. On a refusal `value` stays untouched.
        value = std::string(platform::trim(typed));
        return true;
    }
    Refuse(id, std::string("The ") + kind + " allocation class value must be between 0 and 255.", kControllerSettings);
    return false;
}

// Compares each control with the model's records but writes to the sheet's edit records, so the
// model itself is not changed here.
bool CHostportPage::OnApply() {
    kxwin::controllerSheet* sheet = Sheet();
    if (!sheet) return false;
    const kxwin::CControllerRecord* models[2] = {&First(), &Second()};
    kxwin::CControllerRecord* edits[2] = {&sheet->ThisRecord(), &sheet->OtherRecord()};
    // Stores a value only if it differs from the model, ignoring case: with "16" in the model,
    // "16" writes nothing and "32" sets the key in that column's record.
    auto take = [&](int column, std::string_view key, const std::string& shown) {
        if (!iequals(shown, models[column]->Get(key))) edits[column]->Set(key, shown);
    };
    for (int column = 0; column < 2; ++column) {
        take(column, m_layout.node.key, itemText(m_layout.node.ids[column]));
        for (const HostportLayout::Pair& list : m_layout.lists) take(column, list.key, combo(list.ids[column]).text());
    }
    take(0, shared::kMaximumHosts, itemText(m_layout.maxHosts));
    // BRTP first: with both out of range only its message shows.
    std::string brtp, qvtp;
    if (!CheckClass(m_layout.brtp, "BRTP", brtp)) return false;
    take(0, shared::kBrtpAllocationClass, brtp);
    if (!CheckClass(m_layout.qvtp, "QVTP", qvtp)) return false;
    take(0, shared::kQvtpAllocationClass, qvtp);
    for (const HostportLayout::Switch& s : m_layout.switches)
        for (int column = 0; column < 2; ++column) {
            std::string change;
            // An empty `change` means there is nothing to send for this box; the string is
            // declared inside the loop so that no earlier box's result carries over.
            kxwin::CSubsystemHelper::GetCheckChange(models[column]->Get(s.key), button(s.ids[column]), change);
            if (!change.empty()) edits[column]->Set(s.key, change);
        }
    // Reached only after both allocation classes passed, with the edit records complete.
    return CSheetPage::OnApply();
}

// ---------------------------------------------------------------- QL

bool CBHostportPage::OnInitDialog() {
    // The entries must be in place before the base call below, which ends in RefreshFromModel and
    // selects one of them by its text.
    for (const HostportLayout::Pair& list : m_layout.lists)
        for (int id : list.ids) {
            ui::ComboBox& nodes = combo(id);
            nodes.resetContent();
            for (const char* n : {"8", "16", "32"}) nodes.addString(n);
        }
    return CHostportPage::OnInitDialog();
}

// With maximum nodes of 32 here and 16 on the other controller the limit is 16 and the range 1 to
// 15. A count of 0 on one side leaves the other side's count to decide.
std::pair<int, int> CBHostportPage::MaxHostsRange() const {
    long limit = nodeCount(First().Get(shared::kNodeNameWord6));
    // The second record counts only if there is a second controller and it gives a number above 0.
    if (const long other = nodeCount(Second().Get(shared::kNodeNameWord6)); HasSecond() && other > 0)
        limit = limit > 0 ? std::min(limit, other) : other;
    return {1, static_cast<int>(limit - 1)};
}

// ---------------------------------------------------------------- SCSI

C48HostportPage::C48HostportPage() : CSheetPage(kPageHostPort, kScsiHostPortRule, kScsiHostPortIds) {}

int C48HostportPage::TargetIdCount() const { return family48(First()) ? 16 : kRows; }

void C48HostportPage::FillTargetRows() {
    // The row filling belongs to this generation's helper; with a helper of another type the rows
    // are left alone.
    auto* helper = dynamic_cast<CSubsystemHelper*>(Helper());
    if (!helper) return;
    helper->SetupHostFunctionCombos(*this, m_ids.firstMode);
    helper->FillTargetIdControls(*this, m_ids.firstTarget, m_ids.firstRadio1);
}

void C48HostportPage::RefreshFromModel() {
    CSheetPage::RefreshFromModel();
    // The second column and the headings are the family "48"'s alone.
    Filling filling(m_filling);
    // Decided anew on each refresh, after the base has filled its controls, so that these two
    // labels follow the family now in the record.
    const bool wide = family48(First());
    for (int id : {hostport48_ids::IDC_TARGET_ID_LABEL_2, hostport48_ids::IDC_MODE_LABEL}) showItem(id, wide);
}

}  // namespace classic
