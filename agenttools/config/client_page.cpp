/*
 * Edits the client list of client.ini in memory and writes it back as a whole when the user
 * presses Next. The load step turns each client record into an entry of list_ and attaches the
 * other lines to the entry after them, or to the trailer. The add, delete and modify handlers
 * change list_, and OnWizardNext formats it through clientLine. The handlers use one index for
 * both the list box and list_, so the two must keep the same order.
 */
#include "agenttools/config/client_page.h"

#include "agent/vn_agent/agent_files.h"
#include "agenttools/config/config_dlg.h"
#include "agenttools/config/config_resources.h"
#include "platform/base/ascii_text.h"
#include "platform/base/paths.h"
#include "platform/ui/effects.h"

namespace agentconfig {

namespace ui = platform::ui;

namespace {

// The limit of the name field in characters; the help text states the same number.
constexpr int kClientNameChars = 128;

// Hands an entry to the agent's own formatter, so the page need not know the layout of a line.
// Used as the callback of list_.text, which also has the kept lines to place.
std::string clientLine(const ClientEntry& e) {
    agent::ClientRecord r;
    r.name = e.name;
    r.notificationKind = e.kind;
    r.accessLevel = e.level;
    r.notificationPort = e.port;
    return agent::formatClientLine(r);
}

}  // namespace

CClientPage::CClientPage(ConfigState& state) : PropertyPage(IDD_CLIENT_PAGE), state_(state) {
    onClicked(IDC_ADD_CLIENT, &CClientPage::OnAdd);
    onClicked(IDC_DELETE_CLIENT, &CClientPage::OnDelete);
    onClicked(IDC_MODIFY_CLIENT, &CClientPage::OnModify);
    onClicked(IDC_CLIENT_HELP, &CClientPage::OnHelp);
    onNotify(IDC_CLIENTS, ui::LBN_SELCHANGE, &CClientPage::OnSelect);
    onNotify(IDC_CLIENT_NAME, ui::EN_SETFOCUS, &CClientPage::OnNameFocus);
}

// A name being typed is taken for a new entry: the usual settings are offered.
void CClientPage::OnNameFocus() {
    checkDlgButton(IDC_TCPIP, 1);
    checkDlgButton(IDC_SNMP, 0);
    checkRadioButton(IDC_OVERALL_STATUS, IDC_CONFIGURATION, IDC_DETAILED_STATUS);
}

bool CClientPage::OnInitDialog() {
    PropertyPage::OnInitDialog();
    edit(IDC_CLIENT_NAME).limitText(kClientNameChars);
    load();
    return true;
}

// Lines the agent takes for comments ('#', '!', blank) and lines it passes over stay as
// they are, where they are; a line the agent would refuse is kept too, and named.
void CClientPage::load() {
    // Emptied first, so a file that cannot be read gives an empty list, and a reload drops changes
    // that were not written.
    list_ = {};
    std::string text;
    if (!platform::readFile(state_.etcFile("client.ini"), text)) {
        showList();
        return;
    }
    std::vector<std::string> kept;
    int lineNo = 0;
    for (auto line : agent::splitLines(text)) {
        // Counts the kept lines too, so the number in the message is the line's place in the file.
        ++lineNo;
        agent::ClientRecord r;
        const auto kind = agent::parseClientLine(line, r);
        if (kind != agent::ClientLine::Record) {
            if (kind == agent::ClientLine::Malformed)
                configurationError(this, "Line " + std::to_string(lineNo) +
                                             " of client.ini is not a client entry; it is kept "
                                             "as it is.");
            kept.emplace_back(line);
            continue;
        }
        ClientEntry e;
        // The lines gathered since the last record go with this one. For a comment, a client and
        // another comment, the first comment is stored in the client's keptBefore and the second
        // ends up in the trailer.
        e.keptBefore = std::move(kept);
        // A moved-from vector has no guaranteed content, so it is cleared before it collects
        // again.
        kept.clear();
        e.name = r.name;
        e.kind = r.notificationKind;
        e.level = r.accessLevel;
        e.port = r.notificationPort;
        list_.entries.push_back(std::move(e));
    }
    list_.trailer = std::move(kept);
    showList();
}

void CClientPage::reload() {
    // Before the page is created there are no controls to fill; OnInitDialog loads the file then.
    if (isCreated()) load();
}

void CClientPage::showList() {
    ui::ListBox& box = listBox(IDC_CLIENTS);
    box.resetContent();
    for (const auto& e : list_.entries) box.addString(e.name);
}

void CClientPage::clearControls() {
    checkDlgButton(IDC_TCPIP, 0);
    checkDlgButton(IDC_SNMP, 0);
    // The 0 stands for no button of the group. levelFromControls reads a group without a choice as
    // level 0, the same as overall status.
    checkRadioButton(IDC_OVERALL_STATUS, IDC_CONFIGURATION, 0);
    setItemText(IDC_CLIENT_NAME, "");
}

// The kind is a sum of bits, 1 for TCP/IP and 2 for SNMP, so both boxes give 3 and neither gives
// 0. OnSelect takes it apart the same way.
int CClientPage::kindFromControls() {
    return (isDlgButtonChecked(IDC_TCPIP) ? 1 : 0) + (isDlgButtonChecked(IDC_SNMP) ? 2 : 0);
}

int CClientPage::levelFromControls() {
    switch (checkedRadioButton(IDC_OVERALL_STATUS, IDC_CONFIGURATION)) {
        case IDC_DETAILED_STATUS: return 1;
        case IDC_CONFIGURATION: return 2;
        default: return 0;
    }
}

void CClientPage::OnAdd() {
    const std::string name = itemText(IDC_CLIENT_NAME);
    if (name.empty()) return configurationError(this, "Please enter a client name.");
    if (!isStorableName(name)) return configurationError(this, kBadNameMessage);
    for (const auto& e : list_.entries) {
        if (platform::istartsWith(e.name, name)) {
            configurationError(this, name + " already exists.");
            setItemText(IDC_CLIENT_NAME, "");
            return;
        }
    }
    // The port is not asked for on this page, so a new entry keeps the default of 0.
    ClientEntry e;
    e.name = name;
    e.kind = kindFromControls();
    e.level = levelFromControls();
    list_.add(std::move(e));
    listBox(IDC_CLIENTS).addString(name);
    clearControls();
}

void CClientPage::OnDelete() {
    // The entry is found through the name field; a negative result means that there is nothing to
    // change.
    const int i = entryToChange(*this, IDC_CLIENT_NAME, list_.entries,
                                "Please enter a client name to delete.");
    if (i < 0) return;
    list_.remove(static_cast<std::size_t>(i));
    listBox(IDC_CLIENTS).deleteString(i);
    clearControls();
}

void CClientPage::OnModify() {
    const int i = entryToChange(*this, IDC_CLIENT_NAME, list_.entries,
                                "Please enter a client name to modify.");
    if (i < 0) return;
    // Only the kind and level are replaced. The name, the port and the kept lines stay, so the
    // list box needs no update.
    ClientEntry& e = list_.entries[static_cast<std::size_t>(i)];
    e.kind = kindFromControls();
    e.level = levelFromControls();
    clearControls();
}

void CClientPage::OnSelect() {
    const int i = listBox(IDC_CLIENTS).curSel();
    // A negative index means no selection. The bounds are tested before the index is converted to
    // an unsigned type.
    if (i < 0 || i >= static_cast<int>(list_.entries.size())) return;
    const ClientEntry& e = list_.entries[static_cast<std::size_t>(i)];
    setItemText(IDC_CLIENT_NAME, e.name);
    checkDlgButton(IDC_TCPIP, (e.kind & 1) ? 1 : 0);
    checkDlgButton(IDC_SNMP, (e.kind & 2) ? 1 : 0);
    // A level other than 1 or 2 is shown as overall status; pressing Modify after that stores it
    // as 0.
    const int level = e.level == 1 ? IDC_DETAILED_STATUS
                      : e.level == 2 ? IDC_CONFIGURATION
                                     : IDC_OVERALL_STATUS;
    checkRadioButton(IDC_OVERALL_STATUS, IDC_CONFIGURATION, level);
}

bool CClientPage::OnSetActive() {
    PropertyPage::OnSetActive();
    sheet()->SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_NEXT);
    return true;
}

