/*
 * Lets the user pick an adapter in a tree and a category in a bar, and shows one page for that
 * pair. Tree selections, bar changes, menu commands and a finished reset all end in ShowCategory,
 * which drops the current page and builds a new one for the current adapter. A page therefore
 * keeps one adapter for life, and settings that must outlast it, such as the configuration region,
 * are held by the view. The tree reports only item data, which packs the kind of item with its
 * numbers.
 */
#include "adapterutil/qnutilnt/qnutilnt_view.h"

#include <cstdio>

#include "adapterutil/adapter_access.h"
#include "adapterutil/mailbox_commands.h"
#include "adapterutil/qnutilnt/driver_params_page.h"
#include "adapterutil/qnutilnt/firmware_page.h"
#include "adapterutil/qnutilnt/hubtest_page.h"
#include "adapterutil/qnutilnt/info_pages.h"
#include "adapterutil/qnutilnt/qnutilnt_app.h"
#include "adapterutil/qnutilnt/qnutilnt_dialogs.h"
#include "adapterutil/qnutilnt/qnutilnt_ids.h"
#include "platform/base/settings.h"

namespace qnutilnt {

namespace ui = platform::ui;

// The notice stays up this long after an adapter was reset.
constexpr platform::Millis kResetNoticeMs = 3'000;

// Marks the listed addresses in a table with a slot for each byte value, then stops at the first
// gap. With 1, 2 and 4 in the map the gap is 3, so 1 and 2 count as host adapters and 4 does not.
bool IsHostAdapterAddress(const std::uint8_t* map, int length, std::uint8_t address) {
    bool present[256] = {};
    for (int i = 0; i < length; ++i) present[map[i]] = true;
    for (int v = 1; v <= 254; ++v)
        if (!present[v]) return address < v;
    return false;
}

// ---- the page base ----

CQnutilntPage::CQnutilntPage(int templateId, CQnutilntView& view, int adapter)
    : Dialog(templateId), view_(view), adapter_(adapter) {}

// On a page 400 by 300 with top 40, the list becomes 380 by 250. The clamps keep the size from
// going negative on a tiny page, and a missing list is skipped.
void CQnutilntPage::FitList(int listId, int top) {
    if (ui::Window* l = findDescendant(listId)) {
        const ui::Rect c = clientRect();
        l->move(ui::Rect::xywh(10, top, std::max(0, c.width() - 20), std::max(0, c.height() - top - 10)));
    }
}

// Uses the list's width at the time of the call, so the list should have its final size first.
// Existing columns are removed, so a page can call this again when its mode changes.
void CQnutilntPage::SetColumns(ui::ListView& list, const std::vector<std::pair<std::string, int>>& columns) {
    while (list.columnCount() > 0) list.deleteColumn(0);
    const int width = list.rect().width();
    int used = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const bool last = i + 1 == columns.size();
        // The last column's share is not read; it also absorbs the rounding. A width of 381 with
        // shares 30, 30 and 40 gives 114, 114 and 153.
        const int w = last ? width - used : width * columns[i].second / 100;
        list.insertColumn(static_cast<int>(i), columns[i].first, w);
        used += w;
    }
}

// Appends at the end. A negative result means the row wasn't inserted, and then no value is set.
int CQnutilntPage::AddRow(ui::ListView& list, const std::string& item, const std::string& value, int image) {
    const int row = list.insertItem(list.itemCount(), item, image);
    if (row >= 0) list.setItemText(row, 1, value);
    return row;
}

// ---- tree pane ----

CTreePane::CTreePane(CQnutilntView& view) : Dialog(IDD_TREE_PANE), view_(view) {
    onNotify(kTreeId, ui::TVN_SELCHANGED, &CTreePane::OnSelChanged);
}

bool CTreePane::OnInitDialog() {
    images_.create("adapter tree", 16, 16);
    // The order fixes the image indexes 0 to 5 that Fill uses: icon 130 is image 1, 143 is image 2
    // and 131 is image 3.
    for (int icon : {139, 130, 143, 131, 141, 142}) images_.addIcon(icon);
    tree().setImageList(&images_);
    return true;
}

void CTreePane::OnSize(int cx, int cy) {
    if (ui::Window* t = item(kTreeId)) t->move(ui::Rect::xywh(0, 0, cx, cy));
}

