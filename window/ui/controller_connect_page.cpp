// The Connections page of the controller sheet: the host connections eight a page, with
// their names, operating systems and unit offsets for the user to change. The page works on
// its own table of the connections and writes the differences into the sheet's host-change
// table when the user applies.
#include <algorithm>

#include "platform/ui/effects.h"
#include "window/command/subsystem_helper.h"
#include "window/command/text_compare.h"
#include "window/ui/controller_sheet.h"
#include "window/ui/ids/controller_connections_ids.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxwin {

namespace ui = platform::ui;
using namespace text;

namespace {

constexpr int kPrevious = controller_connections_ids::IDC_PREVIOUS;
constexpr int kNext = controller_connections_ids::IDC_NEXT;
// Each of these identifiers is the first of a run, and row r uses the identifier plus r. The
// controls of one kind must therefore be numbered without gaps over kRows rows.
constexpr int kNameEdit = controller_connections_ids::IDC_NAME_FIRST;
constexpr int kHostIdCaption = controller_connections_ids::IDC_HOST_ID_LABEL_FIRST;
constexpr int kHostId = controller_connections_ids::IDC_HOST_ID_FIRST;
constexpr int kOs = controller_connections_ids::IDC_OS_FIRST;
constexpr int kPort = controller_connections_ids::IDC_PORT_FIRST;
constexpr int kAddress = controller_connections_ids::IDC_ADDRESS_FIRST;
constexpr int kStatus = controller_connections_ids::IDC_STATUS_FIRST;
constexpr int kUnitOffsetEdit = controller_connections_ids::IDC_OFFSET_FIRST;
constexpr int kAdapterIdCaption = controller_connections_ids::IDC_ADAPTER_ID_LABEL_FIRST;
constexpr int kAdapterId = controller_connections_ids::IDC_ADAPTER_ID_FIRST;

constexpr const char* kEditTitle = "Controller Connections";
constexpr const char* kApplyTitle = "Controller Connection";

// These are the values offered for an editable row. The remote copy values tested in
// RemoteCopyConnection are not among them, which is why such a row gets a list of its own through
// LockOsChoice.
const char* const kOsChoices[] = {"WINNT", "IBM", "SUN", "WQM", "QAL", "MERROW_UNIX", "HP", "SGI", "NETWARE"};

}  // namespace

KXRConnectPage::KXRConnectPage() : CControllerPage(IDD_CONTROLLER_CONNECTIONS, kVisitedConnections) {
    onNotify(kNext, ui::BN_CLICKED, [this](ui::Notification&) { OnNext(); });
    onNotify(kPrevious, ui::BN_CLICKED, [this](ui::Notification&) { OnPrevious(); });
    for (int r = 0; r < kRows; ++r) {
        // The row is captured by value, since the handler runs long after the loop variable is
        // gone.
        onNotify(kNameEdit + r, ui::EN_CHANGE, [this, r](ui::Notification&) { OnNameChanged(r); });
        onNotify(kUnitOffsetEdit + r, ui::EN_CHANGE, [this, r](ui::Notification&) { OnUnitOffsetChanged(r); });
        onNotify(kOs + r, ui::CBN_SELCHANGE, [this, r](ui::Notification&) { OnOsChanged(r); });
    }
}

// Only the names pass through members. The operating system and the unit offset are read from
// their controls in the change handlers.
void KXRConnectPage::DoDataExchange(ui::DataExchange& dx) {
    for (int r = 0; r < kRows; ++r) {
        dx.text(kNameEdit + r, m_names[r]);
        dx.maxChars(m_names[r], kNameChars);
    }
}

std::size_t KXRConnectPage::ConnectionCount() const {
    CSubsystemModel* model = Model();
    return model ? model->hostConnections.size() : 0;
}

// LoadFromModel comes first because it sets m_working and m_pageCount, which the filling of the
// rows and the state of the buttons depend on.
bool KXRConnectPage::OnInitDialog() {
    CControllerPage::OnInitDialog();
    m_page = 0;
    LoadFromModel();
    RefreshFromModel();
    UpdatePageButtons();
    return true;
}

// Replaces the working table with the model's, so edits not yet applied are lost and pointers from
// RowEntry become invalid.
void KXRConnectPage::LoadFromModel() {
    CSubsystemModel* model = Model();
    m_working.clear();
    if (model) m_working = model->hostConnections;
    // Every connection has a page, however many there are; a rescan may have changed
    // their number.
    const int n = static_cast<int>(m_working.size());
    // Rounds up: with eight rows, 16 connections give (16 + 7) / 8 = 2 pages and 17 give 3. No
    // connections still give one page, so that m_page has a valid value.
    m_pageCount = n == 0 ? 1 : (n + kRows - 1) / kRows;
    // If the third page (m_page 2) was shown and only 8 connections remain, m_page falls back to
    // 0.
    if (m_page >= m_pageCount) m_page = m_pageCount - 1;
}

