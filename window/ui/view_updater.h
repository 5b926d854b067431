// The repaint object: made on the spot by whatever changed or rescanned the subsystem, used
// for one or two calls and discarded. It turns the model into the main view's displays, the
// status bar's icons and the status word reported to the manager program.
#pragma once
#include <string>

#include "window/model/subsystem_model.h"

namespace kxwin {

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
    // Agent connections: the status word sets the status bar's icons and goes to the manager
    // program when started by OLE.
    virtual void ReportSubsystemStatus();
    virtual void UpdatePalette();
    // "%0.2f %s" of a block count: bytes in steps of 1000 ("Bytes", "KB", "MB", "GB", "TB",
    // "UK" beyond).
    static std::string FormatCapacity(const std::string& blocks);

    // 1 when the last virtual-disk fill counted a virtual disk in trouble.
    int m_attention = 0;
};

}  // namespace kxwin
