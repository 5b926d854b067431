/*
 * Reads adapter data through the qnutil calls and lays it out as text rows in one report list per
 * page. The base page sizes the list and then calls the virtual Fill, so a derived page only sets
 * its columns, reads and adds rows; a failed read ends in an error row or in whatever rows were
 * added before it. The configuration page takes its region index from the view, and that index
 * decides what Fill reads and which buttons show. That page can also write to the adapter, by a
 * file download or an IEEE address change, and then asks the view to show the category again.
 */
#include "adapterutil/qnutilnt/info_pages.h"

#include <cstdio>
#include <cstdlib>

#include "adapterutil/image_download.h"
#include "adapterutil/mailbox_commands.h"
#include "adapterutil/qnutilnt/qnutilnt_app.h"
#include "adapterutil/qnutilnt/qnutilnt_dialogs.h"
#include "adapterutil/qnutilnt/qnutilnt_ids.h"

namespace qnutilnt {

namespace ui = platform::ui;
using qnutil::wordAt;

namespace {

// The buffer holds 127 characters and a longer result is cut. The arguments pass through C
// varargs, so each must fit its conversion: callers cast to int or unsigned long where needed and
// pass strings as c_str().
template <class... A>
std::string fmt(const char* f, A... a) {
    char b[128];
    std::snprintf(b, sizeof b, f, a...);
    return b;
}

// Codes outside the table, such as 1, give "Unknown".
std::string fcPhVersion(std::uint8_t v) {
    switch (v) {
    case 0: return "None";
    case 6: return "4.0";
    case 7: return "4.1";
    case 8: return "4.2";
    case 9: return "4.3";
    default: return "Unknown";
    }
}

// "QN4K SLI-2 Overlay 3.20a0": family, kind and revision of a program id word.
std::string programWordText(std::uint32_t w) {
    // Bits 20 to 23 pick the family, the top byte the kind, and the low 16 bits go to
    // FormatRevision. A word starting 0x072 gives "QN4K SLI-2 Overlay " before the revision. An
    // unlisted code adds nothing, so that part is simply absent.
    std::string r;
    switch ((w >> 20) & 0xF) {
    case 0x0: r = "QN2K "; break;
    case 0x1: r = "QN3K "; break;
    case 0x2: r = "QN4K "; break;
    case 0x4: r = "QN5K "; break;
    default: break;
    }
    switch (w >> 24) {
    case 2: r += "Initial Load "; break;
    case 6: r += "SLI-1 Overlay "; break;
    case 7: r += "SLI-2 Overlay "; break;
    default: break;
    }
    return r + qnutil::FormatRevision(w & 0xFFFF);
}

}  // namespace

// The top byte and the next two half bytes are printed as numbers, the third byte as a character
// and the last as a number: 0x03204102 gives "3.20A2".
std::string FirmwareWordText(std::uint32_t w) {
    return fmt("%d.%d%d%c%d", static_cast<int>(w >> 24), static_cast<int>((w >> 20) & 0xF),
               static_cast<int>((w >> 16) & 0xF), static_cast<int>((w >> 8) & 0xFF), static_cast<int>(w & 0xFF));
}

// ---- the base ----

CInfoPage::CInfoPage(int templateId, int listId, CQnutilntView& view, int adapter)
    : CQnutilntPage(templateId, view, adapter), listId_(listId) {}

// Fill runs from here, so a derived page that overrides this prepares its own controls first and
// calls the base last.
bool CInfoPage::OnInitDialog() {
    FitList(listId_, listTop_);
    Fill(listView(listId_));
    return true;
}

// Only the geometry follows a resize; the rows stay and the adapter is not read again.
void CInfoPage::OnSize(int, int) { FitList(listId_, listTop_); }

// ---- revision levels ----

CRevisionPage::CRevisionPage(CQnutilntView& view, int adapter)
    : CInfoPage(IDD_REVISION_PAGE, IDC_REVISION_LIST, view, adapter) {}

void CRevisionPage::Fill(ui::ListView& list) {
    SetColumns(list, {{"Component", 65}, {"Revision", 35}});
    qnutil::Mailbox mb{};
    // This one mailbox answer supplies every row except the IEEE address, so without it the page
    // ends after a single row.
    if (qnutil::ReadRevision(adapter_, mb) != 0) {
        AddRow(list, "ReadRev Failed", "");
        return;
    }
    // Counts 32-bit words from the start of the mailbox: w(2) reads the bytes 8 to 11.
    auto w = [&](int k) { return wordAt(mb.data(), 4 * static_cast<std::size_t>(k)); };
    AddRow(list, "BIU Revision", fmt("%08X", w(2)));
    AddRow(list, "Sequence Manager Revision", fmt("%08X", w(3)));
    AddRow(list, "Endec Revision", fmt("%08X", w(5)));
    // Bit 30 of word 1 chooses between two layouts. When it is set, words 7, 8, 13 and 18 are
    // program ids; when it is clear, words 4 and 7 are firmware words.
    if (w(1) & 0x40000000) {
        const std::uint32_t op = w(4);
        std::string current = "Unknown";
        // The top byte alone decides. Below 0x01000000 it is zero, and values not tested here,
        // such as 1 or 3, keep "Unknown".
        if (op < 0x01000000) current = "None (Warm Start Mode)";
        else if (op >> 24 == 0x02) current = "Initial Firmware";
        else if (op >> 24 == 6) current = "SLI-1 Overlay";
        else if (op >> 24 == 7) current = "SLI-2 Overlay";
        AddRow(list, "Current Operational Firmware", current);
        AddRow(list, "Kernel", programWordText(w(7)));
        AddRow(list, "Initial Firmware", programWordText(w(8)));
        AddRow(list, "SLI-1", programWordText(w(13)));
        AddRow(list, "SLI-2", programWordText(w(18)));
    } else {
        AddRow(list, "Current Operational Firmware", fmt("%08lX (%s)", static_cast<unsigned long>(w(4)),
                                                         FirmwareWordText(w(4)).c_str()));
        // Zero stands for "1.0". A blank (0x20) in the letter byte drops the letter and the number
        // after it, so 0x01302000 gives "1.30"; other words get the full form.
        const std::uint32_t diag = w(7);
        std::string text;
        if (diag == 0) text = "1.0";
        else if (((diag >> 8) & 0xFF) == 0x20)
            text = fmt("%d.%d%d", static_cast<int>(diag >> 24), static_cast<int>((diag >> 20) & 0xF),
                       static_cast<int>((diag >> 16) & 0xF));
        else text = FirmwareWordText(diag);
        AddRow(list, "Diagnostic Firmware", fmt("%08lX (%s)", static_cast<unsigned long>(diag), text.c_str()));
    }
    // These indices count bytes, not words: 24 and 25 both lie in word 6.
    AddRow(list, "Max FC-PH Version", fcPhVersion(mb[25]));
    AddRow(list, "Min FC-PH Version", fcPhVersion(mb[24]));
    std::array<std::uint32_t, 2> ieee{};
    // The address is the low half of the first word followed by the whole second word: 0x00000012
    // and 0x3456789A give "00-12-34-56-78-9A". The upper half of the first word is not shown, and
    // a failed read just leaves the row out.
    if (qnutil::ReadIeeeAddress(adapter_, ieee) == 0)
        AddRow(list, "IEEE Address",
               fmt("%02X-%02X-%02X-%02X-%02X-%02X", (ieee[0] >> 8) & 0xFF, ieee[0] & 0xFF, ieee[1] >> 24,
                   (ieee[1] >> 16) & 0xFF, (ieee[1] >> 8) & 0xFF, ieee[1] & 0xFF));
}

// ---- PCI registers ----

CPciPage::CPciPage(CQnutilntView& view, int adapter) : CInfoPage(IDD_PCI_PAGE, IDC_PCI_LIST, view, adapter) {}

void CPciPage::Fill(ui::ListView& list) {
    SetColumns(list, {{"Field", 65}, {"Value", 35}});
    std::uint8_t cfg[256] = {};
    // One call reads the whole buffer, and the rows below are cut from it without further access
    // to the adapter.
    if (qnutil::ReadPciCfg(adapter_, cfg, 0, sizeof cfg) != 0) {
        AddRow(list, "Read PCI Failed", "");
        return;
    }
    struct Field {
        const char* name;
        int offset;
        int bytes;
    };
    // The offsets follow the standard PCI type 0 configuration header. A new entry needs a size of
    // 1, 2 or 4, because any size other than 1 or 2 is read as a full word.
    static const Field fields[] = {
        {"Vendor ID", 0, 2},         {"Device ID", 2, 2},        {"Command", 4, 2},
        {"Status", 6, 2},            {"Revision ID", 8, 1},      {"Prog If", 9, 1},
        {"Subclass", 10, 1},         {"Base Class", 11, 1},      {"Cache Line Size", 12, 1},
        {"Latency Timer", 13, 1},    {"Header Type", 14, 1},     {"Built In Self Test", 15, 1},
        {"Base Address 0", 16, 4},   {"Base Address 1", 20, 4},  {"Base Address 2", 24, 4},
        {"Base Address 3", 28, 4},   {"Base Address 4", 32, 4},  {"Base Address 5", 36, 4},
        {"CIS", 40, 4},              {"SubVendor ID", 44, 2},    {"SubSystem ID", 46, 2},
        {"ROM Base Address", 48, 4}, {"Interrupt Line", 60, 1},  {"Interrupt Pin", 61, 1},
        {"Minimum Grant", 62, 1},    {"Maximum Latency", 63, 1},
    };
    for (const Field& f : fields) {
        const std::uint8_t* p = cfg + f.offset;
        switch (f.bytes) {
        case 1: AddRow(list, f.name, fmt("0x%02X", p[0])); break;
        // The low byte comes first: the bytes 0x34 0x12 are shown as 0x1234.
        case 2: AddRow(list, f.name, fmt("0x%04X", p[0] | p[1] << 8)); break;
        default: AddRow(list, f.name, fmt("0x%08X", wordAt(p, 0))); break;
        }
    }
}

// ---- loop map ----

CLoopMapPage::CLoopMapPage(CQnutilntView& view, int adapter)
    : CInfoPage(IDD_LOOPMAP_PAGE, IDC_LOOPMAP_LIST, view, adapter) {
    // The order of the icons counts: Fill refers to them by position, 0 for the local adapter, 1
    // for another host adapter and 2 for storage.
    images_.create("loop map", 16, 16);
    for (int icon : {130, 143, 131}) images_.addIcon(icon);
}

void CLoopMapPage::Fill(ui::ListView& list) {
    // The list is given the address of the member, so the images must live as long as the list
    // uses them.
    list.setImageList(&images_, ui::ListView::kSmallImages);
    SetColumns(list, {{"AL_PA", 35}, {"Description", 65}});
    qnutil::Snapshot snap{};
    if (qnutil::GetSnapshot(qnutil::AdapterHandle(adapter_), snap) != 0) {
        AddRow(list, "Read PCI Failed", "");
        return;
    }
    // Byte 64 holds the number of entries and the entries follow from byte 65, which is why the
    // loop starts at 1. A length of 3 reads the bytes 65 to 67.
    const int length = snap[64];
    for (int p = 1; p <= length; ++p) {
        const std::uint8_t a = snap[64 + p];
        // An entry of 0xFF gets no row.
        if (a == 0xFF) continue;
        // The adapter's own address, byte 0 of the snapshot, is tested before the host adapter
        // check so that it gets the local label. An address that passes neither test is listed as
        // storage.
        if (a == snap[0]) AddRow(list, fmt("%02X", a), "Local Host Adapter", 0);
        else if (IsHostAdapterAddress(snap.data() + 65, length, a)) AddRow(list, fmt("%02X", a), "Host Adapter", 1);
        else AddRow(list, fmt("%02X", a), "Storage Device", 2);
    }
}

// ---- link statistics ----

CLinkStatsPage::CLinkStatsPage(CQnutilntView& view, int adapter)
    : CInfoPage(IDD_COUNTERS_PAGE, IDC_COUNTERS_LIST, view, adapter) {}

void CLinkStatsPage::Fill(ui::ListView& list) {
    SetColumns(list, {{"Item", 65}, {"Value", 35}});
    qnutil::Snapshot snap{};
    // The rows come from two separate reads. If this one fails the list stays empty; if the link
    // status read fails, the three snapshot rows remain.
    if (qnutil::GetSnapshot(qnutil::AdapterHandle(adapter_), snap) != 0) return;
    const auto fields = qnutil::SnapshotFields(snap);
    AddRow(list, "AL_PA", fmt("0x%02X", fields.ownPortId.get()));
    AddRow(list, "Link Up", fmt("0x%X", fields.linkUpDiscovered.get()));
    AddRow(list, "Link Transition Count", fmt("0x%02X", fields.linkEventTag.get()));
    std::array<std::uint8_t, 40> out{};
    if (qnutil::ReadLinkStatus(adapter_, out) != 0) return;
    // The answer starts at mailbox word 1.
    auto w = [&](int k) { return wordAt(out.data(), 4 * static_cast<std::size_t>(k - 1)); };
    // The number is the mailbox word, not the row: CRC errors from word 7 stand above transmission
    // words from word 6. Word 10, the highest, fills the bytes 36 to 39, the last of the 40-byte
    // answer.
    const std::pair<const char*, int> rows[] = {
        {"Link Failures", 2},       {"Sync Losses", 3},                 {"Signal Losses", 4},
        {"Primitive Sequence Errors", 5}, {"CRC Errors", 7},          {"Invalid Transmission Words", 6},
        {"Primitive Sequence Timeouts", 8}, {"Arbitration Timeouts", 10}, {"Elastic Buffer Overrun", 9}};
    for (const auto& [name, word] : rows) AddRow(list, name, fmt("0x%04X", w(word)));
}

// ---- status and counters ----

CCountersPage::CCountersPage(CQnutilntView& view, int adapter)
    : CInfoPage(IDD_COUNTERS_PAGE, IDC_COUNTERS_LIST, view, adapter) {}

void CCountersPage::Fill(ui::ListView& list) {
    SetColumns(list, {{"Item", 65}, {"Value", 35}});
    std::array<std::uint8_t, 48> out{};
    if (qnutil::ReadStatusCounters(adapter_, out, false) != 0) return;
    // Word numbers start at 1 here too, so w(1) is at byte 0 and w(12) takes the last four of the
    // 48 bytes.
    auto w = [&](int k) { return wordAt(out.data(), 4 * static_cast<std::size_t>(k - 1)); };
    // Word 2 packs two counts: 0x00050003 gives 0x0005 for the XRIs and 0x0003 for the RPIs.
    AddRow(list, "Active XRIs", fmt("0x%04X", w(2) >> 16));
    AddRow(list, "Active RPIs", fmt("0x%04X", w(2) & 0xFFFF));
    const char* names[] = {"Transmit Byte Count",      "Receive Byte Count",        "Transmit Frame Count",
                           "Receive Frame Count",      "Transmit Sequence Count",   "Receive Sequence Count",
                           "Total Originator Exchanges", "Total Responder Exchanges", "Receive P_BSY Count",
                           "Receive F_BSY Count"};
    // The names must stay in the order of words 3 to 12, since the position in the array selects
    // the word.
    for (int i = 0; i < 10; ++i) AddRow(list, names[i], fmt("0x%08X", w(3 + i)));
}

// ---- configuration data ----

namespace {
// The position in this table is the region index used throughout the page and kept in the view. It
// equals the region number only up to 7; index 8 is region 15. Reordering the texts means changing
// the index tests in ShowButtons, Fill and regionOfIndex as well.
const char* const kRegionTexts[] = {
    "0 - Node Configuration A",     "1 - Node Configuration B",  "2 - Node Configuration C",
    "3 - Node Configuration D",     "4 - Wake-Up Parameters",    "5 - Default PCI Configuration",
    "6 - PCI Configuration DL1",    "7 - PCI Configuration DL2", "15 - Diagnostic Trace",
    "16 - World-Wide Name"};
// The position of the last text above. Fill reads this entry with ReadIeeeAddress, so it does not
// go through regionOfIndex.
constexpr int kIeeeIndex = 9;
// The region an index of the region box reads or downloads.
std::uint32_t regionOfIndex(int index) { return index == 8 ? 15 : static_cast<std::uint32_t>(index); }
}  // namespace

CConfigPage::CConfigPage(CQnutilntView& view, int adapter)
    : CInfoPage(IDD_CONFIG_PAGE, IDC_CONFIG_LIST, view, adapter) {
    // Replaces the base's 10 before OnInitDialog first fits the list.
    listTop_ = 40;
    onNotify(IDC_REGION, ui::CBN_SELCHANGE, &CConfigPage::OnRegionChange);
    onClicked(IDC_DOWNLOAD, &CConfigPage::Download);
    onNotify(IDC_CONFIG_LIST, ui::NM_DBLCLK, &CConfigPage::OnDoubleClick);
}

bool CConfigPage::OnInitDialog() {
    auto& box = combo(IDC_REGION);
    for (const char* t : kRegionTexts) box.addString(t);
    // The index lives in the view, so a newly made page opens on the region chosen last.
    box.setCurSel(view_.configRegion);
    return CInfoPage::OnInitDialog();
}

void CConfigPage::ShowButtons() {
    const int index = view_.configRegion;
    // Only the three PCI configuration entries, 5 to 7, offer a download. The modify button stays
    // hidden for every index; the IEEE address is changed by a double click on the list.
    const bool download = index >= 5 && index <= 7;
    enableItem(IDC_DOWNLOAD, download);
    showItem(IDC_DOWNLOAD, download);
    showItem(IDC_MODIFY, false);
}

void CConfigPage::Fill(ui::ListView& list) {
    // Unlike on the other pages, Fill runs again at each region change, so the old rows have to go
    // first.
    list.deleteAllItems();
    SetColumns(list, {{"Item", 50}, {"Value", 50}});
    ShowButtons();
    const int index = view_.configRegion;
    switch (index) {
    case 0: {
        qnutil::Mailbox mb{};
        if (qnutil::ReadNodeConfig(adapter_, mb) != 0) {
            AddRow(list, "Error Reading Region", "");
            return;
        }
        auto w = [&](int k) { return static_cast<unsigned long>(wordAt(mb.data(), 4 * static_cast<std::size_t>(k))); };
        AddRow(list, "Portname", fmt("%08lX %08lX", w(5), w(6)));
        AddRow(list, "Nodename", fmt("%08lX %08lX", w(7), w(8)));
        // Word 9 carries two values: 0x0000E812 gives "12" as the hard AL_PA and "0000E8" as the
        // preferred DID.
        AddRow(list, "Hard AL_PA", fmt("%02X", static_cast<unsigned>(w(9) & 0xFF)));
        AddRow(list, "Preferred DID", fmt("%06lX", w(9) >> 8));
        return;
    }
    case 4: {
        qnutil::WakeupParams wp;
        if (qnutil::ReadWakeupParams(adapter_, wp) != 0) {
            AddRow(list, "Error Reading Region", "");
            return;
        }
        // Each program takes two neighbouring words; the flags at word 2 stand alone, so the pairs
        // start at 0, 3, 5 and 7.
        auto pair = [&](int at) {
            return fmt("%08lX %08lX", static_cast<unsigned long>(wp.words[at]), static_cast<unsigned long>(wp.words[at + 1]));
        };
        AddRow(list, "Initial Load", pair(0));
        AddRow(list, "Flags", fmt("%08lX", static_cast<unsigned long>(wp.words[2])));
        AddRow(list, "Boot Bios", pair(3));
        AddRow(list, "SLI-1", pair(5));
        AddRow(list, "SLI-2", pair(7));
        return;
    }
    case kIeeeIndex: {
        std::array<std::uint32_t, 2> ieee{};
        // Both words are shown in full here, and a failed read leaves the list empty.
        if (qnutil::ReadIeeeAddress(adapter_, ieee) == 0)
            AddRow(list, "World-Wide Name",
                   fmt("%08lX %08lX", static_cast<unsigned long>(ieee[0]), static_cast<unsigned long>(ieee[1])));
        return;
    }
    default: {
        std::uint8_t bytes[96] = {};
        std::uint32_t length = 0;
        if (qnutil::ReadConfigRegion(adapter_, bytes, sizeof bytes, regionOfIndex(index), 96, 0, length) != 0)
            AddRow(list, "Region Not Initialized", "");
        return;
    }
    }
}

void CConfigPage::OnRegionChange() {
    const int sel = combo(IDC_REGION).curSel();
    // With nothing selected, the index in the view and the rows stay as they are.
    if (sel < 0) return;
    // Stored before the refill because Fill reads the view's index, not the box.
    view_.configRegion = sel;
    Fill(listView(IDC_CONFIG_LIST));
}

void CConfigPage::OnDoubleClick() {
    auto* app = CQnutilntApp::instance();
    // The address can be changed only while its region is shown and the diagnostic switch is on.
    if (view_.configRegion != kIeeeIndex || !app || !app->diagnostic()) return;
    std::array<std::uint32_t, 2> ieee{};
    if (qnutil::ReadIeeeAddress(adapter_, ieee) != 0) return;
    // The dialog starts from the words just read, so a field left alone writes back its current
    // value.
    CModifyIeeeDlg dlg(ieee[0], ieee[1]);
    if (dlg.DoModal() != ui::IDOK) return;
    if (qnutil::SetIeeeAddress(adapter_, {dlg.word0, dlg.word1}) != 0) ui::appMessageBox("Error Modifying IEEE Address");
    // Shown again after a failed write as well as a successful one.
    view_.ShowCategory(view_.CurrentCategory());
}

void CConfigPage::Download() {
    ui::FileDialogRequest req;
    req.defaultExtension = "cfl";
    req.filter = "Configuration Files (*.cfl)|*.cfl|All Files (*.*)|*.*||";
    req.owner = MainFrame();
    const auto path = ui::fileDialog(req);
    if (!path) return;
    // The transfer below runs within this call, so the area the file dialog covered is painted
    // first.
    RepaintMainWindow();
    CProgressDlg progress;
    // Open also registers the dialog with the application, where the download callbacks look for
    // it, so it must come before the transfer.
    progress.Open();
    progress.ShowProgressText("Downloading Image");
    const int index = view_.configRegion;
    // Index and region number agree for 5 to 7, the entries that show the download button.
    const auto region = static_cast<std::uint32_t>(index);
    const std::uint32_t r = qnutil::DownloadConfigFile(adapter_, *path, region);
    if (r == 0) {
        progress.ShowProgressPercent(100);
        progress.ShowProgressText("Image Successfully Downloaded");
        // Keeps the final message on screen for a moment before the box closes.
        HoldFinishedDownload();
        progress.Close();
        view_.ShowCategory(view_.CurrentCategory());
        return;
    }
    // The progress box goes before the message box opens, with no hold as after a success.
    progress.Close();
    ui::appMessageBox(qnutil::ConfigDownloadMessage(r, *path));
}

// ---- IEEE address ----

CModifyIeeeDlg::CModifyIeeeDlg(std::uint32_t w0, std::uint32_t w1) : Dialog(IDD_MODIFY_IEEE), word0(w0), word1(w1) {}

bool CModifyIeeeDlg::OnInitDialog() {
    setItemText(IDC_IEEE_WORD0, fmt("%08lx", static_cast<unsigned long>(word0)));
    setItemText(IDC_IEEE_WORD1, fmt("%08lx", static_cast<unsigned long>(word1)));
    return true;
}

void CModifyIeeeDlg::OnOK() {
    auto parse = [this](int id, std::uint32_t& word) {
        const std::string t = itemText(id);
        char* end = nullptr;
        // Parsing stops at the first character that is not a hexadecimal digit, so "12zz" gives
        // 0x12. Text with no leading number leaves end at the start, and the word keeps its old
        // value.
        const unsigned long v = std::strtoul(t.c_str(), &end, 16);
        if (end != t.c_str()) word = static_cast<std::uint32_t>(v);
    };
    parse(IDC_IEEE_WORD0, word0);
    parse(IDC_IEEE_WORD1, word1);
    EndDialog(ui::IDOK);
}

}  // namespace qnutilnt
