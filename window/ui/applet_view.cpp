// The main view's displays: image lists, columns, rows, layout and splitters, and what a click
// selects and highlights. Its commands are in applet_view_commands.cpp and
// applet_view_changes.cpp.
#include "platform/base/number_text.h"
#include "window/ui/applet_view.h"

#include "platform/ui/effects.h"
#include "platform/ui/menu.h"
#include "platform/ui/resources.h"
#include "platform/viewctl/physical_view_control.h"
#include "window/command/source_unit_info.h"
#include "window/command/subsystem_helper.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_globals.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/applet_form_ids.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxwin {

namespace ui = platform::ui;
using platform::ole::Variant;
using platform::viewctl::PhysicalViewControl;
using platform::viewctl::deviceCell;

// One table serves two columns. Entries 0 to 4 are the unit states, indexed by the state code; the
// RAID levels start at entry 5, so AddVirtualDiskItem adds 5 to the kind. Kind 1 gives entry 6,
// "Mirroring (RAID1)". The three empty entries hold the places of kinds 7 to 9 so that kinds 10
// and 11 reach the last two texts.
const std::array<const char*, CAppletView::kDisplayTexts> CAppletView::kDisplayText = {
    "Good", "Reduced", "Reconstructing", "Failed", "Initializing",
    "Striping (RAID0)", "Mirroring (RAID1)", "Striped Mirror Set (RAID0+1)", "Parity (RAID4)",
    "Striped Parity (RAID3/5)", "Single Disk (JBOD)", "Striping (RAID0) Concatenation", "", "", "",
    "Striped Parity (RAID3/5) Concatenation", "Concatenated (JBOD)"};

namespace {

// The bitmap numbers of one picture in its two sizes, the 16x16 one first. Both are plain ints, so
// a swapped pair would still compile.
struct Pair {
    int small;
    int large;
};

// Loads (small, large) bitmap pairs; a bitmap that does not load is told (in a box of the
// running application's program) and skipped.
void loadImages(ui::Window* owner, ui::ImageList& small, ui::ImageList& large, std::initializer_list<Pair> pairs,
                const char* smallText, const char* largeText) {
    char text[160];
    // Each pair adds to both lists in step, so that one image index finds the same picture in
    // either size. Inserting a pair in the middle of a table therefore moves the index of every
    // later picture.
    for (const Pair& p : pairs) {
        if (small.addBitmap(p.small) < 0) {
            std::snprintf(text, sizeof text, smallText, p.small);
            ui::messageBox(owner, text, CAppletApp::RunningProfile().appTitle, ui::MB_OK | ui::MB_ICONWARNING);
        }
        if (large.addBitmap(p.large) < 0) {
            std::snprintf(text, sizeof text, largeText, p.large);
            ui::messageBox(owner, text, CAppletApp::RunningProfile().appTitle, ui::MB_OK | ui::MB_ICONWARNING);
        }
    }
}

// Reads event argument i as a long. An argument the event did not bring counts as 0, so the cell
// handlers need no check of the count.
std::int32_t num(const std::vector<Variant>& args, std::size_t i) { return i < args.size() ? args[i].asLong() : 0; }

}  // namespace

