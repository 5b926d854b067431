// Property sheets and wizards: when pages are made, which pages an apply pass asks, the wizard
// buttons and moves, and the data exchange when a page is left.
#include <gtest/gtest.h>

#include "platform/ui/effects.h"
#include "platform/ui/property_sheet.h"
#include "tests/support/ui_test_user.h"

namespace ui = platform::ui;
using ui::DataExchange;
using ui::DialogTemplate;
using ui::PropertyPage;
using ui::PropertySheet;

namespace {

// Shared by the pages of a test, because the order of calls between pages is what the tests
// compare.
std::vector<std::string> g_log;

// A page with one edit, logging what the sheet asks of it.
class LogPage : public PropertyPage {
public:
    // The edit has the same id on each page, so a script's set 1254 goes to the page that is
    // active. The caption also starts the page's log lines.
    LogPage(int id, std::string caption) : PropertyPage(DialogTemplate(id, std::move(caption)).edit(1254).label(1300, "")) {}
    std::string value;
    bool refuseApply = false;
    bool refuseNext = false;
    // The buttons the page asks for when it becomes active. The wizard test narrows them for its
    // first and last page.
    unsigned buttons = ui::PSWIZB_BACK | ui::PSWIZB_NEXT;
    int inits = 0;

protected:
    bool OnInitDialog() override {
        // Counted and logged before the base call, because the data exchange comes after it: the
        // log reads "init" and then "load".
        ++inits;
        log("init");
        return PropertyPage::OnInitDialog();
    }
    void DoDataExchange(DataExchange& dx) override {
        dx.text(1254, value);
        // Logged after the exchange, so a save shows the text just read from the edit and not the
        // old value.
        log(dx.saving() ? "save " + value : "load " + value);
    }
    bool OnSetActive() override {
        log("active");
        // Set on each activation, because the buttons belong to the sheet and would otherwise stay
        // as the previous page left them. A plain sheet has none, hence the test.
        if (sheet()->isWizard()) sheet()->SetWizardButtons(buttons);
        return PropertyPage::OnSetActive();
    }
    bool OnKillActive() override {
        log("leave");
        return PropertyPage::OnKillActive();
    }
    bool OnApply() override {
        log("apply");
        // A refusal skips the base call and stops the pass, so pages after this one are not asked.
        return !refuseApply && PropertyPage::OnApply();
    }
    int OnWizardNext() override {
        log("next");
        // The edit is read directly because value is saved only when the page is left, which comes
        // after this call. With D7 typed, value is still empty but the edit is not, so the wizard
        // moves on.
        if (refuseNext && value.empty() && edit(1254).text().empty()) {
            ui::messageBox(this, "Enter a name first.", "Add Virtual Disk", ui::MB_OK | ui::MB_ICONWARNING);
            return ui::kWizardStay;
        }
        return ui::kWizardDefault;
    }
    bool OnWizardFinish() override {
        log("finish");
        return true;
    }
    void log(const std::string& what) { g_log.push_back(caption() + " " + what); }
};

std::string joined() {
    std::string r;
    for (const auto& l : g_log) r += l + "\n";
    // Empties the log, so a second call returns only what was logged since the first.
    g_log.clear();
    return r;
}

struct SheetTest : ::testing::Test {
    void SetUp() override { g_log.clear(); }
};

}  // namespace

TEST_F(SheetTest, WizardBackNextFinishWithAPageThatRefusesNext) {
    kxtest::TestUser user;
    // Declared before the sheet, which is given pointers to them, so the pages outlive it.
    LogPage p1(136, "Step 1"), p2(157, "Step 2"), p3(2039, "Step 3");
    p1.buttons = ui::PSWIZB_NEXT;
    p2.refuseNext = true;
    p3.buttons = ui::PSWIZB_BACK | ui::PSWIZB_FINISH;
    PropertySheet sheet("Add Virtual Disk");
    sheet.AddPage(&p1);
    sheet.AddPage(&p2);
    sheet.AddPage(&p3);
    sheet.SetWizardMode();
    // A sheet is named by its title. The second next meets the empty edit of Step 2 and is
    // refused; the one after D7 goes through.
    user.dialog("Add Virtual Disk")
        .expect(ui::ID_WIZBACK, "disabled")  // posted by page 1 before the user acts
        .expect(ui::ID_WIZFINISH, "hidden")
        .next()
        .next()  // refused: the page stays, with its box
        .then([](ui::Dialog& d) { EXPECT_EQ(static_cast<PropertySheet&>(d).activeIndex(), 1); })
        .set(1254, "D7")
        .next()
        .expect(ui::ID_WIZNEXT, "hidden")
        .set(1254, "2000")
        .back()
        .expect(1254, "D7")
        .next()
        .expect(1254, "2000")
        .finish();
    user.box(ui::IDOK, "Enter a name first.");
    EXPECT_EQ(sheet.DoModal(), ui::ID_WIZFINISH);
    EXPECT_EQ(p2.value, "D7");
    EXPECT_EQ(p3.value, "2000");
    EXPECT_EQ(p1.inits + p2.inits + p3.inits, 3);  // each page made once, when first shown
    // Back saves the page it leaves without a "next" line. Finish logs no save here, so the 2000
    // in p3 comes from that earlier step back.
    EXPECT_EQ(joined(),
              "Step 1 init\nStep 1 load \nStep 1 active\n"
              "Step 1 next\nStep 1 leave\nStep 1 save \n"
              "Step 2 init\nStep 2 load \nStep 2 active\n"
              "Step 2 next\n"
              "Step 2 next\nStep 2 leave\nStep 2 save D7\n"
              "Step 3 init\nStep 3 load \nStep 3 active\n"
              "Step 3 leave\nStep 3 save 2000\n"
              "Step 2 active\nStep 2 load D7\n"  // from the second activation on
              "Step 2 next\nStep 2 leave\nStep 2 save D7\n"
              "Step 3 active\nStep 3 load 2000\n"
              "Step 3 finish\n");
}