int CClientPage::OnWizardBack() {
    // Back is taken away because the page before this one is the first step of the wizard.
    sheet()->SetWizardButtons(ui::PSWIZB_NEXT);
    return ui::kWizardDefault;
}

// Writes client.ini and lets the wizard go on only if that worked. An empty list is not written:
// the user stays on the page and the file keeps its content, so the last client cannot be removed
// from the file this way.
int CClientPage::OnWizardNext() {
    if (list_.entries.empty()) {
        ui::messageBox(this,
                       "No clients have been added.\nClient list will not be created or modified.",
                       "Warning", ui::MB_OK | ui::MB_ICONWARNING);
        return ui::kWizardStay;
    }
    // Written whole: a failed write leaves the old file and the page's list as they were.
    if (!platform::writeFileAtomic(state_.etcFile("client.ini"), list_.text(clientLine))) {
        ui::messageBox(this, "Could not create client list.\n" + fileWriteCause(state_.etcFile("client.ini")), "Error",
                       ui::MB_OK | ui::MB_ICONERROR);
        return ui::kWizardStay;
    }
    return ui::kWizardDefault;
}

// The box only informs, with OK as its single button, and the answer is true regardless. Nothing
// is written here, so changes made since the last Next are lost.
bool CClientPage::OnQueryCancel() {
    ui::messageBox(this, kRestartMessage, "Information", ui::MB_OK | ui::MB_ICONINFORMATION);
    return true;
}

void CClientPage::OnHelp() {
    // The limit of 128 characters in this text must follow kClientNameChars.
    showHelp(state_, this,
             "Use this dialogue box to configure your Agent for the Clients you wish to access "
             "it.\r\n\r\n"
             "Selected Client: the complete network name of the client host (not a numeric "
             "address), up to 128 characters.\r\n\r\n"
             "Notification Schemes: TCP/IP sends the client a notice when a subsystem changes; "
             "SNMP sends it traps.\r\n\r\n"
             "Access Privileges: Overall Status lets the client see the overall state of the "
             "subsystems, Detailed Status also their details and show commands, Configuration "
             "also changes to their configuration.\r\n\r\n"
             "To add a client, type its name, choose its schemes and privilege and press Add "
             "Client. To change or remove one, select it in the list, change the settings and "
             "press Modify Client, or press Delete Client.");
}

}  // namespace agentconfig