namespace {
// An unknown type still gets a text, string 130, so named is the only way for the caller to tell;
// Fill uses it to choose the icon.
std::string modelText(std::uint32_t type, bool& named) {
    named = true;
    switch (type) {
    case 0xF700: return ui::Resources::string(131);
    case 0xF800: return ui::Resources::string(167);
    case 0xF085: return ui::Resources::string(168);
    case 0xF900: return ui::Resources::string(169);
    case 0xF095: return ui::Resources::string(170);
    default: named = false; return ui::Resources::string(130);
    }
}
}  // namespace

void CTreePane::Fill(int adapters) {
    auto& t = tree();
    t.deleteAllItems();
    ui::TreeView::Handle first = 0;
    for (int n = 0; n < adapters; ++n) {
        bool named = false;
        const std::string model = modelText(qnutil::GetAdapterType(n), named);
        char text[64];
        std::snprintf(text, sizeof text, "Adapter %d - %s", n, model.c_str());
        // The data holds the kind above the adapter number: adapter 2 gives 0x00FE0002.
        const auto item = t.insertItem(text, ui::TreeView::kRoot, ui::TreeView::kLast, named ? 2 : 1, AdapterItemData(n));
        if (!item) {
            ui::appMessageBox("TVM_INSERTITEM failed");
            continue;
        }
        if (!first) first = item;
        qnutil::Snapshot snap{};
        // Without a snapshot the adapter stays in the tree and can be selected, but has no loop
        // devices under it.
        if (qnutil::GetSnapshot(qnutil::AdapterHandle(n), snap) != 0) continue;
        // Byte 64 holds the number of map entries, which follow from byte 65, so positions count
        // from 1.
        const int length = snap[64];
        for (int p = 1; p <= length; ++p) {
            const std::uint8_t address = snap[64 + p];
            // Skipped entries still use up their position, so p remains the place in the map and
            // not the count of items shown.
            if (address == 0xFF || address == snap[0]) continue;
            std::snprintf(text, sizeof text, "AL_PA %02X", address);
            const int image = IsHostAdapterAddress(snap.data() + 65, length, address) ? 1 : 3;
            // Packs kind, adapter and map position: position 5 on adapter 1 gives 0x00FD0105.
            const std::uint32_t data = kLoopDeviceItem << 16 | static_cast<std::uint32_t>(n) << 8 | static_cast<std::uint32_t>(p);
            if (!t.insertItem(text, item, ui::TreeView::kLast, image, data)) ui::appMessageBox("TVM_INSERTITEM failed");
        }
        t.expand(item);
    }
    // Selecting comes last, when the tree is complete, because a selection change makes the view
    // rebuild its page. With no adapters nothing is selected.
    if (first) t.selectItem(first);
}

void CTreePane::OnSelChanged(ui::Notification& n) {
    auto& t = tree();
    ui::TreeView::Handle h = n.item;
    auto data = static_cast<std::uint32_t>(t.itemData(h));
    if (ItemKind(data) == kLoopDeviceItem) {
        // A loop device stands for its adapter: the adapter's item becomes the selection.
        h = t.parentItem(h);
        t.selectItem(h);
        data = static_cast<std::uint32_t>(t.itemData(h));
    }
    // A loop device has been replaced by its parent by now, so the view receives an adapter's
    // data.
    view_.OnTreeSelection(data);
}

// ---- category bar ----

CCategoryBar::CCategoryBar(CQnutilntView& view) : Dialog(IDD_CATEGORY_BAR), view_(view) {
    onNotify(IDC_CATEGORY, ui::CBN_SELCHANGE, &CCategoryBar::OnSelChange);
}

ui::ComboBox& CCategoryBar::box() { return combo(IDC_CATEGORY); }

bool CCategoryBar::OnInitDialog() {
    // The position in this list is the category index that OnSelChange passes to ShowCategory, so
    // the order has to agree with the kCat constants.
    std::vector<int> names{141, 143, 150, 144, 142, 162, 164, 166};
    // The diagnostic categories go at the end, as 8 and 9, so that the ordinary ones keep indexes
    // 0 to 7.
    if (auto* app = CQnutilntApp::instance(); app && app->diagnostic()) names.insert(names.end(), {165, 163});
    for (int id : names) box().addString(ui::Resources::string(id));
    box().setCurSel(0);
    return true;
}

void CCategoryBar::OnSelChange() { view_.ShowCategory(box().curSel()); }

// ---- view ----

