/*
 * Supplies a window program's scan series, profile and record layouts, and the overrides through
 * which the shared engine uses them. The app object is built over the profile, registers its
 * dialog and menus, and makes the frame; the frame's factories then make the session, composer,
 * view updater and serial dialog. A session's parser takes its layouts from the same profile, so
 * the battery value it writes lands in the field that the profile names for reading. The layouts
 * and the profile are built once, on first use, and live until the program ends, which lets other
 * objects hold pointers to them.
 */
#include "tests/window/variant/toy_program.h"

#include <vector>

#include "platform/base/ascii_text.h"
#include "platform/ui/resources.h"
#include "window/kxr59/kxr59_profile.h"
#include "window/link/scsi_device.h"
#include "window/ui/applet_resources.h"

namespace toy {

namespace ui = platform::ui;
using kxwin::ProgramProfile;

namespace {

// A shorter scan than the reference family's: no host connections, no remote copy.
constexpr kxwin::ScanStep kScan[] = {
    {.command = "sho this", .section = kxwin::ScanSection::ThisController, .status = "Reading the controller",
     .need = kxwin::ScanNeed::Required, .when = kxwin::ScanWhen::Always, .mustHold = "Controller",
     .retryOnce = true},
    {.command = "sho other", .section = kxwin::ScanSection::OtherController, .need = kxwin::ScanNeed::Lenient,
     .when = kxwin::ScanWhen::FirstReplyLacks, .whenText = "Not configured for dual-redundancy"},
    {.command = "sho device full", .section = kxwin::ScanSection::Devices, .status = "Reading the devices",
     .need = kxwin::ScanNeed::Required, .when = kxwin::ScanWhen::Always},
    {.command = "sho stor full", .section = kxwin::ScanSection::StorageSets, .status = "Reading the sets",
     .need = kxwin::ScanNeed::Required, .when = kxwin::ScanWhen::Always},
    {.command = "sho unit full", .section = kxwin::ScanSection::Units, .status = "Reading the units",
     .need = kxwin::ScanNeed::Required, .when = kxwin::ScanWhen::Always},
};

// 10061 is the Winsock code for a refused connection. The profile passes this table as the first
// member of socketErrors and leaves the second empty.
constexpr kxwin::SocketErrorRow kSocketRows[] = {
    {10061, "WSAECONNREFUSED.  ", "No Toyvane agent answers."},
};

// The family's controllers present themselves as "KXT": the SCSI Setup dialog lists only
// devices whose product names them.
bool toyDevice(const kxwin::ScsiDeviceEntry& entry) { return entry.product.find("KXT") != std::string::npos; }

}  // namespace

// Three statics build on each other in order: the field list, the record layout over it, and the
// layout set that points at that record. They must stay static, because the returned set holds the
// address of the controller layout.
const kxwin::ModelLayouts& toyLayouts() {
    static const std::vector<kxwin::FieldDef> controllerFields = [] {
        const auto reference = kxwin::kxr59Layouts().controller->fields();
        std::vector<kxwin::FieldDef> fields(reference.begin(), reference.end());
        // The definition is replaced in place, so the number and order of the fields stay those of
        // the reference table.
        for (kxwin::FieldDef& f : fields)
            if (f.name == "Controller_Battery_Charge") f = kxwin::named(kBatteryLevel);
        return fields;
    }();
    static const kxwin::RecordLayout controller("controller", controllerFields,
                                                kxwin::kxr59Layouts().controller->groups());
    static const kxwin::ModelLayouts layouts = [] {
        // Starts as a copy of the reference set, so every layout other than the controller's is
        // still the reference family's.
        kxwin::ModelLayouts l = kxwin::kxr59Layouts();
        l.controller = &controller;
        return l;
    }();
    return layouts;
}

// The first call also runs toyLayouts() and kxr59Profile(), whose results the profile takes in;
// later calls return the same object.
const ProgramProfile& toyProfile() {
    static const ProgramProfile profile{
        .progId = "QuillaneWindow.KXT.1",
        .typeName = "Quillane KXT Window",
        .serverClassId = "{6F1A3C20-5B2E-4D7A-9C11-0A59E8510101}",
        .interfaceId = "{6F1A3C20-5B2E-4D7A-9C11-0A59E8510102}",
        .managerProgId = "Zelt.MGR.1",
        .appletModel = "KXT",
        .appletModelText = "KXT",
        .appTitle = "Toyvane",
        .defaultWindowClass = "CXOKXTToyvaneClass",
        .windowClassPrefix = "KXT",
        .windowClassSuffix = "TOYVANE",
        .connectionSwitches = true,
        .windowHelpFile = "brkxt.hlp",
        .generalHelpFile = "brtoy.hlp",
        .glossaryFile = "brtoygl.hlp",
        .statusDialogCaption = "Toyvane Status",
        .aboutCaption = "About Toyvane",
        .aboutLine = "Toyvane 1.0",
        .aboutMenuText = "&About Toyvane...",
        .codeLoadTitle = "Toyvane Load",
        .codeLoadStatusLabel = "Load Log",
        .frameWidth = 640,
        .frameHeight = 550,
        .exitShowsBox = true,
        .waits = {.serialFirstText = {"ToySerialFirstText", 20000},
                  .serialNextText = {"ToySerialNextText", 3000},
                  .serialReplySeconds = 4,
                  .scanRetryPause = {"ToyScanRetryPause", 200}},
        .buffers = {.agentCommandReply = 512,
                    .agentSmallReply = 256,
                    .serialText = 512,
                    .scsiReply = 512,
                    .scsiDeviceNames = 4096},
        .listsScsiDevice = toyDevice,
        .socketErrors = {kSocketRows, {}},
        .agentCloseResetsConnection = true,
        .layouts = &toyLayouts(),
        .scanSeries = kScan,
        .fields = {.deviceName = "Device_Name_Start",
                   .setName = "Set_Name_Start",
                   .unitName = "Unit_Name_Start",
                   .unitUses = "Unit_Uses",
                   .unitUsedBy = "Unit_UsedBy",
                   .batteryCharge = kBatteryLevel,
                   .batteryWarning = "Controller_Battery_Warning",
                   .unitCacheTransfer = "Unit_Cache_Transfer",
                   .unitReadCacheTransfer = "Unit_Read_Cache_Transfer",
                   .unitWriteCacheTransfer = "Unit_Write_Cache_Transfer"},
        // The reference program's rule values.
        .traits = kxwin::kxr59Profile().traits,
    };
    return profile;
}

// The three tests are independent and case-sensitive: one line may pass several, and a line that
// passes none leaves the record as it was. Where a line has both "CHARGED" and "BATTERY BAD", the
// later test wins and the level ends as "failed".
void CToyParser::ParseBatteryLine(ControllerParseState& s, std::string_view line) {
    const std::string_view text = platform::trim(line);
    // The whole trimmed line becomes the value, not just the matched word: "  FULLY CHARGED" is
    // stored as "fully charged".
    if (text.find("CHARGED") != std::string_view::npos) s.rec.Set(kBatteryLevel, platform::asciiLowered(text));
    if (text.find("BATTERY BAD") != std::string_view::npos) s.rec.Set(kBatteryLevel, "failed");
    // Searching backwards from position 0 can match only at the start, so "DANGER" further along
    // the line is not taken as a warning. The text keeps its case.
    if (text.rfind("DANGER", 0) == 0) s.rec.Set("Controller_Battery_Warning", text);
}

// The parser must get this profile's layouts, since ParseBatteryLine sets kBatteryLevel, a field
// the reference controller table lacks.
std::unique_ptr<kxwin::CCliReplyParser> CToySession::MakeParser() {
    return std::make_unique<CToyParser>(*GetProfile().layouts);
}

// Returns -1 with nothing sent when Sendable refuses the device name; otherwise the result of
// SendAnswered is passed on. For DISK100 the text sent is "ADD SPARE DISK100".
int CToyComposer::MakeSpare(const std::string& device) {
    if (!Sendable({device}, kTitleMakeSpare)) return -1;
    return SendAnswered("ADD SPARE " + device, kTitleMakeSpare);
}

// Calls ui::Dialog directly, passing over any setup in CConnectSerialDlg; the template has just a
// label, one edit and two buttons to fill.
bool CToySerialDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    return true;
}

