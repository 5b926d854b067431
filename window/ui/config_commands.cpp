// Storage > Controller Configuration: save the subsystem's configuration to a "*.cfg" file,
// open one for viewing, and load one onto the subsystem through the command composer.
#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/base/paths.h"
#include "platform/ui/effects.h"
#include "window/command/cli_command.h"
#include "window/model/config_file.h"
#include "window/ui/applet_app.h"
#include "window/ui/load_config_dlg.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxwin {

namespace ui = platform::ui;

namespace {

constexpr const char* kOpenFailedTitle = "Open Config File ";
constexpr const char* kWrongTypeTitle = "Configure File Open";
constexpr const char* kWrongType = "Wrong file type.";

// The cause codes the "Unable to open file" box shows.
enum FileCause {
    kCauseGeneric = 1,
    kCauseFileNotFound = 2,
    kCauseBadPath = 3,
    kCauseTooManyOpenFiles = 4,
    kCauseAccessDenied = 5,
    kCauseDiskFull = 13,
};

int causeOf(int error) {
    switch (error) {
    case ENOENT: return kCauseFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EISDIR: return kCauseBadPath;
    case EMFILE:
    case ENFILE: return kCauseTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS: return kCauseAccessDenied;
    case ENOSPC: return kCauseDiskFull;
    default: return kCauseGeneric;
    }
}

ui::FileDialogRequest configFileDialog(bool open, ui::Window* owner) {
    ui::FileDialogRequest request;
    request.open = open;
    request.defaultExtension = "cfg";
    request.fileName = "*.cfg";
    request.filter = "Config files (*.cfg)|*.cfg|All Files (*.*)|*.*||";
    request.hideReadOnly = true;
    request.overwritePrompt = true;
    request.owner = owner;
    return request;
}

void warn(ui::Window* owner, const std::string& text, const std::string& title) {
    ui::messageBox(owner, text, title, ui::MB_OK | ui::MB_ICONWARNING);
}

void showOpenFailed(ui::Window* owner, const std::string& path, int error) {
    warn(owner, "Unable to open file " + path + ". Cause: " + std::to_string(causeOf(error)), kOpenFailedTitle);
}

// The whole file, or nothing after the "Unable to open file" box.
std::optional<std::string> readConfigFile(ui::Window* owner, const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        showOpenFailed(owner, path, errno);
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, n);
    if (std::ferror(file.get())) {
        showOpenFailed(owner, path, EIO);
        return std::nullopt;
    }
    return text;
}

// The file read into a model of the program's layouts, or nothing after the "Wrong file
// type." box: a file that is no configuration, or one cut short or promising more than it
// holds, is refused whole.
std::optional<CSubsystemModel> readConfiguration(ui::Window* owner, const std::string& text,
                                                 const ModelLayouts& layouts) {
    CConfigFile::ReadResult read = CConfigFile::Read(text, layouts);
    if (!read.model) {
        warn(owner, kWrongType, kWrongTypeTitle);
        return std::nullopt;
    }
    return std::move(read.model);
}

// The open dialog, then the chosen file read whole: its path and model, or nothing when the
// user cancelled or after the file's box.
struct ChosenConfiguration {
    std::string path;
    CSubsystemModel model;
};
std::optional<ChosenConfiguration> chooseConfiguration(ui::Window* owner, const ModelLayouts& layouts) {
    auto path = ui::fileDialog(configFileDialog(true, owner));
    if (!path) return std::nullopt;
    auto text = readConfigFile(owner, *path);
    if (!text) return std::nullopt;
    auto model = readConfiguration(owner, *text, layouts);
    if (!model) return std::nullopt;
    return ChosenConfiguration{*path, std::move(*model)};
}

}  // namespace

