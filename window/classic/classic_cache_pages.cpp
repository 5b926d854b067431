/*
 * Fills and lays out the write cache page for one controller or a pair, with one class serving two
 * dialogs through a table of control ids. OnCreate reads the versions once, RefreshFromModel
 * copies the other values from the model into the controls, and ShowColumns then decides what is
 * visible. A zero mirrored id in the table switches both of the latter from the mirrored box to
 * the policy list.
 */
#include "window/classic/classic_cache_pages.h"

#include "platform/base/ascii_text.h"
#include "window/classic/ids/cache_ids.h"
#include "window/classic/ids/ncache_ids.h"

namespace classic {

namespace ui = platform::ui;
using platform::iequals;

// The values are matched to CachePageIds by position, so a field added or moved there must be
// added or moved in both tables. Pages keep a reference to their table, which therefore has to
// outlive them.
const CachePageIds kCacheIds{IDD_CACHE,
                             {cache_ids::IDC_HEADING_1, cache_ids::IDC_HEADING_2},
                             {cache_ids::IDC_CACHE_SIZE_1, cache_ids::IDC_CACHE_SIZE_2},
                             {cache_ids::IDC_VERSION_1, cache_ids::IDC_VERSION_2},
                             {cache_ids::IDC_CACHE_STATUS_1, cache_ids::IDC_CACHE_STATUS_2},
                             {cache_ids::IDC_BATTERY_STATUS_1, cache_ids::IDC_BATTERY_STATUS_2},
                             {cache_ids::IDC_UNFLUSHED_1, cache_ids::IDC_UNFLUSHED_2},
                             {cache_ids::IDC_FLUSH_TIMER_1, cache_ids::IDC_FLUSH_TIMER_2},
                             cache_ids::IDC_POLICY,
                             cache_ids::IDC_POLICY_LABEL,
                             cache_ids::IDC_BATTERY_CHECK,
                             cache_ids::IDC_CAUTION_ICON,
                             cache_ids::IDC_NO_UPS,
                             cache_ids::IDC_MIRRORED};
const CachePageIds kNCacheIds{IDD_NCACHE,
                              {ncache_ids::IDC_HEADING_1, ncache_ids::IDC_HEADING_2},
                              {ncache_ids::IDC_CACHE_SIZE_1, ncache_ids::IDC_CACHE_SIZE_2},
                              {ncache_ids::IDC_VERSION_1, ncache_ids::IDC_VERSION_2},
                              {ncache_ids::IDC_CACHE_STATUS_1, ncache_ids::IDC_CACHE_STATUS_2},
                              {ncache_ids::IDC_BATTERY_STATUS_1, ncache_ids::IDC_BATTERY_STATUS_2},
                              {ncache_ids::IDC_UNFLUSHED_1, ncache_ids::IDC_UNFLUSHED_2},
                              {ncache_ids::IDC_FLUSH_TIMER_1, ncache_ids::IDC_FLUSH_TIMER_2},
                              ncache_ids::IDC_POLICY,
                              ncache_ids::IDC_POLICY_LABEL,
                              ncache_ids::IDC_BATTERY_CHECK,
                              ncache_ids::IDC_CAUTION_ICON,
                              ncache_ids::IDC_NO_UPS,
                              0};

namespace {

// The last test compares numbers: with kPageCommLun a single bit, it holds while neither that bit
// nor any higher one is set.
const ApplyRule kCacheRule{[](unsigned f) { return (f & kPageCache) != 0; }, false,
                           [](unsigned f) { return f < kPageCommLun; }};

}  // namespace

// The base is built before m_ids, so its arguments have to come from the parameter.
CControllerCache::CControllerCache(const CachePageIds& ids)
    : CSheetPage(kPageCache, kCacheRule, ids.dialog,
                 Controls{ids.batteryCheck, ids.mirrored, ids.policy, ids.cautionIcon}),
      m_ids(ids) {}

int CControllerCache::OnCreate() {
    // The call names kxwin's page directly, so an OnCreate of the classes in between does not run.
    const int result = kxwin::CControllerPage::OnCreate();
    if (result == -1) return -1;
    // Read only here: a later refresh leaves the versions as they were when the page was created.
    m_version1 = First().Get("Controller_Cache_Version");
    m_version2 = Second().Get("Controller_Cache_Version");
    return result;
}

void CControllerCache::DoDataExchange(ui::DataExchange& dx) {
    // Only the versions and timers have member strings; RefreshFromModel writes the other texts
    // straight to their controls.
    dx.text(m_ids.versions[0], m_version1);
    dx.text(m_ids.versions[1], m_version2);
    dx.text(m_ids.timers[0], m_timer1);
    dx.text(m_ids.timers[1], m_timer2);
}

void CControllerCache::SelectPolicy() {
    // An empty value would match every entry.
    if (const std::string& policy = First().Get("Controller_Cache_Policy"); !policy.empty())
        combo(m_ids.policy).selectString(-1, policy);
}

void CControllerCache::RefreshFromModel() {
    // Lives until the method returns, so it also spans the changes made by ShowColumns.
    Filling filling(m_filling);
    SetHeadings(m_ids.headings[0], m_ids.headings[1]);
    static constexpr const char* kFields[] = {"Controller_Cache_Battery", "Controller_Cache_State",
                                              "Controller_Cache_Size", "Controller_Cache_Data"};
    // Must stay in the order of kFields: index 2, for example, pairs "Controller_Cache_Size" with
    // sizes.
    const int* columns[] = {m_ids.batteries, m_ids.states, m_ids.sizes, m_ids.unflushed};
    const bool second = HasSecond();
    for (std::size_t k = 0; k < std::size(kFields); ++k) {
        // ShowColumns does not hide the second size, state and battery fields, so without a second
        // controller they have to be blanked here.
        setItemText(columns[k][1], second ? Second().Get(kFields[k]) : std::string());
        setItemText(columns[k][0], First().Get(kFields[k]));
    }
    Show(m_ids.timers[1], m_timer2, second ? Second().Get("Controller_Cache_Timer") : std::string());
    Show(m_ids.timers[0], m_timer1, First().Get("Controller_Cache_Timer"));
    // The box says "respond to the battery": set for a controller without a UPS.
    const std::string& ups = First().Get("Controller_Cache_Ups");
    // The sense is reversed: "disable" sets the check and "enable" clears it. Any other value
    // leaves the box alone.
    if (ups == "disable") button(m_ids.batteryCheck).setCheck(1);
    else if (ups == "enable") button(m_ids.batteryCheck).setCheck(0);
    if (m_ids.mirrored) {
        const std::string& mirror = First().Get("Controller_Mirror_Cache");
        // Here the sense is direct, unlike the battery box above.
        if (mirror == "disable") button(m_ids.mirrored).setCheck(0);
        else if (mirror == "enable") button(m_ids.mirrored).setCheck(1);
    } else {
        SelectPolicy();
    }
    // Texts above depend on HasSecond, visibility on PairShown.
    ShowColumns(PairShown());
}

void CControllerCache::ShowColumns(bool pair) {
    for (int id : {m_ids.timers[1], m_ids.headings[1], m_ids.unflushed[1]}) showItem(id, pair);
    if (!m_ids.mirrored) {
        // The policy is common to the pair: a single controller keeps it as it stands.
        if (pair) {
            showItem(m_ids.policy, true);
            showItem(m_ids.policyLabel, true);
        }
        SelectPolicy();
        return;
    }
    // The family "48" mirrors its caches instead of choosing a policy.
    const bool family48 = iequals(First().Get("Controller_Family"), "48");
    // A pair of family "48" shows the box and no policy, a single "48" neither. A pair of another
    // family shows the policy and no box.
    showItem(m_ids.mirrored, pair && family48);
    if (family48) {
        showItem(m_ids.policy, false);
        showItem(m_ids.policyLabel, false);
        // The policy list is hidden by now, so there is nothing to select.
        return;
    }
    if (pair) {
        showItem(m_ids.policy, true);
        showItem(m_ids.policyLabel, true);
    }
    SelectPolicy();
}

}  // namespace classic
