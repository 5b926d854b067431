// The older generation's controller sheet: General, a host port page, a cache page and, for
// the family "48", the Communications LUN. Each page sets its bit in the sheet's page flags
// when it becomes active, and the bits stay for the whole run. At OK or Apply every shown
// page writes what the user changed into the sheet's two scratch records, and one page, as
// the flags choose, hands them to the composer: General when it alone was shown (the
// controller chain), the host port page when the flags are 2 or 3, the cache page when its
// bit is set (both the host-port chain), and the Communications LUN page, after the cache
// page, when the flags are above 4 (the controller chain).
//
// A successful apply rescans, repaints, starts fresh records (which keep the model's family
// and redundancy, so a later mirrored-cache change still goes out) and refills the shown
// pages. A failed one (-1, "No" to the last restart question included) keeps the records,
// rescans nothing and leaves every page as the user typed it; the sheet stays open.
#pragma once

#include <span>
#include <utility>

#include "window/kxm59/kxm59_controller_sheet.h"

namespace classic {

// The page flags.
enum : unsigned { kPageGeneral = 1, kPageHostPort = 2, kPageCache = 4, kPageCommLun = 8 };

// The dialogs of the pages.
enum : int {
    IDD_KLDB_HOST_PORT = 108,
    IDD_QL_HOST_PORT = 111,
    IDD_NCACHE = 112,
    IDD_GENERAL = 113,
    IDD_CACHE = 115,
    IDD_SCSI_HOST_PORT = 170,
    IDD_COMM_LUN = 172,
};

// The dialog templates of the generation's seven controller pages (in place of the later
// families' General, Cache, Host Port and Communications LUN).
void RegisterControllerSheetResources();

class controllerSheet : public kxwin::controllerSheet {
public:
    controllerSheet(int captionStringId, platform::ui::Window* parent, int firstPage);

    unsigned PageFlags() const { return m_visitedPages; }
    // Fresh records seeded from the model; the page flags stay.
    void ResetRecords() override;
    // One page's apply through the controller chain or the host-port chain: 1, 0 or -1.
    int RunApply(bool controllerChain);
};

// When a page of the sheet sends and when it reloads itself, by the page flags.
struct ApplyRule {
    bool (*runs)(unsigned flags);
    bool controllerChain;
    bool (*reloads)(unsigned flags);
};

// A page of the sheet: its bit of the page flags and its apply rule. Its OnApply answers
// false when the apply it ran failed, so the sheet stays open on the user's entries.
template <class Page>
class CSheetPage : public Page {
public:
    template <class... Args>
    CSheetPage(unsigned bit, const ApplyRule& rule, Args&&... args) : Page(std::forward<Args>(args)...), m_rule(rule) {
        this->SetVisitedBit(bit);
    }

protected:
    void OnOK() override {
        auto* sheet = dynamic_cast<controllerSheet*>(this->Sheet());
        if (!sheet) return;
        const unsigned flags = sheet->PageFlags();
        const int result = m_rule.runs(flags) ? sheet->RunApply(m_rule.controllerChain) : 0;
        m_failed = result == -1;
        if (!m_failed && m_rule.reloads(flags)) this->RefreshFromModel();
    }
    bool OnApply() override {
        m_failed = false;
        return Page::OnApply() && !m_failed;
    }

private:
    const ApplyRule& m_rule;
    bool m_failed = false;
};

// Dialog 113: both controllers' identity, what the pair is configured for, time and date
// (sent as typed: the composer refuses what a command line cannot carry) and the hidden
// autospare box.
class CGenralPage : public CSheetPage<kxm59::CGenralPage> {
public:
    CGenralPage();

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    std::span<const IdentityRow> IdentityRows() const override;
    bool CheckTimeAndDate() override { return true; }
    void RefreshFamilyFields(const kxwin::CControllerRecord& first) override;
    bool CheckFamilyFields(const kxwin::CControllerRecord&) override { return true; }
    void TakeFamilyFields(const kxwin::CControllerRecord&, kxwin::CControllerRecord&) override {}
};

// Dialog 172: whether the communications LUN is enabled, its target and LUN, and the
// Floating or Fixed mode the application keeps.
class CControllerSettings : public CSheetPage<kxwin::CControllerSettings> {
public:
    CControllerSettings();
    void RefreshFromModel() override;
};

}  // namespace classic
