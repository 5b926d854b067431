// QNUTILNT's resources: dialog templates with the control numbers and texts the pages use,
// the menu, the tool bar and the strings (categories, models, command prompts).
#include "adapterutil/qnutilnt/qnutilnt_app.h"
#include "adapterutil/qnutilnt/qnutilnt_ids.h"

namespace qnutilnt {

namespace ui = platform::ui;
using ui::DialogTemplate;
using ui::Rect;
using ui::Resources;

namespace {

// Arguments are left, top, width and height, not two corners: r(178, 7, 50, 14) ends at x 228 and
// y 21.
Rect r(int x, int y, int w, int h) { return Rect::xywh(x, y, w, h); }
// Panes and pages take the place the view lays out for them.
constexpr Rect kPageRect{};

// Adds one template for each IDD number. A dialog class picks its template by passing that number
// to its base constructor, as CTreePane does with IDD_TREE_PANE. Control numbers need to be unique
// only within one template: IDC_DOWNLOAD, IDC_NEW_VALUE and IDC_PROGRESS_TEXT each occur in two.
// Labels that no code has to find carry -1.
void dialogs() {
    Resources::addDialog(DialogTemplate(IDD_ABOUTBOX, "About Quintor Utility", r(0, 0, 235, 55))
                             .label(-1, "Quintor Utility/NT", r(40, 10, 119, 8))
                             .label(-1, "Adapter utility for Quintor Fibre Channel host adapters", r(40, 25, 119, 8))
                             .defaultButton(ui::IDOK, "OK", r(178, 7, 50, 14), ui::kGroup));
    // The combo starts empty and CCategoryBar::OnInitDialog fills it. The view sets the bar's
    // width but keeps its height, so the height given here also decides where the page below the
    // bar begins.
    Resources::addDialog(DialogTemplate(IDD_CATEGORY_BAR, "", r(0, 0, 400, 30))
                             .label(-1, "Category:", r(10, 8, 60, 14))
                             .combo(IDC_CATEGORY, r(75, 5, 250, 200)));
    // CTreePane finds this control through its own constant kTreeId, 1006, so IDC_TREE has to be
    // the same number. The 200 by 400 size is only a start, since CTreePane::OnSize stretches the
    // tree over the whole pane.
    Resources::addDialog(DialogTemplate(IDD_TREE_PANE, "", kPageRect).treeView(IDC_TREE, r(0, 0, 200, 400)));
    // The controls of the page templates are placed as if the page were 400 by 300: here 10 + 380
    // + 10 across and 10 + 280 + 10 down. The real size comes from CQnutilntView::LayoutPage.
    Resources::addDialog(DialogTemplate(IDD_REVISION_PAGE, "", kPageRect)
                             .listView(IDC_REVISION_LIST, r(10, 10, 380, 280), ui::kReport | ui::kSingleSel));
    Resources::addDialog(DialogTemplate(IDD_PCI_PAGE, "", kPageRect)
                             .listView(IDC_PCI_LIST, r(10, 10, 380, 280), ui::kReport | ui::kSingleSel));
    Resources::addDialog(DialogTemplate(IDD_LOOPMAP_PAGE, "", kPageRect)
                             .listView(IDC_LOOPMAP_LIST, r(10, 10, 380, 280), ui::kReport | ui::kSingleSel));
    // Both buttons start hidden and Download is disabled as well, so the page's code has to show
    // and enable them before they can be used. The menu's configuration download doesn't depend on
    // them, because the view calls the page's Download method directly.
    Resources::addDialog(DialogTemplate(IDD_CONFIG_PAGE, "", kPageRect)
                             .label(-1, "Region:", r(10, 12, 40, 14))
                             .combo(IDC_REGION, r(55, 10, 200, 150))
                             .button(IDC_DOWNLOAD, "&Download", r(265, 10, 60, 18), ui::kHidden | ui::kDisabled)
                             .button(IDC_MODIFY, "Modify", r(330, 10, 60, 18), ui::kHidden)
                             .listView(IDC_CONFIG_LIST, r(10, 40, 380, 250), ui::kReport | ui::kSingleSel));
    Resources::addDialog(DialogTemplate(IDD_COUNTERS_PAGE, "", kPageRect)
                             .listView(IDC_COUNTERS_LIST, r(10, 10, 380, 280), ui::kReport | ui::kSingleSel));
    // The three radios are one set: kGroup on the first opens it and kGroup on the Download button
    // ends it, so a control put between them would join the set. Delete, Activate and Enable start
    // disabled and need the page's code to enable them, while Download is usable at once.
    Resources::addDialog(DialogTemplate(IDD_FIRMWARE_PAGE, "", kPageRect)
                             .listView(IDC_FLASH_LIST, r(10, 10, 290, 280), ui::kReport | ui::kSingleSel)
                             .radio(IDC_FLASH_LIST_MODE, "Flash ROM &List", r(310, 10, 85, 14), ui::kGroup)
                             .radio(IDC_FLASH_MAP_MODE, "Flash ROM &Map", r(310, 28, 85, 14))
                             .radio(IDC_RAM_MAP_MODE, "RAM M&ap", r(310, 46, 85, 14))
                             .button(IDC_DOWNLOAD, "&Download", r(310, 80, 80, 18), ui::kGroup)
                             .button(IDC_DELETE, "De&lete", r(310, 102, 80, 18), ui::kDisabled)
                             .button(IDC_ACTIVATE, "Act&ivate", r(310, 124, 80, 18), ui::kDisabled)
                             .button(IDC_ENABLE, "E&nable", r(310, 146, 80, 18), ui::kDisabled));
    // Only shows information, so there is an OK button and no Cancel.
    Resources::addDialog(DialogTemplate(IDD_FLASH_IMAGE_INFO, "Flash ROM Image", r(0, 0, 300, 220))
                             .listView(IDC_IMAGE_INFO_LIST, r(10, 10, 280, 170), ui::kReport | ui::kSingleSel)
                             .defaultButton(ui::IDOK, "OK", r(120, 190, 60, 18)));
    // Has no buttons, because the code that opens it also closes it. The text starts empty and is
    // supplied while the work runs.
    Resources::addDialog(DialogTemplate(IDD_PROGRESS, "", r(0, 0, 250, 60))
                             .label(IDC_PROGRESS_TEXT, "", r(10, 10, 230, 14))
                             .progress(IDC_PROGRESS_BAR, r(10, 30, 230, 14)));
    // Reuses IDC_PROGRESS_TEXT for its one label, which doesn't clash because the progress dialog
    // is a separate template. The text comes from the caller of CResetNotice::Open.
    Resources::addDialog(DialogTemplate(IDD_RESET_NOTICE, "", r(0, 0, 250, 40)).label(IDC_PROGRESS_TEXT, "", r(10, 12, 230, 14)));
    // OK starts disabled, so the dialog can't be confirmed with the button until its code enables
    // it. Cancel is available from the start.
    Resources::addDialog(DialogTemplate(IDD_SELECT_REGION, "Select PCI Region", r(0, 0, 220, 100))
                             .listBox(IDC_REGION_LIST, r(10, 10, 140, 80))
                             .defaultButton(ui::IDOK, "OK", r(160, 10, 50, 14), ui::kDisabled)
                             .button(ui::IDCANCEL, "Cancel", r(160, 30, 50, 14)));
    // The word WARNING is fixed, while the two empty labels receive the texts given to the
    // CFlashWarningDlg constructor. The first is 40 high against 14 for the second, which leaves
    // room for a longer text; it ends at y 68, just above the second at 72.
    Resources::addDialog(DialogTemplate(IDD_FLASH_WARNING, "Flash Image", r(0, 0, 300, 120))
                             .label(-1, "WARNING", r(10, 10, 280, 14))
                             .label(IDC_WARNING_TEXT1, "", r(10, 28, 280, 40))
                             .label(IDC_WARNING_TEXT2, "", r(10, 72, 280, 14))
                             .defaultButton(ui::IDOK, "OK", r(90, 95, 50, 14))
                             .button(ui::IDCANCEL, "Cancel", r(160, 95, 50, 14)));
    // The revision label starts empty; CQnutilntView::MakePage reads the revision and hands it to
    // the page's constructor. The list starts at y 50 to clear the row above it, where the
    // Defaults button ends at 46.
    Resources::addDialog(DialogTemplate(IDD_DRIVER_PARAMS_PAGE, "", kPageRect)
                             .label(-1, "Driver Revision:", r(10, 12, 70, 14))
                             .label(IDC_DRIVER_REVISION, "", r(85, 12, 200, 14))
                             .radio(IDC_PARAMS_MODE, "&Parameters", r(10, 30, 80, 14), ui::kGroup)
                             .radio(IDC_REGISTRY_MODE, "&Registry", r(95, 30, 80, 14))
                             .button(IDC_DEFAULTS, "&Defaults", r(320, 28, 70, 18), ui::kGroup)
                             .listView(IDC_PARAM_LIST, r(10, 50, 380, 240), ui::kReport | ui::kSingleSel));
    // Change is the IDOK button under another caption, so accepting the dialog still runs the OK
    // path. It starts disabled, as do both check boxes, and the dialog's code has to enable
    // whichever apply. Its access key is H because Cancel already uses C.
    Resources::addDialog(DialogTemplate(IDD_MODIFY_PARAM, "Modify Driver Parameter", r(0, 0, 300, 220))
                             .listView(IDC_MODIFY_LIST, r(10, 10, 280, 110), ui::kReport | ui::kSingleSel)
                             .label(-1, "New Value:", r(10, 130, 60, 14))
                             .edit(IDC_NEW_VALUE, r(75, 128, 120, 14))
                             .checkBox(IDC_PERMANENT, "&Permanent", r(10, 150, 80, 14), ui::kDisabled)
                             .checkBox(IDC_GLOBAL, "&Global", r(100, 150, 80, 14), ui::kDisabled)
                             .defaultButton(ui::IDOK, "C&hange", r(90, 190, 60, 18), ui::kDisabled)
                             .button(ui::IDCANCEL, "&Cancel", r(160, 190, 60, 18)));
    // The edit control is multi-line so that a long entry or one with several lines fits. Unlike
    // the parameter dialog, which shares IDC_NEW_VALUE, Change is enabled from the start.
    Resources::addDialog(DialogTemplate(IDD_MODIFY_REGISTRY, "Modify Registry Entry", r(0, 0, 320, 120))
                             .edit(IDC_NEW_VALUE, r(10, 10, 300, 70), ui::kMultiLine)
                             .defaultButton(ui::IDOK, "Change", r(100, 90, 60, 18))
                             .button(ui::IDCANCEL, "Cancel", r(170, 90, 60, 18)));
    // The two empty labels take the lines passed to the CCreateKeyDlg constructor. The buttons
    // span 60 to 110 and 130 to 180, which leaves 60 free on each side of the 240 width.
    Resources::addDialog(DialogTemplate(IDD_CREATE_KEY, "Create Registry Key", r(0, 0, 240, 80))
                             .label(IDC_CREATE_TEXT1, "", r(10, 10, 220, 14))
                             .label(IDC_CREATE_TEXT2, "", r(10, 26, 220, 14))
                             .defaultButton(ui::IDOK, "OK", r(60, 52, 50, 14))
                             .button(ui::IDCANCEL, "Cancel", r(130, 52, 50, 14)));
    // The initial state is that of an idle test: Start and Settings are enabled, Stop and Pause
    // are not. Both lists leave out kSingleSel, unlike the other pages' lists, so code that reads
    // their selection must not assume a single row.
    Resources::addDialog(DialogTemplate(IDD_HUBTEST_PAGE, "", kPageRect)
                             .groupBox(-1, "Test", r(10, 10, 100, 50))
                             .radio(IDC_ECHO, "Echo", r(20, 22, 80, 14), ui::kGroup)
                             .radio(IDC_READ_WRITE, "Read/Write", r(20, 40, 80, 14))
                             .button(IDC_START, "&Start", r(120, 10, 60, 18), ui::kGroup)
                             .button(IDC_STOP, "Sto&p", r(120, 32, 60, 18), ui::kDisabled)
                             .button(IDC_SETTINGS, "Se&ttings...", r(190, 10, 60, 18))
                             .button(IDC_PAUSE, "Pause", r(190, 32, 60, 18), ui::kDisabled)
                             .listView(IDC_SETTINGS_LIST, r(260, 10, 130, 110), ui::kReport)
                             .listView(IDC_RESULTS, r(10, 130, 380, 160), ui::kReport));
    // The pattern combo has no entries here, so the dialog's code has to add them before one can
    // be chosen. As in the parameter dialog, H is the access key of Change because C belongs to
    // Cancel; here C also marks Compare.
    Resources::addDialog(DialogTemplate(IDD_TEST_SETTINGS, "Modify Test Settings", r(0, 0, 220, 130))
                             .label(-1, "Pass Count:", r(10, 10, 70, 14))
                             .edit(IDC_PASS_COUNT, r(85, 8, 80, 14))
                             .label(-1, "I/O's per Pass:", r(10, 28, 70, 14))
                             .edit(IDC_IOS_PER_PASS, r(85, 26, 80, 14))
                             .label(-1, "Pattern:", r(10, 46, 70, 14))
                             .combo(IDC_PATTERN, r(85, 44, 80, 60))
                             .checkBox(IDC_COMPARE, "&Compare", r(10, 64, 80, 14))
                             .defaultButton(ui::IDOK, "C&hange", r(40, 100, 60, 18))
                             .button(ui::IDCANCEL, "&Cancel", r(120, 100, 60, 18)));
    // No menu command leads to this page; its category is added to the bar only when the
    // application is in diagnostic mode. Mailbox and Registers form one radio set, which the
    // kGroup on Issue Mbox ends.
    Resources::addDialog(DialogTemplate(IDD_DEBUG_PAGE, "", kPageRect)
                             .listView(IDC_DEBUG_LIST, r(10, 10, 290, 280), ui::kReport | ui::kSingleSel)
                             .radio(IDC_MAILBOX_MODE, "Mailbox", r(310, 10, 80, 14), ui::kGroup)
                             .radio(IDC_REGISTERS_MODE, "Registers", r(310, 28, 80, 14))
                             .button(IDC_ISSUE_MBOX, "Issue Mbox", r(310, 60, 80, 18), ui::kGroup)
                             .button(IDC_CLEAR, "Clear", r(310, 82, 80, 18), ui::kDisabled));
    // The address is entered as two separate words, each in its own edit control, so the dialog's
    // code has to read both to get the whole address.
    Resources::addDialog(DialogTemplate(IDD_MODIFY_IEEE, "Modify IEEE Address", r(0, 0, 200, 90))
                             .label(-1, "Word 0", r(10, 10, 40, 14))
                             .edit(IDC_IEEE_WORD0, r(55, 8, 80, 14))
                             .label(-1, "Word 1", r(10, 28, 40, 14))
                             .edit(IDC_IEEE_WORD1, r(55, 26, 80, 14))
                             .defaultButton(ui::IDOK, "C&hange", r(30, 60, 60, 18))
                             .button(ui::IDCANCEL, "&Cancel", r(110, 60, 60, 18)));
}

// Menu, tool bar and accelerators are all stored under IDR_MAINFRAME, as is the title string in
// strings(), so the main window finds them by one number.
void menuAndBars() {
    ui::Menu m;
    m.popup("&File").item(ui::ID_APP_EXIT, "E&xit");
    // The part after the tab is only shown to the user. The keys themselves work through the
    // accelerator table below, so a changed shortcut has to be changed in both places.
    m.popup("&Edit")
        .item(ID_EDIT_UNDO, "&Undo\tCtrl+Z")
        .separator()
        .item(ID_EDIT_CUT, "Cu&t\tCtrl+X")
        .item(ID_EDIT_COPY, "&Copy\tCtrl+C")
        .item(ID_EDIT_PASTE, "&Paste\tCtrl+V");
    m.popup("&View").item(ui::ID_VIEW_TOOLBAR, "&Toolbar").item(ui::ID_VIEW_STATUS_BAR, "&Status Bar");
    // The eight category commands here match the table in the CQnutilntView constructor, which
    // maps each to its category. The view enables the items of this menu only while an adapter
    // item is selected. Debug and Hub Test have no command and are reached through the category
    // bar.
    m.popup("&Adapter")
        .item(ID_REVISION_LEVELS, "&Revision Levels")
        .item(ID_FIRMWARE_MAINTENANCE, "&Firmware Maintenance")
        .item(ID_LOOP_MAP, "&Loop Map")
        .item(ID_PCI_REGISTERS, "&PCI Registers")
        .item(ID_CONFIGURATION_DATA, "&Configuration Data")
        .item(ID_DRIVER_PARAMETERS, "&Driver Parameters")
        .item(ID_LINK_STATISTICS, "Link &Statistics")
        .item(ID_STATUS_COUNTERS, "Status and Counters")
        .separator()
        .item(ID_DOWNLOAD_IMAGE, "Download Firmware &Image")
        .item(ID_DOWNLOAD_CONFIG, "Download PCI Co&nfiguration File")
        .separator()
        .item(ID_RESET_ADAPTER, "Rese&t Adapter");
    m.popup("&Help").item(ui::ID_APP_ABOUT, "&About Quintor Utility...");
    Resources::addMenu(IDR_MAINFRAME, std::move(m));
    // Download and reset have command numbers of their own here, apart from those in the Adapter
    // menu, which lets them carry different prompts. The view binds each pair to the same handler.
    // The zeros separate the groups of buttons.
    Resources::addToolBar(IDR_MAINFRAME, {ID_TOOLBAR_DOWNLOAD, ID_TOOLBAR_RESET, 0, ID_EDIT_CUT, ID_EDIT_COPY,
                                          ID_EDIT_PASTE, 0, ui::ID_APP_ABOUT});
    Resources::addAccelerators(IDR_MAINFRAME, {{"Ctrl+Z", ID_EDIT_UNDO},
                                               {"Ctrl+X", ID_EDIT_CUT},
                                               {"Ctrl+C", ID_EDIT_COPY},
                                               {"Ctrl+V", ID_EDIT_PASTE}});
}

void strings() {
    // The fields are separated by newlines and told apart by position, so the empty second field
    // has to stay.
    Resources::addString(IDR_MAINFRAME,
                         "Quintor Utility/NT\n\nQnutil\nQnutil Files (*.kdx)\n.KDX\nQnutilnt.Document\nQnutil Document");
    // Model and category names are looked up by bare number: modelText uses 130, 131 and 167 to
    // 170, and CCategoryBar::OnInitDialog the category numbers. Renumbering an entry means
    // changing those places too. CTreePane also uses some of these numbers for icons, which are a
    // separate set. Prompts are keyed by the command's own number, and the tool bar's two add a
    // short text after the newline.
    const std::pair<int, const char*> table[] = {
        // Models of the tree.
        {130, "QN2K"}, {131, "QN3K"}, {167, "QN4K"}, {168, "QN450"}, {169, "QN5K"}, {170, "QN550"},
        // Categories.
        {141, "Adapter Revision Levels"}, {143, "Firmware Maintenance"}, {150, "Loop Map"}, {144, "PCI Registers"},
        {142, "Configuration Data"}, {162, "Driver Parameters"}, {164, "Link Statistics"},
        {166, "Status and Counters"}, {165, "Debug"}, {163, "Hub Test"},
        // Prompts of the commands.
        {ID_TOOLBAR_DOWNLOAD, "Download Firmware to Host Adapter\nDownload"},
        {ID_TOOLBAR_RESET, "Reset Host Adapter\nReset"},
        {ID_REVISION_LEVELS, "Display Adapter Revision Levels"},
        {ID_FIRMWARE_MAINTENANCE, "Display and Load Adapter Firmware"},
        {ID_LOOP_MAP, "Display Arbitrated Loop Map"},
        {ID_PCI_REGISTERS, "Display PCI Configuration Registers"},
        {ID_CONFIGURATION_DATA, "Display and Modify Adapter Configuration Regions"},
        {ID_DRIVER_PARAMETERS, "Display and Modify Registry Parameters"},
        {ID_LINK_STATISTICS, "Display Link Statistics"},
        {ID_STATUS_COUNTERS, "Display Status and Counters"},
        {ID_DOWNLOAD_IMAGE, "Download Adapter Firmware"},
        {ID_DOWNLOAD_CONFIG, "Download PCI Configuration Data File"},
        {ID_RESET_ADAPTER, "Reset Host Adapter"},
        // The status bar's indicators.
        {59137, "CAP"}, {59138, "NUM"}, {59139, "SCRL"},
    };
    for (const auto& [id, text] : table) Resources::addString(id, text);
}

}  // namespace

// Has to run before the windows are created, because they look up their templates by number and
// the category bar reads its strings while it initialises. The three steps don't depend on each
// other's order.
void RegisterResources() {
    dialogs();
    menuAndBars();
    strings();
}

}  // namespace qnutilnt