// Fills the rows from m_working, not from the model, so edits survive paging. The Filling guard
// goes with m_filling, which the change handlers test so as not to take these writes for the
// user's.
void KXRConnectPage::RefreshFromModel() {
    Filling filling(m_filling);
    // The model may have changed its size since the copy was made; only connections present in
    // both are shown.
    const std::size_t n = std::min(ConnectionCount(), m_working.size());
    const std::size_t first = static_cast<std::size_t>(m_page) * kRows;
    // The test against n comes first because n - first is unsigned and would wrap. With 19
    // connections on page 2, first is 16, so rows 0 to 2 are filled and rows 3 to 7 are cleared.
    const std::size_t rows = first >= n ? 0 : std::min<std::size_t>(kRows, n - first);
    for (std::size_t k = 0; k < rows; ++k) FillRow(first + k);
    for (int r = static_cast<int>(rows); r < kRows; ++r) ClearRow(r);
}

// Both conditions are needed: a remote copy operating system value, and a controller whose remote
// copy node is not "none". An empty node counts as not "none".
bool KXRConnectPage::RemoteCopyConnection(const CHostConnectionRecord& entry) const {
    const std::string& os = entry.Get("Host_Operating_System");
    return (iequals(os, "PPRC_INITIATOR") || iequals(os, "PPRC_TARGET")) &&
           !iequals(First().Get("Controller_Remote_Copy_Node"), "none");
}

bool KXRConnectPage::RowEditable(const CHostConnectionRecord& entry) const { return !RemoteCopyConnection(entry); }

void KXRConnectPage::FillRow(std::size_t connection) {
    if (connection >= m_working.size()) return;
    const CHostConnectionRecord& entry = m_working[connection];
    const int r = static_cast<int>(connection % kRows);
    const bool editable = RowEditable(entry);
    Show(kNameEdit + r, m_names[r], entry.Get("Host_Name"));
    // The name stays open even on a remote copy row, because emptying it is how the user asks for
    // a deletion. CheckConnection refuses any other new name there.
    enableItem(kNameEdit + r, true);
    ui::ComboBox& os = combo(kOs + r);
    if (editable) {
        FillOsChoices(os);
        const std::string& value = entry.Get("Host_Operating_System");
        // An empty value must show no selection, and FillOsChoices has just selected the first
        // line, so -1 is set explicitly.
        os.setCurSel(value.empty() ? -1 : os.findString(-1, value));
    } else {
        LockOsChoice(os, entry.Get("Host_Operating_System"));
    }
    setItemText(kHostIdCaption + r, "Host ID:");
    setItemText(kAdapterIdCaption + r, "Adapter ID:");
    const std::pair<int, const char*> labels[] = {{kHostId, "Host_ID"},
                                                  {kPort, "Host_Port"},
                                                  {kAddress, "Host_Address"},
                                                  {kStatus, "Host_Status"},
                                                  {kAdapterId, "Port_ID"}};
    // ClearRow disables the captions as well, so a row that comes back into use has to enable them
    // again.
    for (int id : {kHostIdCaption, kAdapterIdCaption}) enableItem(id + r, true);
    for (const auto& [id, field] : labels) {
        setItemText(id + r, entry.Get(field));
        enableItem(id + r, true);
    }
    setItemText(kUnitOffsetEdit + r, entry.Get("Unit_Offset"));
    enableItem(kUnitOffsetEdit + r, editable);
}

void KXRConnectPage::ClearRow(int row) {
    Show(kNameEdit + row, m_names[row], "");
    enableItem(kNameEdit + row, false);
    for (int id : {kHostIdCaption, kAdapterIdCaption, kHostId, kPort, kAddress, kStatus, kAdapterId, kUnitOffsetEdit}) {
        setItemText(id + row, "");
        enableItem(id + row, false);
    }
    combo(kOs + row).resetContent();
    enableItem(kOs + row, false);
}

// Callers select the real value afterwards; the first line is only the starting selection.
void KXRConnectPage::FillOsChoices(ui::ComboBox& list) {
    list.resetContent();
    for (const char* choice : kOsChoices) list.addString(choice);
    list.setCurSel(0);
    list.enable(true);
}

