/*
 * Lists the images held in an adapter's flash or RAM and lets the user inspect, delete, activate,
 * enable or download them. The shared view's firmwareMode picks both the load list that is read
 * and how it is shown, so the choice outlives the page. No load list is cached: a selected row is
 * turned back into an entry by reading the adapter again and counting entries the way the list was
 * filled. Changes to a selected image first pass through a confirmation that names it, and each
 * completed change ends by having the view show its current category again.
 */
#include "adapterutil/qnutilnt/firmware_page.h"

#include <cstdio>

#include "adapterutil/image_download.h"
#include "adapterutil/qnutilnt/qnutilnt_app.h"
#include "adapterutil/qnutilnt/qnutilnt_dialogs.h"
#include "adapterutil/qnutilnt/qnutilnt_ids.h"

namespace qnutilnt {

namespace ui = platform::ui;
using qnutil::LoadList;
using qnutil::LoadListEntry;

namespace {
// Eight upper-case digits with leading zeros and no prefix, so 255 gives "000000FF". The cast
// matches the l in the format, and 16 bytes hold the digits and the terminator with room to spare.
std::string hex8(std::uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof b, "%08lX", static_cast<unsigned long>(v));
    return b;
}
bool isActive(int adapter, const LoadListEntry& e) { return qnutil::IsActiveImage(adapter, e.progId) != 0; }
}  // namespace

// The order of the two icons matters: FillList uses the image index directly, 0 (icon 146) for an
// inactive image and 1 (icon 148) for the active one.
CFirmwarePage::CFirmwarePage(CQnutilntView& view, int adapter) : CQnutilntPage(IDD_FIRMWARE_PAGE, view, adapter) {
    images_.create("flash images", 16, 16);
    for (int icon : {146, 148}) images_.addIcon(icon);
    onNotify(IDC_FLASH_LIST, ui::LVN_ITEMCHANGED, &CFirmwarePage::OnItemChanged);
    onNotify(IDC_FLASH_LIST, ui::NM_DBLCLK, &CFirmwarePage::OnDoubleClick);
    onClicked(IDC_DOWNLOAD, &CFirmwarePage::Download);
    onClicked(IDC_DELETE, &CFirmwarePage::OnDelete);
    onClicked(IDC_ACTIVATE, &CFirmwarePage::OnActivate);
    onClicked(IDC_ENABLE, &CFirmwarePage::OnEnable);
    for (int id : {IDC_FLASH_LIST_MODE, IDC_FLASH_MAP_MODE, IDC_RAM_MAP_MODE})
        onClicked(id, [this, id] { OnMode(id); });
}

// The mode button is found by adding firmwareMode to the first button's id, so the three mode ids
// must stay consecutive. The list is filled last, from the mode the view remembered.
bool CFirmwarePage::OnInitDialog() {
    listView(IDC_FLASH_LIST).setImageList(&images_, ui::ListView::kSmallImages);
    checkRadioButton(IDC_FLASH_LIST_MODE, IDC_RAM_MAP_MODE, IDC_FLASH_LIST_MODE + view_.firmwareMode);
    OnSize(clientRect().width(), clientRect().height());
    FillList();
    return true;
}

// Keeps a column of buttons at the right edge and gives the list the rest. With a width of 500 the
// list spans 10 to 390 and the buttons start at 400, the first at height 10, the second at 32. The
// max calls stop a very small window from producing negative sizes or positions.
void CFirmwarePage::OnSize(int cx, int cy) {
    if (ui::Window* l = findDescendant(IDC_FLASH_LIST)) l->move(ui::Rect::xywh(10, 10, std::max(0, cx - 120), std::max(0, cy - 20)));
    int y = 10;
    for (int id : {IDC_FLASH_LIST_MODE, IDC_FLASH_MAP_MODE, IDC_RAM_MAP_MODE, IDC_DOWNLOAD, IDC_DELETE, IDC_ACTIVATE, IDC_ENABLE}) {
        if (ui::Window* w = findDescendant(id)) w->move(ui::Rect::xywh(std::max(0, cx - 100), y, 90, 18));
        y += 22;
    }
}