// Fills the image lists and ties commands, list notifications and control events to their
// handlers. The list views and their columns are set up later, in OnInitialUpdate.
CAppletView::CAppletView()
    : FormView(IDD_APPLET_FORM),
      m_legendLarge("legend large", 32, 32, true, 4, 1),
      m_legendSmall("legend small", 16, 16, true, 4, 1),
      m_environmentIcons("environment", 20, 14, true, 4, 1),
      m_associationLarge("association large", 32, 32, true, 24, 1),
      m_associationSmall("association small", 16, 16, true, 24, 1),
      m_virtualDiskLarge("virtual disk large", 32, 32, true, 24, 1),
      m_virtualDiskSmall("virtual disk small", 16, 16, true, 24, 1),
      m_miscLarge("misc large", 32, 32, true, 4, 1),
      m_miscSmall("misc small", 16, 16, true, 4, 1),
      m_deviceLarge("physical device large", 32, 32, true, 4, 1),
      m_deviceSmall("physical device small", 16, 16, true, 4, 1) {
    loadImages(this, m_associationSmall, m_associationLarge, {{344, 343}},
               "Error - Failed to load image into Association list 16x16 bitmap %i",
               "Error - Failed to load image into Association list 32x32 bitmap %i");
    // Five groups of six pictures. Within a group the small bitmap stays the same and is repeated
    // on purpose: it keeps the small list's indexes level with the large list's. The pair 146/159,
    // for example, is the second of the second group and so has index 6 + 1 = 7 in both lists.
    loadImages(this, m_virtualDiskSmall, m_virtualDiskLarge,
               {{142, 140}, {142, 141}, {142, 138}, {142, 148}, {142, 143}, {142, 144},
                {146, 157}, {146, 159}, {146, 162}, {146, 161}, {146, 160}, {146, 145},
                {147, 150}, {147, 152}, {147, 155}, {147, 154}, {147, 153}, {147, 149},
                {134, 132}, {134, 135}, {134, 133}, {134, 139}, {134, 136}, {134, 137},
                {217, 218}, {217, 220}, {217, 219}, {217, 222}, {217, 221}, {217, 223}},
               "Error - Failed to load image into Virtual Device list 16x16 bitmap %i",
               "Error - Failed to load image into Virtual Device list 32x32 bitmap %i");
    loadImages(this, m_miscSmall, m_miscLarge, {{187, 188}, {191, 189}, {186, 192}, {193, 194}},
               "Error - Failed to load image into misc. list 16x16 bitmap %i",
               "Error - Failed to load image into misc Device list 32x32 bitmap %i");
    loadImages(this, m_legendSmall, m_legendLarge,
               {{142, 309}, {134, 311}, {147, 312}, {146, 313}, {217, 314}, {167, 166}, {169, 168}, {165, 164},
                {224, 226}, {307, 306}, {323, 323}, {322, 322}},
               "Error - Failed to load image into legend list 16x16 bitmap %i",
               "Error - Failed to load image into legend Device list 32x32 bitmap %i");
    // The device states in the order of their codes' pictures: normal, failed,
    // reconstructing, available, spare.
    loadImages(this, m_deviceSmall, m_deviceLarge, {{167, 166}, {169, 168}, {165, 164}, {224, 226}, {307, 306}},
               "Error - Failed to load image into Physical Device list 16x16 bitmap %i",
               "Error - Failed to load image into Physical Device list 32x32 bitmap %i");
    for (int bitmap : {200, 201, 203, 205, 207, 209, 225, 227, 228}) m_environmentIcons.addBitmap(bitmap);

    onCommand(ID_VIEW_REFRESH, &CAppletView::OnRefresh);
    onCommand(ID_VIEW_LEGEND, &CAppletView::OnLegend);
    onCommand(ID_CHANGE_VIEW, &CAppletView::OnChangeView);
    onCommand(ID_VIEW_LARGE_ICONS, &CAppletView::OnViewLargeIcons);
    onCommand(ID_VIEW_SMALL_ICONS, &CAppletView::OnViewSmallIcons);
    onCommand(ID_VIEW_DETAILS, &CAppletView::OnViewDetails);
    onCommand(ID_VIEW_LIST, &CAppletView::OnViewList);
    // The four mode items show their check marks from these flags; SetListStyle does not touch
    // them, so whoever changes the mode has to keep the flags in step.
    onUpdateCommand(ID_VIEW_LARGE_ICONS, [this](ui::CommandUpdate& u) { u.setCheck(m_modeLarge); });
    onUpdateCommand(ID_VIEW_SMALL_ICONS, [this](ui::CommandUpdate& u) { u.setCheck(m_modeSmall); });
    onUpdateCommand(ID_VIEW_DETAILS, [this](ui::CommandUpdate& u) { u.setCheck(m_modeDetails); });
    onUpdateCommand(ID_VIEW_LIST, [this](ui::CommandUpdate& u) { u.setCheck(m_modeList); });
    onCommand(ID_VIEW_GRID, &CAppletView::OnViewGrid);
    onCommand(ID_VIEW_CABINET, &CAppletView::OnViewCabinet);
    // The grid item is checked when the physical view is not the selected one. Without an
    // application object it is left unchecked.
    onUpdateCommand(ID_VIEW_GRID, [](ui::CommandUpdate& u) {
        CAppletApp* app = CAppletApp::Get();
        u.setCheck(app && !app->IsPhysicalViewSelected() ? 1 : 0);
    });
    onUpdateCommand(ID_VIEW_CABINET, &CAppletView::OnUpdateViewCabinet);
    onCommand(ID_LOCATE, &CAppletView::OnLocate);
    onCommand(ID_LOCATE_SELECTION, &CAppletView::OnLocate);
    onCommand(ID_CONTEXT_LOCATE, &CAppletView::OnLocateContext);
    onCommand(ID_CONTEXT_PROPERTIES, &CAppletView::OnProperties);
    onCommand(ID_SECURITY_VIEW_ONLY, &CAppletView::OnViewOnly);
    onCommand(ID_SECURITY_MAKE_CHANGES, &CAppletView::OnMakeChanges);
    onUpdateCommand(ID_SECURITY_VIEW_ONLY, &CAppletView::OnUpdateSecurityMode);
    onUpdateCommand(ID_SECURITY_MAKE_CHANGES, &CAppletView::OnUpdateSecurityMode);
    onUpdateCommand(ui::ID_FILE_NEW, &CAppletView::OnUpdateNew);
    onUpdateCommand(ID_CREATE_SNAPSHOT, &CAppletView::OnUpdateCreateSnapshot);
    onUpdateCommand(ID_EXPAND, &CAppletView::OnUpdateExpand);

    onCommand(ID_DEVICE_ADD, &CAppletView::OnAddDevices);
    onCommand(ID_VIRTUAL_DISK_DELETE, &CAppletView::OnDeleteVirtualDisks);
    onCommand(ID_DEVICE_DELETE, &CAppletView::OnDeleteDevices);
    onCommand(ID_MAKE_SPARE, &CAppletView::OnMakeSpare);
    onCommand(ID_REMOVE_SPARE, &CAppletView::OnRemoveSpare);
    onCommand(ID_CONTEXT_MAKE_SPARE, &CAppletView::OnMakeSpareContext);
    onCommand(ID_CONTEXT_REMOVE_SPARE, &CAppletView::OnRemoveSpareContext);
    onCommand(ID_REMOVE_MEMBER, &CAppletView::OnRemoveMember);
    onCommand(ID_ASSOCIATION_DELETE, &CAppletView::OnDeleteAssociations);
    onCommand(ID_MOVE_INITIATOR, &CAppletView::OnMoveInitiator);
    onCommand(ID_EXPAND, &CAppletView::OnExpand);
    onCommand(ID_CREATE_SNAPSHOT, &CAppletView::OnCreateSnapshot);

    // Remembers the row that last gained a state. Notifications with a new state of 0, such as a
    // row losing its selection, are passed over, so the remembered row outlives a deselection. It
    // can also outlive the row itself, which is why its users compare it with itemCount() first.
    onNotify(applet_form_ids::IDC_VIRTUAL_DISK_LIST, ui::LVN_ITEMCHANGED, [this](ui::Notification& n) {
        if (n.newState != 0 && n.changed != 0) m_currentVirtualDisk = n.item;
    });
    onNotify(applet_form_ids::IDC_ASSOCIATION_LIST, ui::LVN_ITEMCHANGED, [this](ui::Notification& n) {
        if (n.newState != 0 && n.changed != 0) m_currentAssociation = n.item;
    });
    // All four codes go to one handler for each list, which tells them apart by n.code. A further
    // code needs an entry here as well as a case in the handler.
    for (int code : {ui::NM_CLICK, ui::NM_DBLCLK, ui::NM_RCLICK, ui::LVN_KEYDOWN}) {
        onNotify(applet_form_ids::IDC_VIRTUAL_DISK_LIST, code, &CAppletView::OnVirtualDiskNotify);
        onNotify(applet_form_ids::IDC_ASSOCIATION_LIST, code, &CAppletView::OnAssociationNotify);
    }
    onEvent(applet_form_ids::IDC_PHYSICAL_VIEW, platform::viewctl::kCellClicked, &CAppletView::OnCellClicked);
    onEvent(applet_form_ids::IDC_PHYSICAL_VIEW, platform::viewctl::kCellDoubleClicked,
            &CAppletView::OnCellDoubleClicked);
    // The empty handler accepts this event and does nothing with it.
    onEvent(applet_form_ids::IDC_PHYSICAL_VIEW, platform::viewctl::kCellEvent3, [](std::vector<Variant>&) {});
    onEvent(applet_form_ids::IDC_PHYSICAL_VIEW, platform::viewctl::kCellRightClicked, &CAppletView::OnCellRightClicked);
    onEvent(applet_form_ids::IDC_PHYSICAL_VIEW, platform::viewctl::kKeyUp, &CAppletView::OnPhysicalViewKeyUp);
}

