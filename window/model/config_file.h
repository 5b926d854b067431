// The configuration file ("*.cfg"): a model's controllers, devices, storage sets, units, host
// connections and remote copy sets as pairs of lines (a field name, then its value), each kind
// in the order its layout gives (RecordLayout::fileOrder). One writer and one reader serve
// every family; they need no window.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window/model/subsystem_model.h"

namespace kxwin {

class CConfigFile {
public:
    // The header's counts, in the order they are written.
    static constexpr std::string_view kControllerCount = "Subsys_Controller_Num";
    static constexpr std::string_view kDeviceCount = "Subsys_Device_Num";
    static constexpr std::string_view kSetCount = "Subsys_Set_Num";
    static constexpr std::string_view kUnitCount = "Subsys_Unit_Num";
    static constexpr std::string_view kHostCount = "Subsys_Host_Num";
    // What the first line must hold.
    static constexpr std::string_view kFirstLineMark = "_Controller_Num";
    // What the names of the pairs that start a record hold.
    static constexpr std::string_view kRecordStartMark = "_Name_Start";

    // The whole file for the model, every line ended by CR LF.
    static std::string Write(const CSubsystemModel& model);

    // Why a file was refused. WrongType: the first line is missing or is not the controller
    // count (the file is not a configuration file); Malformed: it is one, but cut short or
    // promising more than it holds.
    enum class Refusal { None, WrongType, Malformed };
    struct ReadResult {
        Refusal refusal = Refusal::None;
        std::string why;  // for logs and tests; empty when read
        std::optional<CSubsystemModel> model;
    };
    // Reads a whole file into a new model of these layouts: its controller, device,
    // storage-set and unit records and counts. Host connections, remote copy sets and
    // associations are not read. A file that promises more than it holds is refused whole:
    // records filled with defaults would go to the controller as commands without names.
    [[nodiscard]] static ReadResult Read(std::string_view text, const ModelLayouts& layouts);

    // Puts what a file holds into the current model (offline viewing): controllers, devices,
    // storage sets, units and the controller count are replaced; the host connections, remote
    // copy sets and associations stay as the last scan left them.
    static void TakeFileRecords(CSubsystemModel& current, CSubsystemModel&& fromFile);
};

}  // namespace kxwin