void CMainFrame::UpdateUnitPartitionNumbers() {
    CSubsystemHelper& helper = GetHelper();
    CSubsystemModel& model = helper.CurrentModel();
    const std::string_view unitName = Profile().fields.unitName;
    for (std::size_t u = 0; u < model.units.size(); ++u) {
        CUnitRecord& unit = model.units[u];
        if (unit.Get("Unit_Partition") == "disable") continue;
        const std::string& name = unit.Get(unitName);
        int type = 0;
        int state = 0;
        const int set = helper.GetUnitSet(model, static_cast<int>(u), type, state);
        if (set >= 0) {
            const int j = helper.FindSetPartition(name);
            const CStorageSetRecord& s = model.storageSets[static_cast<std::size_t>(set)];
            if (j >= 0 && static_cast<std::size_t>(j) < s.ListLength("Set_Partition_Num"))
                unit.Set("Unit_Partition_Number", s.Entry("Set_Partition_Num", static_cast<std::size_t>(j)));
            continue;
        }
        const int d = helper.FindDeviceOfPartition(name);
        if (d < 0) continue;
        const CDeviceRecord& device = model.devices[static_cast<std::size_t>(d)];
        for (std::size_t k = 0; k < device.ListLength("Device_UsedBy"); ++k) {
            if (device.Entry("Device_UsedBy", k) != name) continue;
            unit.Set("Unit_Partition_Number", device.Entry("Device_Partition_Num", k));
            break;
        }
    }
}

void CMainFrame::OnConfigurationSave() {
    if (!m_session) return;
    UpdateUnitPartitionNumbers();
    auto path = ui::fileDialog(configFileDialog(false, this));
    if (!path) return;
    const std::string text = CConfigFile::Write(m_session->GetModel());
    errno = 0;
    if (!platform::writeFileAtomic(*path, text)) showOpenFailed(this, *path, errno);
}

void CMainFrame::OnConfigurationOpen() {
    if (!m_session) return;
    auto chosen = chooseConfiguration(this, *Profile().layouts);
    if (!chosen) return;

    m_offline = 1;
    CSubsystemModel& model = m_session->GetModel();
    CConfigFile::TakeFileRecords(model, std::move(chosen->model));
    setText(Profile().appTitle + " for FILE " + chosen->path);
    auto updater = MakeViewUpdater();
    if (CAppletApp* a = CAppletApp::Get())
        updater->SetViewFile(a->IsPhysicalViewSelected() ? a->m_physicalViewFile : a->m_gridViewFile);
    updater->FillPhysicalView(&model);
    updater->FillVirtualDiskList(&model);
}

void CMainFrame::OnConfigurationLoad() {
    if (!m_session) return;
    if (m_session->EnsureModifyAccess() != 0) {
        warn(this, "Invalid Password.", Profile().appTitle);
        return;
    }
    CLoadConfigDlg choice(this);
    if (choice.DoModal() != ui::IDOK) return;
    const int initialize = choice.m_loadOnly ? 0 : 1;
    // The whole file is read and judged before the lock is taken and anything is sent.
    auto chosen = chooseConfiguration(this, *Profile().layouts);
    if (!chosen) return;
    CSubsystemModel& fileModel = chosen->model;
    if (auto bad = CCliCommand::FindUnsafeValue(fileModel)) {
        CCliCommand::ShowUnsafeValue(*bad, kWrongTypeTitle);
        return;
    }
    {
        CSubsystemSession::ConfigLock lock(*m_session);
        if (!lock) return;
        std::unique_ptr<CCliCommand> composer = MakeComposer();
        const std::string autospare = GetHelper().GetFailedsetAutospare(fileModel);
        const CCliCommand::ControllerRecords controllers = {
            fileModel.controllers[0] ? &*fileModel.controllers[0] : nullptr,
            fileModel.controllers[1] ? &*fileModel.controllers[1] : nullptr};
        if (composer->ApplyControllerSettings(controllers, autospare, nullptr) != -1 &&
            composer->RestoreDevices(fileModel, initialize) != -1) {
            composer->RestoreStorageSets(fileModel, initialize);
            composer->RestoreUnits(fileModel);
        }
    }
    CSubsystemModel* model = m_session->Scan();
    if (!model) return;
    setText(LiveWindowTitle());
    RepaintViews(*model);
}

std::string CMainFrame::LiveWindowTitle() const {
    if (m_connectionType == ConnectionType::Serial || m_connectionType == ConnectionType::Scsi)
        return TitleFor(m_connectionType, m_connectionName, m_serialSpeed);
    return TitleFor(m_connectionType, m_titleHostName, m_subsystemName);
}

}  // namespace kxwin
