// The dialog templates of Kxb59Window's controller sheet: its General page (in place of
// Kxm59Window's) and the two QL host port pages. The Cache page is Kxm59Window's.
#include "platform/ui/resources.h"
#include "window/kxb59/ids/kxb_general_ids.h"
#include "window/kxb59/kxb59_controller_sheet.h"
#include "window/ui/applet_resources.h"

namespace kxb59 {

namespace ui = platform::ui;
using kxwin::IDC_STATIC;
using ui::DialogTemplate;
using ui::Rect;

namespace {

// The last two arguments are a width and a height, not a second corner: r(5, 86, 290, 100) covers
// x 5 to 295 and y 86 to 186.
Rect r(int x, int y, int w, int h) { return Rect::xywh(x, y, w, h); }

// The template takes the dialog id of Kxm59Window's General page, so the inherited page code finds
// its controls in this layout. A control which that code or CGenralPage addresses by id has to
// stay in the template, even where it is not to be seen.
void general() {
    using namespace kxb_general_ids;
    DialogTemplate t(kxm59::IDD_KXM_GENERAL, "General", r(0, 0, 300, 230));
    t.label(IDC_HEADING_1, "Controller1:", r(90, 5, 90, 8));
    t.label(IDC_HEADING_2, "Controller2:", r(195, 5, 90, 8));
    // The style goes to the caption and to both value labels of a row, so a row is hidden as a
    // whole. The SCSI version row still exists and still takes up its height, which leaves a gap
    // between the rows around it.
    const struct {
        const char* caption;
        int first, second;
        unsigned style;
    } rows[] = {{"Type:", IDC_TYPE_1, IDC_TYPE_2, 0},
                {"Serial number:", IDC_SERIAL_NUMBER_1, IDC_SERIAL_NUMBER_2, 0},
                {"SCSI version:", IDC_SCSI_VERSION_1, IDC_SCSI_VERSION_2, ui::kHidden | ui::kDisabled},
                {"Device port SCSI address:", IDC_SCSI_ADDRESS_1, IDC_SCSI_ADDRESS_2, 0},
                {"Firmware version:", IDC_FIRMWARE_1, IDC_FIRMWARE_2, 0},
                {"Hardware version:", IDC_HARDWARE_1, IDC_HARDWARE_2, 0}};
    // Six rows, 11 units apart, start at y 18, 29, 40, 51, 62 and 73. The last ends at 81, just
    // above the group box at 86, so a seventh row would need the controls below it moved down.
    int y = 18;
    for (const auto& row : rows) {
        t.label(IDC_STATIC, row.caption, r(7, y, 80, 8), row.style);
        t.label(row.first, "", r(90, y, 100, 8), row.style);
        t.label(row.second, "", r(195, y, 100, 8), row.style);
        y += 11;
    }
    t.groupBox(IDC_STATIC, "Common Parameters", r(5, 86, 290, 100));
    t.label(IDC_STATIC, "Configured for:", r(12, 97, 70, 8));
    t.label(IDC_CONFIGURED_FOR, "", r(90, 97, 100, 8));
    // Hidden but needed: CGenralPage sets this box from the model in RefreshFamilyFields and reads
    // it back in TakeFamilyFields.
    t.checkBox(kxb_general_ids::IDC_CLUSTER, "Enable multi cluster", r(12, 110, 100, 10), ui::kHidden | ui::kDisabled);
    t.label(IDC_STATIC, "Example:", r(96, 124, 40, 8));
    t.label(IDC_STATIC, "Time:", r(12, 136, 25, 8));
    t.edit(IDC_TIME, r(42, 134, 50, 12));
    t.label(IDC_STATIC, "10:24:00", r(96, 136, 40, 8));
    t.label(IDC_STATIC, "Date:", r(140, 136, 25, 8));
    t.edit(IDC_DATE, r(166, 134, 60, 12));
    t.label(IDC_STATIC, "03-MAR-1998", r(230, 136, 55, 8));
    t.checkBox(IDC_AUTOSPARE, "Enable autospare", r(12, 156, 100, 10));
    ui::Resources::addDialog(std::move(t));
}

// Both ports get the same layout; what tells them apart is the caption and the ids taken from the
// table.
void hostPort(const QlPortPageIds& ids, const char* caption) {
    DialogTemplate t(ids.dialog, caption, r(0, 0, 330, 260));
    t.icon(ids.caution, r(7, 5, 16, 16));
    t.label(IDC_STATIC, "CAUTION:  Changing controller settings will require restart of the controllers.",
            r(28, 8, 295, 8));
    t.groupBox(IDC_STATIC, "Hostport Settings", r(5, 24, 320, 168));
    t.label(ids.labels[0], "Controller 1:", r(110, 34, 90, 8));
    t.label(ids.labels[1], "Controller 2:", r(215, 34, 90, 8));
    t.label(IDC_STATIC, "Node name:", r(12, 48, 90, 8));
    t.label(IDC_STATIC, "System ID:", r(12, 62, 90, 8));
    t.label(IDC_STATIC, "Maximum &nodes:", r(12, 78, 90, 8));
    t.label(IDC_STATIC, "Valid &QL node:", r(12, 96, 90, 8));
    t.label(ids.brtpLabel, "&BRTP allocation class:", r(12, 150, 90, 8));
    // The class labels have ids of their own, unlike the IDC_STATIC captions, because
    // RefreshFromModel has to find the QVTP one to show or hide it.
    t.label(ids.qvtpLabel, "&QVTP allocation class:", r(12, 166, 90, 8));
    for (int column = 0; column < 2; ++column) {
        // Column 0 starts at x 110 and column 1 at 215, in line with the two controller headings
        // above.
        const int x = 110 + column * 105;
        t.label(ids.nodeNames[column], "", r(x, 48, 90, 8));
        t.label(ids.systemIds[column], "", r(x, 62, 90, 8));
        // The drop-down form also lets the user type a number that is not in the list, which is
        // why the page listens for edit changes as well as selections.
        t.combo(ids.maxNodes[column], r(x, 76, 40, 60), ui::kDropDown);
        t.edit(ids.qlNode[column], r(x, 94, 30, 12));
        // The spin is tied to its edit by id and stands one unit to its right: the edit covers x
        // to x + 30 and the spin starts at x + 31.
        t.spin(ids.qlSpin[column], ids.qlNode[column], r(x + 31, 94, 10, 12));
        t.checkBox(ids.pathA[column], "Path A ON", r(x, 110, 90, 10));
        t.checkBox(ids.pathB[column], "Path B ON", r(x, 122, 90, 10));
        t.checkBox(ids.packet4k[column], "QL 4K packet capability", r(x, 134, 100, 10));
        t.edit(ids.brtp[column], r(x, 148, 40, 12));
        t.edit(ids.qvtp[column], r(x, 164, 40, 12));
        t.checkBox(ids.remoteCopy[column], "Remote disk copy", r(x, 178, 90, 10));
    }
    t.groupBox(IDC_STATIC, "Common Hostport Settings", r(5, 196, 320, 30));
    t.label(IDC_STATIC, "Maximum h&osts:", r(12, 209, 90, 8));
    t.edit(ids.maxHosts, r(110, 207, 30, 12));
    t.spin(ids.maxHostsSpin, ids.maxHosts, r(141, 207, 10, 12));
    t.icon(IDC_STATIC, r(7, 232, 16, 16));
    t.label(IDC_STATIC, "CAUTION:  Changing controller setting will require restart of the controllers.",
            r(28, 236, 295, 8));
    ui::Resources::addDialog(std::move(t));
}

}  // namespace

void RegisterControllerSheetResources() {
    general();
    hostPort(kQlPort1Ids, "Host Port 1");
    hostPort(kQlPort2Ids, "Host Port 2");
}

}  // namespace kxb59