CAppletView::~CAppletView() = default;

// ---------------------------------------------------------------- shared reaches

CMainFrame* CAppletView::Frame() const { return CMainFrame::Get(); }
// First link of the chain the other reaches build on: the model comes from the session and the
// session from the frame. Each step answers null when the one before it is missing. The pointer is
// borrowed from the frame, which holds the session.
CSubsystemSession* CAppletView::Session() const {
    CMainFrame* frame = Frame();
    return frame ? frame->m_session.get() : nullptr;
}
// The helper belongs to the frame and not to the session, so it can be there while Model() is
// still null. Code that needs both has to test both.
CSubsystemHelper* CAppletView::Helper() const {
    CMainFrame* frame = Frame();
    return frame ? &frame->GetHelper() : nullptr;
}
CSubsystemModel* CAppletView::Model() const {
    CSubsystemSession* session = Session();
    return session ? &session->GetModel() : nullptr;
}

ui::ListView& CAppletView::VirtualDiskList() { return listView(applet_form_ids::IDC_VIRTUAL_DISK_LIST); }
ui::ListView& CAppletView::AssociationList() { return listView(applet_form_ids::IDC_ASSOCIATION_LIST); }
// Null when the form has no such control, or when the control found under the number is of another
// type.
PhysicalViewControl* CAppletView::PhysicalView() {
    return dynamic_cast<PhysicalViewControl*>(findDescendant(applet_form_ids::IDC_PHYSICAL_VIEW));
}

void CAppletView::OnInitialUpdate() {
    FormView::OnInitialUpdate();
    ui::ListView& disks = VirtualDiskList();
    // The image lists are handed over by address, and they are members of the view, not locals of
    // this method.
    disks.setImageList(&m_virtualDiskSmall, ui::ListView::kSmallImages);
    disks.setImageList(&m_virtualDiskLarge, ui::ListView::kNormalImages);
    ui::ListView& associations = AssociationList();
    associations.setImageList(&m_associationSmall, ui::ListView::kSmallImages);
    associations.setImageList(&m_associationLarge, ui::ListView::kNormalImages);
    int column = 0;
    for (const char* heading : {"Name", "State", "Capacity", "RAID Level"}) disks.insertColumn(column++, heading, 128);
    column = 0;
    // Only the first column has a heading; AddAssociationItem fills only the name.
    for (const char* heading : {"Name", "", "", ""}) associations.insertColumn(column++, heading, 128);

    CMainFrame* frame = Frame();
    CAppletApp* app = CAppletApp::Get();
    // The first fill needs an open session. A program started by OLE skips it too and comes up
    // with its lists set up but without rows.
    if (!frame || !frame->m_session || !app || app->m_startedByOle) return;
    auto updater = frame->MakeViewUpdater();
    // The view file has to be set before UpdateViews, which fills the displays. Which file it is
    // depends on whether the physical view or the grid is selected.
    updater->SetViewFile(app->IsPhysicalViewSelected() ? app->m_physicalViewFile : app->m_gridViewFile);
    updater->UpdateViews(&frame->m_session->GetModel());
}

void CAppletView::OnActivateView(bool activate, ui::View* activated, ui::View* deactivated) {
    // The layout is done again on activation and deactivation alike, since the model may meanwhile
    // have gained its first association or lost its last.
    RecalcLayout(clientRect().width(), clientRect().height());
    if (CMainFrame* frame = Frame()) frame->ShowToolBar();
    FormView::OnActivateView(activate, activated, deactivated);
}

// ---------------------------------------------------------------- rows

int CAppletView::AddVirtualDiskItem(int row, int image, unsigned state, const std::string& name,
                                    const std::string& capacity, int kind, int stateCode) {
    // Adds one row and fills its columns. The row number is also stored as the item's data. The
    // answer is 1 whether or not the row went in.
    ui::ListView& list = VirtualDiskList();
    // The later calls use the index the list answers rather than the row asked for, as the list
    // decides where the item ends up. A negative index means that no row was added and there is
    // nothing to fill.
    const int at = list.insertItem(row, name, image, row);
    if (at < 0) return 1;
    if (state) list.setItemState(at, state, state);
    // A code outside the table gives an empty text instead of reading past its end, so an unknown
    // state or kind leaves its column blank.
    auto text = [](int index) { return index >= 0 && index < kDisplayTexts ? kDisplayText[index] : ""; };
    list.setItemText(at, 1, text(stateCode));
    list.setItemText(at, 2, capacity);
    list.setItemText(at, 3, text(kind + 5));
    return 1;
}