CQnutilntView::CQnutilntView() {
    const std::pair<int, int> categories[] = {
        {ID_REVISION_LEVELS, kCatRevision},    {ID_FIRMWARE_MAINTENANCE, kCatFirmware},
        {ID_LOOP_MAP, kCatLoopMap},            {ID_PCI_REGISTERS, kCatPci},
        {ID_CONFIGURATION_DATA, kCatConfig},   {ID_DRIVER_PARAMETERS, kCatDriverParams},
        {ID_LINK_STATISTICS, kCatLinkStats},   {ID_STATUS_COUNTERS, kCatCounters}};
    // The category is copied into the handler, which runs long after this loop's variables are
    // gone.
    for (const auto& [id, category] : categories) onCommand(id, [this, c = category] { SelectCategory(c); });
    onCommand(ID_TOOLBAR_DOWNLOAD, [this] { OnDownloadImage(); });
    onCommand(ID_DOWNLOAD_IMAGE, [this] { OnDownloadImage(); });
    onCommand(ID_TOOLBAR_RESET, [this] { OnReset(); });
    onCommand(ID_RESET_ADAPTER, [this] { OnReset(); });
    onCommand(ID_DOWNLOAD_CONFIG, [this] { OnDownloadConfig(); });
    for (int id : {ID_TOOLBAR_DOWNLOAD, ID_TOOLBAR_RESET, ID_REVISION_LEVELS, ID_FIRMWARE_MAINTENANCE, ID_LOOP_MAP,
                   ID_PCI_REGISTERS, ID_CONFIGURATION_DATA, ID_DOWNLOAD_IMAGE, ID_RESET_ADAPTER, ID_DOWNLOAD_CONFIG,
                   ID_DRIVER_PARAMETERS, ID_LINK_STATISTICS, ID_STATUS_COUNTERS})
        onUpdateCommand(id, [this](ui::CommandUpdate& u) { OnUpdateAdapterCommand(u); });
}

CQnutilntView::~CQnutilntView() = default;

int CQnutilntView::OnCreate() {
    configRegion = firmwareMode = paramsMode = debugMode = 0;
    // A view that has no width yet gets a working size, so the panes aren't laid out with zero
    // width.
    if (rect().width() == 0) move(ui::Rect::xywh(0, 0, 640, 420), false);
    qnutil::AdapterInfoTable infos{};
    adapterCount_ = qnutil::EnumerateAdapters(infos);
    auto tree = std::make_unique<CTreePane>(*this);
    // The plain pointer is taken before adopt receives the ownership; the view's window tree then
    // owns the pane.
    tree_ = tree.get();
    adopt(std::move(tree));
    if (!tree_->Create(this)) return -1;
    auto bar = std::make_unique<CCategoryBar>(*this);
    bar_ = bar.get();
    adopt(std::move(bar));
    if (!bar_->Create(this)) return -1;
    OnSize(rect().width(), rect().height());
    // Nothing is selected yet, so this page is for adapter 0. Filling the tree afterwards moves
    // the selection to the first adapter; with none, this page stays.
    ShowCategory(kCatRevision);
    tree_->Fill(adapterCount_);
    return 0;
}

void CQnutilntView::OnDestroy() {
    if (page_) {
        page_->DestroyWindow();
        retired_.push_back(release(page_));
        page_ = nullptr;
    }
}

// The 0 returned without a selection looks like the first adapter, so commands that act on an
// adapter check AdapterSelected first.
int CQnutilntView::CurrentAdapter() const {
    return AdapterSelected() ? static_cast<int>(selection_ & 0xFFFF) : 0;
}

int CQnutilntView::CurrentCategory() {
    const int sel = bar_ ? bar_->box().curSel() : -1;
    return sel < 0 ? 0 : sel;
}

// The arguments are ignored in favour of the current rectangle. At a width of 640 the tree takes
// 213 and the bar 425, leaving 2 free at the right edge.
void CQnutilntView::OnSize(int, int) {
    const int w = rect().width(), h = rect().height();
    if (tree_) tree_->move(ui::Rect::xywh(0, 0, w / 3, h));
    if (bar_) bar_->move(ui::Rect::xywh(w / 3, 0, w - w / 3 - 2, bar_->rect().height()));
    LayoutPage();
}

