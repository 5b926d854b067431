// Kxb59Window's controller sheet: General, Host Port 1, Host Port 2 and Cache. The pages write
// what the user changed into the sheet's two edit records; the page with the highest number
// the user has opened hands them to CHostPortCommands::ApplyControllerSettings at OK or Apply,
// once. An apply that counts as sent (the General page: a result above 0; the others: any but
// 0) resets the records, rescans and repaints; then the pages refill themselves.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "window/kxm59/kxm59_controller_sheet.h"

namespace kxb59 {

enum : int { IDD_KXB_HOST_PORT_1 = 9007, IDD_KXB_HOST_PORT_2 = 9008 };

// The General page's dialog and the two host port pages' (General in place of Kxm59Window's).
void RegisterControllerSheetResources();

class controllerSheet : public kxm59::controllerSheet {
public:
    using kxm59::controllerSheet::controllerSheet;

    // The OK step of the page with this number: when it is the last visited page, the
    // records of every shown page go to the composer once.
    void SendFromPage(int pageNumber);
    // Every page made so far refills itself from the model, after the apply. Each page
    // reloading itself before the last one has sent and rescanned would show the controller's
    // old values, and the next OK would send them back.
    void RefreshPages() override;

protected:
    // Each OK or Apply starts from empty records: the pages write again what they show, so a
    // value the user took back after a refusal is not sent.
    void OnOK() override;
    bool OnNotify(platform::ui::Notification& n) override;
};

// A page of this sheet: its OK step is the sheet's.
template <class Page>
class CSendsOnce : public Page {
public:
    template <class... Args>
    explicit CSendsOnce(int pageNumber, Args&&... args) : Page(std::forward<Args>(args)...), m_number(pageNumber) {}

protected:
    void OnOK() override {
        if (auto* sheet = dynamic_cast<controllerSheet*>(this->Sheet())) sheet->SendFromPage(m_number);
    }

private:
    int m_number;
};

// The General page: the identity rows of both controllers, what the pair is configured for,
// time, date and autospare; the multi-cluster box is never shown.
class CGenralPage : public CSendsOnce<kxm59::CGenralPage> {
public:
    CGenralPage();

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void RefreshFamilyFields(const kxwin::CControllerRecord& first) override;
    bool CheckFamilyFields(const kxwin::CControllerRecord&) override { return true; }
    void TakeFamilyFields(const kxwin::CControllerRecord& first, kxwin::CControllerRecord& record) override;
};

class CControllerCache : public CSendsOnce<kxm59::CControllerCache> {
public:
    CControllerCache() : CSendsOnce(kxm59::kPageCache) {}
};

// The controls and record fields of one QL host port's page; index 0 is column 1 (this
// controller), index 1 column 2 (the other).
struct QlPortPageIds {
    int dialog;
    int pageNumber;
    int port;
    int labels[2], nodeNames[2], systemIds[2], pathA[2], pathB[2], maxNodes[2], qlNode[2], qlSpin[2], packet4k[2],
        remoteCopy[2], brtp[2], qvtp[2];
    int brtpLabel, qvtpLabel, maxHosts, maxHostsSpin, caution;
    std::string_view nodeNameKey, systemIdKey, pathAKey, pathBKey, maxNodesKey, qlNodeKey, packet4kKey,
        remoteCopyKey, brtpKey, qvtpKey, maxHostsKey;
};
extern const QlPortPageIds kQlPort1Ids;
extern const QlPortPageIds kQlPort2Ids;

// The Host Port 1 page; Host Port 2 is the same code on its own controls and fields.
class CBHostportPage : public CSendsOnce<kxm59::CKxmControllerPage> {
public:
    static constexpr std::string_view kPathWarning = "WARNING: Host port path will be disabled.";

    CBHostportPage() : CBHostportPage(kQlPort1Ids) {}
    void RefreshFromModel() override;

protected:
    explicit CBHostportPage(const QlPortPageIds& ids);
    bool OnInitDialog() override;
    bool OnApply() override;

private:
    void OnPathClicked(int id);
    bool Single() const;
    bool ClusterDisabled() const;
    // Refuses an allocation class outside [low, 255] (shown, focus on the edit).
    bool CheckClass(int id, const char* kind, int low);

    const QlPortPageIds& m_ids;
};

class CB59HostportPage2 : public CBHostportPage {
public:
    CB59HostportPage2() : CBHostportPage(kQlPort2Ids) {}
};

}  // namespace kxb59
