// The generation's host port pages. CBHostportPage (dialog 111) shows the QL host port of both
// controllers: node names, system IDs, paths A and B, maximum nodes ("8", "16", "32"), the
// valid QL node (0 to 31), the 4K packets and the arbitration, and the common BRTP and QVTP
// allocation classes (0 to 255) and maximum hosts (1 to the smaller maximum nodes less one).
// CNHostportPage (dialog 108) shows the KLDB host path: node names, the valid KLDB node (0 to
// 7), the host path switch, the allocation classes and maximum hosts (1 to 4). Both are one
// page over a layout of their controls and record values; clearing a path warns. They send
// with the host-port chain when the page flags are 2 or 3 and reload themselves after every
// apply that did not fail.
//
// C48HostportPage (dialog 170) is the SCSI host port of the family "48": eight target rows (the
// last four, and IDs above 7, for the family "48" only) with a host function each, the
// preferred IDs of both controllers and the transfer rate. Its targets, functions, preferences
// and rate go out with the controller chain (the Communications LUN page's); it reloads itself
// while the cache page was not shown.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "window/classic/classic_controller_sheet.h"

namespace classic {

// The controls of a host port page and the record values they show; index 0 is this
// controller's column, 1 the other's.
struct HostportLayout {
    struct Pair {
        int ids[2];
        std::string_view key;
    };
    struct Switch {
        int ids[2];
        std::string_view key;
        bool warnsOnClear;
    };
    int dialog;
    std::vector<Pair> texts;
    // The valid node edits, their spin controls and the spins' range.
    Pair node;
    int nodeSpins[2];
    int nodeHigh;
    // Lists whose text (chosen or typed) is the value.
    std::vector<Pair> lists;
    std::vector<Switch> switches;
    int brtp, qvtp, maxHosts, maxHostsSpin, cautionIcon;
    // Shown unless this controller's redundancy is "single".
    std::vector<int> secondColumn;
};
extern const HostportLayout kQlHostportLayout;
extern const HostportLayout kKldbHostportLayout;

class CHostportPage : public CSheetPage<kxwin::CControllerPage> {
public:
    static constexpr std::string_view kPathWarning = "WARNING: Host port path will be disabled.";

    void RefreshFromModel() override;

protected:
    explicit CHostportPage(const HostportLayout& layout);
    bool OnInitDialog() override;
    // Judges the allocation classes and writes what differs from the model; false after a
    // refusal (shown, the focus on the edit).
    bool OnApply() override;
    // The maximum-hosts spin's range.
    virtual std::pair<int, int> MaxHostsRange() const = 0;

    const HostportLayout& m_layout;

private:
    void OnPathClicked(int id);
    // A whole number from 0 to 255 (blanks around it allowed) into `value`; anything else is
    // refused with the page's box.
    bool CheckClass(int id, const char* kind, std::string& value);
};

class CBHostportPage : public CHostportPage {
public:
    CBHostportPage() : CHostportPage(kQlHostportLayout) {}

protected:
    bool OnInitDialog() override;
    // 1 to m - 1, m the smaller maximum nodes of the controllers there are.
    std::pair<int, int> MaxHostsRange() const override;
};

class CNHostportPage : public CHostportPage {
public:
    CNHostportPage() : CHostportPage(kKldbHostportLayout) {}

protected:
    std::pair<int, int> MaxHostsRange() const override { return {1, 4}; }
};

class C48HostportPage : public CSheetPage<kxm59::C48HostportPage> {
public:
    static constexpr int kRows = 8;
    C48HostportPage();
    void RefreshFromModel() override;

protected:
    std::vector<std::string> ModeChoices(int) const override { return {"A", "B", "C", "D"}; }
    // 0 to 15 for the family "48", else 0 to 7.
    int TargetIdCount() const override;
    void FillTargetRows() override;
};

}  // namespace classic
