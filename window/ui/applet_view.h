// The main view: a form view on dialog 101 that shows the scanned subsystem (the association
// list, the virtual-disk list and the physical view) and carries most of the commands. The
// repaint object fills the displays through AddVirtualDiskItem and AddAssociationItem; the
// view selects and highlights what belongs together when the user clicks, and runs the
// configuration changes on what is selected.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/ole/event_sink.h"
#include "platform/ui/document.h"
#include "platform/ui/image_list.h"
#include "platform/ui/list_view.h"
#include "window/profile/family_traits.h"
#include "window/session/subsystem_session.h"
#include "window/ui/small_dialogs.h"

namespace platform::viewctl {
class PhysicalViewControl;
}

namespace kxwin {

class CSubsystemModel;
class CSubsystemHelper;
class CMainFrame;
class CCliCommand;

class CAppletView : public platform::ui::FormView, public platform::ole::EventSink {
public:
    // Kinds of the context of the last context menu.
    enum : int { kContextDevice = 1, kContextController = 5, kContextVirtualDisk = 0x90000, kContextAssociation = 0xA0000 };
    // The display texts: state codes 0 to 4, then 5 + the set-type code.
    static constexpr int kDisplayTexts = 17;
    static const std::array<const char*, kDisplayTexts> kDisplayText;

    CAppletView();
    ~CAppletView() override;

    // Rescans, titles the main frame by connection type and repaints; returns 1.
    [[nodiscard]] virtual int Refresh();

    void OnInitialUpdate() override;
    // Document updates never repaint the view.
    void OnUpdate(platform::ui::View*, platform::ui::LParam) override {}
    void OnActivateView(bool activate, platform::ui::View* activated, platform::ui::View* deactivated) override;
    void OnDraw(platform::ui::Canvas& canvas) override;

    // ------------------------------------------------------------ the displays
    // A row of the virtual-disk list: the name and image, then the state text, the capacity
    // and the RAID level. Returns 1.
    int AddVirtualDiskItem(int row, int image, unsigned state, const std::string& name, const std::string& capacity,
                           int kind, int stateCode);
    int AddAssociationItem(int row, int image, unsigned state, const std::string& name, std::intptr_t data);
    // Removes a leading "Rc", else "t", "l" or "s".
    static void StripNamePrefix(std::string& name);
    // Places the displays and their labels by the splitters in a client area of that size.
    virtual void RecalcLayout(int width, int height);
    // Whether the Legend shows the temperature's group (the controllers have a sensor).
    virtual bool LegendShowsTemperature() const { return true; }
    // 0 icon, 1 details, 2 small icon, 3 list.
    void SetListStyle(int style);
    void HighlightUnitAssociation(const std::string& unitName);
    void HighlightParentSetUnits(int setIndex, int rows);

    platform::ui::ListView& VirtualDiskList();
    platform::ui::ListView& AssociationList();
    platform::viewctl::PhysicalViewControl* PhysicalView();

    // ------------------------------------------------------------ commands
    void OnRefresh();
    void OnLegend();
    void OnChangeView();
    void OnViewLargeIcons() { ViewMode(0, 0); }
    void OnViewSmallIcons() { ViewMode(1, 2); }
    void OnViewDetails() { ViewMode(2, 1); }
    void OnViewList() { ViewMode(3, 3); }
    void OnViewGrid();
    void OnViewCabinet();
    void OnLocate();
    void OnLocateContext();
    void OnProperties();
    void OnViewOnly();
    void OnMakeChanges();

    // The changes of the configuration.
    void OnAddDevices();
    void OnDeleteVirtualDisks();
    void OnDeleteDevices();
    // The delete dispatcher: virtual disks when rows are selected, else devices.
    void DeleteSelection();
    void OnMakeSpare() { SpareSelected(true); }
    void OnRemoveSpare() { SpareSelected(false); }
    void OnMakeSpareContext() { SpareContext(true); }
    void OnRemoveSpareContext() { SpareContext(false); }
    void OnRemoveMember();
    void OnDeleteAssociations();
    // "&Move Initiator" on the focused virtual disk (remote_copy_dialogs.cpp).
    void OnMoveInitiator();
    // Expand and Create Snapshot of the current virtual disk (unit_storage_dialogs.cpp).
    void OnExpand();
    void OnCreateSnapshot();
    void DeleteAssociations();

    // The legend's image lists (the Legend dialog shows them).
    platform::ui::ImageList m_legendLarge;
    platform::ui::ImageList m_legendSmall;
    platform::ui::ImageList m_environmentIcons;
    platform::ui::ImageList m_associationLarge;
    platform::ui::ImageList m_associationSmall;
    platform::ui::ImageList m_virtualDiskLarge;
    platform::ui::ImageList m_virtualDiskSmall;
    platform::ui::ImageList m_miscLarge;
    platform::ui::ImageList m_miscSmall;
    // The device-state images (0 normal, 1 failed, 2 reconstructing, 3 available, 4 spare).
    platform::ui::ImageList m_deviceLarge;
    platform::ui::ImageList m_deviceSmall;

    int m_currentAssociation = -1;
    int m_currentVirtualDisk = -1;
    int m_associationsShown = 0;
    // The context of the last context menu: its kind, model port (or 0) and target or row.
    int m_contextKind = 0;
    int m_contextPort = 0;
    int m_contextItem = 0;
    // Small icons, details, large icons, list.
    int m_modeSmall = 0;
    int m_modeDetails = 0;
    int m_modeLarge = 1;
    int m_modeList = 0;

    CLegendDlg m_legend;
    int m_legendCreated = 0;

