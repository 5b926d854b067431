// The window program's look-up object: the shared one, with the openers of the property
// sheets that only the window classes can build. The main frame's factory makes it; a
// variant derives from it to open its own sheets.
#pragma once
#include <memory>

#include "window/command/subsystem_helper.h"

namespace kxwin {

class CVDSettingsPage;

class CAppletHelper : public CSubsystemHelper {
public:
    using CSubsystemHelper::CSubsystemHelper;

    // Builds, runs and discards the device sheet of the device at model port and target;
    // "Unknown device." when there is none.
    void ShowDeviceProperties(int port, int target) override;
    // The Add Virtual Disk wizard and, after Finish, its result as commands.
    void AddVirtualDisk() override;
    // Builds, runs and discards the virtual disk sheet of the unit; "Unknown Virtual Disk."
    // when the model has no such unit.
    void ShowVirtualDiskProperties(const std::string& unitName) override;
    // The Settings page of that sheet; a variant makes its own kind.
    virtual std::unique_ptr<CVDSettingsPage> MakeVdSettingsPage();
    // Builds, runs and discards the controller sheet (Communications LUN for the families
    // "48" and "59" only).
    void ShowControllerProperties() override;
    // Runs the association properties dialog (association_dialogs.cpp).
    void ShowAssociationProperties(const std::string& associationName) override;
};

}  // namespace kxwin
