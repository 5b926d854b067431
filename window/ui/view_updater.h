// The repaint object: made on the spot by whatever changed or rescanned the subsystem, used
// for one or two calls and discarded. It turns the model into the main view's displays, the
// status bar's icons and the status word reported to the manager program, and classifies
// devices and units for the property pages.
#pragma once
#include <cstdint>
#include <string>

#include "window/model/subsystem_model.h"

namespace platform::viewctl {
class PhysicalViewControl;
}

namespace kxwin {

class CAppletView;
struct ProgramProfile;

// Device state codes of a cell (0x10000 | code) and of the device pages.
enum DeviceStateCode : int {
    kDeviceNormal = 0,
    kDeviceEmptySlot = 1,
    kDeviceFailed = 2,
    kDeviceUnused = 3,
    kDeviceCopying = 4,
    kDeviceSpare = 5,
};
// Virtual-disk state codes: the list's state column and image row.
enum VirtualDiskStateCode : int {
    kDiskGood = 0,
    kDiskReduced = 1,
    kDiskReconstructing = 2,
    kDiskFailed = 3,
    kDiskInitializing = 4,
};

// A variant derives from this class and overrides the displays it paints otherwise; the main
// frame's MakeViewUpdater makes its kind.
class CViewUpdater {
public:
    CViewUpdater() = default;
    virtual ~CViewUpdater() = default;

    // The main frame's view-definition file, given to the physical view; a non-empty file
    // also rebuilds the frame's palette.
    void SetViewFile(const std::string& file);
    // The full repaint after a change or a rescan.
    virtual void UpdateViews(CSubsystemModel* model);
    virtual void FillPhysicalView(CSubsystemModel* model);
    virtual void FillVirtualDiskList(CSubsystemModel* model);
    virtual void FillAssociationList(CSubsystemModel* model);
    void ClearPhysicalView();
    void ClearVirtualDiskList();
    void ClearAssociationList();
    // Agent connections: the status word sets the status bar's icons and goes to the manager
    // program when started by OLE.
    virtual void ReportSubsystemStatus();
    virtual void UpdatePalette();
    // Selects the cells of the devices the unit is made of; `deselectFirst` 1 clears every
    // device cell first. Returns 1.
    int SelectVirtualDiskMembers(const std::string& unitName, CSubsystemModel* model, int deselectFirst);

    // The device state code (0, 2, 3, 4 or 5) of a device of the model.
    virtual int GetDeviceState(CSubsystemModel* model, int deviceIndex);
    // 0x10000, 0x20000, 0x30000 by the device type, or -1.
    virtual std::int32_t GetDeviceKind(CSubsystemModel* model, int deviceIndex);
    // The state code 0 to 4 of a unit, or -1 when it lies on a device the model lacks.
    virtual int GetVirtualDiskState(CSubsystemModel* model, int unitIndex);

    // "%0.2f %s" of a block count: bytes in steps of 1000 ("Bytes", "KB", "MB", "GB", "TB",
    // "UK" beyond). The count is 64-bit.
    static std::string FormatCapacity(const std::string& blocks);

    // 1 when the last virtual-disk fill counted a virtual disk in trouble.
    int m_attention = 0;

    // The profile of the main frame whose displays it paints (an updater is made by that
    // frame and lives for one repaint).
    const ProgramProfile& Profile() const;

protected:
    // The state of a unit by the list's rules (`listRules`: problems counted, the list's
    // words for "RECONSTRUCTING") or the General page's. `type` gets the set-type code;
    // -1 when the unit lies on a device the model lacks.
    virtual int UnitState(CSubsystemModel& model, int unitIndex, bool listRules, int& problems, int& type);
    // The kind a device's cell is numbered with, and the cell's state value.
    virtual std::int32_t DeviceCellKind(CSubsystemModel* model, int deviceIndex);
    virtual std::int32_t DeviceCellState(CSubsystemModel* model, int deviceIndex);
    // Characters 2, 3 and 5 of the status word set the first three icon panes.
    virtual void ShowStatusWordIcons(const std::string& word);
    // The SCSI ID by which the deciding record places the controllers; `single` when its
    // failover mode is "single".
    virtual std::string PlacementId(const std::string& id, bool single) const { return id; }
    // What a controller record says of its cache battery.
    enum BatteryVerdictCode : int { kBatteryGood, kBatteryLow, kBatteryFailed, kBatteryUnknown, kBatteryOther };
    virtual int BatteryVerdict(const CControllerRecord& controller) const;
    // Whether the controller family places SCSI ID 7 in the first controller cell and 6 in
    // the second (the other families the other way round).
    virtual bool SwapsControllerCells(const CControllerRecord* self) const;
    static platform::viewctl::PhysicalViewControl* PhysicalView();
    static CAppletView* AppletView();
};

}  // namespace kxwin