void CQnutilntView::LayoutPage() {
    if (!page_) return;
    const int w = rect().width(), h = rect().height();
    const int b = bar_ ? bar_->rect().height() : 0;
    page_->move(ui::Rect::xywh(w / 3, b, w - w / 3 - 2, std::max(0, h - b)));
}

std::unique_ptr<CQnutilntPage> CQnutilntView::MakePage(int index, int adapter) {
    switch (index) {
    case kCatRevision: return std::make_unique<CRevisionPage>(*this, adapter);
    case kCatFirmware: return std::make_unique<CFirmwarePage>(*this, adapter);
    case kCatLoopMap: return std::make_unique<CLoopMapPage>(*this, adapter);
    case kCatPci: return std::make_unique<CPciPage>(*this, adapter);
    case kCatConfig: return std::make_unique<CConfigPage>(*this, adapter);
    case kCatDriverParams: {
        std::string revision;
        // A failed read is reported but doesn't keep the page from opening; it just gets an empty
        // revision.
        if (qnutil::GetDriverRevision(qnutil::AdapterHandle(adapter), revision) != 0) {
            ui::appMessageBox("Error Reading Driver Rev");
            revision.clear();
        }
        return std::make_unique<CDriverParamsPage>(*this, adapter, revision);
    }
    case kCatLinkStats: return std::make_unique<CLinkStatsPage>(*this, adapter);
    case kCatCounters: return std::make_unique<CCountersPage>(*this, adapter);
    case kCatDebug: return std::make_unique<CDebugPage>(*this, adapter);
    case kCatHubTest: return std::make_unique<CHubTestPage>(*this, adapter);
    default: return nullptr;
    }
}

void CQnutilntView::ShowCategory(int index) {
    // Only pages retired by an earlier change are freed: the page retired now may still be
    // running the handler that asked for the change.
    retired_.clear();
    if (page_) {
        page_->DestroyWindow();
        retired_.push_back(release(page_));
        page_ = nullptr;
    }
    auto page = MakePage(index, CurrentAdapter());
    // An unknown index leaves the view without a page, as the old one has already been retired.
    if (!page) return;
    page_ = page.get();
    adopt(std::move(page));
    if (index == kCatHubTest)
        if (auto* app = CQnutilntApp::instance()) app->hubTest = static_cast<CHubTestPage*>(page_);
    // The page gets its place before its window is created, because its template has an empty
    // rectangle.
    LayoutPage();
    // A page has no creation step of its own that could refuse.
    static_cast<void>(page_->Create(this));
}

void CQnutilntView::SelectCategory(int index) {
    // The bar is set first so that CurrentCategory agrees with the page when a later selection or
    // reset rebuilds it.
    if (bar_) bar_->box().setCurSel(index);
    ShowCategory(index);
    RepaintMainWindow();
}

void CQnutilntView::OnTreeSelection(std::uint32_t data) {
    // Has to be stored before ShowCategory, which takes the new page's adapter from it.
    selection_ = data;
    ShowCategory(CurrentCategory());
}

void CQnutilntView::OnUpdateAdapterCommand(ui::CommandUpdate& u) { u.enable(AdapterSelected()); }

void CQnutilntView::OnReset() {
    if (!AdapterSelected()) return;
    ui::WaitCursor wait;
    CResetNotice notice;
    notice.Open("Resetting Host Adapter");
    qnutil::ReinitAdapter(CurrentAdapter());
    platform::sleepMs(platform::waitSetting("QnutilResetNotice", kResetNoticeMs));
    notice.Close();
    RepaintMainWindow();
    // Builds the page anew, so it doesn't go on showing what was read before the reset.
    ShowCategory(CurrentCategory());
}

void CQnutilntView::OnDownloadImage() {
    if (!AdapterSelected()) return;
    SelectCategory(kCatFirmware);
    // SelectCategory has replaced page_, so it is read only now; the cast also covers the case
    // where no page was made.
    if (auto* p = dynamic_cast<CFirmwarePage*>(page_)) p->Download();
}

void CQnutilntView::OnDownloadConfig() {
    if (!AdapterSelected()) return;
    CSelectRegionDlg dlg;
    if (dlg.DoModal() != ui::IDOK) return;
    // Stored before the category is selected, so the new configuration page can already find the
    // chosen region in the view. Cancel leaves region and page as they were.
    configRegion = dlg.region;
    SelectCategory(kCatConfig);
    if (auto* p = dynamic_cast<CConfigPage*>(page_)) p->Download();
}

}  // namespace qnutilnt
