// The generation's cache pages: both controllers' write caches side by side, a flush timer of
// each (1 to 65535) and the "Respond to internal cache battery condition." switch (clearing it
// warns). CNcontrollerCache (dialog 112) adds the common cache policy; CControllerCache
// (dialog 115) the mirrored-cache switch of the family "48" in its place. Both send with the
// host-port chain when their bit is set in the page flags and reload themselves while the
// Communications LUN page was not shown.
#pragma once

#include "window/classic/classic_controller_sheet.h"

namespace classic {

// The controls of one cache dialog; index 0 is this controller's column, 1 the other's.
struct CachePageIds {
    int dialog;
    int headings[2], sizes[2], versions[2], states[2], batteries[2], unflushed[2], timers[2];
    int policy, policyLabel, batteryCheck, cautionIcon, noUps;
    int mirrored;  // 0: the dialog has none
};
extern const CachePageIds kCacheIds;
extern const CachePageIds kNCacheIds;

class CControllerCache : public CSheetPage<kxm59::CControllerCache> {
public:
    CControllerCache() : CControllerCache(kCacheIds) {}
    void RefreshFromModel() override;

protected:
    explicit CControllerCache(const CachePageIds& ids);
    int OnCreate() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    // Shows or hides the second column's controls, the policy list and the mirrored box.
    void ShowColumns(bool pair);
    void SelectPolicy();

    const CachePageIds& m_ids;
};

class CNcontrollerCache : public CControllerCache {
public:
    CNcontrollerCache() : CControllerCache(kNCacheIds) {}
};

}  // namespace classic
