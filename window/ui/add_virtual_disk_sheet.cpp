/*
 * Carries the chosen RAID level from the wizard's first page to the later ones and gives all pages
 * their common access to the sheet, frame, model and controller. One table, indexed by level,
 * supplies radio button, keyword, text and description. A click changes just the description; the
 * data exchange stores the level and passes its text to the capacity and summary pages, which keep
 * it until their controls exist. Pages find each other through the sheet by fixed index, so a
 * lookup can give null and is tested before use.
 */
#include "window/ui/add_virtual_disk_sheet.h"

#include "platform/base/ascii_text.h"
#include "window/command/subsystem_helper.h"
#include "window/ui/applet_help.h"
#include "window/ui/ids/avd_capacity_ids.h"
#include "window/ui/ids/avd_raid_level_ids.h"
#include "window/ui/ids/avd_wiz_mode_ids.h"
#include "window/ui/main_frame.h"

namespace kxwin {

namespace ui = platform::ui;

namespace {

// One row per level: the text goes to the capacity and confirmation pages, the description stays
// on the first page.
struct LevelEntry {
    int radio;
    const char* keyword;
    const char* text;
    const char* description;
};

// In radio-group order, which gives the level value.
constexpr LevelEntry kLevels[] = {
    {avd_raid_level_ids::IDC_STRIPED, "stripeset", "0 (striped device)", "Creates a virtual disk with maximum speed."},
    {avd_raid_level_ids::IDC_MIRRORED, "mirrorset", "1 (mirrored device)",
     "Creates a virtual disk with maximum availability."},
    {avd_raid_level_ids::IDC_STRIPED_MIRRORED, "raid10", "0+1 (striped mirrored device)",
     "Creates a virtual disk with high speed, high availability and high capacity attributes."},
    {avd_raid_level_ids::IDC_STRIPED_PARITY, "raidset", "3/5 (striped parity device)",
     "Creates a high capacity virtual disk with high availability."},
    {avd_raid_level_ids::IDC_INDIVIDUAL, "JBOD", "JBOD (individual device)",
     "Creates a virtual disk with maximum capacity."},
};

// Guards every lookup in kLevels by a level that may be out of range, since m_level is -1 until an
// exchange sets it. The range 0 to 4 must stay equal to the table's five rows.
bool validLevel(int level) { return level >= kRaid0 && level <= kJbod; }

}  // namespace

std::string AvdSetKeyword(int level) { return validLevel(level) ? kLevels[level].keyword : ""; }

// ---------------------------------------------------------------- the sheet

CAddVirtualDiskSheet::CAddVirtualDiskSheet(std::string title, ui::Window* parent)
    : PropertySheet(std::move(title), parent, 0) {}

// The cast gives null for a page of another class as well, so callers of these finders test the
// result.
CAvdRaidLevel* CAddVirtualDiskSheet::RaidLevelPage() const { return dynamic_cast<CAvdRaidLevel*>(page(kPageRaidLevel)); }
CAvdSelectDevices* CAddVirtualDiskSheet::DevicesPage() const {
    return dynamic_cast<CAvdSelectDevices*>(page(kPageSelectDevices));
}
CAvdCapacity* CAddVirtualDiskSheet::CapacityPage() const { return dynamic_cast<CAvdCapacity*>(page(kPageCapacity)); }
CAvdSummaryPage* CAddVirtualDiskSheet::SummaryPage() const {
    return dynamic_cast<CAvdSummaryPage*>(page(kPageConfirm));
}

int CAddVirtualDiskSheet::HelpContext(int pageIndex) {
    switch (pageIndex) {
    case kPageSelectDevices: return IDD_AVD_SELECT_DEVICES;
    case kPageCapacity: return IDD_AVD_CAPACITY;
    case kPageOptions: return kHelpAvdOptions;
    case kPageConfirm: return kHelpAvdConfirm;
    default: return IDD_AVD_RAID_LEVEL;
    }
}

bool CAddVirtualDiskSheet::OnHelpInfo() {
    int context = HelpContext(activeIndex());
    // A page's own context wins over the one for its position only when it is above 0; the default
    // of 0 keeps the position's.
    if (const auto* own = dynamic_cast<const CAvdPage*>(page(activeIndex())); own && own->OwnHelpContext() > 0)
        context = own->OwnHelpContext();
    openWindowHelp(context);
    return true;
}

// ---------------------------------------------------------------- what the pages share

CAddVirtualDiskSheet* CAvdPage::Sheet() const { return dynamic_cast<CAddVirtualDiskSheet*>(sheet()); }

void CAvdPage::PostButtons(unsigned flags) {
    if (CAddVirtualDiskSheet* s = Sheet()) s->SetWizardButtons(flags);
}

CMainFrame* CAvdPage::Frame() const { return CMainFrame::Get(); }

CSubsystemHelper* CAvdPage::Helper() const {
    CMainFrame* frame = Frame();
    return frame ? &frame->GetHelper() : nullptr;
}

CSubsystemModel* CAvdPage::Model() const {
    CMainFrame* frame = Frame();
    return frame && frame->m_session ? &frame->m_session->GetModel() : nullptr;
}

// An empty result stands for no model, no controller record or an empty field alike. Both tests
// below then answer false, as empty text sorts before "V85" and differs from "multibus".
std::string CAvdPage::ThisControllerField(const char* field) const {
    const CSubsystemModel* model = Model();
    const CControllerRecord* c = model ? model->ThisController() : nullptr;
    return c ? c->Get(field) : std::string();
}

bool CAvdPage::FirmwareAfterV85() const {
    // Cutting to three characters makes the suffix irrelevant: "V85F" becomes "V85", compares
    // equal and gives false, while "V86A" becomes "V86" and gives true.
    const std::string firmware = ThisControllerField("Controller_Firmware").substr(0, 3);
    return platform::icompare(firmware, "V85") > 0;
}

bool CAvdPage::Multibus() const { return platform::iequals(ThisControllerField("Controller_Redundancy"), "multibus"); }

// Reads the first page's member, not its buttons, so a click counts only after that page's next
// exchange.
int CAvdPage::Level() const {
    CAddVirtualDiskSheet* s = Sheet();
    CAvdRaidLevel* first = s ? s->RaidLevelPage() : nullptr;
    return first ? first->m_level : -1;
}

// ---------------------------------------------------------------- page 1: RAID level

CAvdRaidLevel::CAvdRaidLevel() : CAvdPage(IDD_AVD_RAID_LEVEL) {
    // The level is captured by value, so each button's handler keeps its own number; level 3, for
    // instance, belongs to the striped parity button.
    for (int level = kRaid0; level <= kJbod; ++level)
        onNotify(kLevels[level].radio, ui::BN_CLICKED, [this, level](ui::Notification&) { OnLevelClicked(level); });
}

const char* CAvdRaidLevel::LevelText(int level) { return validLevel(level) ? kLevels[level].text : ""; }
const char* CAvdRaidLevel::Description(int level) { return validLevel(level) ? kLevels[level].description : ""; }

int CAvdRaidLevel::OnCreate() {
    // A failed creation is passed on before the sheet's buttons are touched. Only Next is posted,
    // as nothing comes before this page.
    if (CAvdPage::OnCreate() == -1) return -1;
    PostButtons(ui::PSWIZB_NEXT);
    return 0;
}

bool CAvdRaidLevel::OnInitDialog() {
    CAvdPage::OnInitDialog();
    // The first two arguments bound the group's controls and do not follow level order; the third
    // is the button that gets checked, here level 0, which the description below must match.
    checkRadioButton(avd_raid_level_ids::IDC_STRIPED_PARITY, avd_raid_level_ids::IDC_MIRRORED, kLevels[kRaid0].radio);
    m_description = Description(kRaid0);
    setItemText(avd_raid_level_ids::IDC_DESCRIPTION, m_description);
    if (CAddVirtualDiskSheet* s = Sheet())
        if (CAvdSelectDevices* devices = s->DevicesPage()) devices->m_returnedToFirst = false;
    return true;
}

bool CAvdRaidLevel::OnSetActive() {
    // Help is F1 only.
    if (CAddVirtualDiskSheet* s = Sheet()) {
        s->showItem(ui::IDHELP, false);
        s->enableItem(ui::IDHELP, false);
    }
    return CAvdPage::OnSetActive();
}

// Changes the description alone; m_level and the other pages follow in DoDataExchange.
void CAvdRaidLevel::OnLevelClicked(int level) {
    m_description = Description(level);
    setItemText(avd_raid_level_ids::IDC_DESCRIPTION, m_description);
}

void CAvdRaidLevel::DoDataExchange(ui::DataExchange& dx) {
    dx.text(avd_raid_level_ids::IDC_DESCRIPTION, m_description);
    // The exchange works with the button's position in the group, which is why kLevels has to keep
    // the radio order: the fourth button gives 3, the striped parity row.
    dx.radio(kLevels[kRaid0].radio, m_level);
    // With no button chosen the level is -1, and the later pages keep the texts they have.
    if (!validLevel(m_level)) return;
    CAddVirtualDiskSheet* s = Sheet();
    if (!s) return;
    if (CAvdCapacity* capacity = s->CapacityPage()) {
        capacity->m_levelText = LevelText(m_level);
        // The member serves a page that is created later; a page already created, as after going
        // back to change the level, needs its control written as well.
        if (capacity->isCreated()) capacity->setItemText(avd_capacity_ids::IDC_RAID_LEVEL, capacity->m_levelText);
    }
    if (CAvdSummaryPage* summary = s->SummaryPage()) summary->ShowLevel(LevelText(m_level));
}

// ---------------------------------------------------------------- the summary's texts

void CAvdSummaryPage::ShowLevel(std::string text) {
    m_level = std::move(text);
    // Uses the member because the parameter has been moved from. Before the page is created the
    // text is only stored, and the derived page names the control that shows it.
    if (isCreated()) setItemText(LevelControl(), m_level);
}

void CAvdSummaryPage::ShowMembers(std::string text) {
    m_members = std::move(text);
    if (isCreated()) setItemText(MembersControl(), m_members);
}

// ---------------------------------------------------------------- the mode page

CAvdWizMode::CAvdWizMode() : PropertyPage(IDD_AVD_WIZ_MODE) {}

// Leaves no choice open, with Advanced checked and Basic disabled. The subsystem name is copied
// into its control here, so it must be set before the dialog is initialized.
bool CAvdWizMode::OnInitDialog() {
    PropertyPage::OnInitDialog();
    checkDlgButton(avd_wiz_mode_ids::IDC_ADVANCED, 1);
    enableItem(avd_wiz_mode_ids::IDC_BASIC, false);
    setItemText(avd_wiz_mode_ids::IDC_SUBSYSTEM, m_subsystem);
    return true;
}

}  // namespace kxwin
