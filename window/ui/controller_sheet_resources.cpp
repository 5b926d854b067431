// The dialog templates of the controller sheet's six pages.
#include "platform/ui/resources.h"
#include "window/ui/applet_resources.h"
#include "window/ui/controller_sheet.h"

namespace kxwin {

using platform::ui::DialogTemplate;
using platform::ui::Rect;
using platform::ui::Resources;
namespace ui = platform::ui;

namespace {

Rect r(int x, int y, int w, int h) { return Rect::xywh(x, y, w, h); }

constexpr int kPageWidth = 300;
constexpr int kPageHeight = 230;

void general() {
    DialogTemplate t(IDD_CONTROLLER_GENERAL, "General", r(0, 0, kPageWidth, kPageHeight));
    t.label(1151, "Controller 1:", r(90, 5, 90, 8));
    t.label(1152, "Controller 2:", r(195, 5, 90, 8));
    t.label(1256, "", r(195, 14, 90, 1));
    const struct {
        const char* caption;
        int first, second;
    } rows[] = {{"Type:", 1154, 1155},
                {"Serial number:", 1008, 1009},
                {"SCSI address:", 1157, 1158},
                {"Firmware revision:", 1163, 1164},
                {"Hardware revision:", 1166, 1167},
                {"Node ID:", 1011, 1012}};
    int y = 18;
    for (const auto& row : rows) {
        t.label(IDC_STATIC, row.caption, r(7, y, 80, 8));
        t.label(row.first, "", r(90, y, 100, 8));
        t.label(row.second, "", r(195, y, 100, 8));
        y += 11;
    }
    t.groupBox(IDC_STATIC, "Common Parameters", r(5, 86, 290, 138));
    t.label(IDC_STATIC, "Configured for:", r(12, 97, 70, 8));
    t.label(1007, "", r(90, 97, 80, 8));
    t.label(IDC_STATIC, "SCSI version:", r(175, 97, 55, 8));
    t.label(1096, "", r(232, 97, 55, 8));
    t.label(IDC_STATIC, "Allocation class:", r(12, 112, 70, 8));
    t.edit(1257, r(90, 110, 60, 12));
    t.checkBox(1092, "Enable Brindell Lun alias:", r(12, 128, 100, 10));
    t.edit(1260, r(115, 127, 35, 12));
    t.checkBox(1020, "Enable autospare", r(175, 128, 100, 10));
    t.groupBox(IDC_STATIC, "", r(10, 143, 280, 34));
    t.label(IDC_STATIC, "Time:", r(16, 156, 25, 8));
    t.edit(1254, r(42, 154, 50, 12));
    t.label(IDC_STATIC, "Date:", r(110, 156, 25, 8));
    t.edit(1255, r(136, 154, 60, 12));
    t.checkBox(1093, "Enable remote copy mode", r(12, 185, 120, 10));
    t.label(IDC_STATIC, "Remote copy node name:", r(12, 202, 90, 8));
    t.edit(1261, r(105, 200, 60, 12));
    Resources::addDialog(std::move(t));
}

void hostPorts() {
    DialogTemplate t(IDD_CONTROLLER_HOST_PORTS, "Host Ports", r(0, 0, kPageWidth, kPageHeight));
    t.label(1151, "Controller 1", r(110, 5, 85, 8));
    t.label(1152, "Controller 2", r(205, 5, 85, 8));
    t.label(1254, "", r(205, 14, 85, 1));
    const struct {
        const char* caption;
        int port1[2];
        int port2[2];
    } rows[] = {{"Port ID:", {1225, 1226}, {1230, 1238}},
                {"Requested Topology:", {1237, 1015}, {1250, 1019}},
                {"Actual Topology:", {1233, 1013}, {1246, 1017}},
                {"Requested Port Address:", {1239, 1016}, {1252, 1020}},
                {"Actual Port Address:", {1236, 1014}, {1248, 1018}}};
    const int addressCaptions[2][2] = {{1231, 1235}, {1251, 1247}};
    for (int port = 0; port < 2; ++port) {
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
    t.combo(1285, r(110, 44, 85, 60), ui::kHidden);
    t.combo(1286, r(110, 134, 85, 60), ui::kHidden);
    Resources::addDialog(std::move(t));
}

void cache() {
    DialogTemplate t(IDD_CONTROLLER_CACHE, "Cache", r(0, 0, kPageWidth, kPageHeight));
    t.label(1195, "Controller 1:", r(110, 5, 85, 8));
    t.label(1196, "Controller 2:", r(205, 5, 85, 8));
    const struct {
        const char* caption;
        int captionId;
        int first, second;
    } rows[] = {{"Write cache size:", IDC_STATIC, 1198, 1199},
                {"Version:", IDC_STATIC, 1201, 1202},
                {"Cache status:", IDC_STATIC, 1204, 1205},
                {"Battery status:", 1206, 1207, 1208},
                {"Unflushed data in cache:", IDC_STATIC, 1210, 1211}};
    int y = 18;
    for (const auto& row : rows) {
        t.label(row.captionId, row.caption, r(7, y, 100, 8));
        t.label(row.first, "", r(110, y, 90, 8));
        t.label(row.second, "", r(205, y, 90, 8));
        y += 12;
    }
    t.label(IDC_STATIC, "Cache flush &timer (seconds):", r(7, y + 2, 100, 8));
    t.edit(1015, r(110, y, 50, 12));
    t.edit(1016, r(205, y, 50, 12));
    t.groupBox(IDC_STATIC, "Options", r(5, 100, 290, 120));
    t.label(IDC_STATIC, "Cache UPS settings", r(12, 114, 90, 8));
    t.combo(1285, r(110, 112, 100, 60));
    t.checkBox(1276, "Enable &mirrored cache ", r(12, 132, 120, 10));
    t.label(1160, "Cache &policy:", r(12, 150, 60, 8));
    t.combo(1095, r(110, 148, 40, 40));
    t.icon(1091, r(12, 175, 20, 20));
    t.label(1122, "Caution:  Changing these settings automatically restarts both controllers", r(40, 178, 240, 20));
    Resources::addDialog(std::move(t));
}

void communicationsLun() {
    DialogTemplate t(IDD_CONTROLLER_COMM_LUN, "Communications LUN", r(0, 0, kPageWidth, kPageHeight));
    t.label(1018, "", r(7, 7, 280, 8));
    t.groupBox(IDC_STATIC, "Mode", r(7, 22, 130, 50));
    t.radio(1080, "Floating", r(15, 36, 100, 10), ui::kGroup);
    t.radio(1081, "Fixed", r(15, 52, 100, 10));
    t.groupBox(IDC_STATIC, "Address", r(145, 22, 140, 50), ui::kGroup);
    t.label(1083, "Target:", r(152, 36, 40, 8));
    t.label(1086, "", r(195, 36, 80, 8));
    t.label(1084, "LUN:", r(152, 52, 40, 8));
    t.label(1085, "", r(195, 52, 80, 8));
    Resources::addDialog(std::move(t));
}

void connections() {
    DialogTemplate t(IDD_CONTROLLER_CONNECTIONS, "Connections", r(0, 0, 420, 300));
    const struct {
        const char* text;
        int x;
    } headings[] = {{"Connection Name", 7}, {"Operating System", 62}, {"Port", 140}, {"Address", 165},
                    {"Status", 215},        {"Unit Offset", 275}};
    for (const auto& h : headings) t.label(IDC_STATIC, h.text, r(h.x, 5, 70, 8));
    for (int row = 0; row < KXRConnectPage::kRows; ++row) {
        const int y = 18 + row * 32;
        t.edit(1400 + row, r(7, y, 50, 12));
        t.combo(1430 + row, r(62, y, 75, 80));
        t.label(1460 + row, "", r(140, y + 2, 20, 8));
        t.label(1470 + row, "", r(165, y + 2, 45, 8));
        t.label(1480 + row, "", r(215, y + 2, 55, 8));
        t.edit(1490 + row, r(275, y, 30, 12));
        t.label(1410 + row, "Host ID:", r(7, y + 15, 35, 8));
        t.label(1420 + row, "", r(45, y + 15, 90, 8));
        t.label(1500 + row, "Adapter ID:", r(140, y + 15, 45, 8));
        t.label(1510 + row, "", r(188, y + 15, 90, 8));
        if (row < KXRConnectPage::kRows - 1) t.label(9501 + row, "", r(7, y + 28, 400, 1));
    }
    t.button(1326, "Previous", r(300, 278, 50, 14));
    t.button(1038, "Next", r(360, 278, 50, 14));
    Resources::addDialog(std::move(t));
}

void battery() {
    DialogTemplate t(IDD_CONTROLLER_BATTERY, "Battery", r(0, 0, kPageWidth, kPageHeight));
    const int sections[2][7] = {{1266, 1260, 1261, 1262, 1263, 1264, 1265}, {1267, 1268, 1269, 1270, 1271, 1272, 1273}};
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

void registerControllerSheetResources() {
    general();
    hostPorts();
    cache();
    communicationsLun();
    connections();
    battery();
}

}  // namespace kxwin