// Rebuilds headings and rows, since the columns differ between modes. Mode 0 lists flash images by
// type and revision, mode 1 shows the flash as a map of addresses, and mode 2 shows the same map
// for RAM.
void CFirmwarePage::FillList() {
    auto& l = listView(IDC_FLASH_LIST);
    l.deleteAllItems();
    while (l.columnCount() > 0) l.deleteColumn(0);
    // Clearing the list also drops the selection these buttons act on; OnItemChanged enables them
    // again once an entry is selected.
    enableItem(IDC_DELETE, false);
    enableItem(IDC_ACTIVATE, false);
    const int mode = view_.firmwareMode;
    LoadList list;
    std::uint32_t r;
    if (mode == 0) {
        SetColumns(l, {{"Program Type", 33}, {"Revision", 33}, {"Description", 34}});
        r = qnutil::ReadFlashLoadList(adapter_, list);
    } else {
        SetColumns(l, {{"Description", 33}, {"Address", 33}, {"Length", 34}});
        r = mode == 1 ? qnutil::ReadFlashLoadList(adapter_, list) : qnutil::ReadRamLoadList(adapter_, list);
    }
    // A failed read and an empty list both end in this single message row. It stands for no entry,
    // and EntryOfRow returns nothing for it as long as its own read fails or is empty too.
    if (r != 0 || list.count == 0) {
        l.insertItem(0, "Flash RAM Read Failed");
        return;
    }
    for (std::uint32_t i = 0; i < list.count; ++i) {
        const LoadListEntry& e = list.entries[i];
        const int icon = isActive(adapter_, e) ? 1 : 0;
        if (mode == 0) {
            // Free space is hidden in the image list but kept in the maps, where it has an address
            // and length. EntryOfRow has to skip by the same test, or rows and entries drift
            // apart. Rows are appended at itemCount() because i no longer equals the row after a
            // skip.
            if (qnutil::IsFreeSpace(e.progId[0])) continue;
            const int row = l.insertItem(l.itemCount(), qnutil::ProgramTypeName(e.progId[0]), icon);
            l.setItemText(row, 1, qnutil::FormatRevision(e.progId[0]));
            l.setItemText(row, 2, e.descriptionText());
        } else {
            const int row = l.insertItem(l.itemCount(), e.descriptionText(), icon);
            l.setItemText(row, 1, hex8(e.start));
            l.setItemText(row, 2, hex8(e.length));
        }
    }
}

// Reads the list anew and counts just the entries that got a row. With the entries image, free
// space, image, row 1 is the second image in mode 0 but the free space in mode 1. A negative row,
// a failed read or a row past the end gives no entry.
std::optional<LoadListEntry> CFirmwarePage::EntryOfRow(int row) {
    if (row < 0) return std::nullopt;
    const int mode = view_.firmwareMode;
    LoadList list;
    const std::uint32_t r = mode == 2 ? qnutil::ReadRamLoadList(adapter_, list) : qnutil::ReadFlashLoadList(adapter_, list);
    if (r != 0) return std::nullopt;
    int seen = 0;
    for (std::uint32_t i = 0; i < list.count; ++i) {
        if (mode == 0 && qnutil::IsFreeSpace(list.entries[i].progId[0])) continue;
        if (seen++ == row) return list.entries[i];
    }
    return std::nullopt;
}

// Searching from -1 starts before the first row; with nothing selected the result is -1, which
// EntryOfRow turns into no entry.
int CFirmwarePage::SelectedRow() { return listView(IDC_FLASH_LIST).nextItem(-1, ui::LVNI_SELECTED); }

// Sets the buttons from the selected entry. Without an entry, on free space, or in the RAM map,
// nothing can be changed, so all three go off.
void CFirmwarePage::OnItemChanged() {
    const auto e = EntryOfRow(SelectedRow());
    if (!e || qnutil::IsFreeSpace(e->progId[0]) || view_.firmwareMode == 2) {
        enableItem(IDC_DELETE, false);
        enableItem(IDC_ACTIVATE, false);
        enableItem(IDC_ENABLE, false);
        return;
    }
    enableItem(IDC_DELETE, true);
    switch (qnutil::ProgramType(e->progId[0])) {
    // These types are switched with Activate, which is pointless for the image that is already
    // active.
    case 2:
    case 6:
    case 7: enableItem(IDC_ACTIVATE, !isActive(adapter_, *e)); break;
    // The boot BIOS is turned on and off with its own button, whose caption tells what a click
    // will do; OnEnable makes the same isActive test to choose the action.
    case 3:
        setItemText(IDC_ENABLE, isActive(adapter_, *e) ? "Disable" : "Enable");
        enableItem(IDC_ENABLE, true);
        enableItem(IDC_ACTIVATE, false);
        break;
    default: break;
    }
}

void CFirmwarePage::OnDoubleClick() {
    const auto e = EntryOfRow(SelectedRow());
    if (!e) return;
    CFlashImageDlg dlg(adapter_, *e);
    // The dialog only shows the entry's details.
    static_cast<void>(dlg.DoModal());
}

// The entry is read before the dialog opens and that same copy is returned after OK, so the caller
// acts on the image whose type, description and revision the user saw. Nothing selected and a
// cancelled dialog both return no entry, and callers then leave the adapter alone.
std::optional<LoadListEntry> CFirmwarePage::Confirm(const char* title, const char* text) {
    const auto e = EntryOfRow(SelectedRow());
    if (!e) return std::nullopt;
    const std::string second = qnutil::ProgramTypeName(e->progId[0]) + " - " + e->descriptionText() + " (" +
                               qnutil::FormatRevision(e->progId[0]) + ")";
    CFlashWarningDlg dlg(title, text, second);
    if (dlg.DoModal() != ui::IDOK) return std::nullopt;
    return e;
}

void CFirmwarePage::OnDelete() {
    const auto e = Confirm("Delete Flash ROM Image",
                           "Deleting this image could prevent the host adapter\nfrom functioning properly. Are you sure "
                           "that you\nwant to delete the image:");
    if (!e) return;
    qnutil::DeleteImage(adapter_, e->progId);
    view_.ShowCategory(view_.CurrentCategory());
}