int CAppletView::AddAssociationItem(int row, int image, unsigned state, const std::string& name, std::intptr_t data) {
    // Unlike the disk rows, an association row carries data chosen by the caller. Here too the
    // answer is 1 even when the insert failed.
    ui::ListView& list = AssociationList();
    const int at = list.insertItem(row, name, image, data);
    if (at >= 0 && state) list.setItemState(at, state, state);
    return 1;
}

void CAppletView::StripNamePrefix(std::string& name) { CSourceUnitInfo::StripNamePrefix(name); }

// Turns a row's shown name into the unit name that the helper and the records use: a remote copy
// unit shown as "RcD1" is looked up as "D1". Compare rows with unit names through this method and
// not by the raw text.
std::string CAppletView::UnitNameOfRow(int row) {
    std::string name = VirtualDiskList().itemText(row, 0);
    StripNamePrefix(name);
    return name;
}

// ---------------------------------------------------------------- layout

void CAppletView::OnSize(int cx, int cy) { RecalcLayout(cx, cy); }

void CAppletView::RecalcLayout(int w, int h) {
    // Associations get their pane only while the model has some. Without a model the last answer
    // stands, so the panes do not jump while no session is open.
    if (CSubsystemModel* model = Model()) m_associationsShown = model->associations.empty() ? 0 : 1;
    const int s1 = m_lowerSplitter;
    const int s2 = m_upperSplitter;
    auto place = [this](int id, int x, int y, int cw, int ch) {
        if (ui::Window* control = findDescendant(id)) control->move(ui::Rect::xywh(x, y, cw, ch), true);
    };
    auto show = [this](int id, bool on) {
        if (ui::Window* control = findDescendant(id)) control->show(on);
    };
    show(applet_form_ids::IDC_ASSOCIATION_LIST, m_associationsShown != 0);
    show(applet_form_ids::IDC_ASSOCIATION_CAPTION, m_associationsShown != 0);
    // A view the frame has not sized yet keeps its controls where the form put them.
    if (w <= 0 || h <= 0) return;
    // Worked example with associations, s2 = 100, s1 = 300 and h = 500: the association list runs
    // from 12 to 94, the disk list from 122 to 297 and the physical view from 318 to 494. The gaps
    // around 100 and 300 leave room for the splitter bars, which are drawn from s - 3 to s + 3,
    // and for the captions below them.
    int y = 12;
    if (m_associationsShown) {
        place(applet_form_ids::IDC_ASSOCIATION_LIST, 10, 12, w - 21, s2 - 18);
        place(applet_form_ids::IDC_ASSOCIATION_CAPTION, 10, 0, w - 26, 13);
        y = s2 + 22;
    }
    // Without associations the disk list starts at 12 and takes the upper pane's room as well:
    // with s1 = 300 it is 282 high and ends at 294.
    place(applet_form_ids::IDC_VIRTUAL_DISK_LIST, 10, y, w - 21, m_associationsShown ? s1 - s2 - 25 : s1 - 18);
    place(applet_form_ids::IDC_VIRTUAL_DISK_CAPTION, 10, y - 14, w - 26, 13);
    place(applet_form_ids::IDC_PHYSICAL_VIEW, 10, s1 + 18, w - 21, h - s1 - 24);
    place(applet_form_ids::IDC_PHYSICAL_CAPTION, 10, s1 + 4, w - 46, 13);
}

void CAppletView::OnDraw(ui::Canvas& canvas) {
    // Draws one bar around s as four lines: the canvas's own pen at s + 3, grey at s - 3 and s +
    // 2, white at s - 2. The first line has to come before the grey pen is selected, and the old
    // pen is put back so that the second bar starts with the same one.
    auto splitter = [&](int s) {
        canvas.moveTo(0, s + 3);
        canvas.lineTo(2000, s + 3);
        const ui::Pen grey{1, ui::rgb(128, 128, 128)};
        const ui::Pen old = canvas.selectPen(grey);
        canvas.moveTo(0, s - 3);
        canvas.lineTo(2000, s - 3);
        canvas.moveTo(0, s + 2);
        canvas.lineTo(2000, s + 2);
        canvas.selectPen(ui::Canvas::kWhitePen);
        canvas.moveTo(0, s - 2);
        canvas.lineTo(2000, s - 2);
        canvas.selectPen(old);
    };
    splitter(m_lowerSplitter);
    if (m_associationsShown) splitter(m_upperSplitter);
    if (m_draggingLower) m_trackerDrawn = 1;
}

void CAppletView::OnLButtonDown(ui::Point p) {
    const int y = p.y;
    // A press within three pixels of a splitter, seven rows in all, starts a drag. The lower
    // splitter is tested first and wins where the bands overlap, so at most one drag flag is set
    // by a press.
    if (y >= m_lowerSplitter - 3 && y <= m_lowerSplitter + 3) {
        m_draggingLower = 1;
        // With the mouse captured, the moves and the release still arrive when the pointer leaves
        // the view or passes over one of its controls. OnLButtonUp gives the capture back.
        setCapture();
    } else if (m_associationsShown && y >= m_upperSplitter - 3 && y <= m_upperSplitter + 3) {
        m_draggingUpper = 1;
        setCapture();
    }
    setCursor(m_draggingLower || m_draggingUpper ? ui::Cursor::SizeNorthSouth : ui::Cursor::Arrow);
}