void CToySerialDlg::DoDataExchange(ui::DataExchange& dx) { dx.text(kPortEdit, m_portText); }

void CToySerialDlg::OnOK() {
    // No control supplies the baud rate, so it is set here, before the base handler accepts the
    // dialog.
    m_baudText = "9600";
    ui::Dialog::OnOK();
}

void CToyUpdater::UpdateViews(kxwin::CSubsystemModel* model) {
    // A static shared by all updaters that doesn't own the model: it serves for comparing
    // addresses and may outlive what it points to.
    lastPainted = model;
    CViewUpdater::UpdateViews(model);
}

std::unique_ptr<kxwin::CCliCommand> CToyFrame::MakeComposer() { return std::make_unique<CToyComposer>(*this); }
std::unique_ptr<kxwin::CViewUpdater> CToyFrame::MakeViewUpdater() { return std::make_unique<CToyUpdater>(); }

std::unique_ptr<kxwin::CSubsystemSession> CToyFrame::MakeSession(kxwin::ConnectionType type, const std::string& connectionName,
                                                          const std::string& text) {
    auto session = std::make_unique<CToySession>(Profile(), type, connectionName, text,
                                                 Profile().waits.serialReplySeconds);
    // The session is tied to this frame before the caller receives it.
    session->SetFrame(this);
    return session;
}

