// The dialog templates of Kxm59Window's controller sheet.
#include "platform/ui/resources.h"
#include "window/kxm59/ids/kxm_cache_ids.h"
#include "window/kxm59/ids/kxm_comm_lun_ids.h"
#include "window/kxm59/ids/kxm_general_ids.h"
#include "window/kxm59/ids/kxm_host_port_ids.h"
#include "window/kxm59/kxm59_controller_sheet.h"
#include "window/ui/applet_resources.h"

namespace kxm59 {

namespace ui = platform::ui;
using ui::DialogTemplate;
using ui::Rect;
using ui::Resources;
using kxwin::IDC_STATIC;

namespace {

// Takes left, top, width and height, not two corners, so the pages below can work out a position
// without adding it to the size.
Rect r(int x, int y, int w, int h) { return Rect::xywh(x, y, w, h); }

// Both controllers share one page: captions stand at x 7, the values of the first column at 90 and
// those of the second at 195. What applies to the pair goes once, into the group box below.
void general() {
    using namespace kxm_general_ids;
    DialogTemplate t(IDD_KXM_GENERAL, "General", r(0, 0, 300, 230));
    t.label(IDC_HEADING_1, "Top controller:", r(90, 5, 90, 8));
    t.label(IDC_HEADING_2, "Bottom controller:", r(195, 5, 90, 8));
    // One entry makes a whole line: the caption is static text, while the two value labels start
    // empty and carry their own ids so that the page can fill them.
    const struct {
        const char* caption;
        int first, second;
    } rows[] = {{"Type:", IDC_TYPE_1, IDC_TYPE_2},
                {"Serial number:", IDC_SERIAL_NUMBER_1, IDC_SERIAL_NUMBER_2},
                {"SCSI_VERSION:", IDC_SCSI_VERSION_1, IDC_SCSI_VERSION_2},
                {"SCSI Address:", IDC_SCSI_ADDRESS_1, IDC_SCSI_ADDRESS_2},
                {"Firmware Version:", IDC_FIRMWARE_1, IDC_FIRMWARE_2},
                {"Hardware Version:", IDC_HARDWARE_1, IDC_HARDWARE_2}};
    // Six rows at a pitch of 11 run from y 18 to 73, and the last ends at 81, just above the group
    // box at 86. A seventh would start at 84 and run into the box, so another row means moving
    // everything below it.
    int y = 18;
    for (const auto& row : rows) {
        t.label(IDC_STATIC, row.caption, r(7, y, 80, 8));
        t.label(row.first, "", r(90, y, 100, 8));
        t.label(row.second, "", r(195, y, 100, 8));
        y += 11;
    }
    t.groupBox(IDC_STATIC, "Common Parameters", r(5, 86, 290, 138));
    t.label(IDC_STATIC, "Configured for:", r(12, 97, 70, 8));
    t.label(IDC_CONFIGURED_FOR, "", r(90, 97, 80, 8));
    t.label(IDC_STATIC, "NODE_ID:", r(12, 112, 70, 8));
    t.edit(IDC_NODE_ID, r(90, 110, 120, 12));
    t.label(IDC_STATIC, "ALLOCATION_CLASS:", r(12, 128, 75, 8));
    t.edit(IDC_ALLOCATION_CLASS, r(90, 126, 60, 12));
    t.label(IDC_STATIC, "Time:", r(12, 146, 25, 8));
    t.edit(IDC_TIME, r(42, 144, 50, 12));
    // The text is a literal beside the edit field, not the current time; the date further down has
    // the same arrangement.
    t.label(IDC_STATIC, "10:24:00", r(96, 146, 40, 8));
    t.label(IDC_STATIC, "Date:", r(140, 146, 25, 8));
    t.edit(IDC_DATE, r(166, 144, 60, 12));
    t.label(IDC_STATIC, "03-MAR-1998", r(230, 146, 55, 8));
    t.checkBox(IDC_AUTOSPARE, "Enable autospare", r(12, 166, 100, 10));
    // The template is moved away here, so t must not be used after this line.
    Resources::addDialog(std::move(t));
}

// Builds either host port page. Ids that differ between the pages come from the ids argument,
// while the icon and the first column's headings use the same ids on both. Only the group boxes
// follow the width; all else has fixed places, which fit the narrower page of 413, where the boxes
// end at x 408.
void hostPort(const HostPortPageIds& ids, const char* caption, int width, int height) {
    using namespace kxm_host_port_ids;
    DialogTemplate t(ids.dialog, caption, r(0, 0, width, height));
    t.icon(IDC_CAUTION_ICON, r(7, 5, 16, 16));
    t.label(IDC_STATIC, "CAUTION:  Changing  any of these settings automatically restarts both controllers.",
            r(28, 8, 380, 8));
    t.groupBox(IDC_STATIC, "Host port target IDs and settings", r(5, 24, width - 10, 120));
    // Sixteen target and mode pairs fill four columns from top to bottom, so the ids behind
    // firstTarget and firstMode must each be sixteen in a row. Column 2 with k 1 gives row 9,
    // placed at x 212 and y 68.
    for (int column = 0; column < 4; ++column) {
        const int x = 12 + column * 100;
        // Only the first column's headings have ids of their own; the other three columns use the
        // static id and cannot be told apart by it.
        t.label(column == 0 ? IDC_TARGET_ID_LABEL : IDC_STATIC, "Target ID", r(x, 34, 45, 8));
        t.label(column == 0 ? IDC_MODE_LABEL : IDC_STATIC, "Mode", r(x + 50, 34, 40, 8));
        for (int k = 0; k < 4; ++k) {
            const int row = column * 4 + k;
            const int y = 46 + k * 22;
            t.combo(ids.firstTarget + row, r(x, y, 45, 80));
            t.combo(ids.firstMode + row, r(x + 50, y, 40, 80));
        }
    }
    t.label(IDC_STATIC, "Transfer rate:", r(12, 152, 50, 8));
    t.combo(ids.rate, r(66, 150, 60, 60), ui::kDropDown);
    // The sixteen preferred targets are split into two boxes of eight, at y 170 and 216. The
    // second ends at 258, within the lower page height of 273.
    for (int half = 0; half < 2; ++half) {
        const int y = 170 + half * 46;
        t.groupBox(IDC_STATIC, "Preferred host target IDs", r(5, y, width - 10, 42));
        t.label(IDC_STATIC, "Controller 1:", r(12, y + 12, 50, 8));
        t.label(ids.controller2Labels[half], "Controller 2:", r(12, y + 26, 50, 8));
        for (int k = 0; k < 8; ++k) {
            // The numbers run on through both boxes: half 1 with k 2 gives row 10, which is
            // labelled 11. Controller 1's button then has id firstRadio1 + 10 and controller 2's
            // firstRadio1 + 26, so 32 ids in a row are needed.
            const int row = half * 8 + k;
            const std::string text = std::to_string(row + 1);
            // The group flag on the upper button starts a new group that the lower one, added next
            // without it, joins. Each target is thus a choice between the two controllers, and the
            // two calls must stay in this order.
            t.radio(ids.firstRadio1 + row, text, r(66 + k * 40, y + 11, 36, 10), ui::kGroup);
            t.radio(ids.firstRadio1 + 16 + row, text, r(66 + k * 40, y + 25, 36, 10));
        }
    }
    Resources::addDialog(std::move(t));
}

// Works down the page with a running y, so a row added to the table pushes down the controls after
// it. The page height of 250 is fixed and has to be checked by hand.
void cache() {
    using namespace kxm_cache_ids;
    DialogTemplate t(IDD_KXM_CACHE, "Cache", r(0, 0, 300, 250));
    t.label(IDC_HEADING_1, "Top controller:", r(110, 5, 85, 8));
    t.label(IDC_HEADING_2, "Bottom controller:", r(205, 5, 85, 8));
    const struct {
        const char* caption;
        int first, second;
    } rows[] = {{"Write cache size:", IDC_CACHE_SIZE_1, IDC_CACHE_SIZE_2},
                {"Version:", IDC_VERSION_1, IDC_VERSION_2},
                {"Cache status:", IDC_CACHE_STATUS_1, IDC_CACHE_STATUS_2},
                {"Battery status:", IDC_BATTERY_STATUS_1, IDC_BATTERY_STATUS_2},
                {"Standby Capacity:", IDC_STANDBY_CAPACITY_1, IDC_STANDBY_CAPACITY_2},
                {"Time to full charge:", IDC_TIME_TO_CHARGE_1, IDC_TIME_TO_CHARGE_2},
                {"Expires:", IDC_EXPIRES_1, IDC_EXPIRES_2},
                {"", IDC_BATTERY_WARNING_1, IDC_BATTERY_WARNING_2},
                {"Unflushed data in cache:", IDC_UNFLUSHED_1, IDC_UNFLUSHED_2}};
    // Nine rows at a pitch of 12 bring y from 18 to 126, where the flush timers stand.
    int y = 18;
    for (const auto& row : rows) {
        // The battery warning row has an empty caption: it gets no caption label, but its two
        // value labels are still made.
        if (*row.caption) t.label(IDC_STATIC, row.caption, r(7, y, 100, 8));
        t.label(row.first, "", r(110, y, 90, 8));
        t.label(row.second, "", r(205, y, 90, 8));
        y += 12;
    }
    // The label sits 2 lower than the edits to line up with their text. A label's mnemonic moves
    // the focus to the next control that can take it, so this label must come directly before the
    // first timer field.
    t.label(IDC_STATIC, "Cache flush &timer (seconds):", r(7, y + 2, 100, 8));
    t.edit(IDC_FLUSH_TIMER_1, r(110, y, 50, 12));
    t.edit(IDC_FLUSH_TIMER_2, r(205, y, 50, 12));
    y += 18;
    t.checkBox(IDC_MIRRORED, "Enable &mirrored cache ", r(7, y, 120, 10));
    t.checkBox(IDC_BATTERY_CHECK, "Respond to internal cache battery condition. ", r(130, y, 165, 10));
    y += 16;
    t.icon(IDC_CAUTION_ICON, r(7, y, 16, 16));
    t.label(IDC_STATIC, "Caution:  Changing these settings automatically restarts both controllers", r(28, y + 3, 265, 8));
    y += 20;
    t.label(IDC_NO_UPS, "(No UPS is connected to this subsystem)", r(7, y, 200, 8));
    t.label(IDC_POLICY_LABEL, "Cache &policy:", r(7, y + 14, 50, 8));
    t.combo(IDC_POLICY, r(60, y + 12, 40, 40));
    Resources::addDialog(std::move(t));
}

void commLun() {
    using namespace kxm_comm_lun_ids;
    DialogTemplate t(IDD_KXM_COMM_LUN, "Communications LUN", r(0, 0, 300, 120));
    t.label(IDC_STATE, "", r(7, 7, 280, 8));
    t.groupBox(IDC_STATIC, "Mode", r(7, 22, 130, 50));
    // The flag opens the group and Fixed joins it, which makes the two modes exclude each other.
    t.radio(IDC_FLOATING, "Floating", r(14, 34, 100, 10), ui::kGroup);
    t.radio(IDC_FIXED, "Fixed", r(14, 50, 100, 10));
    t.groupBox(IDC_STATIC, "Address", r(145, 22, 140, 50));
    t.label(IDC_STATIC, "Target:", r(152, 36, 40, 8));
    // Target and LUN are labels with ids, so the page can show an address here but the user cannot
    // type one.
    t.label(IDC_TARGET, "", r(195, 36, 60, 8));
    t.label(IDC_STATIC, "LUN:", r(152, 52, 40, 8));
    t.label(IDC_LUN, "", r(195, 52, 60, 8));
    Resources::addDialog(std::move(t));
}

}  // namespace

// Adds five templates in all. The two host port pages come from one builder and differ in their
// ids, caption and size.
void registerControllerSheetResources() {
    general();
    hostPort(kHostPort1Ids, "Host Port 1", 440, 279);
    hostPort(kHostPort2Ids, "Host Port 2", 413, 273);
    cache();
    commLun();
}

}  // namespace kxm59