void CFirmwarePage::OnActivate() {
    const auto e = Confirm("Activate Flash ROM Image",
                           "Activating this image could prevent the host adapter\nfrom functioning as expected. Are you "
                           "sure that you\nwant to activate the image:");
    if (!e) return;
    qnutil::ActivateImage(adapter_, e->progId);
    view_.ShowCategory(view_.CurrentCategory());
}

// The state is read from the adapter at the click instead of being taken from the button caption.
// Enabling goes through ActivateImage with the confirmed program id, while disabling needs just
// the adapter, so there the confirmed entry serves only as a yes.
void CFirmwarePage::OnEnable() {
    const auto selected = EntryOfRow(SelectedRow());
    if (!selected) return;
    if (isActive(adapter_, *selected)) {
        if (!Confirm("Disable Boot BIOS Image",
                     "Disabling boot bios could prevent the host adapter\nfrom functioning as expected. Are you sure "
                     "that you\nwant to disable the image:"))
            return;
        qnutil::DisableBootBios(adapter_);
    } else {
        const auto e = Confirm("Enable Boot BIOS Image",
                               "Enabling boot bios could prevent the host adapter\nfrom functioning as expected. Are you "
                               "sure that you\nwant to enable the image:");
        if (!e) return;
        qnutil::ActivateImage(adapter_, e->progId);
    }
    view_.ShowCategory(view_.CurrentCategory());
}

// Maps the three consecutive button ids to modes 0, 1 and 2. The mode must be stored before
// FillList, which reads it from the view.
void CFirmwarePage::OnMode(int id) {
    view_.firmwareMode = id - IDC_FLASH_LIST_MODE;
    FillList();
}

// Runs in the order choose file, load, reinitialise the adapter, refresh the view. Cancelling the
// file dialog returns before the adapter is touched.
void CFirmwarePage::Download() {
    ui::FileDialogRequest req;
    req.defaultExtension = "prg";
    req.filter = "Download Files (*.prg;*.awc;*.dwc)|*.prg;*.awc;*.dwc|Program Files (*.prg)|*.prg|Absolute Image "
                 "Files (*.awc;*.dwc)|*.awc;*.dwc|All Files (*.*)|*.*||";
    req.owner = MainFrame();
    const auto path = ui::fileDialog(req);
    if (!path) return;
    RepaintMainWindow();
    CProgressDlg progress;
    progress.Open();
    // The callbacks reach the progress dialog through the application, as long as it is up.
    auto text = [](const std::string& t) {
        if (auto* app = CQnutilntApp::instance(); app && app->progress) app->progress->ShowProgressText(t);
    };
    auto percent = [](int p) {
        if (auto* app = CQnutilntApp::instance(); app && app->progress) app->progress->ShowProgressPercent(p);
    };
    const std::uint32_t r = qnutil::LoadImage(adapter_, *path, text, percent);
    // On failure the progress dialog is closed before the message appears, and the adapter is not
    // reinitialised.
    if (r != 0) {
        progress.Close();
        ui::appMessageBox(qnutil::ImageDownloadMessage(r, *path));
        return;
    }
    progress.ShowProgressText("Resetting Adapter");
    qnutil::ReinitAdapter(adapter_);
    progress.ShowProgressText("Image Successfully Downloaded");
    HoldFinishedDownload();
    progress.Close();
    view_.ShowCategory(view_.CurrentCategory());
}

// ---- Flash ROM Image ----

CFlashImageDlg::CFlashImageDlg(int adapter, const LoadListEntry& entry)
    : Dialog(IDD_FLASH_IMAGE_INFO), adapter_(adapter), entry_(entry) {}

// Shows the stored copy of the entry, apart from the last row, which asks the adapter whether the
// image is active. The second column takes what the halving leaves over, so a width of 301 splits
// into 150 and 151.
bool CFlashImageDlg::OnInitDialog() {
    auto& l = listView(IDC_IMAGE_INFO_LIST);
    const int half = l.rect().width() / 2;
    l.insertColumn(0, "Item", half);
    l.insertColumn(1, "Value", l.rect().width() - half);
    auto row = [&l](const std::string& item, const std::string& value) {
        const int r = l.insertItem(l.itemCount(), item);
        l.setItemText(r, 1, value);
    };
    const auto& e = entry_;
    row("Program Type", qnutil::ProgramTypeName(e.progId[0]));
    // Free space carries no revision, so that row is left out and the later ones move up.
    if (!qnutil::IsFreeSpace(e.progId[0])) row("Revision", qnutil::FormatRevision(e.progId[0]));
    row("Description", e.descriptionText());
    row("Program ID", hex8(e.progId[0]) + " " + hex8(e.progId[1]));
    row("Start Address", hex8(e.start));
    row("Length", hex8(e.length));
    row("Next Entry", hex8(e.next));
    row("Previous Entry", hex8(e.previous));
    row("Wake-Up Image", isActive(adapter_, e) ? "Yes" : "No");
    return true;
}

}  // namespace qnutilnt
