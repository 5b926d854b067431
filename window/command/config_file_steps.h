// The steps every window program's configuration commands share: the "*.cfg" file dialog,
// reading a chosen file whole and judging it ("Wrong file type." for a file that is no
// configuration or that promises more than it holds), writing one, and bringing the units'
// partition numbers up to date before a save. They need a look-up object, not a frame.
#pragma once

#include <optional>
#include <string>

#include "platform/ui/effects.h"
#include "window/command/subsystem_helper.h"
#include "window/model/subsystem_model.h"
#include "window/profile/program_profile.h"

namespace kxwin {

inline constexpr std::string_view kConfigWrongTypeTitle = "Configure File Open";
inline constexpr std::string_view kConfigWrongType = "Wrong file type.";

// The open or save form: "cfg", "*.cfg", the two filters, read-only box hidden, overwrite
// asked.
platform::ui::FileDialogRequest ConfigFileDialog(bool open, platform::ui::Window* owner);
// The user's choice of a file in that form; nothing when cancelled.
std::optional<std::string> ChooseConfigFile(bool open, platform::ui::Window* owner);
// The whole file, or nothing after the "Unable to open file" box (`failure` its texts).
std::optional<std::string> ReadConfigFileText(platform::ui::Window* owner, const std::string& path,
                                              const ConfigOpenFailureBox& failure = {});
// The text of the file at `path` read into a model of these layouts, or nothing after the
// "Wrong file type." box (the status line names the file and why).
std::optional<CSubsystemModel> ReadConfiguration(platform::ui::Window* owner, const std::string& path,
                                                 const std::string& text, const ModelLayouts& layouts);
// Writes the model's file; false after the "Unable to open file" box.
bool WriteConfigFile(platform::ui::Window* owner, const std::string& path, const CSubsystemModel& model);
// The open dialog, then the chosen file read whole: its path and model, or nothing when the
// user cancelled or after the file's box. `failure` is the box of a file that cannot be
// opened; a file without a line is refused without a box when `emptyIsQuiet`.
struct ChosenConfiguration {
    std::string path;
    CSubsystemModel model;
};
std::optional<ChosenConfiguration> ChooseConfiguration(platform::ui::Window* owner, const ModelLayouts& layouts,
                                                       const ConfigOpenFailureBox& failure, bool emptyIsQuiet);
// The units' partition numbers brought up to date in the helper's model, then the model
// written to the file the user chooses; false when cancelled or not written (shown).
bool SaveConfiguration(platform::ui::Window* owner, CSubsystemHelper& helper, std::string_view unitNameKey,
                       const CSubsystemModel& model);
// The main window's title while a file's configuration is shown ("<appTitle> for FILE <path>").
std::string ConfigFileWindowTitle(const ProgramProfile& profile, const std::string& path);
// Every unit on a partition takes the partition number its set or device lists for it in
// the helper's current model; a unit found in no list keeps its value.
void UpdateUnitPartitionNumbers(CSubsystemHelper& helper, std::string_view unitNameKey);

}  // namespace kxwin
