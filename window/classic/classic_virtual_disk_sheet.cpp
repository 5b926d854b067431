/*
 * Shows a unit's name, picture and host settings on the virtual disk pages and gathers the edited
 * settings for an apply. On the Settings page FillHostCombos supplies the choices,
 * RefreshHostFields puts the unit's values into the controls, and TakeHostFields writes only what
 * differs into the copy. The templates at the end create the controls these methods address by
 * number, so they have to be registered before a page opens.
 */
#include "window/classic/classic_virtual_disk_sheet.h"

#include <tuple>

#include "platform/base/ascii_text.h"
#include "platform/ui/controls.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/resources.h"
#include "window/classic/ids/vd_general_ids.h"
#include "window/classic/ids/vd_settings_ids.h"
#include "window/command/subsystem_helper.h"
#include "window/ui/applet_resources.h"

namespace classic {

namespace ui = platform::ui;
using platform::iequals;

// ---------------------------------------------------------------- General

void CVDGenralPage::RefreshIdentity(const kxwin::CUnitRecord& unit) {
    setItemText(vd_general_ids::IDC_UNIT_NAME, unit.Get("Unit_Name_Start"));
}

void CVDGenralPage::ShowIcon(int type, int diskState) {
    // A null icon takes away the picture of an earlier refresh, which would otherwise stay beside
    // a state that cannot be judged.
    if (diskState < 0) label(vd_general_ids::IDC_ICON).setIcon(nullptr, -1);
    else kxm59::CVDGenralPage::ShowIcon(type, diskState);
}

// ---------------------------------------------------------------- Settings

bool CVDSettingsPage::ShowsAccessId() const {
    // With no model or no controller record the box stays hidden.
    const kxwin::CSubsystemModel* model = Model();
    const kxwin::CControllerRecord* self = model ? model->ThisController() : nullptr;
    return self && iequals(self->Get("Controller_Family"), "48");
}

void CVDSettingsPage::FillHostCombos() {
    ui::ComboBox& access = combo(vd_settings_ids::IDC_ACCESS_ID);
    access.addString("All");
    // With "All" in front the list holds 17 entries, "0" to "15" as plain numbers, the form in
    // which RefreshHostFields looks an ID up.
    for (int id = 0; id <= 15; ++id) access.addString(std::to_string(id));
    // Four characters allow at most 9999 for a number; the limit is on length only, not on the
    // value.
    edit(vd_settings_ids::IDC_MAX_TRANSFER).limitText(4);
}

void CVDSettingsPage::RefreshHostFields(const kxwin::CUnitRecord& unit) {
    setItemText(vd_settings_ids::IDC_MAX_TRANSFER, unit.Get("Unit_Cache_Transfer"));
    // A unit without an access ID leaves the box's selection as it was.
    if (const std::string& id = unit.Get("Unit_Access_Id"); !id.empty())
        combo(vd_settings_ids::IDC_ACCESS_ID).selectString(-1, id);
    // The box and its caption are switched together, and at every refresh, so they follow the
    // controller family the model names at that moment.
    for (int id : {vd_settings_ids::IDC_ACCESS_ID, vd_settings_ids::IDC_ACCESS_ID_LABEL})
        showItem(id, ShowsAccessId());
}

void CVDSettingsPage::TakeHostFields(const kxwin::CUnitRecord& unit, kxwin::CUnitRecord& copy) {
    // The comparison is with the unit as read, not with the copy, so an untouched field leaves the
    // copy alone.
    if (!iequals(unit.Get("Unit_Cache_Transfer"), itemText(vd_settings_ids::IDC_MAX_TRANSFER)))
        copy.Set("Unit_Cache_Transfer", itemText(vd_settings_ids::IDC_MAX_TRANSFER));
    // An empty text after the call means there is no new choice, and the copy then keeps its
    // access ID.
    std::string access;
    kxwin::CSubsystemHelper::GetComboChange(unit.Get("Unit_Access_Id"), combo(vd_settings_ids::IDC_ACCESS_ID), access);
    if (!access.empty()) copy.Set("Unit_Access_Id", access);
}

std::span<const CVDSettingsPage::CacheBox> CVDSettingsPage::CacheBoxes() const {
    // The array must be static: the returned span only points at it and would dangle if the array
    // ended with the call.
    static constexpr CacheBox boxes[] = {{vd_settings_ids::IDC_WRITEBACK, "Unit_Writeback_Cache"}};
    return boxes;
}

// ---------------------------------------------------------------- templates

void RegisterSheetResources(const VdIdentityFields& identity) {
    using ui::Rect;
    auto r = [](int x, int y, int w, int h) { return Rect::xywh(x, y, w, h); };
    kxwin::registerDeviceGeneralDialog();
    {
        using namespace vd_general_ids;
        // The inner block keeps the General page's control numbers and its template apart from
        // those of the Settings page below.
        ui::DialogTemplate t(kxwin::IDD_VD_GENERAL, "General", r(0, 0, 250, 200));
        t.icon(IDC_ICON, r(7, 7, 20, 20));
        // The third text is what a field shows until the page fills it; only the configuration row
        // starts with words.
        const std::tuple<const char*, int, const char*> rows[] = {
            {"Name:", IDC_NAME, ""},
            {"State:", IDC_STATE, ""},
            {"RAID level:", IDC_RAID_LEVEL, ""},
            {"Capacity:", IDC_CAPACITY, ""},
            {"Device group:", IDC_DEVICE_GROUP, ""},
            {"System:", IDC_SYSTEM, ""},
            {"Controller:", IDC_CONTROLLER, ""},
            {identity.firstCaption, IDC_UNIT_NAME, ""},
            {"Configuration:", IDC_CONFIGURATION, "Not saved"}};
        // Nine rows, 14 apart, start at 7 and end at 119, which leaves y at 133 for the LUN row. A
        // row added to the table moves the LUN down by itself.
        int y = 7;
        for (const auto& [text, id, initial] : rows) {
            t.label(kxwin::IDC_STATIC, text, r(35, y, 70, 8));
            t.label(id, initial, r(110, y, 130, 8));
            y += 14;
        }
        // Without its own field the LUN is never filled: the unit's name says it.
        const unsigned lunStyle = identity.showsLun ? 0u : ui::kHidden;
        t.label(kxwin::IDC_STATIC, "LUN:", r(35, y, 70, 8), lunStyle);
        // The LUN field is created even when hidden, so its number exists in either form of the
        // page.
        t.label(IDC_LUN, "", r(110, y, 130, 8), lunStyle);
        ui::Resources::addDialog(std::move(t));
    }
    using namespace vd_settings_ids;
    ui::DialogTemplate t(kxwin::IDD_VD_SETTINGS, "Settings", r(0, 0, 250, 200));
    t.checkBox(IDC_WRITEBACK, "Enable writeback cache", r(7, 7, 110, 10));
    t.label(kxwin::IDC_STATIC, "&Maximum cached transfer blocks:", r(7, 23, 110, 8));
    t.edit(IDC_MAX_TRANSFER, r(120, 21, 35, 12));
    t.label(IDC_CHUNK_SIZE_LABEL, "Chunk size (blocks):", r(7, 39, 110, 8));
    t.edit(IDC_CHUNK_SIZE, r(120, 37, 50, 12));
    // Each caption has a number of its own, unlike the static ones above, so that code can show or
    // hide it along with its box.
    const std::tuple<int, const char*, int> combos[] = {
        {IDC_ACCESS_ID_LABEL, "Host initiator access ID:", IDC_ACCESS_ID},
        {IDC_RECONSTRUCTION_RATE_LABEL, "Recons&truction rate:", IDC_RECONSTRUCTION_RATE},
        {IDC_REPLACEMENT_POLICY_LABEL, "&Replacement &policy:", IDC_REPLACEMENT_POLICY},
        {IDC_READ_SOURCE_LABEL, "Read  &Source:", IDC_READ_SOURCE},
        {IDC_COPY_POLICY_LABEL, "&Copy Policy:", IDC_COPY_POLICY}};
    // The five rows stand at 55, 71, 87, 103 and 119; each box sits 2 higher than its caption to
    // line up with the text.
    int y = 55;
    for (const auto& [labelId, text, id] : combos) {
        t.label(labelId, text, r(7, y, 110, 8));
        t.combo(id, r(120, y - 2, 100, 60));
        y += 16;
    }
    ui::Resources::addDialog(std::move(t));
}

}  // namespace classic
