// The dialog templates of the generation's controller pages.
#include "platform/ui/resources.h"
#include "window/classic/classic_cache_pages.h"
#include "window/classic/ids/bhostport_ids.h"
#include "window/classic/ids/comm_lun_ids.h"
#include "window/classic/ids/general_ids.h"
#include "window/classic/ids/hostport48_ids.h"
#include "window/classic/ids/nhostport_ids.h"
#include "window/ui/applet_resources.h"

namespace classic {

namespace ui = platform::ui;
using kxwin::IDC_STATIC;
using ui::DialogTemplate;
using ui::Rect;

namespace {

// Takes the left and top edge, then the width and height, not two corners, so a row can be moved
// by changing y alone.
Rect r(int x, int y, int w, int h) { return Rect::xywh(x, y, w, h); }

// Shared by the QL and KLDB host port pages; the SCSI page and the two cache pages carry wordings
// of their own.
constexpr const char* kRestartCaution = "CAUTION:  Changing controller settings will require restart of the controllers.";

// Lays out identity rows with one column for each controller, then a box of settings the pair
// shares. The value labels are created empty and are addressed by ID, so the IDs must agree with
// those the page code uses, such as IDC_TIME in CGenralPage::DoDataExchange.
void general() {
    using namespace general_ids;
    DialogTemplate t(IDD_GENERAL, "General", r(0, 0, 300, 200));
    t.label(IDC_HEADING_1, "Controller 1:", r(90, 5, 90, 8));
    t.label(IDC_HEADING_2, "Controller 2:", r(195, 5, 90, 8));
    // CGenralPage::IdentityRows ties these same ID pairs to record keys. A row added here needs an
    // entry there too, or its labels have no key.
    const struct {
        const char* caption;
        int first, second;
    } rows[] = {{"Type:", IDC_TYPE_1, IDC_TYPE_2},
                {"Serial number:", IDC_SERIAL_NUMBER_1, IDC_SERIAL_NUMBER_2},
                {"SCSI address:", IDC_SCSI_ADDRESS_1, IDC_SCSI_ADDRESS_2},
                {"Firmware revision:", IDC_FIRMWARE_1, IDC_FIRMWARE_2},
                {"Hardware revision:", IDC_HARDWARE_1, IDC_HARDWARE_2}};
    // The five rows start at 18, 29, 40, 51 and 62, and the last ends at 70, above the box at 76.
    // A sixth, from 73 to 81, would run into it.
    int y = 18;
    for (const auto& row : rows) {
        t.label(IDC_STATIC, row.caption, r(7, y, 80, 8));
        t.label(row.first, "", r(90, y, 100, 8));
        t.label(row.second, "", r(195, y, 100, 8));
        y += 11;
    }
    t.groupBox(IDC_STATIC, "Common Parameters", r(5, 76, 290, 100));
    t.label(IDC_STATIC, "Configured for:", r(12, 88, 70, 8));
    t.label(IDC_CONFIGURED_FOR, "", r(90, 88, 100, 8));
    t.label(IDC_STATIC, "Time:", r(12, 106, 25, 8));
    t.edit(IDC_TIME, r(42, 104, 50, 12));
    t.label(IDC_STATIC, "Date:", r(140, 106, 25, 8));
    t.edit(IDC_DATE, r(166, 104, 60, 12));
    // Created hidden, and CGenralPage::RefreshFamilyFields hides it again at each refresh, so
    // removing the flag here alone would not bring the box onto the page.
    t.checkBox(IDC_AUTOSPARE, "Enable autospare", r(12, 126, 100, 10), ui::kHidden);
    ui::Resources::addDialog(std::move(t));
}

// Lays out two controller columns of equal build, then the settings that hold for both. Captions,
// column controls and common fields are placed separately, so moving a row means changing its y in
// the caption list and in the loop.
void qlHostPort() {
    using namespace bhostport_ids;
    DialogTemplate t(IDD_QL_HOST_PORT, "Host Port", r(0, 0, 330, 250));
    t.icon(IDC_CAUTION_ICON, r(7, 5, 16, 16));
    t.label(IDC_CAUTION, kRestartCaution, r(28, 8, 295, 8));
    t.label(IDC_HEADING_1, "Controller 1:", r(110, 26, 90, 8));
    t.label(IDC_HEADING_2, "Controller 2:", r(215, 26, 90, 8));
    // Only the first entry spells out std::pair; the others take their type from it.
    for (auto [caption, y] : {std::pair{"Node name:", 40}, {"System ID:", 54}, {"Maximum &nodes:", 70},
                              {"Valid &QL node:", 88}})
        t.label(IDC_STATIC, caption, r(12, y, 90, 8));
    // In each array index 0 is controller 1 and index 1 is controller 2, which lets one loop build
    // both columns.
    const int names[] = {IDC_NODE_NAME_1, IDC_NODE_NAME_2}, systems[] = {IDC_SYSTEM_ID_1, IDC_SYSTEM_ID_2},
              nodes[] = {IDC_MAX_NODES_1, IDC_MAX_NODES_2}, ql[] = {IDC_QL_NODE_1, IDC_QL_NODE_2},
              spins[] = {IDC_QL_SPIN_1, IDC_QL_SPIN_2}, pathA[] = {IDC_PATH_A_1, IDC_PATH_A_2},
              pathB[] = {IDC_PATH_B_1, IDC_PATH_B_2}, packet[] = {IDC_PACKET_4K_1, IDC_PACKET_4K_2},
              arbitration[] = {IDC_ARBITRATION_1, IDC_ARBITRATION_2};
    for (int c = 0; c < 2; ++c) {
        // Gives 110 for the first column and 215 for the second, the same x as the two headings.
        const int x = 110 + c * 105;
        t.label(names[c], "", r(x, 40, 90, 8));
        t.label(systems[c], "", r(x, 54, 90, 8));
        t.combo(nodes[c], r(x, 68, 40, 60), ui::kDropDown);
        t.edit(ql[c], r(x, 86, 30, 12));
        // The spin names the edit it belongs to and stands one unit to the right of that edit's
        // 30.
        t.spin(spins[c], ql[c], r(x + 31, 86, 10, 12));
        t.checkBox(pathA[c], "Path A ON", r(x, 104, 90, 10));
        t.checkBox(pathB[c], "Path B ON", r(x, 116, 90, 10));
        t.checkBox(packet[c], "QL 4K packet capability", r(x, 128, 100, 10));
        t.checkBox(arbitration[c], "QL 4K asynchronous arbitration", r(x, 140, 100, 10));
    }
    // These fields exist once, not per column, because CHostPortCommands::SetBoth sends one value
    // to both controllers.
    t.groupBox(IDC_STATIC, "Common Hostport Settings", r(5, 156, 320, 60));
    t.label(IDC_STATIC, "&BRTP allocation class:", r(12, 168, 90, 8));
    t.edit(IDC_BRTP, r(110, 166, 40, 12));
    t.label(IDC_STATIC, "&QVTP allocation class:", r(12, 184, 90, 8));
    t.edit(IDC_QVTP, r(110, 182, 40, 12));
    t.label(IDC_STATIC, "Maximum h&osts:", r(12, 200, 90, 8));
    t.edit(IDC_MAX_HOSTS, r(110, 198, 30, 12));
    t.spin(IDC_MAX_HOSTS_SPIN, IDC_MAX_HOSTS, r(141, 198, 10, 12));
    t.icon(IDC_CAUTION_ICON_2, r(7, 224, 16, 16));
    t.label(IDC_CAUTION_2, kRestartCaution, r(28, 228, 295, 8));
    ui::Resources::addDialog(std::move(t));
}

// Uses the column scheme of qlHostPort with fewer rows: one host path box replaces paths A and B,
// and there are no node limit, packet or arbitration controls.
void kldbHostPort() {
    using namespace nhostport_ids;
    DialogTemplate t(IDD_KLDB_HOST_PORT, "Host Port", r(0, 0, 330, 180));
    t.icon(IDC_CAUTION_ICON, r(7, 5, 16, 16));
    t.label(IDC_CAUTION, kRestartCaution, r(28, 8, 295, 8));
    t.label(IDC_HEADING_1, "Controller 1:", r(110, 26, 90, 8));
    t.label(IDC_HEADING_2, "Controller 2:", r(215, 26, 90, 8));
    t.label(IDC_STATIC, "Node name:", r(12, 40, 90, 8));
    t.label(IDC_STATIC, "Valid KLDB node:", r(12, 56, 90, 8));
    const int names[] = {IDC_NODE_NAME_1, IDC_NODE_NAME_2}, kldb[] = {IDC_KLDB_NODE_1, IDC_KLDB_NODE_2},
              spins[] = {IDC_KLDB_SPIN_1, IDC_KLDB_SPIN_2}, paths[] = {IDC_HOST_PATH_1, IDC_HOST_PATH_2};
    for (int c = 0; c < 2; ++c) {
        const int x = 110 + c * 105;
        t.label(names[c], "", r(x, 40, 90, 8));
        t.edit(kldb[c], r(x, 54, 30, 12));
        t.spin(spins[c], kldb[c], r(x + 31, 54, 10, 12));
        t.checkBox(paths[c], "Host path ON", r(x, 72, 90, 10));
    }
    t.groupBox(IDC_STATIC, "Common Hostport Settings", r(5, 90, 320, 60));
    t.label(IDC_STATIC, "BRTP allocation class:", r(12, 102, 90, 8));
    t.edit(IDC_BRTP, r(110, 100, 40, 12));
    t.label(IDC_STATIC, "QVTP allocation class:", r(12, 118, 90, 8));
    t.edit(IDC_QVTP, r(110, 116, 40, 12));
    t.label(IDC_STATIC, "Maximum hosts:", r(12, 134, 90, 8));
    t.edit(IDC_MAX_HOSTS, r(110, 132, 30, 12));
    t.spin(IDC_MAX_HOSTS_SPIN, IDC_MAX_HOSTS, r(141, 132, 10, 12));
    ui::Resources::addDialog(std::move(t));
}

// Lays out eight target and mode lists in two blocks of four, then two rows of preference buttons,
// one row for each controller. Controls are numbered from a first ID, so each run of eight IDs
// must be consecutive and free of other controls.
void scsiHostPort() {
    using namespace hostport48_ids;
    DialogTemplate t(IDD_SCSI_HOST_PORT, "Host Port", r(0, 0, 330, 200));
    t.icon(IDC_CAUTION_ICON, r(7, 5, 16, 16));
    t.label(IDC_STATIC, "CAUTION:  Changing  any of these settings automatically restarts both controllers.",
            r(28, 8, 295, 8));
    t.label(IDC_TARGET_ID_LABEL_1, "Target ID", r(40, 24, 50, 8));
    t.label(IDC_TARGET_ID_LABEL_2, "Target ID", r(190, 24, 50, 8));
    t.label(IDC_MODE_LABEL, "Mode", r(250, 24, 40, 8));
    t.label(IDC_STATIC, "Mode", r(100, 24, 40, 8));
    for (int i = 0; i < 8; ++i) {
        // Slots 0 to 3 go left and 4 to 7 right, 16 units apart: slot 5 lands at x 190 and y 36 +
        // 1 * 16 = 52. The right block holds the rows that CSubsystemHelper shows for family "48"
        // only.
        const int x = i < 4 ? 40 : 190, y = 36 + (i % 4) * 16;
        t.combo(IDC_TARGET_FIRST + i, r(x, y, 50, 80));
        t.combo(IDC_MODE_FIRST + i, r(x + 60, y, 40, 60));
    }
    t.label(IDC_ROW_1, "Controller 1:", r(7, 110, 50, 8));
    t.label(IDC_ROW_2, "Controller 2:", r(7, 126, 50, 8));
    // A slot's two buttons are a group: its ID is preferred by one controller or the other.
    for (int i = 0; i < 8; ++i) {
        // The captions count from 1 while the IDs count from 0, so the button marked 1 belongs to
        // slot 0.
        const std::string text = std::to_string(i + 1);
        // The flag opens a group that lasts until the next flagged control, so a slot's two
        // buttons must be created one after the other. Creating the whole upper row first would
        // put the entire lower row into the last slot's group.
        t.radio(IDC_PREFERRED_FIRST + i, text, r(60 + i * 30, 110, 26, 10), ui::kGroup);
        t.radio(IDC_PREFERRED_OTHER_FIRST + i, text, r(60 + i * 30, 126, 26, 10));
    }
    t.label(IDC_STATIC, "Transfer rate:", r(7, 150, 60, 8));
    t.combo(IDC_RATE, r(70, 148, 60, 60));
    ui::Resources::addDialog(std::move(t));
}

// Builds both cache dialogs from one layout. The ID table says which dialog it is, and a zero
// ids.mirrored means the dialog has no mirrored cache box.
void cache(const CachePageIds& ids, const char* caution) {
    DialogTemplate t(ids.dialog, "Cache", r(0, 0, 300, 220));
    t.label(ids.headings[0], "Controller 1:", r(110, 5, 90, 8));
    t.label(ids.headings[1], "Controller 2:", r(200, 5, 90, 8));
    const struct {
        const char* caption;
        const int* ids;
    } rows[] = {{"Write cache size:", ids.sizes},
                {"Version:", ids.versions},
                {"Cache status:", ids.states},
                {"Battery status:", ids.batteries},
                {"Unflushed data in cache:", ids.unflushed},
                {"Cache flush &timer (seconds):", ids.timers}};
    int y = 18;
    for (const auto& row : rows) {
        t.label(IDC_STATIC, row.caption, r(7, y, 100, 8));
        for (int c = 0; c < 2; ++c) {
            // The timer row is recognised by its ID array and is the only one with edits. It
            // starts at y = 18 + 5 * 13 = 83, so the edit, raised by 2 to line up with its
            // caption, spans 81 to 93 and clears the policy list at 94.
            if (row.ids == ids.timers) t.edit(row.ids[c], r(110 + c * 90, y - 2, 40, 12));
            else t.label(row.ids[c], "", r(110 + c * 90, y, 85, 8));
        }
        y += 13;
    }
    t.label(ids.policyLabel, "Cache &policy:", r(7, 96, 100, 8));
    t.combo(ids.policy, r(110, 94, 40, 40));
    // The mirrored dialog's texts end in a blank.
    const char* tail = ids.mirrored ? " " : "";
    t.checkBox(ids.batteryCheck, std::string("Respond to internal cache battery condition.") + tail, r(7, 114, 200, 10));
    if (ids.mirrored) t.checkBox(ids.mirrored, "Enable &mirrored cache ", r(7, 128, 200, 10));
    t.label(ids.noUps, "(No UPS is connected to this subsystem)", r(20, 142, 200, 8));
    t.icon(ids.cautionIcon, r(7, 160, 16, 16));
    t.label(IDC_STATIC, caution, r(28, 164, 265, 8));
    ui::Resources::addDialog(std::move(t));
}

// Lays out the state line, the mode buttons and the address. Target and LUN are labels, so the
// mode is the only thing the user can change here.
void commLun() {
    using namespace comm_lun_ids;
    DialogTemplate t(IDD_COMM_LUN, "Communications LUN", r(0, 0, 250, 120));
    t.label(IDC_STATE, "", r(7, 7, 200, 8));
    t.groupBox(IDC_MODE_GROUP, "Mode", r(7, 22, 110, 46));
    // Only the first button opens a group, so Floating and Fixed exclude each other.
    t.radio(IDC_FLOATING, "Floating", r(14, 34, 90, 10), ui::kGroup);
    t.radio(IDC_FIXED, "Fixed", r(14, 50, 90, 10));
    t.groupBox(IDC_ADDRESS_GROUP, "Address", r(125, 22, 110, 46));
    // Has an ID of its own, unlike a plain caption, because CControllerSettings::RefreshFromModel
    // shows it by that ID after the shared refresh.
    t.label(IDC_TARGET_LABEL, "Target:", r(132, 34, 40, 8));
    t.label(IDC_TARGET, "", r(175, 34, 50, 8));
    t.label(IDC_LUN_LABEL, "LUN:", r(132, 50, 40, 8));
    t.label(IDC_LUN, "", r(175, 50, 50, 8));
    ui::Resources::addDialog(std::move(t));
}

}  // namespace

// The builders share no state, so none relies on another having run. The cache builder runs twice,
// with a different ID table and caution each time.
void RegisterControllerSheetResources() {
    general();
    qlHostPort();
    kldbHostPort();
    scsiHostPort();
    cache(kNCacheIds, "CAUTION:  Changing any of these settings restarts the  controllers.");
    cache(kCacheIds, "Caution:  Changing these settings automatically restarts both controllers");
    commLun();
}

}  // namespace classic