// The list holds just the current value and is disabled, so the value can be read but not changed.
void KXRConnectPage::LockOsChoice(ui::ComboBox& list, const std::string& value) {
    list.resetContent();
    list.addString(value);
    list.setCurSel(0);
    list.enable(false);
}

void KXRConnectPage::UpdatePageButtons() {
    enableItem(kPrevious, m_page != 0);
    enableItem(kNext, m_page + 1 != m_pageCount);
}

// Brings the connection's page up before setting the focus, since the controls may be showing
// another page. Connection 19 is on page 2 in row 3. The text is selected only if the control is
// an edit box; the operating system list just gets the focus.
void KXRConnectPage::FocusRowField(std::size_t connection, Field field) {
    m_page = static_cast<int>(connection / kRows);
    RefreshFromModel();
    UpdatePageButtons();
    const int r = static_cast<int>(connection % kRows);
    const int id = field == kName ? kNameEdit + r : field == kUnitOffset ? kUnitOffsetEdit + r : kOs + r;
    if (auto* e = dynamic_cast<ui::Edit*>(findDescendant(id))) e->setSel(0, -1);
    if (ui::Window* w = findDescendant(id)) w->setFocus();
}

void KXRConnectPage::OnNext() {
    if (m_page + 1 >= m_pageCount) return;
    // Nothing has to be saved before the page turns: the handlers have already put accepted edits
    // into m_working.
    ++m_page;
    RefreshFromModel();
    UpdatePageButtons();
}

void KXRConnectPage::OnPrevious() {
    if (m_page <= 0) return;
    --m_page;
    RefreshFromModel();
    UpdatePageButtons();
}

// Null for a row beyond the working table or the model. The pointer leads into m_working, so it
// must not be kept across LoadFromModel.
CHostConnectionRecord* KXRConnectPage::RowEntry(int row) {
    const std::size_t i = static_cast<std::size_t>(m_page) * kRows + static_cast<std::size_t>(row);
    return i < m_working.size() && i < ConnectionCount() ? &m_working[i] : nullptr;
}

// Stores the text at each change without judging it; length and form are checked in
// CheckConnection, when the name is complete.
void KXRConnectPage::OnNameChanged(int row) {
    if (m_filling) return;
    MarkModified();
    if (CHostConnectionRecord* entry = RowEntry(row)) entry->Set("Host_Name", itemText(kNameEdit + row));
}

void KXRConnectPage::OnOsChanged(int row) {
    if (m_filling) return;
    MarkModified();
    ui::ComboBox& os = combo(kOs + row);
    CHostConnectionRecord* entry = RowEntry(row);
    if (entry && os.curSel() >= 0) entry->Set("Host_Operating_System", os.itemText(os.curSel()));
}

void KXRConnectPage::OnUnitOffsetChanged(int row) {
    if (m_filling) return;
    MarkModified();
    const std::string text = itemText(kUnitOffsetEdit + row);
    // An emptied box is no error while the user retypes a value. This also lets the clearing after
    // a refusal pass without a second message.
    if (text.empty()) return;
    const char* refusal = nullptr;
    const std::optional<long long> offset = typedNumber(text);
    // The last character must itself be a digit, besides the text being a number: "12 " is refused
    // whatever typedNumber makes of the blank. "199" is the highest value accepted and "200" gets
    // the range message.
    if (text.back() < '0' || text.back() > '9' || !offset) refusal = "Please enter NUMERIC values only.";
    else if (*offset < 0 || *offset > 199)
        refusal = "Unit offset must be between 0 and 199.";
    if (refusal) {
        ui::messageBox(nullptr, refusal, kEditTitle, ui::MB_OK | ui::MB_ICONWARNING);
        setItemText(kUnitOffsetEdit + row, "");
        return;
    }
    if (CHostConnectionRecord* entry = RowEntry(row)) entry->Set("Unit_Offset", text);
}

