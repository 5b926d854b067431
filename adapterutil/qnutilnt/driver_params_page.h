// The "Driver Parameters" page: the miniport's parameters for the selected adapter, a change
// of one at once in the running driver and, if wanted, in the registry, and the registry's
// "DriverParameter" texts (global and the adapter's own) edited directly.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "adapterutil/adapter_access.h"
#include "adapterutil/qnutilnt/qnutilnt_view.h"

namespace qnutilnt {

constexpr std::uint32_t kParamAbsent = 0xFFFFFFFF;

// The driver's service name: "Driver" of "hardware\devicemap\Scsi\Scsi Port N" (N the first
// port that answered); 1 when read, else 0.
int ReadDriverServiceName(std::string& name);
// The key of the global ("Device") or the adapter's ("Device<n>") parameter text.
std::string ParamKeyPath(const std::string& service, bool global, int adapter);
// The value of item `name` in `text`, or kParamAbsent when absent or malformed. Both are
// lowered in place, as the driver compares them.
std::uint32_t FindParamValue(std::string& text, std::string& name);

// One driver parameter as the page shows it.
struct ParamRow {
    std::string name;
    std::uint32_t minimum = 0, maximum = 0, defaultValue = 0, current = 0;
    int offered = 0;   // first flag
    int dynamic = 0;   // second flag
    std::string description;
};

class CDriverParamsPage : public CQnutilntPage {
public:
    // `revision` is the driver revision text the view read.
    CDriverParamsPage(CQnutilntView& view, int adapter, std::string revision);

    // Replaces "DriverParameter" of the global or the adapter's key.
    void WriteRegistryParams(const std::string& text, bool global);
    // Merges one "name=value;" item into the global or the adapter's text.
    void MergeRegistryParams(const std::string& item, bool global);
    bool tableFlag() const { return table_; }

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    void OnSize(int cx, int cy) override;

private:
    void Fill();
    void FillParameters(platform::ui::ListView& list);
    void FillRegistry(platform::ui::ListView& list);
    // The table (ReturnExtendedRegValues), or the summaries one by one; false on failure.
    bool ReadTable(std::vector<ParamRow>& rows, bool all);
    std::vector<ParamRow> ReadSummaries();
    // The text of a key: 0 read, 1 no key, 2 no value.
    int ReadText(bool global, std::string& text);
    void OnClick(platform::ui::Notification& n);
    void OnDoubleClick(platform::ui::Notification& n);
    void OnModeChange();
    void OnDefaults();
    void ModifyParameter(int row);
    void ModifyRegistry(int row);

    std::string revision_;
    bool table_ = false;
    platform::ui::ImageList images_;
};

// "Modify Driver Parameter": the parameter's values and a new value.
class CModifyParamDlg : public platform::ui::Dialog {
public:
    CModifyParamDlg(ParamRow row, bool table);
    std::string newValue;
    bool permanent = false;
    bool global = false;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnEdit();
    void OnPermanent();
    ParamRow row_;
    bool table_;
};

// "Modify Registry Entry": the whole "DriverParameter" text.
class CModifyRegistryDlg : public platform::ui::Dialog {
public:
    explicit CModifyRegistryDlg(std::string text);
    std::string text;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};

}  // namespace qnutilnt
