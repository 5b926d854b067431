// The main frame's look-up object: look-ups over the field model (devices, storage sets,
// units, remote copy sets by name, index or address), the set-type and set-state codes, the
// display words of model keywords, the checks that dialogs run on names and numbers before a
// command is composed, the judgement of a controller's reply, the help-file paths, the usage
// and capability tests of units, and the Add Virtual Disk wizard's result until the
// composer turns it into commands.
//
// Indexes are positions in the model's record arrays from 0; -1 means "not found". Name
// compares are exact unless said otherwise. Look-ups never show anything; the input checks
// and CheckCommandReply show their own warning box (no owner window) and give 0 so that the
// calling dialog simply stays open.
//
// A variant program derives from this class and overrides the look-ups its model answers
// differently (the virtual ones); the help files come from the profile.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "window/command/command_context.h"
#include "window/model/records.h"
#include "window/model/subsystem_model.h"

namespace platform::ui {
class ListBox;
class ComboBox;
class Edit;
class Button;
class Window;
}  // namespace platform::ui

namespace kxwin {

class CSourceUnitInfo;

// Set-type codes.
enum SetTypeCode : int {
    kSetStripeset = 0,
    kSetMirrorset = 1,
    kSetRaid10 = 2,
    kSetRaidset = 4,
    kSetNone = 5,  // no storage set: the unit lies on a single device
    kSetConcatStripeset = 6,
    kSetConcatRaidset = 10,
    kSetConcatJbod = 11,
};

// Set-state codes.
enum SetStateCode : int {
    kStateGood = 0,
    kStateReduced = 1,
    kStateReconstructing = 2,
    kStateFailed = 3,
};

class CSubsystemHelper {
public:
    static constexpr std::size_t kHelpPathRoom = 260;

    // The frame's profile gives the record layouts and the help files.
    explicit CSubsystemHelper(CCommandContext& frame);
    virtual ~CSubsystemHelper();
    CSubsystemHelper(const CSubsystemHelper&) = delete;
    CSubsystemHelper& operator=(const CSubsystemHelper&) = delete;

    // ------------------------------------------------------------ the wizard's result
    // "SAVE_CONFIGURATION" or "NOSAVE_CONFIGURATION"; empty at first.
    std::string& InitializeSwitches() { return m_initializeSwitches; }
    // The storage set the wizard describes ("Set_Status" "good" when made).
    CStorageSetRecord& PendingStorageSet() { return m_pendingSet; }
    // The device selection page replaces the pending set by a new one.
    void ReplacePendingStorageSet(CStorageSetRecord set) { m_pendingSet = std::move(set); }
    // The unit the wizard describes: "Unit_Name_Start" holds the container (storage set or
    // device) and the profile's container field the new unit's name.
    CUnitRecord& PendingUnit() { return m_pendingUnit; }
    void ReplacePendingUnit(CUnitRecord unit) { m_pendingUnit = std::move(unit); }

    // ------------------------------------------------------------ the current model
    // The model of the main frame's connection object; an empty model while there is none.
    CSubsystemModel& CurrentModel() const;
    CCommandContext& Frame() const { return m_frame; }
    const ProgramProfile& Profile() const { return m_profile; }

    // ------------------------------------------------------------ look-ups
    // The device whose "Device_Name_Start" equals the name; a name that holds "partition"
    // after its first character is compared only up to there. The last match counts.
    virtual int FindDevice(const CSubsystemModel& model, std::string_view name) const;
    int FindDevice(std::string_view name) const { return FindDevice(CurrentModel(), name); }
    virtual int FindDeviceByPortTarget(int port, int target) const;
    // The first unit of the current model with that name.
    virtual int FindUnit(std::string_view name) const;
    int GetUnitIndex(std::string_view name) const { return FindUnit(name); }
    // The storage set the unit uses (by the profile's container field, exact); -1 with type 5
    // and state 0 when it lies on a device. A set of a type without a code leaves `type` as
    // the caller set it.
    virtual int GetUnitSet(const CSubsystemModel& model, int unitIndex, int& type,
                           int& state) const;
    // The first set with that name, case ignored; type and state as above (the state from
    // "Set_Status").
    virtual int FindSet(std::string_view name, int& type, int& state) const;
    int FindSet(std::string_view name) const;
    std::string GetFirstMemberOfSet(std::string_view setName) const;
    virtual int FindDeviceOfPartition(std::string_view name) const;
    // Position of the name in the used-by list of the first set that holds it.
    int FindSetPartition(std::string_view name) const;
    int FindSetPartitionInModel(const CSubsystemModel& model, std::string_view name) const;
    int FindDevicePartitionInModel(const CSubsystemModel& model, std::string_view name) const;
    // "Set_Autospare" of the set named "failedset" (case ignored), else " ".
    std::string GetFailedsetAutospare(const CSubsystemModel& model) const;
    // 1 when the controller ("this" or "other") sits on top, 0 when not, -1 when unknown: the
    // last controller record whose "Controller_Object" is the word (case ignored) answers by
    // TopControllerOf.
    virtual int IsTopController(std::string_view object) const;
    // Splits a unit name of the target-and-LUN numbering (D, target digits, LUN digits).
    static void SplitUnitNumber(std::string_view unitName, int& first, int& second);
    int IsDeviceTransportable(const CUnitRecord& unit) const;
    int IsFirmwareTypeP() const;
    int IsFirmwareTypeV() const;
    int IsFirmwareV85PorS() const;
    int IsFabricTopology() const;

