// The two QL host port pages: each shows one port of both controllers side by side and the
// port's maximum hosts. The pages are twins over their own controls and record fields.
#include <algorithm>
#include <cstdint>

#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"
#include "platform/ui/effects.h"
#include "window/command/subsystem_helper.h"
#include "window/kxb59/ids/kxb_host_port_ids.h"
#include "window/kxb59/kxb59_controller_sheet.h"
#include "window/kxb59/kxb59_tables.h"
#include "window/ui/applet_view.h"
#include "window/ui/main_frame.h"

namespace kxb59 {

namespace ui = platform::ui;
using platform::iequals;

// The entries are matched to the fields of QlPortPageIds by position, and most are plain ints, so
// two swapped entries would still compile. Keep the order of the struct when adding a field, and
// add it to both tables.
const QlPortPageIds kQlPort1Ids{IDD_KXB_HOST_PORT_1,
                                kxm59::kPageHostPort1,
                                1,
                                {kxb_host_port_ids::IDC_P1_HEADING_1, kxb_host_port_ids::IDC_P1_HEADING_2},
                                {kxb_host_port_ids::IDC_P1_NODE_NAME_1, kxb_host_port_ids::IDC_P1_NODE_NAME_2},
                                {kxb_host_port_ids::IDC_P1_SYSTEM_ID_1, kxb_host_port_ids::IDC_P1_SYSTEM_ID_2},
                                {kxb_host_port_ids::IDC_P1_PATH_A_1, kxb_host_port_ids::IDC_P1_PATH_A_2},
                                {kxb_host_port_ids::IDC_P1_PATH_B_1, kxb_host_port_ids::IDC_P1_PATH_B_2},
                                {kxb_host_port_ids::IDC_P1_MAX_NODES_1, kxb_host_port_ids::IDC_P1_MAX_NODES_2},
                                {kxb_host_port_ids::IDC_P1_QL_NODE_1, kxb_host_port_ids::IDC_P1_QL_NODE_2},
                                {kxb_host_port_ids::IDC_P1_QL_SPIN_1, kxb_host_port_ids::IDC_P1_QL_SPIN_2},
                                {kxb_host_port_ids::IDC_P1_PACKET_4K_1, kxb_host_port_ids::IDC_P1_PACKET_4K_2},
                                {kxb_host_port_ids::IDC_P1_REMOTE_COPY_1, kxb_host_port_ids::IDC_P1_REMOTE_COPY_2},
                                {kxb_host_port_ids::IDC_P1_BRTP_1, kxb_host_port_ids::IDC_P1_BRTP_2},
                                {kxb_host_port_ids::IDC_P1_QVTP_1, kxb_host_port_ids::IDC_P1_QVTP_2},
                                kxb_host_port_ids::IDC_P1_BRTP_LABEL,
                                kxb_host_port_ids::IDC_P1_QVTP_LABEL,
                                kxb_host_port_ids::IDC_P1_MAX_HOSTS,
                                kxb_host_port_ids::IDC_P1_MAX_HOSTS_SPIN,
                                kxb_host_port_ids::IDC_P1_CAUTION,
                                keys::kPort1ScsNodeName,
                                "Controller_System_ID",
                                "Controller_Path_A",
                                "Controller_Path_B",
                                "Controller_Max_Nodes",
                                "Controller_QL_Node",
                                keys::kPort1Ql4kPacket,
                                "Controller_Remote_Disk_Copy",
                                "Controller_BRTP_Allo_Class",
                                "Controller_QVTP_Allo_Class",
                                "Controller_Max_Hosts"};
// The 2 at the end of these keys means port 2, not the second controller. The second controller's
// values stand under the same keys in its own record: "Controller_Path_A2" is path A of port 2 in
// either record.
const QlPortPageIds kQlPort2Ids{IDD_KXB_HOST_PORT_2,
                                kxm59::kPageHostPort2,
                                2,
                                {kxb_host_port_ids::IDC_P2_HEADING_1, kxb_host_port_ids::IDC_P2_HEADING_2},
                                {kxb_host_port_ids::IDC_P2_NODE_NAME_1, kxb_host_port_ids::IDC_P2_NODE_NAME_2},
                                {kxb_host_port_ids::IDC_P2_SYSTEM_ID_1, kxb_host_port_ids::IDC_P2_SYSTEM_ID_2},
                                {kxb_host_port_ids::IDC_P2_PATH_A_1, kxb_host_port_ids::IDC_P2_PATH_A_2},
                                {kxb_host_port_ids::IDC_P2_PATH_B_1, kxb_host_port_ids::IDC_P2_PATH_B_2},
                                {kxb_host_port_ids::IDC_P2_MAX_NODES_1, kxb_host_port_ids::IDC_P2_MAX_NODES_2},
                                {kxb_host_port_ids::IDC_P2_QL_NODE_1, kxb_host_port_ids::IDC_P2_QL_NODE_2},
                                {kxb_host_port_ids::IDC_P2_QL_SPIN_1, kxb_host_port_ids::IDC_P2_QL_SPIN_2},
                                {kxb_host_port_ids::IDC_P2_PACKET_4K_1, kxb_host_port_ids::IDC_P2_PACKET_4K_2},
                                {kxb_host_port_ids::IDC_P2_REMOTE_COPY_1, kxb_host_port_ids::IDC_P2_REMOTE_COPY_2},
                                {kxb_host_port_ids::IDC_P2_BRTP_1, kxb_host_port_ids::IDC_P2_BRTP_2},
                                {kxb_host_port_ids::IDC_P2_QVTP_1, kxb_host_port_ids::IDC_P2_QVTP_2},
                                kxb_host_port_ids::IDC_P2_BRTP_LABEL,
                                kxb_host_port_ids::IDC_P2_QVTP_LABEL,
                                kxb_host_port_ids::IDC_P2_MAX_HOSTS,
                                kxb_host_port_ids::IDC_P2_MAX_HOSTS_SPIN,
                                kxb_host_port_ids::IDC_P2_CAUTION,
                                keys::kPort2ScsNodeName,
                                "Controller_System_ID2",
                                "Controller_Path_A2",
                                "Controller_Path_B2",
                                "Controller_Max_Nodes2",
                                "Controller_QL_Node2",
                                keys::kPort2Ql4kPacket,
                                "Controller_Remote_Disk_Copy2",
                                "Controller_BRTP_Allo_Class2",
                                "Controller_QVTP_Allo_Class2",
                                "Controller_Max_Hosts2"};

namespace {

constexpr const char* kControllerSettings = "Controller Settings";

// A number as the C library reads it: leading digits, none giving 0.
long number(const std::string& text) { return platform::parseLeadingNumber<long>(text).value_or(0); }

}  // namespace

// The page keeps a reference to the table, so the table must outlive it, as the two constant
// tables of this file do. The page number is passed twice: CSendsOnce keeps one for SendFromPage,
// the other goes on to the base page.
CBHostportPage::CBHostportPage(const QlPortPageIds& ids)
    : CSendsOnce(ids.pageNumber, ids.dialog, ids.pageNumber), m_ids(ids) {
    auto modified = [this](ui::Notification&) { MarkModified(); };
    for (int column = 0; column < 2; ++column) {
        // The path boxes do not share the plain handler, because a click on one may need the path
        // warning. The id is captured by value, since the handler runs long after this loop
        // variable is gone.
        for (int id : {ids.pathA[column], ids.pathB[column]})
            onNotify(id, ui::BN_CLICKED, [this, id](ui::Notification&) { OnPathClicked(id); });
        // Picking from the list and typing into the box are separate notifications, and either one
        // must mark the page as modified.
        onNotify(ids.maxNodes[column], ui::CBN_SELCHANGE, modified);
        onNotify(ids.maxNodes[column], ui::CBN_EDITCHANGE, modified);
        for (int id : {ids.packet4k[column], ids.remoteCopy[column]}) onNotify(id, ui::BN_CLICKED, modified);
        // Typing a node number counts like moving its spin: a typed value is sent too.
        for (int id : {ids.brtp[column], ids.qvtp[column], ids.qlNode[column]}) onNotify(id, ui::EN_CHANGE, modified);
        onNotify(ids.qlSpin[column], ui::UDN_DELTAPOS, modified);
    }
    onNotify(ids.maxHosts, ui::EN_CHANGE, modified);
    onNotify(ids.maxHostsSpin, ui::UDN_DELTAPOS, modified);
}

// Prepares what stays the same while the page lives, the node list and the caution icon, and
// leaves the values to RefreshFromModel.
bool CBHostportPage::OnInitDialog() {
    CSendsOnce::OnInitDialog();
    for (int id : m_ids.maxNodes) {
        ui::ComboBox& list = combo(id);
        list.resetContent();
        for (const char* n : {"16", "32"}) list.addString(n);
    }
    // The icon comes from the active view's image list. Without a frame or a view of that type the
    // page opens all the same, just without this icon.
    kxwin::CMainFrame* frame = Frame();
    if (auto* view = frame ? dynamic_cast<kxwin::CAppletView*>(frame->GetActiveView()) : nullptr)
        label(m_ids.caution).setIcon(&view->m_miscSmall, 3);
    // Must follow the filling of the lists above: selectString can only select an item that is
    // already there.
    RefreshFromModel();
    return true;
}

// The first record answers for the pair. A missing or unknown word is not "single", so the page
// then treats the controllers as a pair.
bool CBHostportPage::Single() const { return iequals(First().Get("Controller_Redundancy"), "single"); }

// Here too a missing value does not count as disabled, so OnApply then asks for classes from 1
// upwards and not from 0.
bool CBHostportPage::ClusterDisabled() const { return iequals(First().Get("Controller_Cluster"), "disable"); }

// Runs when the dialog opens and again from the sheet's RefreshPages after an apply. It overwrites
// the controls with the model's values, so whatever the user typed must have reached the edit
// records before.
void CBHostportPage::RefreshFromModel() {
    // Stays in force until the method returns. The controls written below have change handlers
    // that call MarkModified, and these writes are not the user's.
    Filling filling(m_filling);
    const kxwin::CControllerRecord* records[2] = {&First(), &Second()};
    for (int column = 0; column < 2; ++column) {
        const kxwin::CControllerRecord& r = *records[column];
        setItemText(m_ids.nodeNames[column], r.Get(m_ids.nodeNameKey));
        setItemText(m_ids.systemIds[column], r.Get(m_ids.systemIdKey));
        spin(m_ids.qlSpin[column]).setRange(0, 31);
        setItemText(m_ids.qlNode[column], r.Get(m_ids.qlNodeKey));
        // An empty value would match every item.
        if (const std::string& nodes = r.Get(m_ids.maxNodesKey); !nodes.empty())
            combo(m_ids.maxNodes[column]).selectString(-1, nodes);
        setItemText(m_ids.brtp[column], r.Get(m_ids.brtpKey));
        setItemText(m_ids.qvtp[column], r.Get(m_ids.qvtpKey));
        for (const auto& [id, key] : {std::pair{m_ids.pathA[column], m_ids.pathAKey},
                                      {m_ids.pathB[column], m_ids.pathBKey},
                                      {m_ids.packet4k[column], m_ids.packet4kKey},
                                      {m_ids.remoteCopy[column], m_ids.remoteCopyKey}}) {
            // Just the two exact words move the box. With any other value, an empty one included,
            // it keeps the state it had.
            const std::string& value = r.Get(key);
            if (value == "disable") button(id).setCheck(0);
            else if (value == "enable") button(id).setCheck(1);
        }
    }

    // Maximum hosts is this controller's value; the range stops below the smaller maximum
    // nodes of the controllers there are. Showing the other controller's value would send it
    // as this controller's change on the next apply without the user touching the field, and
    // on a single controller would show the empty record's.
    long limit = number(First().Get(m_ids.maxNodesKey));
    // A count of 0 stands for a value not reported and does not lower the limit. If this
    // controller reports none, the other's count is used alone.
    if (const long other = number(Second().Get(m_ids.maxNodesKey)); HasSecond() && other > 0)
        limit = limit > 0 ? std::min(limit, other) : other;
    // With 32 nodes on this controller and 16 on the other, the limit is 16 and the spin runs from
    // 1 to 15.
    spin(m_ids.maxHostsSpin).setRange(1, static_cast<std::int16_t>(limit - 1));
    setItemText(m_ids.maxHosts, First().Get(m_ids.maxHostsKey));

    // On a single controller the second column's inputs have nothing to stand for, so they are
    // hidden together with their heading.
    const bool pair = !Single();
    for (int id : {m_ids.labels[1], m_ids.pathA[1], m_ids.pathB[1], m_ids.packet4k[1], m_ids.maxNodes[1],
                   m_ids.qlNode[1], m_ids.qlSpin[1], m_ids.remoteCopy[1]})
        showItem(id, pair);
    // The second column's class edits need a pair and a cluster that is not disabled. OnApply uses
    // the same conditions to decide which classes it reads, so the two must change together or a
    // hidden edit could be judged and refused.
    const bool column2Classes = pair && !ClusterDisabled();
    showItem(m_ids.brtp[1], column2Classes);
    // A QVTP edit shows only where its controller reports a class. With a class on the second
    // controller alone, the first column's edit is hidden and the label stays for the second.
    const bool qvtp1 = !First().Get(m_ids.qvtpKey).empty();
    const bool qvtp2 = column2Classes && !Second().Get(m_ids.qvtpKey).empty();
    showItem(m_ids.qvtp[0], qvtp1);
    showItem(m_ids.qvtp[1], qvtp2);
    // The label stays while either edit shows: hiding it whenever one controller reports no
    // class would leave the other's edit unnamed (on every single controller, column 1's).
    showItem(m_ids.qvtpLabel, qvtp1 || qvtp2);
}

// Passes the click to the inherited switch handler together with the warning text that belongs to
// a path.
void CBHostportPage::OnPathClicked(int id) { OnSwitchClicked(id, std::string(kPathWarning), kControllerSettings); }

// Gives true for a number from low to 255, both ends included. With low at 1, a "0" in the BRTP
// edit of port 2 is refused with "Port 2 BRTP allocation class value must be between 1 and 255."
bool CBHostportPage::CheckClass(int id, const char* kind, int low) {
    if (platform::numberWithin(itemText(id), low, 255)) return true;
    Refuse(id,
           "Port " + std::to_string(m_ids.port) + " " + kind + " allocation class value must be between " +
               std::to_string(low) + " and 255.",
           kControllerSettings);
    return false;
}

// Works in three steps: judge the classes, copy what differs from the model into the sheet's two
// edit records, then run the inherited apply. It composes no command itself; SendFromPage hands
// the records over once for the whole sheet.
bool CBHostportPage::OnApply() {
    kxwin::controllerSheet* sheet = Sheet();
    if (!sheet) return false;
    const kxwin::CControllerRecord& r0 = First();
    const kxwin::CControllerRecord& r1 = Second();

    // Every allocation class is judged before anything is written: a refused page leaves
    // the edit records as they were.
    const bool disabled = ClusterDisabled();
    // Class 0 is accepted only while the cluster is disabled.
    const int low = disabled ? 0 : 1;
    // A QVTP class is read where its controller reports one (else its edit is hidden).
    const bool hasQvtp = !r0.Get(m_ids.qvtpKey).empty();
    // HasSecond is asked as well as Single, because the redundancy word comes from the first
    // record and does not prove that the model holds a second one.
    const bool column2 = !disabled && !Single() && HasSecond();
    const bool hasQvtp2 = column2 && !r1.Get(m_ids.qvtpKey).empty();
    // The checks stop at the first bad class, so the user sees one message at a time, with the
    // focus on the edit it is about.
    if (!CheckClass(m_ids.brtp[0], "BRTP", low)) return false;
    if (column2 && !CheckClass(m_ids.brtp[1], "BRTP", low)) return false;
    if (hasQvtp && !CheckClass(m_ids.qvtp[0], "QVTP", low)) return false;
    if (hasQvtp2 && !CheckClass(m_ids.qvtp[1], "QVTP", low)) return false;

    // Edit records and model records are in the same column order, so one index picks the record
    // to write and the one to compare it with.
    kxwin::CControllerRecord* edits[2] = {&sheet->ThisRecord(), &sheet->OtherRecord()};
    const kxwin::CControllerRecord* models[2] = {&r0, &r1};
    // Writes a value only if it differs from the model, ignoring case. An unchanged field stays
    // empty in the edit record, and SetPortValues skips empty values. If the model says "16" and
    // the box "32", the record gets "32"; if both say "16", nothing is written. The comparison is
    // of text, so "05" against "5" counts as a change.
    auto take = [&](int column, std::string_view key, const std::string& shown) {
        if (!iequals(shown, models[column]->Get(key))) edits[column]->Set(key, shown);
    };
    // Column 2 stands for a controller only when the model has one.
    const int columns = HasSecond() ? 2 : 1;
    // Without a second controller, column 1 would be compared with an empty record, and leftover
    // control contents could pass for changes.
    for (int column = 0; column < columns; ++column) {
        take(column, m_ids.qlNodeKey, itemText(m_ids.qlNode[column]));
        take(column, m_ids.maxNodesKey, combo(m_ids.maxNodes[column]).text());
        for (const auto& [id, key] : {std::pair{m_ids.pathA[column], m_ids.pathAKey},
                                      {m_ids.pathB[column], m_ids.pathBKey},
                                      {m_ids.packet4k[column], m_ids.packet4kKey},
                                      {m_ids.remoteCopy[column], m_ids.remoteCopyKey}}) {
            // Declared anew for each box, so a change found for one cannot be carried over to the
            // next.
            std::string change;
            kxwin::CSubsystemHelper::GetCheckChange(models[column]->Get(key), button(id), change);
            if (!change.empty()) edits[column]->Set(key, change);
        }
    }
    // One setting of both controllers, kept in this controller's record.
    take(0, m_ids.maxHostsKey, itemText(m_ids.maxHosts));
    // The classes are taken outside the loop because they depend on more than the presence of a
    // controller: the cluster state for column 2, and a reported class for QVTP. These are the
    // conditions of the checks above, so no class is written that was not judged.
    take(0, m_ids.brtpKey, itemText(m_ids.brtp[0]));
    if (hasQvtp) take(0, m_ids.qvtpKey, itemText(m_ids.qvtp[0]));
    if (column2) take(1, m_ids.brtpKey, itemText(m_ids.brtp[1]));
    if (hasQvtp2) take(1, m_ids.qvtpKey, itemText(m_ids.qvtp[1]));
    // Comes last, so the edit records hold this page's changes before the inherited step runs.
    return CSendsOnce::OnApply();
}

}  // namespace kxb59
