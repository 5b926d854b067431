// The dialog templates of the controller sheet's six pages.
#include "platform/ui/resources.h"
#include "window/ui/applet_resources.h"
#include "window/ui/controller_sheet.h"
#include "window/ui/ids/controller_battery_ids.h"
#include "window/ui/ids/controller_cache_ids.h"
#include "window/ui/ids/controller_comm_lun_ids.h"
#include "window/ui/ids/controller_connections_ids.h"
#include "window/ui/ids/controller_general_ids.h"
#include "window/ui/ids/controller_host_ports_ids.h"

namespace kxwin {

using platform::ui::DialogTemplate;
using platform::ui::Rect;
using platform::ui::Resources;
namespace ui = platform::ui;

namespace {

// Takes position and size, not two corners: a value label at x 195 with width 100 ends at 295,
// inside the 300-wide page.
Rect r(int x, int y, int w, int h) { return Rect::xywh(x, y, w, h); }

// The size shared by the pages except Connections, whose eight two-line rows need a larger dialog.
constexpr int kPageWidth = 300;
constexpr int kPageHeight = 230;

// Two value columns, at x 90 and 195, stand above a box of settings common to both controllers.
// Value labels are created empty under their own ids, for the page to fill; captions that share
// IDC_STATIC cannot be told apart by id.
void general() {
    using namespace controller_general_ids;
    DialogTemplate t(IDD_CONTROLLER_GENERAL, "General", r(0, 0, kPageWidth, kPageHeight));
    t.label(IDC_HEADING_1, "Controller 1:", r(90, 5, 90, 8));
    t.label(IDC_HEADING_2, "Controller 2:", r(195, 5, 90, 8));
    t.label(IDC_HEADING_LINE, "", r(195, 14, 90, 1));
    // Each entry pairs the ids of one property, controller 1 first; a swap within a pair would put
    // one controller's value under the other's heading.
    const struct {
        const char* caption;
        int first, second;
    } rows[] = {{"Type:", IDC_TYPE_1, IDC_TYPE_2},
                {"Serial number:", IDC_SERIAL_NUMBER_1, IDC_SERIAL_NUMBER_2},
                {"SCSI address:", IDC_SCSI_ADDRESS_1, IDC_SCSI_ADDRESS_2},
                {"Firmware revision:", IDC_FIRMWARE_1, IDC_FIRMWARE_2},
                {"Hardware revision:", IDC_HARDWARE_1, IDC_HARDWARE_2},
                {"Node ID:", IDC_NODE_ID_1, IDC_NODE_ID_2}};
    // Six rows, 11 units apart, run from y 18 to 73, and the last ends at 81. The group box below
    // starts at the fixed height 86, so a seventh row, at 84, would run into it.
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
    t.label(IDC_STATIC, "SCSI version:", r(175, 97, 55, 8));
    t.label(IDC_SCSI_VERSION, "", r(232, 97, 55, 8));
    t.label(IDC_STATIC, "Allocation class:", r(12, 112, 70, 8));
    t.edit(IDC_ALLOCATION_CLASS, r(90, 110, 60, 12));
    t.checkBox(IDC_LUN_ALIAS_ENABLE, "Enable Brindell Lun alias:", r(12, 128, 100, 10));
    t.edit(IDC_LUN_ALIAS, r(115, 127, 35, 12));
    t.checkBox(IDC_AUTOSPARE, "Enable autospare", r(175, 128, 100, 10));
    t.groupBox(IDC_STATIC, "", r(10, 143, 280, 34));
    t.label(IDC_STATIC, "Time:", r(16, 156, 25, 8));
    t.edit(IDC_TIME, r(42, 154, 50, 12));
    t.label(IDC_STATIC, "Date:", r(110, 156, 25, 8));
    t.edit(IDC_DATE, r(136, 154, 60, 12));
    t.checkBox(IDC_REMOTE_COPY_MODE, "Enable remote copy mode", r(12, 185, 120, 10));
    t.label(IDC_STATIC, "Remote copy node name:", r(12, 202, 90, 8));
    t.edit(IDC_REMOTE_COPY_NODE, r(105, 200, 60, 12));
    Resources::addDialog(std::move(t));
}

// One block for each port, one below the other, with both controllers side by side in each. In the
// ids P1 or P2 is the port, and the final 1 or 2 the controller.
void hostPorts() {
    using namespace controller_host_ports_ids;
    DialogTemplate t(IDD_CONTROLLER_HOST_PORTS, "Host Ports", r(0, 0, kPageWidth, kPageHeight));
    t.label(IDC_HEADING_1, "Controller 1", r(110, 5, 85, 8));
    t.label(IDC_HEADING_2, "Controller 2", r(205, 5, 85, 8));
    t.label(IDC_HEADING_LINE, "", r(205, 14, 85, 1));
    const struct {
        const char* caption;
        int port1[2];
        int port2[2];
    } rows[] = {{"Port ID:", {IDC_P1_PORT_ID_1, IDC_P1_PORT_ID_2}, {IDC_P2_PORT_ID_1, IDC_P2_PORT_ID_2}},
                {"Requested Topology:",
                 {IDC_P1_REQUESTED_TOPOLOGY_1, IDC_P1_REQUESTED_TOPOLOGY_2},
                 {IDC_P2_REQUESTED_TOPOLOGY_1, IDC_P2_REQUESTED_TOPOLOGY_2}},
                {"Actual Topology:",
                 {IDC_P1_ACTUAL_TOPOLOGY_1, IDC_P1_ACTUAL_TOPOLOGY_2},
                 {IDC_P2_ACTUAL_TOPOLOGY_1, IDC_P2_ACTUAL_TOPOLOGY_2}},
                {"Requested Port Address:",
                 {IDC_P1_REQUESTED_ADDRESS_1, IDC_P1_REQUESTED_ADDRESS_2},
                 {IDC_P2_REQUESTED_ADDRESS_1, IDC_P2_REQUESTED_ADDRESS_2}},
                {"Actual Port Address:",
                 {IDC_P1_ACTUAL_ADDRESS_1, IDC_P1_ACTUAL_ADDRESS_2},
                 {IDC_P2_ACTUAL_ADDRESS_1, IDC_P2_ACTUAL_ADDRESS_2}}};
    // The address captions have ids of their own, unlike the first three captions, so the page can
    // reach them. Indexed by port and then by k - 3: port 1 with k 4 gives
    // IDC_P2_ACTUAL_ADDRESS_CAPTION.
    const int addressCaptions[2][2] = {{IDC_P1_REQUESTED_ADDRESS_CAPTION, IDC_P1_ACTUAL_ADDRESS_CAPTION},
                                       {IDC_P2_REQUESTED_ADDRESS_CAPTION, IDC_P2_ACTUAL_ADDRESS_CAPTION}};
    for (int port = 0; port < 2; ++port) {
        // A heading and five rows take 6 * 12 = 72 units, so port 0 fills y 20 to 92 and port 1
        // starts clear of it at 110.
        int y = 20 + port * 90;
        t.label(IDC_STATIC, port == 0 ? "Host Port 1:" : "Host Port 2:", r(7, y, 80, 8));
        y += 12;
        for (int k = 0; k < 5; ++k) {
            const auto& row = rows[k];
            const int id = k < 3 ? IDC_STATIC : addressCaptions[port][k - 3];
            t.label(id, row.caption, r(12, y, 95, 8));
            const int* ids = port == 0 ? row.port1 : row.port2;
            t.label(ids[0], "", r(110, y, 90, 8));
            t.label(ids[1], "", r(205, y, 90, 8));
            y += 12;
        }
    }
    // Each list starts at the same point as controller 1's Requested Topology value: that row is
    // at 20 + 12 + 12 = 44 for the first port and at 134 for the second. The positions are written
    // out here, so a change of the row spacing above must be repeated in them.
    t.combo(IDC_P1_TOPOLOGY, r(110, 44, 85, 60), ui::kHidden);
    t.combo(IDC_P2_TOPOLOGY, r(110, 134, 85, 60), ui::kHidden);
    Resources::addDialog(std::move(t));
}

void cache() {
    using namespace controller_cache_ids;
    DialogTemplate t(IDD_CONTROLLER_CACHE, "Cache", r(0, 0, kPageWidth, kPageHeight));
    t.label(IDC_HEADING_1, "Controller 1:", r(110, 5, 85, 8));
    t.label(IDC_HEADING_2, "Controller 2:", r(205, 5, 85, 8));
    // Only the battery caption gets an id of its own in these rows, so that the page can address
    // that whole line.
    const struct {
        const char* caption;
        int captionId;
        int first, second;
    } rows[] = {{"Write cache size:", IDC_STATIC, IDC_CACHE_SIZE_1, IDC_CACHE_SIZE_2},
                {"Version:", IDC_STATIC, IDC_VERSION_1, IDC_VERSION_2},
                {"Cache status:", IDC_STATIC, IDC_CACHE_STATUS_1, IDC_CACHE_STATUS_2},
                {"Battery status:", IDC_BATTERY_STATUS_CAPTION, IDC_BATTERY_STATUS_1, IDC_BATTERY_STATUS_2},
                {"Unflushed data in cache:", IDC_STATIC, IDC_UNFLUSHED_1, IDC_UNFLUSHED_2}};
    int y = 18;
    for (const auto& row : rows) {
        t.label(row.captionId, row.caption, r(7, y, 100, 8));
        t.label(row.first, "", r(110, y, 90, 8));
        t.label(row.second, "", r(205, y, 90, 8));
        y += 12;
    }
    // The row loop leaves y at 18 + 5 * 12 = 78, and the timer line follows from it. A further row
    // above would push the edits to 90, and being 12 high they would reach into the Options box
    // that starts at 100.
    t.label(IDC_STATIC, "Cache flush &timer (seconds):", r(7, y + 2, 100, 8));
    t.edit(IDC_FLUSH_TIMER_1, r(110, y, 50, 12));
    t.edit(IDC_FLUSH_TIMER_2, r(205, y, 50, 12));
    t.groupBox(IDC_STATIC, "Options", r(5, 100, 290, 120));
    t.label(IDC_STATIC, "Cache UPS settings", r(12, 114, 90, 8));
    t.combo(IDC_UPS, r(110, 112, 100, 60));
    t.checkBox(IDC_MIRRORED, "Enable &mirrored cache ", r(12, 132, 120, 10));
    t.label(IDC_POLICY_LABEL, "Cache &policy:", r(12, 150, 60, 8));
    t.combo(IDC_POLICY, r(110, 148, 40, 40));
    t.icon(IDC_CAUTION_ICON, r(12, 175, 20, 20));
    t.label(IDC_CAUTION, "Caution:  Changing these settings automatically restarts both controllers",
            r(40, 178, 240, 20));
    Resources::addDialog(std::move(t));
}

void communicationsLun() {
    using namespace controller_comm_lun_ids;
    DialogTemplate t(IDD_CONTROLLER_COMM_LUN, "Communications LUN", r(0, 0, kPageWidth, kPageHeight));
    t.label(IDC_STATE, "", r(7, 7, 280, 8));
    t.groupBox(IDC_STATIC, "Mode", r(7, 22, 130, 50));
    // kGroup on Floating opens a radio group and kGroup on the Address box ends it, so the two
    // buttons exclude each other. Fixed must stay between the two to belong to the group.
    t.radio(IDC_FLOATING, "Floating", r(15, 36, 100, 10), ui::kGroup);
    t.radio(IDC_FIXED, "Fixed", r(15, 52, 100, 10));
    t.groupBox(IDC_STATIC, "Address", r(145, 22, 140, 50), ui::kGroup);
    t.label(IDC_TARGET_LABEL, "Target:", r(152, 36, 40, 8));
    t.label(IDC_TARGET, "", r(195, 36, 80, 8));
    t.label(IDC_LUN_LABEL, "LUN:", r(152, 52, 40, 8));
    t.label(IDC_LUN, "", r(195, 52, 80, 8));
    Resources::addDialog(std::move(t));
}

// Ids are formed by adding the row number to a first id, so each _FIRST id must begin a run of
// kRows consecutive values (one fewer for the separators). Row 3, for example, uses IDC_NAME_FIRST
// + 3 at y 18 + 3 * 32 = 114. Changing kRows therefore also means checking the id ranges and the
// dialog height.
void connections() {
    using namespace controller_connections_ids;
    DialogTemplate t(IDD_CONTROLLER_CONNECTIONS, "Connections", r(0, 0, 420, 300));
    const struct {
        const char* text;
        int x;
    } headings[] = {{"Connection Name", 7}, {"Operating System", 62}, {"Port", 140}, {"Address", 165},
                    {"Status", 215},        {"Unit Offset", 275}};
    for (const auto& h : headings) t.label(IDC_STATIC, h.text, r(h.x, 5, 70, 8));
    for (int row = 0; row < KXRConnectPage::kRows; ++row) {
        const int y = 18 + row * 32;
        t.edit(IDC_NAME_FIRST + row, r(7, y, 50, 12));
        t.combo(IDC_OS_FIRST + row, r(62, y, 75, 80));
        t.label(IDC_PORT_FIRST + row, "", r(140, y + 2, 20, 8));
        t.label(IDC_ADDRESS_FIRST + row, "", r(165, y + 2, 45, 8));
        t.label(IDC_STATUS_FIRST + row, "", r(215, y + 2, 55, 8));
        t.edit(IDC_OFFSET_FIRST + row, r(275, y, 30, 12));
        t.label(IDC_HOST_ID_LABEL_FIRST + row, "Host ID:", r(7, y + 15, 35, 8));
        t.label(IDC_HOST_ID_FIRST + row, "", r(45, y + 15, 90, 8));
        t.label(IDC_ADAPTER_ID_LABEL_FIRST + row, "Adapter ID:", r(140, y + 15, 45, 8));
        t.label(IDC_ADAPTER_ID_FIRST + row, "", r(188, y + 15, 90, 8));
        if (row < KXRConnectPage::kRows - 1) t.label(IDC_SEPARATOR_FIRST + row, "", r(7, y + 28, 400, 1));
    }
    // The last row starts at 242 and its second line ends at 265, which leaves room for the
    // buttons at the fixed height 278.
    t.button(IDC_PREVIOUS, "Previous", r(300, 278, 50, 14));
    t.button(IDC_NEXT, "Next", r(360, 278, 50, 14));
    Resources::addDialog(std::move(t));
}

void battery() {
    using namespace controller_battery_ids;
    DialogTemplate t(IDD_CONTROLLER_BATTERY, "Battery", r(0, 0, kPageWidth, kPageHeight));
    // Each section lists the heading, then three captions, then their three values. Caption k is
    // at 1 + k and its value at 4 + k, so the values must keep the order of the captions: k 1
    // pairs the expiration label with the expiration text.
    const int sections[2][7] = {{IDC_HEADING_1, IDC_CHARGE_LABEL_1, IDC_EXPIRATION_LABEL_1, IDC_WARNING_LABEL_1,
                                 IDC_CHARGE_1, IDC_EXPIRATION_1, IDC_WARNING_1},
                                {IDC_HEADING_2, IDC_CHARGE_LABEL_2, IDC_EXPIRATION_LABEL_2, IDC_WARNING_LABEL_2,
                                 IDC_CHARGE_2, IDC_EXPIRATION_2, IDC_WARNING_2}};
    for (int s = 0; s < 2; ++s) {
        const int* ids = sections[s];
        const int y = 7 + s * 70;
        t.label(ids[0], s == 0 ? "Controller 1:" : "Controller 2:", r(7, y, 100, 8));
        const char* captions[] = {"Battery Charge:", "Expiration Date:", "Warning:"};
        for (int k = 0; k < 3; ++k) {
            t.label(ids[1 + k], captions[k], r(15, y + 14 + k * 14, 70, 8));
            t.label(ids[4 + k], "", r(90, y + 14 + k * 14, 200, 8));
        }
    }
    Resources::addDialog(std::move(t));
}

}  // namespace

// The builders above have internal linkage, so a new page's template has to be added to this list
// to be registered.
void registerControllerSheetResources() {
    general();
    hostPorts();
    cache();
    communicationsLun();
    connections();
    battery();
}

}  // namespace kxwin
