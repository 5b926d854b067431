// KxnWindow's controller sheet and the options page of its Add Virtual Disk wizard in the
// program against the emulated KXN37 pair (and a family "48" pair through the small agent):
// the pages the sheet holds, the KLDB host path page's values, its single-controller form, what
// it sends and how it reloads from the rescan, a refused command that keeps it as typed, and
// the host access ID the options page offers by its template and by the family.
#include <algorithm>
#include <functional>

#include "platform/base/ascii_text.h"
#include "platform/ui/property_sheet.h"
#include "platform/ui/resources.h"
#include "tests/support/test_support.h"
#include "tests/window/kxm59/wizard_steps.h"
#include "tests/window/kxn/program_fixture.h"
#include "window/classic/classic_command.h"
#include "window/classic/classic_hostport_pages.h"
#include "window/classic/classic_wizard.h"
#include "window/classic/ids/general_ids.h"
#include "window/classic/ids/ncache_ids.h"
#include "window/classic/ids/nhostport_ids.h"

namespace ui = platform::ui;
using Texts = std::vector<std::string>;
using Step = ui::ScriptedUser::Step;
namespace kldb = classic::nhostport_ids;
using O = classic::CAvdKXNOptions;
using namespace kxtest::wizard;

namespace {

constexpr const char* kSheet = "Properties for Controller";
const std::string kAllQuestion(classic::CCliCommand::kAllChangesQuestion);

class KxnSheets : public kxtest::KxnProgram {
protected:
    // The pair with `change` made, reached over COM1.
    void startWith(const std::function<void(kxsim::Subsystem&)>& change = {}) {
        kxsim::Subsystem s = kxsim::defaultKxn37Subsystem();
        if (change) change(s);
        pair = std::make_shared<kxsim::ControllerPair>(s);
        startSerial();
    }
    // The pair through the agent, its controllers naming their device port: family "48".
    void startFamily48() {
        agent.onCommand = [this](const std::string&, const std::string& command) {
            std::string reply = pair->execute(0, command).value_or("");
            for (auto at = reply.find("SCSI address"); at != std::string::npos;
                 at = reply.find("SCSI address", at + 25))
                reply.insert(at, "Device Port ");
            return reply;
        };
        startNetwork();
        ASSERT_EQ(frame()->m_session->GetModel().ThisController()->Get("Controller_Family"), "48");
    }
    void open() {
        frame()->GetHelper().ShowControllerProperties();
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    }
    static classic::controllerSheet& sheetOf(ui::Dialog& d) { return dynamic_cast<classic::controllerSheet&>(d); }
    static Texts pageCaptions(ui::Dialog& d) {
        Texts pages;
        auto& sheet = dynamic_cast<ui::PropertySheet&>(d);
        for (int i = 0; i < sheet.pageCount(); ++i) pages.push_back(sheet.page(i)->caption());
        return pages;
    }
    bool visible(ui::Dialog& d, int id) { return d.findControl(id) && d.findControl(id)->isVisible(); }
};

// "Controller": General, the KLDB host path page (108) with both controllers' values, and
// the cache page; a family "48" pair adds the Communications LUN.
TEST_F(KxnSheets, TheSheetHoldsTheKldbHostPathPageAndTheFamilysPages) {
    startWith();
    Texts pages;
    user.dialog(kSheet)
        .then([&](ui::Dialog& d) { pages = pageCaptions(d); })
        .page(1)
        .then([](ui::Dialog& d) {
            EXPECT_NE(dynamic_cast<classic::CNHostportPage*>(sheetOf(d).page(1)), nullptr);
            EXPECT_EQ(sheetOf(d).page(1)->templateId(), classic::IDD_KLDB_HOST_PORT);
            EXPECT_EQ(d.itemText(kldb::IDC_NODE_NAME_1), "KXNC1");
            EXPECT_EQ(d.itemText(kldb::IDC_NODE_NAME_2), "KXNC2");
            EXPECT_EQ(d.itemText(kldb::IDC_KLDB_NODE_1), "1");
            EXPECT_EQ(d.itemText(kldb::IDC_KLDB_NODE_2), "2");
            EXPECT_EQ(d.spin(kldb::IDC_KLDB_SPIN_1).upper(), 7);
            EXPECT_EQ(d.button(kldb::IDC_HOST_PATH_1).checked(), 1);
            EXPECT_EQ(d.button(kldb::IDC_HOST_PATH_2).checked(), 0);
            EXPECT_EQ(d.itemText(kldb::IDC_BRTP), "2");
            EXPECT_EQ(d.itemText(kldb::IDC_QVTP), "1");
            EXPECT_EQ(d.itemText(kldb::IDC_MAX_HOSTS), "4");
            EXPECT_EQ(d.spin(kldb::IDC_MAX_HOSTS_SPIN).lower(), 1);
            EXPECT_EQ(d.spin(kldb::IDC_MAX_HOSTS_SPIN).upper(), 4);
        })
        .cancel();
    open();
    EXPECT_EQ(pages, (Texts{"General", "Host Port", "Cache"}));
    EXPECT_TRUE(changesSent().empty());
    app.reset();
    serial->stop();
    platform::detachVirtualSerialLine("COM1");

    startFamily48();
    user.dialog(kSheet).then([&](ui::Dialog& d) { pages = pageCaptions(d); }).cancel();
    open();
    EXPECT_EQ(pages, (Texts{"General", "Host Port", "Cache", "Communications LUN"}));
}

// A single controller's page shows this controller's column only.
TEST_F(KxnSheets, ASingleControllersPageHidesTheOtherColumn) {
    startWith([](kxsim::Subsystem& s) { s.redundancy = kxsim::Redundancy::Single; });
    user.dialog(kSheet)
        .page(1)
        .then([this](ui::Dialog& d) {
            for (int id : {kldb::IDC_HEADING_2, kldb::IDC_HOST_PATH_2, kldb::IDC_KLDB_NODE_2})
                EXPECT_FALSE(visible(d, id)) << id;
            for (int id : {kldb::IDC_HEADING_1, kldb::IDC_HOST_PATH_1, kldb::IDC_KLDB_NODE_1})
                EXPECT_TRUE(visible(d, id)) << id;
        })
        .cancel();
    open();
}

// The other controller's node alone goes with its blank and asks the restart question; No
// keeps it applied, the pair is rescanned and the page reloads from the new model (this
// controller's path, turned off behind the page's back, shows off).
TEST_F(KxnSheets, TheHostPathPageSendsTheNodeAndReloadsFromTheRescan) {
    startWith();
    user.dialog(kSheet)
        .page(1)
        .set(kldb::IDC_KLDB_NODE_2, "3")
        .then([this](ui::Dialog&) { ASSERT_TRUE(pair->execute(0, "set this nopath").has_value()); })
        .apply()
        .then([](ui::Dialog& d) {
            EXPECT_EQ(d.itemText(kldb::IDC_KLDB_NODE_2), "3");
            EXPECT_EQ(d.button(kldb::IDC_HOST_PATH_1).checked(), 0);
            EXPECT_EQ(sheetOf(d).OtherRecord().Get(kxwin::keys::kNodeNameWord5), "");
        })
        .cancel();
    user.box(ui::IDNO, kAllQuestion);
    open();
    EXPECT_EQ(changesSent(), (Texts{"set this nopath", "set other id =3"}));
    EXPECT_EQ(scans(), 1);
    EXPECT_EQ(pair->snapshot().controllers[1].ports[0].qlNode, 3);
}

// Clearing the host path warns; the path alone asks no restart question.
TEST_F(KxnSheets, TheHostPathAloneAsksNoRestart) {
    startWith();
    user.dialog(kSheet).page(1).uncheck(kldb::IDC_HOST_PATH_1).check(kldb::IDC_HOST_PATH_2).ok();
    user.box(ui::IDOK, std::string(classic::CHostportPage::kPathWarning));
    open();
    EXPECT_EQ(changesSent(), (Texts{"set this nopath", "set other path"}));
    EXPECT_FALSE(pair->snapshot().controllers[0].ports[0].hostPath);
    EXPECT_TRUE(pair->snapshot().controllers[1].ports[0].hostPath);
}

// A node ID the controller refuses fails the page's apply: the refusal is shown, nothing
// after it is sent, nothing is rescanned, and the sheet stays open with the page as typed.
TEST_F(KxnSheets, ARefusedNodeIdKeepsThePageAsTyped) {
    startWith([](kxsim::Subsystem& s) { s.controllers[0].faults.refusedCommand = "set this id"; });
    user.dialog(kSheet)
        .page(1)
        .set(kldb::IDC_KLDB_NODE_1, "4")
        .set(kldb::IDC_QVTP, "9")
        .ok()
        .then([](ui::Dialog& d) {
            EXPECT_EQ(d.itemText(kldb::IDC_KLDB_NODE_1), "4");
            EXPECT_EQ(d.itemText(kldb::IDC_QVTP), "9");
            EXPECT_EQ(sheetOf(d).ThisRecord().Get(kxwin::keys::kNodeNameWord5), "4");
        })
        .cancel();
    user.box(ui::IDOK, "Command refused: set this id=4");
    open();
    EXPECT_EQ(changesSent(), Texts{"set this id=4"});
    EXPECT_EQ(scans(), 0);
}

// The options page's template enables the host access ID label and list (KxbWindow's has
// them disabled); the page's own rule then offers it for the family "48" only, and only
// there does "add unit" carry the ACCESS_ID.
TEST_F(KxnSheets, TheOptionsPageOffersTheHostAccessIdByTheFamily) {
    auto templateEnables = [](int id, const std::string& text) {
        const ui::DialogTemplate* t = ui::Resources::dialog(classic::IDD_AVD_KXN_OPTIONS);
        EXPECT_NE(t, nullptr);
        if (!t) return false;
        for (const ui::ControlEntry& c : t->controls())
            if (c.id == id && (text.empty() || c.text == text)) return (c.style & ui::kDisabled) == 0;
        ADD_FAILURE() << "no control " << id << " " << text;
        return false;
    };
    app = std::make_unique<classic::CKxbApp>();
    EXPECT_FALSE(templateEnables(O::kAccessId, ""));
    EXPECT_FALSE(templateEnables(kxwin::IDC_STATIC, "Host access ID:"));
    app = makeApp();
    EXPECT_TRUE(templateEnables(O::kAccessId, ""));
    EXPECT_TRUE(templateEnables(kxwin::IDC_STATIC, "Host access ID:"));
    app.reset();

    const struct {
        const char* name;
        bool family48;
        const char* access;  // the list's state on page 4
        const char* addUnit;
    } cases[] = {
        {"KXN37", false, "disabled", "add unit D20 DISK50100 WRITEBACK max=32"},
        {"family 48", true, "enabled", "add unit D20 DISK50100 WRITEBACK max=32 ACCESS_ID=ALL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pair = std::make_shared<kxsim::ControllerPair>(kxsim::defaultKxn37Subsystem());
        if (c.family48) {
            startFamily48();
            givePassword();
        } else {
            startSerial();
        }
        user.dialog("Add Virtual Disk")
            .click(kJbod)
            .next()
            .then(choose({"DISK50100"}))
            .next()
            .next()
            .expect(O::kAccessId, c.access)
            .set(O::kUnitName, "D20")
            .next()
            .then(onPage(4))
            .finish();
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_ADD_VIRTUAL_DISK));
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        const Texts sent = changesSent();
        const auto add = std::find_if(sent.begin(), sent.end(),
                                      [](const std::string& s) { return platform::istartsWith(s, "add unit"); });
        ASSERT_NE(add, sent.end()) << ::testing::PrintToString(sent);
        EXPECT_TRUE(platform::iequals(*add, c.addUnit)) << *add;
        const kxsim::Subsystem state = pair->snapshot();
        const kxsim::Unit* unit = state.findUnit("D20");
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->accessId, c.family48 ? "ALL" : "");
        app.reset();
        if (serial) {
            serial->stop();
            platform::detachVirtualSerialLine("COM1");
            serial.reset();
        }
    }
}

}  // namespace