void CAppletView::OnMouseMove(ui::Point p) {
    const int y = p.y;
    // The same bands as in OnLButtonDown, so the sizing cursor appears just where a press would
    // start a drag. Change both together.
    const bool near = (y >= m_lowerSplitter - 3 && y <= m_lowerSplitter + 3) ||
                      (m_associationsShown && y >= m_upperSplitter - 3 && y <= m_upperSplitter + 3);
    const bool dragging = m_draggingLower || m_draggingUpper;
    setCursor(near || dragging ? ui::Cursor::SizeNorthSouth : ui::Cursor::Arrow);
    if (!dragging) return;
    ui::Canvas& dc = deviceContext();
    // The tracking bar is drawn by inverting pixels, so inverting the same rectangle again removes
    // it. The previous bar has to go before the new one is drawn, or it would stay on the screen
    // as a trail.
    if (m_trackerDrawn) dc.invertRect(m_previousTracker);
    m_tracker = ui::Rect{0, y - 3, 2000, y + 3};
    dc.invertRect(m_tracker);
    m_previousTracker = m_tracker;
    m_trackerDrawn = 1;
}

void CAppletView::OnLButtonUp(ui::Point p) {
    // Most releases end no drag; they must leave the splitters and the capture alone.
    if (!m_draggingLower && !m_draggingUpper) return;
    const int y = p.y;
    if (m_draggingLower) {
        int s;
        // Keeps the disk list from closing up. With the upper splitter at 100, a drop at 120 is
        // moved to 135, while a drop at 130 stays. Without associations the top of the view is the
        // limit, and a drop at 20 becomes 35.
        if (m_associationsShown) s = y < m_upperSplitter + 30 ? m_upperSplitter + 35 : y;
        else s = y >= 30 ? y : 35;
        // The bottom limit is applied last and so wins in a low window: at a height of 160 the
        // splitter ends at 125 even if the step above asked for 135.
        m_lowerSplitter = std::min(s, clientRect().height() - 35);
    } else {
        const int s = y >= 30 ? y : 35;
        // The upper splitter stays at least 35 above the lower one: with the lower at 300, a drop
        // at 290 gives 265.
        m_upperSplitter = std::min(s, m_lowerSplitter - 35);
    }
    m_draggingLower = 0;
    m_draggingUpper = 0;
    setCursor(ui::Cursor::Arrow);
    // The new positions take effect only through the layout. The repaint asked for below then
    // redraws the bars at their new places.
    RecalcLayout(clientRect().width(), clientRect().height());
    if (m_trackerDrawn) deviceContext().invertRect(m_previousTracker);
    m_trackerDrawn = 0;
    invalidate(true);
    releaseCapture();
}

void CAppletView::SetListStyle(int style) {
    const auto mode = static_cast<ui::ListView::Mode>(style);
    // Both lists take the same mode. It is set only where it differs, but the icons are arranged
    // each time, so a call with the current mode still tidies them.
    for (ui::ListView* list : {&VirtualDiskList(), &AssociationList()}) {
        if (list->mode() != mode) list->setMode(mode);
        list->arrange();
    }
}

// ---------------------------------------------------------------- selection and highlights

void CAppletView::ClearDropHighlights(ui::ListView& list) { list.setItemState(-1, 0, ui::LVIS_DROPHILITED); }

void CAppletView::HighlightUnitAssociation(const std::string& unitName) {
    // Follows the unit to its remote copy set and from there, through RC_UsedBy, to the
    // association's row. A break in the chain ends the search without a message.
    if (!m_associationsShown) return;
    CSubsystemHelper* helper = Helper();
    CSubsystemModel* model = Model();
    if (!helper || !model) return;
    const int unit = helper->GetUnitIndex(unitName);
    if (unit < 0) return;
    const int rc = helper->FindRemoteCopySetOfUnit(unit);
    ui::ListView& list = AssociationList();
    // A unit outside any remote copy set has no association, so marks left from an earlier unit
    // are cleared. When a set is found nothing is cleared, and marks of several units can add up.
    if (rc < 0) {
        ClearDropHighlights(list);
        return;
    }
    const std::string& association = model->remoteCopySets[static_cast<std::size_t>(rc)].Get("RC_UsedBy");
    if (!model->associations.count(association)) return;
    const int row = list.findItem(association);
    if (row >= 0) list.setItemState(row, ui::LVIS_DROPHILITED, ui::LVIS_DROPHILITED);
}

void CAppletView::HighlightUnitRows(const std::string& unit, int rows) {
    ui::ListView& list = VirtualDiskList();
    // A negative count means the whole list. A larger count than the list holds is cut to its
    // length.
    const int n = rows < 0 ? list.itemCount() : std::min(rows, list.itemCount());
    for (int row = 0; row < n; ++row) {
        const std::string name = UnitNameOfRow(row);
        // The loop goes on after a match, so every row with this unit name is marked, and its
        // association with it.
        if (name != unit) continue;
        list.setItemState(row, ui::LVIS_DROPHILITED, ui::LVIS_DROPHILITED);
        HighlightUnitAssociation(name);
    }
}

// Goes two steps up from a set: to the set that uses it, and from there to the first user of that
// parent. Only that first user's rows are marked. An index outside the model, a set without users
// or a user that is not itself a set ends the search quietly.
void CAppletView::HighlightParentSetUnits(int setIndex, int rows) {
    CSubsystemModel* model = Model();
    CSubsystemHelper* helper = Helper();
    if (!model || !helper || setIndex < 0 || static_cast<std::size_t>(setIndex) >= model->storageSets.size()) return;
    const CStorageSetRecord& set = model->storageSets[static_cast<std::size_t>(setIndex)];
    const std::string parentName = set.ListLength("Set_UsedBy") ? set.Entry("Set_UsedBy", 0) : std::string();
    const int parent = helper->FindSet(parentName);
    if (parent < 0) return;
    const CStorageSetRecord& p = model->storageSets[static_cast<std::size_t>(parent)];
    if (p.ListLength("Set_UsedBy")) HighlightUnitRows(p.Entry("Set_UsedBy", 0), rows);
}