    // Splitters, in client pixels from the top.
    int m_lowerSplitter = 180;
    int m_upperSplitter = 82;
    int m_draggingLower = 0;
    int m_draggingUpper = 0;
    int m_trackerDrawn = 0;
    platform::ui::Rect m_tracker;
    platform::ui::Rect m_previousTracker;

protected:
    void OnSize(int cx, int cy) override;
    void OnLButtonDown(platform::ui::Point p) override;
    void OnMouseMove(platform::ui::Point p) override;
    void OnLButtonUp(platform::ui::Point p) override;

    // The click handlers of the three displays.
    void OnClickVirtualDiskList();
    void OnClickAssociationList();
    void SelectDeviceInPhysicalView(std::int32_t cell, std::int32_t state);
    // What the user sees and does to the picture.
    void OnCellClicked(std::vector<platform::ole::Variant>& args);
    void OnCellDoubleClicked(std::vector<platform::ole::Variant>& args);
    void OnCellRightClicked(std::vector<platform::ole::Variant>& args);
    void OnPhysicalViewKeyUp(std::vector<platform::ole::Variant>& args);
    void OnVirtualDiskNotify(platform::ui::Notification& n);
    void OnAssociationNotify(platform::ui::Notification& n);
    // Context menus of the three displays.
    void VirtualDiskContextMenu(int row);
    // The row a right click in the virtual-disk list opens the menu for: the clicked one, or
    // the row the list remembered from its last selection change.
    [[nodiscard]] virtual int RowOfRowMenu(int clicked) const { return clicked; }
    // What a virtual disk's menu leaves out besides the spare entries.
    virtual void TrimVirtualDiskMenu(platform::ui::Menu& menu, int row);
    void AssociationContextMenu(int row);
    void CellContextMenu(std::int32_t cell, std::int32_t state, platform::ui::Point point);
    void TrackContextMenu(platform::ui::Menu& menu, platform::ui::Point screen);
    // A row's menu opens right of and above the row.
    void TrackRowMenu(platform::ui::ListView& list, int row, platform::ui::Menu& menu);

    // The gates of Create Snapshot and Expand.
    [[nodiscard]] bool SnapshotGate();
    [[nodiscard]] bool ExpandGate();
    void OnUpdateCreateSnapshot(platform::ui::CommandUpdate& u) { u.enable(SnapshotGate()); }
    void OnUpdateExpand(platform::ui::CommandUpdate& u) { u.enable(ExpandGate()); }
    // The check mark of "&Cabinet" while the cabinet (physical) view is shown.
    void OnUpdateViewCabinet(platform::ui::CommandUpdate& u);
    void OnUpdateSecurityMode(platform::ui::CommandUpdate& u);
    void OnUpdateNew(platform::ui::CommandUpdate& u);

    // ------------------------------------------------------------ shared rules
    CMainFrame* Frame() const;
    CSubsystemSession* Session() const;
    CSubsystemHelper* Helper() const;
    CSubsystemModel* Model() const;
    bool Offline() const;
    // Modify access granted (0 from the connection object).
    [[nodiscard]] bool ModifyAccess();
    // The configuration lock of a command: taken on emplace, given back on reset and on
    // every way out.
    using LockScope = std::optional<CSubsystemSession::ConfigLock>;
    // Rescans; the model, or null when the scan failed.
    CSubsystemModel* Rescan();
    // Repaints every display from the model (the current one when null).
    void Repaint(CSubsystemModel* model = nullptr);
    // The cells the user has selected that hold a device: (port index, target) pairs.
    std::vector<std::pair<int, int>> TakenCells();
    // The selected rows of the virtual-disk list, in row order.
    std::vector<int> SelectedVirtualDiskRows();
    // The name in a virtual-disk row without its marker.
    std::string UnitNameOfRow(int row);
    // Drop-highlights every row whose stripped name is `unit` (and its association).
    void HighlightUnitRows(const std::string& unit, int rows = -1);
    void ClearDropHighlights(platform::ui::ListView& list);
    void ViewMode(int index, int style);
    void ShowPicture(bool physical);

    // The changes' parts. A variant asks about and deletes its virtual disks in its own way.
    virtual void DeleteVirtualDisks(CCliCommand& command, const std::vector<int>& rows, LockScope& lock);
    // Whether a member of the set (its type and state codes as the look-up gives them) may
    // be removed.
    [[nodiscard]] virtual bool AllowsMemberRemoval(const CStorageSetRecord& set, int type, int state) const;
    // Sends Remove Member's command for the device; true when it went through (a refusal has
    // been shown).
    [[nodiscard]] virtual bool SendMemberRemoval(CSubsystemSession& session, const std::string& command, const std::string& device);
    void DeleteDevices(LockScope& lock);
    // The family's rules of the view's commands.
    [[nodiscard]] static const ViewTraits& Traits();
    // Which devices of Add Devices' rescan are new ones to initialize (no size).
    [[nodiscard]] virtual bool IsUnknownDevice(const CDeviceRecord& device) const;
    // Add Devices' last step on the new devices; false when a failure ended the command (it
    // has been shown).
    [[nodiscard]] virtual bool InitializeNewDevices(CSubsystemSession& session, const std::vector<std::string>& names);
    // "initialize <device>"; a failure shows the connection's error.
    [[nodiscard]] bool SendInitialize(CSubsystemSession& session, const std::string& device);
    void SpareSelected(bool make);
    // Make or Remove Spare found no selected device.
    virtual void ReportNoSpareCandidates(bool make);
    void SpareContext(bool make);
    // Sends one association command with its lock; 1 good.
    [[nodiscard]] int SendAssociationCommand(const std::string& command, const std::string& title);
};

}  // namespace kxwin
