/*
 * Provides the program's small dialogs and the helpers that place them over the main window. The
 * progress and notice boxes are modeless children of the main frame: the working code opens and
 * updates them, and their destructors close them if it has not. Their texts also go to the
 * transcript. The other dialogs fill in their texts or list as they open, and the region choice
 * leaves its result in a member.
 */
#include "adapterutil/qnutilnt/qnutilnt_dialogs.h"

#include "adapterutil/qnutilnt/qnutilnt_app.h"
#include "adapterutil/qnutilnt/qnutilnt_ids.h"
#include "platform/base/settings.h"

namespace qnutilnt {

namespace ui = platform::ui;

void CentreOverMainWindow(ui::Window& w) {
    CMainFrame* f = MainFrame();
    if (!f) return;
    const ui::Rect area = f->clientRect();
    const int cx = w.rect().width(), cy = w.rect().height();
    // A 300 by 100 box in a 640 by 400 client area goes to 170, 150.
    const ui::Rect centred = ui::Rect::xywh((area.width() - cx) / 2, (area.height() - cy) / 2, cx, cy);
    // The boxes call this from OnSize too; should a move lead back there, the second call finds
    // nothing left to do.
    if (centred != w.rect()) w.move(centred);
}

// Blocks the calling thread, with 2,000 ms given as the default wait.
void HoldFinishedDownload() { platform::sleepMs(platform::waitSetting("QnutilDownloadDone", 2'000)); }

namespace {
// A modeless dialog as a child of the main window.
bool openOverMainWindow(ui::Dialog& d) {
    // Attached before Create; if Create fails, the later close still releases it.
    if (CMainFrame* f = MainFrame()) f->attach(d);
    if (!d.Create(MainFrame())) return false;
    CentreOverMainWindow(d);
    return true;
}
void closeOverMainWindow(ui::Dialog& d) {
    // The window is destroyed before the parent lets go of the dialog. Closing by hand and then by
    // the destructor runs this twice.
    d.DestroyWindow();
    if (d.parent()) d.parent()->release(&d);
}
}  // namespace

CProgressDlg::CProgressDlg() : Dialog(IDD_PROGRESS) {}

CProgressDlg::~CProgressDlg() { Close(); }

bool CProgressDlg::Open() {
    if (!openOverMainWindow(*this)) return false;
    // Registered only once the window exists, so callbacks never find a box that failed to open.
    if (auto* app = CQnutilntApp::instance()) app->progress = this;
    return true;
}

void CProgressDlg::Close() {
    // Cleared only if it still points here, so another box's registration survives.
    if (auto* app = CQnutilntApp::instance(); app && app->progress == this) app->progress = nullptr;
    closeOverMainWindow(*this);
}

bool CProgressDlg::OnInitDialog() {
    // With this range a percentage is the bar position itself.
    progress(IDC_PROGRESS_BAR).setRange(0, 100);
    ShowProgressText("Preparing to download image");
    return true;
}

void CProgressDlg::ShowProgressText(const std::string& text) {
    setItemText(IDC_PROGRESS_TEXT, text);
    // On record, so that what a download showed can be read back after it.
    ui::Effect e;
    e.kind = ui::EffectKind::Note;
    e.text = "progress: " + text;
    ui::Transcript::add(std::move(e));
}

void CProgressDlg::ShowProgressPercent(int percent) { progress(IDC_PROGRESS_BAR).setPos(percent); }

void CProgressDlg::OnSize(int, int) { CentreOverMainWindow(*this); }

CResetNotice::CResetNotice() : Dialog(IDD_RESET_NOTICE) {}
CResetNotice::~CResetNotice() { Close(); }

bool CResetNotice::Open(const std::string& text) {
    if (!openOverMainWindow(*this)) return false;
    // The text can be set only after the window and its controls exist.
    setItemText(IDC_PROGRESS_TEXT, text);
    ui::Effect e;
    e.kind = ui::EffectKind::Note;
    e.text = "notice: " + text;
    ui::Transcript::add(std::move(e));
    return true;
}

void CResetNotice::Close() { closeOverMainWindow(*this); }
void CResetNotice::OnSize(int, int) { CentreOverMainWindow(*this); }

CSelectRegionDlg::CSelectRegionDlg() : Dialog(IDD_SELECT_REGION) {
    onNotify(IDC_REGION_LIST, ui::LBN_SELCHANGE, &CSelectRegionDlg::OnSelChange);
}

bool CSelectRegionDlg::OnInitDialog() {
    auto& l = listBox(IDC_REGION_LIST);
    for (const char* t : {"Default PCI Configuration", "PCI Configuration Download 1", "PCI Configuration Download 2"})
        l.addString(t);
    // OK stays disabled until a row is selected.
    enableItem(ui::IDOK, false);
    return true;
}

void CSelectRegionDlg::OnSelChange() { enableItem(ui::IDOK, listBox(IDC_REGION_LIST).curSel() >= 0); }

void CSelectRegionDlg::OnOK() {
    const int sel = listBox(IDC_REGION_LIST).curSel();
    // Checked again here, so OK without a selection leaves the dialog open.
    if (sel < 0) return;
    // Rows 0 to 2 become regions 5 to 7, the same numbers the configuration page uses for its
    // downloads.
    region = sel + 5;
    EndDialog(ui::IDOK);
}

CFlashWarningDlg::CFlashWarningDlg(std::string title, std::string text1, std::string text2)
    : Dialog(IDD_FLASH_WARNING), title_(std::move(title)), text1_(std::move(text1)), text2_(std::move(text2)) {}

bool CFlashWarningDlg::OnInitDialog() {
    // The texts are kept in members until now because the controls do not exist at construction.
    setText(title_);
    setItemText(IDC_WARNING_TEXT1, text1_);
    setItemText(IDC_WARNING_TEXT2, text2_);
    return true;
}

CCreateKeyDlg::CCreateKeyDlg(std::string line1, std::string line2)
    : Dialog(IDD_CREATE_KEY), line1_(std::move(line1)), line2_(std::move(line2)) {}

bool CCreateKeyDlg::OnInitDialog() {
    setItemText(IDC_CREATE_TEXT1, line1_);
    setItemText(IDC_CREATE_TEXT2, line2_);
    return true;
}

CAboutDlg::CAboutDlg() : Dialog(IDD_ABOUTBOX) {}

}  // namespace qnutilnt