void CAppletView::OnClickVirtualDiskList() {
    ui::ListView& list = VirtualDiskList();
    // Works on the row the item-changed notification remembered, not on one passed in.
    // VirtualDiskContextMenu calls it too, so that a right click marks related items as a left
    // click does.
    const int row = m_currentVirtualDisk;
    if (row < 0 || row >= list.itemCount()) return;
    ClearDropHighlights(list);
    const std::string name = UnitNameOfRow(row);
    HighlightUnitAssociation(name);
    if (CMainFrame* frame = Frame()) frame->MakeViewUpdater()->SelectVirtualDiskMembers(name, Model(), 1);
    // The clicked row shows its selection; the drop highlight is for related rows, so it is taken
    // off this one last, after the calls above may have set it.
    list.setItemState(row, 0, ui::LVIS_DROPHILITED);
}

void CAppletView::OnClickAssociationList() {
    ui::ListView& list = AssociationList();
    const int row = m_currentAssociation;
    CSubsystemModel* model = Model();
    CSubsystemHelper* helper = Helper();
    if (row < 0 || row >= list.itemCount() || !model || !helper) return;
    ClearDropHighlights(list);
    auto found = model->associations.find(list.itemText(row, 0));
    // The lists may be older than the model: a name no longer in it marks nothing.
    if (found == model->associations.end()) return;
    const CAssociationRecord& association = found->second;
    // The frame needs no test here, because the model tested above was reached through it.
    auto updater = Frame()->MakeViewUpdater();
    for (std::size_t i = 0; i < association.MemberCount(); ++i) {
        const std::string unit = helper->GetRemoteCopySetUnit(association.Member(i));
        // Remote copy units stand in the disk list with the prefix "Rc", so unit "D1" has to be
        // searched for as "RcD1".
        const int disk = VirtualDiskList().findItem("Rc" + unit);
        if (disk >= 0) VirtualDiskList().setItemState(disk, ui::LVIS_DROPHILITED, ui::LVIS_DROPHILITED);
        // Only the first member passes 1; the later ones pass 0, as they belong to the same
        // selection.
        updater->SelectVirtualDiskMembers(unit, model, i == 0 ? 1 : 0);
    }
    list.setItemState(row, 0, ui::LVIS_DROPHILITED);
}