    // ------------------------------------------------------------ display texts
    static std::string GetDisplayState(std::string_view keyword);
    // The display word by this program's own table (the reference program's by default).
    virtual std::string DisplayState(std::string_view keyword) const;
    static void SplitDateTime(std::string_view time, std::string& date, std::string& clock);
    static void SplitDeviceInformation(std::string_view info, std::string& vendor,
                                       std::string& product, std::string& revision);

    // ------------------------------------------------------------ input checks
    // Each trims the text in place first.
    int ValidateName(std::string& name) const;
    int ValidateAssociationName(std::string& name) const { return ValidateName(name); }
    int ValidateLunName(std::string& lunName) const;
    int ValidateRange(std::string_view label, std::string& text, double minimum,
                      double maximum) const;
    int IsLunIdNameUsed(std::string_view name) const;
    int IsNodeListed(const platform::ui::ListBox& list, std::string_view node) const;

    // ------------------------------------------------------------ reply check
    // 1 when the reply is present, not empty and holds neither "Error" nor "error"; else a
    // warning box titled `title` with the command and the reply (or the link's error text).
    virtual int CheckCommandReply(const std::optional<std::string>& reply,
                                  std::string_view command, std::string_view title) const;

    // ------------------------------------------------------------ dialog controls
    static void ShowDlgItem(platform::ui::Window& dialog, int id, bool show);
    static void EnableDlgItem(platform::ui::Window& dialog, int id, bool enable);
    static void GetCheckChange(std::string_view current, const platform::ui::Button& box,
                               std::string& out);
    static void GetComboChange(std::string_view current, const platform::ui::ComboBox& combo,
                               std::string& out);
    static void TakeSelectedListItem(std::string& out, platform::ui::ListBox& list,
                                     std::intptr_t* itemData);
    static void AddListItem(std::string_view text, platform::ui::ListBox& list,
                            const std::intptr_t* itemData);
    // Selects the whole text of the edit and gives it the focus.
    static void SelectAllAndFocus(platform::ui::Edit& edit);

    // ------------------------------------------------------------ openers
    // The property sheets and the wizard the main view opens. This module cannot reach the
    // window classes, so these do nothing here; the window program's look-up object (made by
    // the main frame's factory) opens them.
    virtual void ShowControllerProperties() {}
    // Model port 1 to 6, target 0 to 15.
    virtual void ShowDeviceProperties(int port, int target) {}
    // The unit's name without its list marker.
    virtual void ShowVirtualDiskProperties(const std::string& unitName) {}
    virtual void ShowAssociationProperties(const std::string& associationName) {}
    virtual void AddVirtualDisk() {}

    // ------------------------------------------------------------ help files
    // The full path of the file when found along the search path (its length is returned),
    // else the relative fallback and 0. The path fits `kHelpPathRoom` characters.
    virtual int GetWindowHelpPath(std::string& path) const;
    virtual int GetGeneralHelpPath(std::string& path) const;

    // ------------------------------------------------------------ usage tests
    static double BlocksToGigabytes(std::string_view blocks);
    int IsRemoteCopySetUnit(int unitIndex) const;
    int IsAssociationMember(int unitIndex) const;
    int IsRemoteCopyTarget(int unitIndex) const;
    int IsSnapshotUnit(int unitIndex) const;
    int FindRemoteCopySetOfUnit(int unitIndex) const;
    int FindUnitOfRemoteCopySet(int remoteCopySetIndex) const;
    std::string GetRemoteCopySetUnit(std::string_view remoteCopySetName) const;
    int HasRemoteCopyConnections() const;

    // ------------------------------------------------------------ capability tests
    int IsRemoteCopyCapable(int unitIndex) const;
    int IsRemoteCopySetUnitCapable(int remoteCopySetIndex) const;
    int CanBeAssociationLog(int unitIndex) const;
    double GetSetCapacity(int setIndex) const;
    int HasFreeGoodDevices(int count) const;
    int HasUnusedSetOfType(int type) const;
    int HasFreeDeviceOfSize(double gigabytes) const;
    int HasFreeDevicesTotalling(double gigabytes) const;
    int HasUnusedStripesetOfSize(double gigabytes) const;
    int HasFreeStorageOfSize(const CSourceUnitInfo& unit) const;
    int CanExpandUnit(const CSourceUnitInfo& unit) const;
    int CanCreateSnapshot(const CSourceUnitInfo& unit) const;

protected:
    // Shows a warning box without owner window.
    void Warn(const std::string& text, const std::string& title) const;
    // The set-type code of a "Set_Type" value; `keep` when the type has none.
    virtual int SetTypeCodeOf(std::string_view setType, int keep) const;
    // `name` is the file name with its extension.
    int FindHelpFile(std::string_view name, std::string& path) const;
    // The step where the families differ in IsTopController: one controller's answer
    // (TopControllerAnswer by default).
    virtual int TopControllerOf(const CControllerRecord& controller) const;

private:
    CCommandContext& m_frame;
    const ProgramProfile& m_profile;
    std::string m_initializeSwitches;
    CStorageSetRecord m_pendingSet;
    CUnitRecord m_pendingUnit;
    // The model of a frame without a connection object.
    mutable CSubsystemModel m_emptyModel;
};

}  // namespace kxwin
