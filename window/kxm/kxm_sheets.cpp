/*
 * Shows, checks and stores the fields in which these pages differ from the classic ones. The
 * allocation class takes one path: RefreshFamilyFields shows it, the data exchange carries it
 * between the control and m_allocationClass, and CheckFamilyFields and TakeFamilyFields read it
 * there, sharing the same two helpers so that they agree on what counts. CAppletHelper hands out
 * the page objects, and RegisterSheetResources adds the extra controls to the General template
 * that the classic registration provides.
 */
#include "window/kxm/kxm_sheets.h"

#include <cstdint>
#include <optional>

#include "platform/base/ascii_text.h"
#include "platform/base/number_text.h"
#include "platform/ui/controls.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/resources.h"
#include "window/classic/classic_cache_pages.h"
#include "window/classic/ids/hostport48_ids.h"
#include "window/command/subsystem_helper.h"
#include "window/kxm/ids/kxm_general_ids.h"
#include "window/kxm/ids/kxm_vd_general_ids.h"
#include "window/ui/applet_resources.h"

namespace kxm {

namespace ui = platform::ui;
using platform::iequals;

namespace {

constexpr const char* kControllerSettings = "Controller Settings";
// Compared exactly with the first entry of the rate list, so the spelling here must match that
// entry's.
constexpr const char* kFastestRate = "20 MHz";

bool family48(const kxwin::CControllerRecord& self) { return iequals(self.Get("Controller_Family"), "48"); }

// The whole text a number of 0 to 4294967295 (blanks around it allowed), as its decimal text.
std::optional<std::string> allocationClassText(const std::string& text) {
    const std::string_view t = platform::trim(text);
    // The first character must be a digit, so blank text and signed numbers such as "-1" or "+5"
    // give no value.
    if (t.empty() || !std::isdigit(static_cast<unsigned char>(t.front()))) return std::nullopt;
    const std::optional<std::uint32_t> value = platform::parseNumber<std::uint32_t>(t);
    if (!value) return std::nullopt;
    // Writing the number out afresh leaves one spelling: " 007 " becomes "7".
    return std::to_string(*value);
}

}  // namespace

// ---------------------------------------------------------------- General

CGenralPage::CGenralPage() {
    onNotify(general_ids::IDC_ALLOCATION_CLASS, ui::EN_CHANGE, [this](ui::Notification&) { MarkModified(); });
}

// The release name may stand anywhere in the firmware text, so on family "48" both "V70M" and
// "V70M-1" rule the field out, while "V71M" allows it.
bool CGenralPage::TakesAllocationClass(const kxwin::CControllerRecord& first) {
    return family48(first) && first.Get("Controller_Firmware").find("V70M") == std::string::npos;
}

void CGenralPage::DoDataExchange(ui::DataExchange& dx) {
    classic::CGenralPage::DoDataExchange(dx);
    dx.text(general_ids::IDC_ALLOCATION_CLASS, m_allocationClass);
}

void CGenralPage::RefreshFamilyFields(const kxwin::CControllerRecord& first) {
    classic::CGenralPage::RefreshFamilyFields(first);
    // The failedset's autospare is chosen here.
    showItem(general_ids::IDC_AUTOSPARE, true);
    const bool shown = TakesAllocationClass(first);
    // A controller that doesn't take the class gets empty text, so no class shown earlier lingers
    // in the hidden field.
    Show(general_ids::IDC_ALLOCATION_CLASS, m_allocationClass,
         shown ? first.Get("Controller_Allocation_Class") : std::string());
    for (int id : {general_ids::IDC_ALLOCATION_CLASS, general_ids::IDC_ALLOCATION_CLASS_LABEL}) showItem(id, shown);
}

bool CGenralPage::CheckFamilyFields(const kxwin::CControllerRecord& first) {
    // A hidden field is never judged; an unchanged one is the controller's own.
    if (!TakesAllocationClass(first) || iequals(m_allocationClass, first.Get("Controller_Allocation_Class")))
        return true;
    // 4294967295 passes; 4294967296 doesn't fit 32 bits and is refused, as is blank text that
    // replaces a stored class.
    if (allocationClassText(m_allocationClass)) return true;
    return Refuse(general_ids::IDC_ALLOCATION_CLASS, kAllocationClassRange, kControllerSettings);
}

void CGenralPage::TakeFamilyFields(const kxwin::CControllerRecord& first, kxwin::CControllerRecord& record) {
    // The same condition as in CheckFamilyFields, and the two must change together: text that
    // doesn't parse is dropped here without a message, so it has to be refused there first.
    if (!TakesAllocationClass(first) || iequals(m_allocationClass, first.Get("Controller_Allocation_Class"))) return;
    if (const std::optional<std::string> value = allocationClassText(m_allocationClass))
        record.Set("Controller_Allocation_Class", *value);
}

// ---------------------------------------------------------------- Host Port

std::vector<std::string> C48HostportPage::ModeChoices(int) const {
    std::vector<std::string> modes{"A", "B", "C", "D"};
    const kxwin::CControllerRecord& self = First();
    if (!family48(self)) return modes;
    // Software levels compare as their texts do, byte by byte.
    const std::string& software = self.Get("Controller_Firmware");
    // The two tests add up: "V70M" leaves A to D, "V71M" adds E, and "V72M" passes both and adds E
    // and F.
    if (software >= "V71M") modes.emplace_back("E");
    if (software >= "V72M") modes.emplace_back("F");
    return modes;
}

void C48HostportPage::RefreshFromModel() {
    {
        Filling filling(m_filling);
        // The page fills itself again after each apply: the list loses the rate only once.
        ui::ComboBox& rate = combo(classic::hostport48_ids::IDC_RATE);
        // The count is tested first because an empty list has no entry 0 to read. The text is
        // tested because deletion goes by position and would otherwise take a slower rate at the
        // next refill.
        if (!family48(First()) && rate.count() > 0 && rate.itemText(0) == kFastestRate) rate.deleteString(0);
    }
    // Runs after the deletion, so the inherited refresh works on the shortened list.
    classic::C48HostportPage::RefreshFromModel();
}

// ---------------------------------------------------------------- virtual disk pages

void CVDGenralPage::RefreshIdentity(const kxwin::CUnitRecord& unit) {
    int lun = 0, target = 0;
    // The LUN comes first and the target second in this call, the reverse of the order in which
    // they are shown below.
    kxwin::CSubsystemHelper::SplitUnitNumber(unit.Get("Unit_Name_Start"), lun, target);
    setItemText(vd_general_ids::IDC_TARGET_ID, std::to_string(target));
    setItemText(vd_general_ids::IDC_LUN, std::to_string(lun));
}

int CVDGenralPage::ConfigurationDevice(const kxwin::CStorageSetRecord& set) const {
    // A RAID 0+1 set without listed members has no first member to ask, so it goes the ordinary
    // way with the other types.
    if (!iequals(set.Get("Set_Type"), "raid10") || set.ListLength("Set_Member") == 0)
        return classic::CVDGenralPage::ConfigurationDevice(set);
    // Only the name changes, and only in a copy, so the caller's record stays as it was. For a set
    // S1 with members M1 and M2 the inherited look-up receives a record named M1.
    kxwin::CStorageSetRecord firstMember = set;
    firstMember.Set("Set_Name_Start", set.Entry("Set_Member", 0));
    return classic::CVDGenralPage::ConfigurationDevice(firstMember);
}

void CVDSettingsPage::RefreshDeviceUnit(const kxwin::CUnitRecord& unit) { HideWritebackOnTransportableDevice(unit); }

// ---------------------------------------------------------------- openers

std::unique_ptr<kxwin::CControllerPage> CAppletHelper::MakeGeneralPage() { return std::make_unique<CGenralPage>(); }

std::unique_ptr<kxwin::CControllerPage> CAppletHelper::MakeHostPortPage() {
    return std::make_unique<C48HostportPage>();
}

std::unique_ptr<kxwin::CControllerPage> CAppletHelper::MakeCachePage() {
    return std::make_unique<classic::CControllerCache>();
}

std::unique_ptr<kxwin::CVirtualDiskPage> CAppletHelper::MakeVdGeneralPage() {
    return std::make_unique<CVDGenralPage>();
}

std::unique_ptr<kxwin::CVirtualDiskPage> CAppletHelper::MakeVdSettingsPage() {
    return std::make_unique<CVDSettingsPage>();
}

// ---------------------------------------------------------------- templates

void RegisterSheetResources() {
    // Both classic registrations come before the look-up below, which needs their General template
    // to extend.
    classic::RegisterControllerSheetResources();
    classic::RegisterSheetResources({.firstCaption = "Target ID:", .showsLun = true});
    // The generation's General with this controller's allocation class under the date.
    const ui::DialogTemplate* general = ui::Resources::dialog(classic::IDD_GENERAL);
    if (!general) return;
    // The registered template is read-only here, so the controls go into a copy that is then added
    // under the same dialog number.
    ui::DialogTemplate t = *general;
    // Label and field start hidden; RefreshFamilyFields shows them for a controller that takes the
    // class.
    t.label(general_ids::IDC_ALLOCATION_CLASS_LABEL, "Allocation class:", ui::Rect::xywh(12, 146, 70, 8), ui::kHidden);
    t.edit(general_ids::IDC_ALLOCATION_CLASS, ui::Rect::xywh(90, 144, 70, 12), ui::kHidden);
    ui::Resources::addDialog(std::move(t));
}

}  // namespace kxm