void CAppletView::SelectDeviceInPhysicalView(std::int32_t cell, std::int32_t state) {
    PhysicalViewControl* control = PhysicalView();
    CSubsystemModel* model = Model();
    CSubsystemHelper* helper = Helper();
    if (!control) return;
    // All device slots and both controller cells are deselected before the state is looked at. A
    // click on a cell whose state is refused below therefore leaves no cell selected.
    for (int p = 0; p < platform::viewctl::kPorts; ++p)
        for (int t = 0; t < platform::viewctl::kTargets; ++t) control->setCellSelected(deviceCell(p, t), false);
    control->setCellSelected(platform::viewctl::kControllerCell1, false);
    control->setCellSelected(platform::viewctl::kControllerCell2, false);
    ui::ListView& list = VirtualDiskList();
    auto clearRows = [&] { list.setItemState(-1, 0, ui::LVIS_DROPHILITED | ui::LVIS_SELECTED); };
    // These two states are controller pictures: the cell is selected, but no unit belongs to it,
    // so the rows only lose their marks.
    if (state == 0x50000 || state == 0x50002) {
        control->setCellSelected(cell, true);
        clearRows();
        return;
    }
    if (state != 0x10000 && (state < 0x10002 || state > 0x10005)) return;
    control->setCellSelected(cell, true);
    clearRows();
    if (!model || !helper) return;
    // A cell number holds the port, counted from 0, in bits 8 to 15 and the target in the low
    // byte, while the helper counts ports from 1. Cell 0x10203 is thus port 3, target 3.
    const int d = helper->FindDeviceByPortTarget(((cell >> 8) & 0xFF) + 1, cell & 0xFF);
    if (d < 0) return;
    const CDeviceRecord& device = model->devices[static_cast<std::size_t>(d)];
    if (device.Get("Device_UsedBy_Num") == "0") return;
    const std::vector<std::string> users = device.List("Device_UsedBy");
    const std::string user = users.empty() ? std::string() : users[0];
    // These two names stand for the failed and the spare devices and are no users a unit could be
    // found through.
    if (user == "FAILEDSET" || user == "SPARESET") return;
    int type = kSetNone, setState = kStateGood;
    const int set = helper->FindSet(user, type, setState);
    // When the user is no storage set, the device is used by units directly, and the names in the
    // list are unit names.
    if (set < 0) {
        for (const std::string& u : users) HighlightUnitRows(u);
        return;
    }
    const CStorageSetRecord& s = model->storageSets[static_cast<std::size_t>(set)];
    const std::vector<std::string> setUsers = s.List("Set_UsedBy");
    const bool mirrorsetsShown = Traits().setsShownByTheirUsers == DeviceCellSets::mirrorsets;
    // The trait decides which sets are looked up by their own users: with mirrorsets, just the
    // mirrorsets; otherwise all sets but the mirrorsets. The other sets go on to the steps below,
    // which look at the parent.
    if ((type == kSetMirrorset) == mirrorsetsShown) {
        bool matched = false;
        for (const std::string& u : setUsers) {
            for (int row = 0; row < list.itemCount(); ++row)
                if (UnitNameOfRow(row) == u) matched = true;
            HighlightUnitRows(u);
        }
        // If no row bears a user's name, the user may be a further set instead of a unit, so the
        // search goes one level up.
        if (!matched && !mirrorsetsShown) HighlightParentSetUnits(set, list.itemCount());
        return;
    }
    // The empty list has to be caught here, because setUsers[0] is read below.
    if (setUsers.empty() || s.Get("Set_UsedBy_Num") == "0") {
        const ProgramProfile& profile = helper->Profile();
        ui::messageBox(this,
                       "No Virtual Disks associated with this device.\nHowever " + device.Get(profile.fields.deviceName) +
                           " it is part of device group " + s.Get(profile.fields.setName) + ".",
                       profile.appTitle, ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    int parentType = kSetNone, parentState = kStateGood;
    const int parent = helper->FindSet(setUsers[0], parentType, parentState);
    // The set's user is not a set, so the users are the units themselves.
    if (parent < 0) {
        for (const std::string& u : setUsers) HighlightUnitRows(u);
        return;
    }
    const CStorageSetRecord& p = model->storageSets[static_cast<std::size_t>(parent)];
    // Under a RAID 0+1 parent every user of the parent is marked; under any other kind only the
    // first.
    if (parentType == kSetRaid10) {
        for (const std::string& u : p.List("Set_UsedBy")) HighlightUnitRows(u);
    } else if (p.ListLength("Set_UsedBy")) {
        HighlightUnitRows(p.Entry("Set_UsedBy", 0));
    }
}

// ---------------------------------------------------------------- events

void CAppletView::OnVirtualDiskNotify(ui::Notification& n) {
    ui::ListView& list = VirtualDiskList();
    switch (n.code) {
    case ui::NM_CLICK:
        OnClickVirtualDiskList();
        break;
    case ui::NM_DBLCLK: {
        if (m_currentVirtualDisk < 0 || m_currentVirtualDisk >= list.itemCount()) break;
        const std::string name = UnitNameOfRow(m_currentVirtualDisk);
        // The raw text is tested and not the stripped name; the helper gets the name without its
        // prefix.
        if (!list.itemText(m_currentVirtualDisk, 0).empty() && Helper()) Helper()->ShowVirtualDiskProperties(name);
        break;
    }
    case ui::NM_RCLICK:
        // The row for the menu goes through RowOfRowMenu, so it need not be the item of the
        // notification.
        VirtualDiskContextMenu(RowOfRowMenu(n.item));
        break;
    case ui::LVN_KEYDOWN:
        if (n.key == ui::VK_DELETE) DeleteSelection();
        break;
    default:
        break;
    }
}

void CAppletView::OnAssociationNotify(ui::Notification& n) {
    ui::ListView& list = AssociationList();
    switch (n.code) {
    case ui::NM_CLICK:
        OnClickAssociationList();
        break;
    case ui::NM_DBLCLK:
        if (m_currentAssociation >= 0 && m_currentAssociation < list.itemCount()) {
            const std::string name = list.itemText(m_currentAssociation, 0);
            if (!name.empty() && Helper()) Helper()->ShowAssociationProperties(name);
        }
        break;
    case ui::NM_RCLICK:
        AssociationContextMenu(n.item);
        break;
    case ui::LVN_KEYDOWN:
        if (n.key == ui::VK_DELETE) DeleteAssociations();
        break;
    default:
        break;
    }
}

void CAppletView::OnCellClicked(std::vector<Variant>& args) { SelectDeviceInPhysicalView(num(args, 0), num(args, 1)); }

void CAppletView::OnCellDoubleClicked(std::vector<Variant>& args) {
    const std::int32_t cell = num(args, 0), state = num(args, 1);
    CSubsystemHelper* helper = Helper();
    if (!helper) return;
    // The high half of a cell number is 1 for a device slot, and the high half of a state tells
    // the picture: 1 for a device, 5 for a controller. A controller picture in a device slot opens
    // the device's properties, so that case has to be tested first.
    const bool deviceSlot = (cell >> 16) == 1;
    if ((state >> 16) == 5 && deviceSlot) helper->ShowDeviceProperties(((cell >> 8) & 0xFF) + 1, cell & 0xFF);
    else if ((state >> 16) == 5 && state != 0x50001) helper->ShowControllerProperties();
    else if ((state >> 16) == 1 && state != 0x10001) helper->ShowDeviceProperties(((cell >> 8) & 0xFF) + 1, cell & 0xFF);
}

void CAppletView::OnCellRightClicked(std::vector<Variant>& args) {
    // The point is taken from arguments 3 and 4; argument 2 is not used.
    CellContextMenu(num(args, 0), num(args, 1), ui::Point{num(args, 3), num(args, 4)});
}

void CAppletView::OnPhysicalViewKeyUp(std::vector<Variant>& args) {
    if (num(args, 0) == ui::VK_DELETE) DeleteSelection();
}

// ---------------------------------------------------------------- context menus

void CAppletView::TrackContextMenu(ui::Menu& menu, ui::Point screen) { menu.trackPopup(this, screen); }

void CAppletView::TrackRowMenu(ui::ListView& list, int row, ui::Menu& menu) {
    // The menu opens beside the row's icon: an item at screen position (100, 200) gets its menu at
    // (145, 168).
    const ui::Point point = list.clientToScreen(list.itemPosition(row));
    TrackContextMenu(menu, ui::Point{point.x + 45, point.y - 32});
}

namespace {
// The first popup of menu 133.
std::optional<ui::Menu> contextMenu() {
    std::optional<ui::Menu> bar = ui::Resources::menu(IDR_VIEW_CONTEXT);
    // Without the resource or its first popup there is no menu, and the callers return without
    // opening one. The popup is returned by value because the bar it belongs to ends with this
    // function.
    if (!bar || !bar->subMenu(0)) return std::nullopt;
    return *bar->subMenu(0);
}
}  // namespace

void CAppletView::VirtualDiskContextMenu(int row) {
    OnClickVirtualDiskList();
    std::optional<ui::Menu> menu = contextMenu();
    // A row the list does not hold (none remembered yet) has no place for a menu to open at.
    if (!menu || row < 0 || row >= VirtualDiskList().itemCount()) return;
    // The menu's commands arrive later and carry no row, so kind, port and item are stored before
    // the menu is opened.
    m_contextKind = kContextVirtualDisk;
    m_contextPort = 0;
    m_contextItem = row;
    // Position 0 is deleted three times, since the remaining items move up after each deletion.
    // The count depends on the order of items in the menu resource.
    for (int i = 0; i < 3; ++i) menu->deletePosition(0);
    TrimVirtualDiskMenu(*menu, row);
    TrackRowMenu(VirtualDiskList(), row, *menu);
}

void CAppletView::TrimVirtualDiskMenu(ui::Menu& menu, int row) {
    CSubsystemHelper* helper = Helper();
    const int unit = helper ? helper->FindUnit(UnitNameOfRow(row)) : -1;
    // Moving the initiator is offered only for a unit of a remote copy set. The null test comes
    // first and guards the call behind it.
    if (!helper || !helper->IsRemoteCopySetUnit(unit)) menu.removeCommand(ID_MOVE_INITIATOR);
    if (!SnapshotGate()) menu.removeCommand(ID_CREATE_SNAPSHOT);
    menu.removeCommand(ID_EXPAND);
}

void CAppletView::AssociationContextMenu(int row) {
    OnClickAssociationList();
    std::optional<ui::Menu> menu = contextMenu();
    if (!menu || row < 0) return;
    m_contextKind = kContextAssociation;
    m_contextPort = 0;
    m_contextItem = row;
    // One item more than for a disk goes from the top. The commands meant for units are then
    // removed by number.
    for (int i = 0; i < 4; ++i) menu->deletePosition(0);
    for (int id : {ID_CONTEXT_LOCATE, ID_CREATE_SNAPSHOT, ID_EXPAND}) menu->removeCommand(id);
    TrackRowMenu(AssociationList(), row, *menu);
}

void CAppletView::CellContextMenu(std::int32_t cell, std::int32_t state, ui::Point point) {
    PhysicalViewControl* control = PhysicalView();
    // The control is asked for the cell's present state; a cell showing 0x10001 gets neither a
    // selection nor a menu.
    if (!control || control->cellState(cell) == 0x10001) return;
    SelectDeviceInPhysicalView(cell, state);
    std::optional<ui::Menu> menu = contextMenu();
    if (!menu) return;
    if ((state >> 16) == 1) {
        m_contextKind = kContextDevice;
        // Stored as the helper counts it, from 1, like the port in SelectDeviceInPhysicalView.
        m_contextPort = ((cell >> 8) & 0xFF) + 1;
        m_contextItem = cell & 0xFF;
        for (int id : {ID_MOVE_INITIATOR, ID_CREATE_SNAPSHOT, ID_EXPAND}) menu->removeCommand(id);
    } else if (state == 0x50000 || state == 0x50002) {
        // A device slot may show a controller's picture (a command LUN): its properties are
        // the device's.
        const bool deviceSlot = (cell >> 16) == 1;
        m_contextKind = deviceSlot ? kContextDevice : kContextController;
        m_contextPort = deviceSlot ? ((cell >> 8) & 0xFF) + 1 : 0;
        m_contextItem = deviceSlot ? cell & 0xFF : 0;
        ui::Menu only;
        // Only Properties is left for a controller picture. Its text is taken from the loaded menu
        // before that is replaced, so the wording stays that of the resource.
        only.item(ID_CONTEXT_PROPERTIES, menu->find(ID_CONTEXT_PROPERTIES) ? menu->find(ID_CONTEXT_PROPERTIES)->text : "");
        *menu = only;
    } else {
        return;
    }
    // The event's point is in the view's coordinates, while the popup is opened in screen
    // coordinates.
    TrackContextMenu(*menu, clientToScreen(point));
}

// ---------------------------------------------------------------- gates

bool CAppletView::SnapshotGate() {
    // Decides whether a snapshot can be offered for the current disk row. The cheap tests on
    // firmware, cache and row come first; the unit's data is loaded only when they have passed.
    CSubsystemHelper* helper = Helper();
    CSubsystemModel* model = Model();
    CMainFrame* frame = Frame();
    if (!helper || !model || !frame || !helper->IsFirmwareV85PorS()) return false;
    const CControllerRecord* self = model->ThisController();
    const CControllerRecord* other = model->OtherController();
    // A single controller has no second record: its cache counts as none.
    const int cache = other ? platform::parseLeadingNumber<int>(other->Get("Controller_Cache_Size")).value_or(0) : 0;
    const std::string mirror = self ? self->Get("Controller_Mirror_Cache") : std::string();
    // The cache needed depends on mirroring: at least 512 with it disabled, 256 with it enabled. A
    // cache of 300 passes when mirrored and is refused when not. With no second controller the
    // size is 0 and both settings refuse.
    if (cache < 512 && mirror == "disable") return false;
    if (cache < 256 && mirror == "enable") return false;
    ui::ListView& list = VirtualDiskList();
    if (m_currentVirtualDisk < 0 || m_currentVirtualDisk >= list.itemCount()) return false;
    std::string name = list.itemText(m_currentVirtualDisk, 0);
    // A fourth snapshot is still possible; with four in the model no further one is offered.
    if (name.empty() || model->snapshotCount > 3) return false;
    CSourceUnitInfo info;
    if (!info.Load(*frame, name)) return false;
    return helper->CanCreateSnapshot(info) != 0;
}

bool CAppletView::ExpandGate() {
    CMainFrame* frame = Frame();
    ui::ListView& list = VirtualDiskList();
    if (!frame || m_currentVirtualDisk < 0 || m_currentVirtualDisk >= list.itemCount()) return false;
    std::string name = list.itemText(m_currentVirtualDisk, 0);
    if (name.empty()) return false;
    CSourceUnitInfo info;
    // The order counts: CanExpand is asked only once Load has filled the info.
    return info.Load(*frame, name) && info.CanExpand();
}

}  // namespace kxwin
