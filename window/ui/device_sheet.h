// The physical device property sheet, opened from a device cell: General (name, place,
// state, capacity, transfer rate and transportability, the only page that changes
// anything), Membership (the virtual disks that use the device) and Support Information
// (vendor, product, firmware revision). The sheet holds the device's index in the model, the
// command composer the General page sends through, and the record of the user's changes.
#pragma once
#include <memory>
#include <string>

#include "platform/ui/property_sheet.h"
#include "window/model/records.h"

namespace kxwin {

class CCliCommand;
class CMainFrame;
class CSubsystemModel;

class CDeviceSheet : public platform::ui::PropertySheet {
public:
    CDeviceSheet(int captionStringId, platform::ui::Window* parent, int firstPage);
    ~CDeviceSheet() override;

    // A negative index shows "Unknown device." and stores 0.
    void SetDeviceIndex(int index);
    int GetDeviceIndex() const { return m_deviceIndex; }
    // A fresh, empty change record in place of the one the pages wrote.
    void ResetRecord();
    void ResetChangeRecord() { ResetRecord(); }
    CDeviceRecord& ChangeRecord() { return *m_record; }
    CCliCommand& Command() { return *m_command; }

protected:
    bool OnHelpInfo() override;

private:
    std::unique_ptr<CCliCommand> m_command;
    std::unique_ptr<CDeviceRecord> m_record;
    int m_deviceIndex = 0;
};

// What the three pages share: the sheet and the device it shows.
class CDevicePage : public platform::ui::PropertyPage {
public:
    using PropertyPage::PropertyPage;

protected:
    CDeviceSheet* Sheet() const;
    CMainFrame* Frame() const;
    CSubsystemModel* Model() const;
    // The sheet's device, or null when the model has none at its index.
    const CDeviceRecord* Device() const;
};

class CPDgenralPage : public CDevicePage {
public:
    CPDgenralPage();

    // Refills the controls from the model; the refreshing flag keeps the change
    // notifications this causes from marking the page modified.
    virtual void RefreshFromModel();

    std::string m_name;
    std::string m_system;
    std::string m_target;
    std::string m_channel;
    int m_refreshing = 0;

protected:
    int OnCreate() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    bool OnSetActive() override;
    bool OnApply() override;
    void OnOK() override;
    // A user's change marks the page modified unless it fills itself or access is refused.
    void OnChange();
    // The fill's steps: the state text and icon for the device's state code, the transfer
    // rate list's choice of the device's rate, and last the family's own controls.
    virtual void ShowState(const CDeviceRecord& device, int stateCode);
    virtual void SelectTransferRate(const CDeviceRecord& device);
    virtual void ShowOwnFields(const CDeviceRecord&) {}
};

class CPDmemberPage : public CDevicePage {
public:
    CPDmemberPage();

    std::string m_caption;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void AddRow(const std::string& name, const std::string& state, const std::string& level, int image);
    // A row's picture in the virtual-disk image lists for a set's type and state codes.
    virtual int RowImage(int type, int state) const { return type + 5 * state; }
};

class CPDsupportPage : public CDevicePage {
public:
    CPDsupportPage();

    std::string m_vendor;
    std::string m_product;
    std::string m_revision;
    std::string m_serialNumber;
    std::string m_hardwareRevision;
    std::string m_hidden;

protected:
    int OnCreate() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
};

class CSubsystemHelper;

// The opening of the sheet for the device at a port and target: "Unknown device." and no sheet
// when there is none there, else the sheet titled after the device with the three pages.
void RunDeviceSheet(const CSubsystemHelper& helper, int port, int target, CPDgenralPage& general,
                    CPDmemberPage& member, CPDsupportPage& support);

}  // namespace kxwin
