/*
 * Carries a configuration from a chosen file into a model and from a model back to a file. Loading
 * is a chain of dialog, whole-file read and parse; each step hands on an optional, and the first
 * empty one ends it. Saving refreshes the partition numbers in the helper's model before it asks
 * for a path and writes. A failure puts its detail in a frame's status line and a short text in a
 * message box.
 */
#include "window/command/config_file_steps.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/base/paths.h"
#include "platform/ui/app.h"
#include "platform/ui/frame.h"
#include "window/model/config_file.h"

namespace kxwin {

namespace ui = platform::ui;

namespace {

// The cause codes the "Unable to open file" box shows.
enum FileCause {
    kCauseGeneric = 1,
    kCauseFileNotFound = 2,
    kCauseBadPath = 3,
    kCauseTooManyOpenFiles = 4,
    kCauseAccessDenied = 5,
    kCauseDiskFull = 13,
};

// Several errno values share one code, and those not listed fall to 1: EROFS gives 5 just as
// EACCES does, while EIO gives 1.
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

void warn(ui::Window* owner, std::string_view text, std::string_view title) {
    ui::messageBox(owner, std::string(text), std::string(title), ui::MB_OK | ui::MB_ICONWARNING);
}

// The boxes say only that the file failed; the status line keeps why (the system's reason, or
// which record or count gave the file away), for the person who wants to mend it.
void keepReason(ui::Window* owner, const std::string& text) {
    // With no owner, or one whose top level is no FrameWindow, the text goes to the application's
    // main frame; with no frame at all it is dropped.
    ui::FrameWindow* frame = owner ? dynamic_cast<ui::FrameWindow*>(owner->topLevel()) : nullptr;
    if (!frame && ui::Application::current()) frame = ui::Application::current()->mainFrame();
    if (frame) frame->SetMessageText(text);
}

// The error comes in as a value because the calls made here may change errno before the cause is
// worked out. ENOENT makes the box text end in 2.
void showOpenFailed(ui::Window* owner, const std::string& path, int error, const ConfigOpenFailureBox& box) {
    keepReason(owner, "Unable to open file " + path + ": " + std::strerror(error) + ".");
    warn(owner, box.beforePath + path + box.beforeCause + std::to_string(causeOf(error)), box.title);
}

}  // namespace

ui::FileDialogRequest ConfigFileDialog(bool open, ui::Window* owner) {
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

std::optional<std::string> ChooseConfigFile(bool open, ui::Window* owner) {
    return ui::fileDialog(ConfigFileDialog(open, owner));
}

std::optional<std::string> ReadConfigFileText(ui::Window* owner, const std::string& path,
                                              const ConfigOpenFailureBox& failure) {
    // The deleter closes the file on every way out and is not run for a null pointer; "rb" keeps
    // the bytes unconverted.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        showOpenFailed(owner, path, errno, failure);
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) text.append(buffer, n);
    // fread returns 0 both at the end and on an error, so without this test a half-read file would
    // pass for a whole one.
    if (std::ferror(file.get())) {
        showOpenFailed(owner, path, EIO, failure);
        return std::nullopt;
    }
    return text;
}

std::optional<CSubsystemModel> ReadConfiguration(ui::Window* owner, const std::string& path, const std::string& text,
                                                 const ModelLayouts& layouts) {
    // A file cut short or promising more than it holds is refused whole, like one that is no
    // configuration: nothing of it may reach the controller.
    CConfigFile::ReadResult read = CConfigFile::Read(text, layouts);
    if (!read.model) {
        if (!read.why.empty())
            keepReason(owner, std::string(kConfigWrongType) + " Refused " + path + ": " + read.why + ".");
        warn(owner, kConfigWrongType, kConfigWrongTypeTitle);
        return std::nullopt;
    }
    return std::move(read.model);
}

bool WriteConfigFile(ui::Window* owner, const std::string& path, const CSubsystemModel& model) {
    // Cleared so that a failure which sets no errno is not blamed on an earlier call; 0 gives the
    // generic cause 1.
    errno = 0;
    if (platform::writeFileAtomic(path, CConfigFile::Write(model))) return true;
    showOpenFailed(owner, path, errno, ConfigOpenFailureBox{});
    return false;
}

std::optional<ChosenConfiguration> ChooseConfiguration(ui::Window* owner, const ModelLayouts& layouts,
                                                       const ConfigOpenFailureBox& failure, bool emptyIsQuiet) {
    auto path = ChooseConfigFile(true, owner);
    if (!path) return std::nullopt;
    auto text = ReadConfigFileText(owner, *path, failure);
    // Without emptyIsQuiet an empty text goes on to the parse, which then decides about it.
    if (!text || (emptyIsQuiet && text->empty())) return std::nullopt;
    auto model = ReadConfiguration(owner, *path, *text, layouts);
    if (!model) return std::nullopt;
    return ChosenConfiguration{*path, std::move(*model)};
}

bool SaveConfiguration(ui::Window* owner, CSubsystemHelper& helper, std::string_view unitNameKey,
                       const CSubsystemModel& model) {
    // This changes the helper's model before the dialog opens, so a cancel keeps the new numbers.
    // They reach the file only when `model` is that same object.
    UpdateUnitPartitionNumbers(helper, unitNameKey);
    auto path = ChooseConfigFile(false, owner);
    if (!path) return false;
    return WriteConfigFile(owner, *path, model);
}

std::string ConfigFileWindowTitle(const ProgramProfile& profile, const std::string& path) {
    return profile.appTitle + " for FILE " + path;
}

void UpdateUnitPartitionNumbers(CSubsystemHelper& helper, std::string_view unitNameKey) {
    CSubsystemModel& model = helper.CurrentModel();
    for (std::size_t u = 0; u < model.units.size(); ++u) {
        CUnitRecord& unit = model.units[u];
        if (unit.Get("Unit_Partition") == "disable") continue;
        const std::string& name = unit.Get(unitNameKey);
        int type = 0;
        int state = 0;
        const int set = helper.GetUnitSet(model, static_cast<int>(u), type, state);
        if (set >= 0) {
            const int j = helper.FindSetPartition(name);
            const CStorageSetRecord& s = model.storageSets[static_cast<std::size_t>(set)];
            // j is an index into the set's number list: with two entries, 1 takes the second,
            // while 2 is out of range and the unit keeps its number.
            if (j >= 0 && static_cast<std::size_t>(j) < s.ListLength("Set_Partition_Num"))
                unit.Set("Unit_Partition_Number", s.Entry("Set_Partition_Num", static_cast<std::size_t>(j)));
            // A unit on a set does not go on to the device look-up, even when no number was found
            // for it.
            continue;
        }
        const int d = helper.FindDeviceOfPartition(name);
        if (d < 0) continue;
        const CDeviceRecord& device = model.devices[static_cast<std::size_t>(d)];
        // The two lists run in parallel: a name found at index 1 of Device_UsedBy takes entry 1 of
        // Device_Partition_Num, and the first match ends the search.
        for (std::size_t k = 0; k < device.ListLength("Device_UsedBy"); ++k) {
            if (device.Entry("Device_UsedBy", k) != name) continue;
            unit.Set("Unit_Partition_Number", device.Entry("Device_Partition_Num", k));
            break;
        }
    }
}

}  // namespace kxwin
