// The sheet's apply, the General and the Communications LUN pages.
#include "window/classic/classic_controller_sheet.h"

#include "platform/base/ascii_text.h"
#include "window/classic/classic_command.h"
#include "window/classic/ids/comm_lun_ids.h"
#include "window/classic/ids/general_ids.h"

namespace classic {

namespace ui = platform::ui;

// ---------------------------------------------------------------- the sheet

controllerSheet::controllerSheet(int captionStringId, ui::Window* parent, int firstPage)
    : kxwin::controllerSheet(captionStringId, parent, firstPage) {}

void controllerSheet::ResetRecords() {
    const unsigned flags = m_visitedPages;
    kxwin::controllerSheet::ResetRecords();
    m_visitedPages = flags;
}

int controllerSheet::RunApply(bool controllerChain) {
    ApplyRow row{.resetOnSuccess = true, .refreshPages = true, .refreshOnFailure = false};
    // The composer is the host-port one; the General and Communications LUN pages run the
    // chain it is built on.
    if (controllerChain)
        row.chain = [](kxwin::CCliCommand& composer, const kxwin::CCliCommand::ControllerRecords& records,
                       const std::string& autospare, kxwin::CCliCommand::ConnectionChanges* changes) {
            if (auto* own = dynamic_cast<CCliCommand*>(&composer))
                return own->CCliCommand::ApplyControllerSettings(records, autospare, changes);
            return composer.ApplyControllerSettings(records, autospare, changes);
        };
    return ApplyFromPage(row);
}

// ---------------------------------------------------------------- General

namespace {

const ApplyRule kGeneralRule{[](unsigned f) { return f == kPageGeneral; }, true,
                             [](unsigned f) { return f == kPageGeneral; }};
const ApplyRule kCommLunRule{[](unsigned f) { return f > kPageCache; }, true, [](unsigned) { return true; }};

}  // namespace

CGenralPage::CGenralPage() : CSheetPage(kPageGeneral, kGeneralRule) {}

void CGenralPage::DoDataExchange(ui::DataExchange& dx) {
    dx.text(general_ids::IDC_TIME, m_time);
    dx.text(general_ids::IDC_DATE, m_date);
}

std::span<const kxm59::CGenralPage::IdentityRow> CGenralPage::IdentityRows() const {
    static constexpr IdentityRow kRows[] = {
        {"Controller_Name_Start", general_ids::IDC_TYPE_1, general_ids::IDC_TYPE_2},
        {"Controller_Serial_Number", general_ids::IDC_SERIAL_NUMBER_1, general_ids::IDC_SERIAL_NUMBER_2},
        {"Controller_Scsi_Id", general_ids::IDC_SCSI_ADDRESS_1, general_ids::IDC_SCSI_ADDRESS_2},
        {"Controller_Firmware", general_ids::IDC_FIRMWARE_1, general_ids::IDC_FIRMWARE_2},
        {"Controller_Harware", general_ids::IDC_HARDWARE_1, general_ids::IDC_HARDWARE_2}};
    return kRows;
}

void CGenralPage::RefreshFamilyFields(const kxwin::CControllerRecord& first) {
    setItemText(general_ids::IDC_CONFIGURED_FOR, first.Get("Controller_Redundancy"));
    // The generation's failedset keeps its autospare choice out of this page.
    showItem(general_ids::IDC_AUTOSPARE, false);
}

// ---------------------------------------------------------------- Communications LUN

CControllerSettings::CControllerSettings() : CSheetPage(kPageCommLun, kCommLunRule) {}

void CControllerSettings::RefreshFromModel() {
    // The cache page's apply reloads this page before this page's own apply reads the mode:
    // a mode the user chose stays until then.
    const bool chosen = isModified();
    const int floating = button(comm_lun_ids::IDC_FLOATING).checked();
    kxwin::CControllerSettings::RefreshFromModel();
    Filling filling(m_filling);
    // The target is named beside its value here.
    showItem(comm_lun_ids::IDC_TARGET_LABEL, true);
    if (!chosen) return;
    button(comm_lun_ids::IDC_FLOATING).setCheck(floating);
    button(comm_lun_ids::IDC_FIXED).setCheck(floating == 1 ? 0 : 1);
}

}  // namespace classic