TEST_F(SheetTest, WizardNextCanJumpToAPageByItsDialogId) {
    kxtest::TestUser user;
    struct Jump : LogPage {
        using LogPage::LogPage;
        // The result is the dialog id of a page and not its index: 2039 leads to the third page,
        // index 2. Page Two is passed over and never made.
        int OnWizardNext() override { return 2039; }
    } p1(136, "One");
    LogPage p2(157, "Two"), p3(2039, "Three");
    PropertySheet sheet("Wizard");
    sheet.AddPage(&p1);
    sheet.AddPage(&p2);
    sheet.AddPage(&p3);
    sheet.SetWizardMode();
    user.dialog("Wizard").next().then([](ui::Dialog& d) {
        EXPECT_EQ(static_cast<PropertySheet&>(d).activeIndex(), 2);
    }).cancel();
    EXPECT_EQ(sheet.DoModal(), ui::IDCANCEL);
    EXPECT_EQ(p2.inits, 0);
}

TEST_F(SheetTest, ApplyAsksOnlyThePagesShownInOrderAndStopsAtTheFirstRefusal) {
    kxtest::TestUser user;
    LogPage general(113, "General"), ports(170, "Host Ports"), cache(115, "Cache"), battery(332, "Battery");
    PropertySheet sheet("Controller");
    // With kPropTitle the caption becomes "Properties for Controller", which is the name the
    // script waits for.
    sheet.SetTitle("Controller", ui::kPropTitle);
    for (LogPage* p : {&general, &ports, &cache, &battery}) sheet.AddPage(p);
    general.refuseApply = true;
    // page(2) counts from 0 and opens Cache, so Host Ports and Battery are never shown. Apply
    // first leaves and saves the active page and then asks the shown pages in sheet order,
    // beginning with General.
    user.dialog("Properties for Controller")
        .expect(ui::ID_APPLY_NOW, "disabled")
        .page(2)
        .then([](ui::Dialog& d) {
            static_cast<PropertySheet&>(d).activePage()->SetModified();
        })
        .expect(ui::ID_APPLY_NOW, "enabled")
        .apply()  // General refuses: Cache is not asked, nothing closes
        .expect(ui::ID_APPLY_NOW, "enabled")
        .then([&](ui::Dialog&) {
            // Reading the log here also empties it, so the last comparison covers only the ok.
            EXPECT_EQ(joined(),
                      "General init\nGeneral load \nGeneral active\nGeneral leave\nGeneral save \n"
                      "Cache init\nCache load \nCache active\n"
                      "Cache leave\nCache save \nGeneral apply\n");
            // Lets the following ok pass; with the refusal still set, General would stop it as it
            // stopped the apply.
            general.refuseApply = false;
        })
        .ok();
    EXPECT_EQ(sheet.DoModal(), ui::IDOK);
    EXPECT_EQ(joined(), "Cache leave\nCache save \nGeneral apply\nCache apply\n");
    EXPECT_EQ(ports.inits + battery.inits, 0);
}

TEST_F(SheetTest, ALeavingPageThatRefusesKeepsItsTabAndCancelResetsThePages) {
    kxtest::TestUser user;
    struct Picky : LogPage {
        using LogPage::LogPage;
        // The text is compared first, so a refused leave stops before the base call and logs
        // nothing.
        bool OnKillActive() override { return edit(1254).text() != "bad" && LogPage::OnKillActive(); }
        void OnReset() override { g_log.push_back("reset " + caption()); }
    } a(1, "A"), b(2, "B");
    PropertySheet sheet("Sheet");
    sheet.AddPage(&a);
    sheet.AddPage(&b);
    // The first page(1) is refused and the sheet stays on A. The second succeeds and makes B,
    // which is why the cancel resets both pages.
    user.dialog("Sheet")
        .set(1254, "bad")
        .page(1)
        .then([](ui::Dialog& d) { EXPECT_EQ(static_cast<PropertySheet&>(d).activeIndex(), 0); })
        .set(1254, "good")
        .page(1)
        .cancel();
    EXPECT_EQ(sheet.DoModal(), ui::IDCANCEL);
    const std::string log = joined();
    EXPECT_NE(log.find("reset A\nreset B\n"), std::string::npos) << log;
}

TEST_F(SheetTest, HelpGoesToThePageFirstThenToTheSheet) {
    kxtest::TestUser user;
    struct HelpSheet : PropertySheet {
        using PropertySheet::PropertySheet;
        // LogPage does not handle help, so the request passes the page and arrives here. Returning
        // true marks it as handled.
        bool OnHelpInfo() override {
            ui::winHelp(this, "brkxa.hlp", ui::HELP_CONTEXT, 113);
            return true;
        }
    } sheet("Controller");
    LogPage page(113, "General");
    sheet.AddPage(&page);
    user.dialog("Controller").help().then([](ui::Dialog& d) { d.item(ui::IDHELP)->show(false); }).cancel();
    EXPECT_EQ(sheet.DoModal(), ui::IDCANCEL);
    auto help = ui::Transcript::of(ui::EffectKind::Help);
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].b, 113);
}