std::unique_ptr<kxwin::CConnectSerialDlg> CToyFrame::MakeSerialDialog() { return std::make_unique<CToySerialDlg>(); }

// The base is constructed first, so Profile() is ready for RegisterResources. A virtual call from
// a constructor runs this class's version, even if a class derived from it overrides the method.
CToyApp::CToyApp() : CAppletApp(toyProfile()) { RegisterResources(); }

void CToyApp::RegisterResources() {
    kxwin::registerSharedResources(Profile());
    // The dialog and edit ids must match those CToySerialDlg passes to its constructor and
    // exchanges in DoDataExchange.
    ui::DialogTemplate serial(kSerialLineDialog, "Toyvane Serial Line", ui::Rect::xywh(0, 0, 160, 60));
    serial.label(kxwin::IDC_STATIC, "&Port:", ui::Rect::xywh(7, 9, 30, 8));
    serial.edit(kPortEdit, ui::Rect::xywh(40, 7, 60, 12));
    serial.defaultButton(ui::IDOK, "OK", ui::Rect::xywh(105, 7, 50, 14));
    serial.button(ui::IDCANCEL, "Cancel", ui::Rect::xywh(105, 24, 50, 14));
    ui::Resources::addDialog(std::move(serial));

    ui::Menu bar;
    ui::Menu& file = bar.popup("&File");
    file.item(ui::ID_FILE_NEW, "&New");
    file.item(ui::ID_APP_EXIT, "E&xit");
    ui::Menu& help = bar.popup("&Help");
    help.item(ui::ID_APP_ABOUT, Profile().aboutMenuText);
    ui::Resources::addMenu(kxwin::IDR_MAINFRAME, bar);
    ui::Resources::addMenu(kxwin::IDR_SRVR_INPLACE, bar);
    ui::Resources::addMenu(kxwin::IDR_SRVR_EMBEDDED, bar);
    // The embedded menu id gets the menu bar above but no toolbar.
    for (int id : {kxwin::IDR_MAINFRAME, kxwin::IDR_SRVR_INPLACE}) ui::Resources::addToolBar(id, {ui::ID_FILE_NEW});
}

std::unique_ptr<kxwin::CMainFrame> CToyApp::MakeMainFrame() { return std::make_unique<CToyFrame>(); }

}  // namespace toy