// Compares connection i of the working table with the model's and writes the differences into the
// sheet's change entry. False means the user was told or asked and the apply must stop. With
// nothing to compare, or no sheet, it returns true so as not to block the page.
bool KXRConnectPage::CheckConnection(std::size_t i) {
    CSubsystemModel* model = Model();
    CSubsystemHelper* helper = Helper();
    controllerSheet* sheet = Sheet();
    if (!model || !helper || !sheet || i >= m_working.size() || i >= model->hostConnections.size()) return true;
    const CHostConnectionRecord& entry = m_working[i];
    const CHostConnectionRecord& known = model->hostConnections[i];
    const std::string& name = entry.Get("Host_Name");
    const std::string& knownName = known.Get("Host_Name");
    // Returns false so that a check can return its result directly. The references to entry and
    // known stay valid, because FocusRowField redraws the rows without replacing m_working.
    auto refuse = [&](const std::string& text, Field field) {
        ui::messageBox(nullptr, text, kApplyTitle, ui::MB_OK | ui::MB_ICONWARNING);
        FocusRowField(i, field);
        return false;
    };

    // Outside multibus, and when IsFirmwareTypeV answers 0, each port has its own half of the
    // range: offset 50 is accepted on port 1 and refused on port 2, where 100 is the lowest.
    if (First().Get("Controller_Redundancy") != "multibus" && helper->IsFirmwareTypeV() == 0) {
        const long long offset = toNumber(entry.Get("Unit_Offset"));
        const std::string& port = entry.Get("Host_Port");
        if (iequals(port, "1") && (offset < 0 || offset > 99))
            return refuse("The unit offset value for " + name + " must be between 0 and 99.", kUnitOffset);
        if (iequals(port, "2") && (offset < 100 || offset > 199))
            return refuse("The unit offset value for " + name + " must be between 100 and 199.", kUnitOffset);
    }

    // Trailing blanks do not count towards the length.
    const std::string_view trimmed = trimRight(name);
    if (trimmed.size() > static_cast<std::size_t>(kNameChars))
        return refuse("The connection name " + name + " is too long, it must be from 1 to 9 characters long.", kName);
    // Upper and lower case are not told apart, so a change of case alone is no renaming. The
    // default-name test applies to new names only: a connection already called "!NEWCON" can stay
    // so. An emptied name also counts as renamed, hence the extra tests for empty below.
    const bool renamed = !iequals(name, knownName);
    if (renamed && iequals(name, "!NEWCON"))
        return refuse("The connection name " + name + " must not be in the form of a default name.", kName);
    if (renamed && !name.empty() && RemoteCopyConnection(entry))
        return refuse("Remote copy connection " + name + " may be deleted but not changed.", kName);

    // Each pass writes the connection's entry anew: a change the user took back is not sent.
    CHostConnectionRecord& change = sheet->HostChange(i);
    for (const char* field : {"Host_Name", "Old_Host_Name", "Host_Operating_System", "Unit_Offset"}) change.Set(field, "");
    if (renamed && !name.empty()) {
        // The old name tells which connection is meant, since Host_Name now carries the new one.
        change.Set("Old_Host_Name", knownName);
        change.Set("Host_Name", name);
    } else if (name.empty()) {
        const int answer = ui::messageBox(nullptr,
                                          "Do you really want to clear the entry for connection " + knownName +
                                              "? \n(Continuing will cause the default parameters to be displayed, "
                                              "\nif they exist.)",
                                          kApplyTitle, ui::MB_OKCANCEL | ui::MB_ICONWARNING);
        // The entry's fields were cleared above, so after Cancel no change stands recorded for
        // this connection.
        if (answer != ui::IDOK) {
            FocusRowField(i, kName);
            return false;
        }
        change.Set("Old_Host_Name", knownName);
        // The word "delete" in Host_Name marks the deletion; the old name says what to delete.
        change.Set("Host_Name", "delete");
    }
    for (const char* field : {"Host_Operating_System", "Unit_Offset"}) {
        if (iequals(entry.Get(field), known.Get(field))) continue;
        change.Set(field, entry.Get(field));
        // A change of system or offset alone still has to name its connection. Going from offset 0
        // to 10 leaves Host_Name as the known name, Unit_Offset "10" and Old_Host_Name empty. A
        // new name or "delete" set above is kept.
        if (change.Get("Host_Name").empty()) change.Set("Host_Name", knownName);
    }
    return true;
}

bool KXRConnectPage::OnApply() {
    const std::size_t n = std::min(ConnectionCount(), m_working.size());
    // Stops at the first refusal. Entries already written for earlier connections stay in the
    // sheet, and the next pass writes them anew.
    for (std::size_t i = 0; i < n; ++i)
        if (!CheckConnection(i)) return false;
    return CControllerPage::OnApply();
}

void KXRConnectPage::OnOK() {
    controllerSheet* sheet = Sheet();
    // The reload is passed along so that the working table can be taken again from the model as
    // part of the apply; later comparisons then start from the new state.
    if (sheet && (sheet->m_visitedPages & kVisitedConnections))
        sheet->ApplyFromPage({.withHostChanges = true, .failureCounts = true, .refreshPages = true},
                             [this] { LoadFromModel(); });
    RefreshFromModel();
    UpdatePageButtons();
    // The page's checks ran as it was left; this only takes the refreshed rows into its members.
    static_cast<void>(UpdateData(true));
    CControllerPage::OnOK();
}

}  // namespace kxwin
