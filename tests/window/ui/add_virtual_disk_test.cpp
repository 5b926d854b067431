// The Add Virtual Disk wizard and its run over the emulated subsystem (through the test agent,
// which records the lock requests): the pages' rules and refusals, the buttons and help, the
// two device preparations, and the commands the run sends after Finish.
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/list_view.h"
#include "platform/ui/property_sheet.h"
#include "platform/viewctl/physical_view_control.h"
#include "tests/window/ui/applet_fixture.h"
#include "window/ui/add_virtual_disk_sheet.h"
#include "window/ui/applet_resources.h"
#include "window/ui/applet_view.h"
#include "window/ui/ids/avd_capacity_ids.h"
#include "window/ui/ids/avd_confirm_ids.h"
#include "window/ui/ids/avd_options_ids.h"
#include "window/ui/ids/avd_raid_level_ids.h"
#include "window/ui/ids/avd_select_devices_ids.h"
#include "window/ui/ids/security_check_ids.h"

namespace ui = platform::ui;
using namespace kxwin;
using platform::viewctl::deviceCell;
using Step = ui::ScriptedUser::Step;
using Texts = std::vector<std::string>;

namespace {

// Casting to a reference makes a dialog that is not a property sheet throw std::bad_cast, so the
// test fails here and not on a null pointer later.
ui::PropertySheet& sheetOf(ui::Dialog& d) { return dynamic_cast<ui::PropertySheet&>(d); }

// Clicks the available row of that name (and, when given, that "Target ID").
std::function<void(ui::Dialog&)> choose(Texts names, std::string target = {}) {
    // The names and target are captured by value because the returned function runs later, when
    // the scripted user plays the step and the caller's arguments are gone.
    return [names, target](ui::Dialog& d) {
        ui::ListView& list = d.listView(CAvdSelectDevices::kAvailableList);
        for (const std::string& name : names) {
            // The row is looked up afresh for each name, since a click can change the list and
            // shift the rows. The first match wins. R1, for example, can be listed both as "(Free
            // Space)" and as "(Unassigned)", so cases that choose it pass the target as well.
            int row = -1;
            for (int r = 0; r < list.itemCount() && row < 0; ++r)
                if (list.itemText(r, 0) == name && (target.empty() || list.itemText(r, 2) == target)) row = r;
            // A failed ASSERT leaves just this lambda, so the names after it go unclicked while
            // the rest of the script still plays. The picture of the dialog shows what was offered
            // instead.
            ASSERT_GE(row, 0) << name << " " << target << " is not offered\n" << d.picture();
            EXPECT_TRUE(list.userClick(row));
        }
    };
}

// Whether the capacity can be typed.
std::function<void(ui::Dialog&)> editable(bool on) {
    return [on](ui::Dialog& d) { EXPECT_EQ(d.edit(avd_capacity_ids::IDC_CAPACITY).readOnly(), !on); };
}

// Pages count from 0: RAID level 0, devices 1, capacity 2, options 3, confirmation 4. The refusal
// cases and the cancel loop use the same numbers.
std::function<void(ui::Dialog&)> onPage(int index) {
    return [index](ui::Dialog& d) { EXPECT_EQ(sheetOf(d).activeIndex(), index) << d.picture(); };
}

// What "add unit" carries with the wizard's defaults on this firmware.
const std::string kUnitSwitches =
    "WRITEBACK MAX_READ_CACHED_TRANSFER_SIZE=32 MAX_WRITE_CACHED_TRANSFER_SIZE=32 READAHEAD READ_CACHE "
    "NOWRITE_PROTECT enable_access_path=ALL ";

// Three is the fewest disks RAID 3/5 accepts, and an odd count leaves one mirrorset of RAID 0+1
// with a single disk, so one list serves both kinds of case.
const Texts kThreeFree = {"DISK20100", "DISK50100", "DISK60100"};

// From the first page to the options page: the level's radio button, the rows chosen, the
// capacity left at its maximum.
std::function<void(Step&)> toOptions(int radio, Texts rows, std::string target = {}) {
    // The three Next presses lead from the level page to devices, capacity and options. A test
    // that must look at or change the capacity page cannot use this and scripts its own steps.
    return [=](Step& s) { s.click(radio).next().then(choose(rows, target)).next().next(); };
}

// An unused stripeset SX: a device group of RAID 0.
void addGroup(kxsim::Subsystem& s) {
    // The group counts as available because it is initialized and no unit is added on it. The
    // wizard then lists it under the target "(Available)", and the run has only the unit left to
    // create.
    kxsim::StorageSet group;
    group.name = "SX";
    group.type = "stripeset";
    group.members = {"DISK10200", "DISK20200"};
    group.memberStates = {"NORMAL", "NORMAL"};
    group.initialized = true;
    s.sets.push_back(group);
}

// Scripts the wizard first and plays it afterwards: wizard() queues a step, the test adds clicks
// and checks to it, and run() opens the dialog that consumes them. Checks inside then() therefore
// run during run(), and whatever they capture by reference must live until it returns.
// startNamed() has to come first, as it sets the view, the password answer and the starting mark.
class AddVirtualDiskWizard : public kxtest::AppletTest {
protected:
    // Starts against subsystem "lab", after `change` to the emulated pair; the password for
    // modify access is asked before the first wizard.
    void startNamed(const std::function<void(kxsim::Subsystem&)>& change = {}) {
        // The emulated pair is changed before the agent and the program start, so the program's
        // first scan already sees the changed devices, sets and units.
        if (change) pair->with([&](kxsim::Subsystem& s) {
                change(s);
                return 0;
            });
        startAgent();
        ASSERT_TRUE(start({"-n", "localhost", "lab"}));
        view = dynamic_cast<CAppletView*>(frame()->GetActiveView());
        ASSERT_NE(view, nullptr);
        // This answer is only queued here; the password dialog opens when the first wizard is
        // asked for. Later wizards in the same test script no password.
        user.dialog(IDD_SECURITY_CHECK).set(security_check_ids::IDC_PASSWORD, "test").ok();
        // Requests made while the program started lie before the mark, so the first sent() returns
        // only what came after this point.
        mark = agent.requests().size();
    }
    Step& wizard() { return user.dialog("Add Virtual Disk"); }
    void run() { ASSERT_TRUE(frame()->doCommand(ID_ADD_VIRTUAL_DISK)); }
    // The requests since the last call, scans and status left out.
    Texts sent() {
        // The agent's list is copied once, so the loop and the new mark refer to the same set of
        // requests even if another one arrives meanwhile.
        const auto all = agent.requests();
        Texts r;
        for (auto i = mark; i < all.size(); ++i) {
            // A find result of 0 from rfind with position 0 is a prefix test. Whatever begins with
            // "200|lab|sho" is dropped whatever follows, while clear_errors must match in full. A
            // new background command of the program would have to be added here, or it shows up in
            // every comparison of commands.
            if (all[i].rfind("200|lab|sho", 0) == 0 || all[i] == "200|lab|clear_errors cli" || all[i].rfind("103|", 0) == 0)
                continue;
            r.push_back(all[i]);
        }
        // The mark moves past the skipped requests too, and each call uses up what it returns.
        // Call sent() once and keep the result when more than one check needs it.
        mark = all.size();
        return r;
    }
    kxsim::Subsystem state() { return pair->snapshot(); }
    // Runs the wizard once per case; each ends in its refusal box with the page kept, and
    // nothing is sent.
    struct Refusal {
        // This names the case in failure messages. It is not compared with anything the program
        // shows.
        std::string what;
        std::function<void(Step&)> drive;
        std::string text;
        std::string caption;
        int page;
        // Most refusals show the warning icon, so cases name an icon only when theirs differs. The
        // RAID 1 case with nothing chosen passes 0, a box with no icon bits set.
        unsigned icon = ui::MB_ICONWARNING;
    };
    void expectRefusals(const std::vector<Refusal>& cases) {
        for (const Refusal& c : cases) {
            Step& step = wizard();
            c.drive(step);
            // The page check follows the refused action in the same step, so it proves that the
            // wizard stayed where it was. The cancel then closes the wizard, which lets the next
            // case begin from the first page.
            step.then(onPage(c.page)).cancel();
            // The answer to the box is queued before run(), because the box opens while run() is
            // still inside the wizard.
            user.box(ui::IDOK, c.text);
            run();
            const std::optional<ui::Effect> box = ui::Transcript::lastBox();
            ASSERT_TRUE(box) << c.what;
            EXPECT_EQ(box->text, c.text) << c.what;
            EXPECT_EQ(box->title, c.caption) << c.what;
            // The style also carries the button bits, so it is masked down to the icon before
            // comparing.
            EXPECT_EQ(box->style & ui::kMessageBoxIconMask, c.icon) << c.what;
            EXPECT_EQ(sent(), Texts{}) << c.what;
        }
    }
    // A full run to Finish: `drive` brings the wizard to the options page.
    void finish(const std::function<void(Step&)>& drive, const std::string& name = "D10") {
        Step& step = wizard();
        drive(step);
        // This check runs on the confirmation page, before Finish is pressed. As sent() is
        // expected to be empty here, moving the mark loses nothing that the caller compares later.
        step.set(avd_options_ids::IDC_NAME, name).next().then([this](ui::Dialog&) {
            // Nothing has reached the agent yet, the lock least of all.
            EXPECT_EQ(sent(), Texts{});
            EXPECT_EQ(agent.lockHolder("lab"), 0);
        });
        step.finish();
        run();
    }
    // Reads the field from the model the running program holds, not from the emulated pair. It
    // needs startNamed() first, because it goes through the frame and its session.
    std::string thisController(const char* field) {
        return frame()->m_session->GetModel().ThisController()->Get(field);
    }

    // Belongs to the program's frame and is not owned here. It stays null until startNamed() has
    // succeeded.
    CAppletView* view = nullptr;
    // Index into the agent's request list of the first request that sent() has not looked at yet.
    std::size_t mark = 0;
};

// Walks one RAID 3/5 disk through all the pages and checks the buttons on the way. Finish replaces
// Next on the confirmation page, and going back from there brings Next again.
TEST_F(AddVirtualDiskWizard, OpensOnRaid0WithNextOnlyAndOffersFinishOnTheLastPageAlone) {
    startNamed();
    wizard()
        .then([](ui::Dialog& d) {
            ui::PropertySheet& s = sheetOf(d);
            // The whole button mask is compared, so a Back or Finish button offered as well would
            // fail the check.
            EXPECT_EQ(s.wizardButtons(), static_cast<unsigned>(ui::PSWIZB_NEXT));
            EXPECT_EQ(d.button(avd_raid_level_ids::IDC_STRIPED).checked(), 1);
            EXPECT_EQ(d.itemText(avd_raid_level_ids::IDC_DESCRIPTION), "Creates a virtual disk with maximum speed.");
            EXPECT_FALSE(d.findControl(ui::IDHELP)->isVisible());
        })
        .click(avd_raid_level_ids::IDC_STRIPED_PARITY)
        .expect(avd_raid_level_ids::IDC_DESCRIPTION, "Creates a high capacity virtual disk with high availability.")
        .next()
        .then([](ui::Dialog& d) {
            EXPECT_EQ(sheetOf(d).wizardButtons(), static_cast<unsigned>(ui::PSWIZB_BACK | ui::PSWIZB_NEXT));
            EXPECT_EQ(d.itemText(avd_select_devices_ids::IDC_RULE),
                      "Select at least 3 devices to make a RAID 3/5 virtual disk.");
        })
        .then(choose({"DISK20100", "DISK50100", "DISK60100"}))
        .next()
        .expect(avd_capacity_ids::IDC_RAID_LEVEL, "3/5 (striped parity device)")
        .expect(avd_capacity_ids::IDC_MAXIMUM, "36409.74")
        .next()
        .set(avd_options_ids::IDC_NAME, "D10")
        .next()
        .then([](ui::Dialog& d) {
            EXPECT_EQ(sheetOf(d).wizardButtons(), static_cast<unsigned>(ui::PSWIZB_BACK | ui::PSWIZB_FINISH));
            EXPECT_EQ(d.itemText(avd_confirm_ids::IDC_RAID_LEVEL), "3/5 (striped parity device)");
            // Three disks of 35556389 blocks give RAID 3/5 the room of two: 71112778 blocks of 512
            // bytes are 36409742336 bytes. The capacity page shows that as 36409.74 MB and this
            // page as 36.41 GB, both in decimal units.
            EXPECT_EQ(d.itemText(avd_confirm_ids::IDC_CAPACITY), "36.41 GB");
            EXPECT_EQ(d.itemText(avd_confirm_ids::IDC_MEMBER_COUNT), "3");
            EXPECT_EQ(d.itemText(avd_confirm_ids::IDC_NAME), "D10");
            EXPECT_EQ(d.itemText(avd_confirm_ids::IDC_MAX_CACHED), "32/32");
            EXPECT_EQ(d.itemText(avd_confirm_ids::IDC_SAVE_CONFIGURATION), "OFF");
            EXPECT_EQ(d.listBox(avd_confirm_ids::IDC_ACCESS_LIST).itemText(0), "ALL");
            EXPECT_EQ(d.listView(avd_confirm_ids::IDC_MEMBER_LIST).itemText(0, 0), "DISK20100");
            EXPECT_FALSE(d.findControl(avd_confirm_ids::IDC_PATH)->isVisible());  // no multibus failover
        })
        .back()
        .then([](ui::Dialog& d) {
            EXPECT_EQ(sheetOf(d).wizardButtons(), static_cast<unsigned>(ui::PSWIZB_BACK | ui::PSWIZB_NEXT));
        })
        .next()
        // Every later display inserts each member as the first row.
        .then(
            [](ui::Dialog& d) { EXPECT_EQ(d.listView(avd_confirm_ids::IDC_MEMBER_LIST).itemText(0, 0), "DISK60100"); })
        .cancel();
    run();
    EXPECT_EQ(sent(), Texts{});
}

TEST_F(AddVirtualDiskWizard, F1OnEachPageOpensItsHelpContext) {
    startNamed();
    wizard()
        .help()
        .next()
        .then(choose({"DISK20100", "DISK50100"}))
        .help()
        .next()
        .help()
        .next()
        .set(avd_options_ids::IDC_NAME, "D10")
        .help()
        .next()
        .help()
        .cancel();
    // The script above has not been played yet, so clearing here removes the entries of the
    // start-up and leaves just the help opened by the wizard. The vector below is in page order.
    ui::Transcript::clear();
    run();
    EXPECT_EQ(kxtest::helpContextsOpened(),
              (std::vector<int>{IDD_AVD_RAID_LEVEL, IDD_AVD_SELECT_DEVICES, IDD_AVD_CAPACITY, 152, 131}));
}

TEST_F(AddVirtualDiskWizard, CancelOnAnyPageSendsNothingAndTakesNoLock) {
    startNamed([](kxsim::Subsystem& s) { s.findDevice("DISK20100")->transportable = true; });
    // Each pass goes one page further before it cancels. With page at 3, the script picks two
    // disks, passes the capacity page, types the name and cancels on the options page.
    for (int page = 0; page < 5; ++page) {
        Step& step = wizard();
        if (page > 0) {
            step.next().then(choose({"DISK50100", "DISK60100"}));
            // The transportable disk is offered and prepared when asked: Yes, once.
            if (page == 1) step.then(choose({"DISK20100"}));
        }
        if (page > 1) step.next();
        if (page > 2) step.next().set(avd_options_ids::IDC_NAME, "D10");
        if (page > 3) step.next();
        step.then(onPage(page)).cancel();
        if (page == 1)
            user.box(ui::IDYES, "Device is currently set TRANSPORTABLE. It cannot be used to create a Virtual Disk.");
        run();
        // Preparing a disk is sent at once when the user agrees, not held back until Finish, and
        // without a lock request around it. So page 1 expects this one command and the other
        // passes expect none.
        const Texts expected = page == 1 ? Texts{"200|lab|set DISK20100 NOTRANSPORTABLE"} : Texts{};
        EXPECT_EQ(sent(), expected) << "cancel on page " << page;
        EXPECT_EQ(agent.lockHolder("lab"), 0);
    }
    // The preparation is not undone by the cancel.
    EXPECT_FALSE(state().findDevice("DISK20100")->transportable);
}

TEST_F(AddVirtualDiskWizard, AFreshDiskIsInitializedAndReadAgainWhenTheUserAgrees) {
    startNamed([](kxsim::Subsystem& s) { s.findDevice("DISK20100")->initialized = false; });
    // With no rows the helper stops after the count, since reading row 0 of an empty list would
    // mean nothing.
    auto selected = [](int rows) {
        return [rows](ui::Dialog& d) {
            ui::ListView& list = d.listView(CAvdSelectDevices::kSelectedList);
            ASSERT_EQ(list.itemCount(), rows);
            if (rows == 0) return;
            // The size columns show that the row was filled from the new scan: 35556389 blocks of
            // 512 bytes are 18204871168 bytes, shown as 18.20 GB.
            EXPECT_EQ(list.itemText(0, 6), "35556389");
            EXPECT_EQ(list.itemText(0, 3), "18.20 GB");
        };
    };
    // No: nothing is sent and the disk stays available.
    wizard().next().then(choose({"DISK20100"})).then(selected(0)).cancel();
    // Answering No leaves the disk without metadata in the emulated pair, which the second wizard
    // below depends on to be asked the same question.
    user.box(ui::IDNO, "DISK20100 currently has no metadata. It cannot be used to create a Virtual Disk.");
    run();
    EXPECT_EQ(sent(), Texts{});
    // Yes: initialized, the devices read again, and the row carries the new size.
    wizard().next().then(choose({"DISK20100"})).then(selected(1)).cancel();
    user.box(ui::IDYES, "currently has no metadata");
    run();
    EXPECT_EQ(sent(), Texts{"200|lab|initialize DISK20100"});
    EXPECT_TRUE(state().findDevice("DISK20100")->initialized);
}

TEST_F(AddVirtualDiskWizard, RefusalsShowTheirTextAndKeepThePage) {
    startNamed(addGroup);
    // The number is read from the running program, so the case follows the emulated pair's
    // setting. An empty or "disable" value would leave no LUN to conflict with, and the case would
    // prove nothing.
    const std::string lun = thisController("Controller_Virtual_Lun");
    ASSERT_FALSE(lun.empty() || lun == "disable") << "the emulated pair offers its Brindell LUN";
    const std::string options = "Add Virtual Disk Options", devices = "Add Virtual Disk Select Devices",
                      capacity = "Add Virtual Disk Capacity", title = profile().appTitle;
    const std::string valid = "  Please enter a valid Name (i.e.D0-D199).";
    // Brings the wizard to the options page, sets the name, applies the optional further change
    // and presses Next, the press under test. The change comes after the name, so a case can spoil
    // one field of an otherwise valid page.
    auto withOptions = [](std::function<void(Step&)> to, std::string name, std::function<void(Step&)> more = {}) {
        return [=](Step& s) {
            to(s);
            s.set(avd_options_ids::IDC_NAME, name);
            if (more) more(s);
            s.next();
        };
    };
    // A case built on raid0 or raid5 starts from a choice of disks that the earlier pages accept,
    // so the refusal can only come from the options page.
    const auto raid0 = toOptions(avd_raid_level_ids::IDC_STRIPED, {"DISK20100", "DISK50100"});
    const auto raid5 = toOptions(avd_raid_level_ids::IDC_STRIPED_PARITY, kThreeFree);
    auto named = [&](std::string name) { return withOptions(raid0, name); };
    // The flag tells the two kinds of capacity check apart. Letters and a second point are refused
    // while typing, so those cases press no Next; the limits are checked when Next is pressed.
    auto toCapacity = [](std::string typed, bool next) {
        return [=](Step& s) {
            s.next().then(choose({"DISK20100", "DISK50100"})).next().set(avd_capacity_ids::IDC_CAPACITY, typed);
            if (next) s.next();
        };
    };
    // The limits are tried just outside their range: 15 below the strip size minimum of 16, 2049
    // above the transfer limit of 2048, and 36409.75 one hundredth above the maximum shown. The
    // name "d3" is typed in lower case to show that a conflict is found whatever the case. Some
    // boxes carry the page's caption and others the program's title, so each case states its own.
    expectRefusals({
        {"D00", named("D00"), "The Name can not have any leading 0s (zeros)." + valid, options, 3},
        {"D01", named("D01"), "The Name can not have any leading 0s (zeros)." + valid, options, 3},
        {"D200", named("D200"), "Invalid virtual disk Name. Please enter a valid Name (i.e.D0-D199).", options, 3},
        {"DD1", named("DD1"), "Invalid character in Name." + valid, options, 3},
        {"a name in use", named("d3"),
         "Conflicting Name has been entered for virtual disk.  Please enter a Name that does not conflict with "
         "existing units.",
         options, 3},
        {"the Brindell LUN's number", named("D" + lun),
         "The virtual disk name you have chosen assigns the unit to the same LUN address as the Brindell LUN. Please "
         "choose another name.",
         options, 3},
        {"read cache off, writeback on",
         withOptions(raid0, "D10", [](Step& s) { s.uncheck(avd_options_ids::IDC_READ_CACHE); }),
         "Neither writeback nor readahead cache may be enabled when read cache is disabled.", options, 3},
        {"strip size 15", withOptions(raid0, "D10", [](Step& s) { s.set(avd_options_ids::IDC_STRIP_SIZE, "15"); }),
         "The strip size must be either 'DEFAULT' or between 16 and 32768 inclusive.", options, 3},
        {"strip size 64k", withOptions(raid0, "D10", [](Step& s) { s.set(avd_options_ids::IDC_STRIP_SIZE, "64k"); }),
         "The strip size must be either 'DEFAULT' or between 16 and 32768 inclusive.", options, 3},
        {"strip size 2048 for RAID 3/5",
         withOptions(raid5, "D10", [](Step& s) { s.set(avd_options_ids::IDC_STRIP_SIZE, "2048"); }),
         "The strip size must be either 'DEFAULT' or between 16 and 1024 inclusive.", options, 3},
        {"a write transfer limit of 2049",
         withOptions(raid0, "D10", [](Step& s) { s.set(avd_options_ids::IDC_MAX_WRITE_CACHED, "2049"); }),
         "Please enter an integer between 0 and 2048.", title, 3},
        {"0.5 MB", toCapacity("0.5", true), "Capacity must be greater or equal to 1MB.", capacity, 2},
        {"above the maximum", toCapacity("36409.75", true), "Capacity cannot be greater than selected amount.",
         capacity, 2},
        {"a letter", toCapacity("12a", false), "Please enter NUMERIC values only.", capacity, 2},
        {"a letter inside", toCapacity("1a2", false), "Please enter NUMERIC values only.", capacity, 2},
        {"two points", toCapacity("1.2.3", false), "Please enter NUMERIC values only.", capacity, 2},
        {"nothing chosen for RAID 1", [](Step& s) { s.click(avd_raid_level_ids::IDC_MIRRORED).next().next(); },
         "You must make at least 1 device selection or 1 device group selection.", title, 1, 0},
        {"two disks for RAID 3/5",
         [](Step& s) {
             // Two of the three disks RAID 3/5 needs are chosen, which is why the text asks for 1
             // more.
             s.click(avd_raid_level_ids::IDC_STRIPED_PARITY).next().then(choose({"DISK20100", "DISK50100"})).next();
         },
         "You must make at least 1 more device selection.", devices, 1},
        {"a second JBOD disk",
         [](Step& s) {
             // No Next follows, because the second disk is refused as soon as it is clicked.
             s.click(avd_raid_level_ids::IDC_INDIVIDUAL).next().then(choose({"DISK20100", "DISK50100"}));
         },
         "You must make only 1 device selection.", title, 1},
        {"a device group plus a disk", [](Step& s) { s.next().then(choose({"SX"})).then(choose({"DISK20100"})); },
         "You must select only 1 Free/Unassigned Partition, Available Device Group, or only available devices", title,
         1},
    });
    // 2048 is a strip size of RAID 0; "default" in any case is one of every level.
    for (const auto& [to, strip] : {std::pair{raid0, "2048"}, std::pair{raid5, "default"}}) {
        Step& step = wizard();
        // withOptions returns a function, which is called at once on the step. Reaching page 4
        // afterwards shows that Next accepted the strip size.
        withOptions(to, "D10", [strip](Step& s) { s.set(avd_options_ids::IDC_STRIP_SIZE, strip); })(step);
        step.then(onPage(4)).cancel();
        run();
    }
    EXPECT_EQ(sent(), Texts{});
}

TEST_F(AddVirtualDiskWizard, MultibusFailoverStartsWithoutHostsAndSendsThePreferredPathAndTheChosenHosts) {
    // Only with multibus failover does the wizard show the path choice and start with no host
    // selected, so this case cannot use the default subsystem.
    startNamed([](kxsim::Subsystem& s) { s.redundancy = kxsim::Redundancy::Multibus; });
    std::string host;
    Step& step = wizard();
    toOptions(avd_raid_level_ids::IDC_STRIPED, {"DISK20100", "DISK50100"})(step);
    step.then([&host](ui::Dialog& d) {
            EXPECT_EQ(d.button(avd_options_ids::IDC_ACCESS_NONE).checked(), 1);
            EXPECT_FALSE(d.listBox(avd_options_ids::IDC_ACCESS_LIST).isEnabled());
            EXPECT_EQ(d.listBox(avd_options_ids::IDC_ACCESS_LIST).selCount(), 0);
            EXPECT_TRUE(d.findControl(avd_options_ids::IDC_PATH_GROUP)->isVisible());
            EXPECT_EQ(d.button(avd_options_ids::IDC_PATH_NONE).checked(), 1);
            // The host's name is taken from the list itself, so the later checks do not depend on
            // the names the emulated pair gives its connections. Row 1 is the same row that is
            // picked below.
            host = d.listBox(avd_options_ids::IDC_ACCESS_LIST).itemText(1);
        })
        .set(avd_options_ids::IDC_NAME, "D10")
        .click(avd_options_ids::IDC_ACCESS_SELECTIVE)
        .pick(avd_options_ids::IDC_ACCESS_LIST, 1)
        .click(avd_options_ids::IDC_PATH_THIS)
        .next()
        .then([&host](ui::Dialog& d) {
            EXPECT_EQ(d.itemText(avd_confirm_ids::IDC_PATH), "Top Controller");
            ASSERT_EQ(d.listBox(avd_confirm_ids::IDC_ACCESS_LIST).count(), 1);
            EXPECT_EQ(d.listBox(avd_confirm_ids::IDC_ACCESS_LIST).itemText(0), host);
        })
        .finish();
    run();
    const Texts commands = sent();
    // The six are the lock, the stripeset, its initialization, the unit, its access and the
    // release. The count is asserted first because the lines below index into the list.
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_EQ(commands[3],
              "200|lab|add unit D10 DvGrpS0 WRITEBACK MAX_READ_CACHED_TRANSFER_SIZE=32 MAX_WRITE_CACHED_TRANSFER_SIZE=32 "
              "READAHEAD READ_CACHE NOWRITE_PROTECT preferred_path = this  disable_access_path=ALL ");
    // The unit is created with access disabled for all hosts, and this second command then opens
    // it to the chosen one. At no moment can a host that was not chosen reach the new unit.
    EXPECT_EQ(commands[4], "200|lab|set unit D10  enable_access_path=(" + host + ") ");
    const kxsim::Subsystem s = state();
    ASSERT_TRUE(s.findUnit("D10"));
    EXPECT_EQ(s.findUnit("D10")->preferredPath, 0);
    EXPECT_EQ(s.findUnit("D10")->access, host);
}

TEST_F(AddVirtualDiskWizard, AnotherLevelAfterGoingBackEmptiesTheListsAndTheSameLevelKeepsThem) {
    startNamed();
    auto selected = [](int rows) {
        return [rows](ui::Dialog& d) { EXPECT_EQ(d.listView(CAvdSelectDevices::kSelectedList).itemCount(), rows); };
    };
    // Goes back to the first page twice. The first time the level is left alone and both disks are
    // still selected; the second time RAID 1 is chosen and the list is empty. DISK20100 can then
    // be picked again, so emptying the list also returns its disks to the available ones.
    wizard()
        .next()
        .then(choose({"DISK20100", "DISK50100"}))
        .next()
        .expect(avd_capacity_ids::IDC_RAID_LEVEL, "0 (striped device)")
        .back()
        .back()
        .then([](ui::Dialog& d) { EXPECT_EQ(sheetOf(d).wizardButtons(), static_cast<unsigned>(ui::PSWIZB_NEXT)); })
        .next()
        .then(selected(2))
        .back()
        .click(avd_raid_level_ids::IDC_MIRRORED)
        .next()
        .then(selected(0))
        .expect(avd_select_devices_ids::IDC_RULE, "Select at least 1 devices to make RAID 1 virtual disk.")
        .then(choose({"DISK20100"}))
        .next()
        .expect(avd_capacity_ids::IDC_RAID_LEVEL, "1 (mirrored device)")
        .cancel();
    run();
    EXPECT_EQ(sent(), Texts{});
}

// What the run sends for a kind of storage, and the unit the emulated controller then has.
struct RunCase {
    // Also becomes the name of the generated test, so it may hold only letters, digits and
    // underscores and must differ from the other cases.
    std::string what;
    std::function<void(kxsim::Subsystem&)> change;
    std::function<void(Step&)> drive;
    // Holds the commands between the lock and its release; the test adds those two itself.
    Texts commands;
    // The container's name as the emulated controller keeps it, in upper case: DvGrpS0 is sent and
    // DVGRPS0 is stored.
    std::string container;
    // 0 stands for a unit on the whole container, without a partition.
    int partition;
    kxsim::Blocks blocks;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name, where it would
// otherwise dump the bytes of the structure.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.what; }

// Must stay above the table, as must kUnitSwitches: objects in one source file are initialized in
// the order they are defined, and the table joins both strings while it is being built.
const std::string kAddUnit = "200|lab|add unit D10 ";

// Commands are compared as whole strings, so double and trailing spaces in them count. An empty
// change leaves the default subsystem as it is.
const RunCase kRunCases[] = {
    {"FreeSpaceOfThePartitionedRaidset",
     {},
     [](Step& s) {
         // Free space may be taken in part, so the capacity can be typed. Left at its maximum it
         // is the full 31112778 blocks, or 15929742336 bytes, shown as 15929.74 MB. The partition
         // is created first, and the unit then names its number, 3.
         s.click(avd_raid_level_ids::IDC_STRIPED_PARITY)
             .next()
             .then(choose({"R1"}, "(Free Space)"))
             .next()
             .then(editable(true))
             .expect(avd_capacity_ids::IDC_MAXIMUM, "15929.74")
             .next();
     },
     {"200|lab|create_partition R1 blocks=31112778", kAddUnit + "R1 partition=3 " + kUnitSwitches},
     "R1",
     3,
     31112778},
    {"AnUnassignedPartitionNamesItsNumber",
     [](kxsim::Subsystem& s) { std::erase_if(s.units, [](const kxsim::Unit& u) { return u.name == "D4"; }); },
     [](Step& s) {
         // Removing unit D4 frees its partition of R1, which then appears as unassigned. The
         // partition's size is already fixed, so the capacity is read-only and no create_partition
         // is sent.
         s.click(avd_raid_level_ids::IDC_STRIPED_PARITY)
             .next()
             .then(choose({"R1"}, "(Unassigned)"))
             .next()
             .then(editable(false))
             .next();
     },
     {kAddUnit + "R1 partition=2 " + kUnitSwitches},
     "R1",
     2,
     20000000},
    {"Raid01OnThreeDisksIsTwoMirrorsetsWide",
     {},
     [](Step& s) {
         // Three disks make two mirrorsets, the second with one member. The stripeset over them
         // holds two disks' worth: 2 x 35556389 = 71112778 blocks.
         s.click(avd_raid_level_ids::IDC_STRIPED_MIRRORED)
             .next()
             .then(choose(kThreeFree))
             .next()
             .expect(avd_capacity_ids::IDC_MAXIMUM, "36409.74")
             .next();
     },
     {"200|lab|add mirrorset mirr_0 DISK20100 DISK50100  policy=BEST_PERFORMANCE copy=NORMAL read_source=LEAST_BUSY",
      "200|lab|add mirrorset mirr_1 DISK60100  policy=BEST_PERFORMANCE copy=NORMAL read_source=LEAST_BUSY",
      "200|lab|add stripeset DvGrpSM0 mirr_0 mirr_1 ",
      "200|lab|initialize DvGrpSM0 chunksize=DEFAULT NOSAVE_CONFIGURATION", kAddUnit + "DvGrpSM0 " + kUnitSwitches},
     "DVGRPSM0",
     0,
     71112778},
    {"TheMaximumTypedAsShownTakesItAll",
     {},
     [](Step& s) {
         // The shown figure is rounded: 36409.74 MB is about 71112773 blocks, a few short of the
         // real 71112778. Typing it must still mean the whole container, with no partition made
         // for the sake of the rounding.
         s.next()
             .then(choose({"DISK20100", "DISK50100"}))
             .next()
             .set(avd_capacity_ids::IDC_CAPACITY, "36409.74")
             .next();
     },
     {"200|lab|add st DvGrpS0 DISK20100 DISK50100 ",
      "200|lab|initialize DvGrpS0 chunksize=DEFAULT NOSAVE_CONFIGURATION", kAddUnit + "DvGrpS0 " + kUnitSwitches},
     "DVGRPS0",
     0,
     71112778},
    {"ASmallerCapacityOnNewDisksIsPartitionOne",
     {},
     [](Step& s) {
         // 1000 MB is 1000000000 bytes, exactly 1953125 blocks of 512. As this is less than the
         // container holds, a partition is created after the initialization and the unit is put on
         // it.
         s.next().then(choose({"DISK20100", "DISK50100"})).next().set(avd_capacity_ids::IDC_CAPACITY, "1000").next();
     },
     {"200|lab|add st DvGrpS0 DISK20100 DISK50100 ",
      "200|lab|initialize DvGrpS0 chunksize=DEFAULT NOSAVE_CONFIGURATION",
      "200|lab|create_partition DvGrpS0 blocks=1953125", kAddUnit + "DvGrpS0 partition=1 " + kUnitSwitches},
     "DVGRPS0",
     1,
     1953125},
    {"JbodIsTheDiskItself",
     {},
     [](Step& s) { s.click(avd_raid_level_ids::IDC_INDIVIDUAL).next().then(choose({"DISK20100"})).next().next(); },
     {"200|lab|initialize DISK20100 NOSAVE_CONFIGURATION", kAddUnit + "DISK20100 " + kUnitSwitches},
     "DISK20100",
     0,
     35556389},
    {"AnAvailableGroupGetsOnlyTheUnit",
     addGroup,
     [](Step& s) { s.next().then(choose({"SX"}, "(Available)")).next().then(editable(false)).next(); },
     {kAddUnit + "SX " + kUnitSwitches},
     "SX",
     0,
     142265918},
    // Three disks of two thousand million blocks: past 32 bits, shown and made whole.
    {"BlockCountsPastThirtyTwoBits",
     [](kxsim::Subsystem& s) {
         // Each disk still fits in 32 bits, but the sum does not: 6000000000 is above 4294967295.
         // An overflow in the adding would show in the capacity, or in a partition that should not
         // be there.
         for (const char* d : {"DISK20100", "DISK50100", "DISK60100"}) s.findDevice(d)->blocks = 2000000000;
     },
     [](Step& s) {
         // 6000000000 blocks of 512 bytes are 3072000000000 bytes, shown as 3072000.00 MB.
         s.next().then(choose(kThreeFree)).next().expect(avd_capacity_ids::IDC_MAXIMUM, "3072000.00").next();
     },
     {"200|lab|add st DvGrpS0 DISK20100 DISK50100 DISK60100 ",
      "200|lab|initialize DvGrpS0 chunksize=DEFAULT NOSAVE_CONFIGURATION", kAddUnit + "DvGrpS0 " + kUnitSwitches},
     "DVGRPS0",
     0,
     6000000000},
};

class AddVirtualDiskRun : public AddVirtualDiskWizard, public ::testing::WithParamInterface<RunCase> {};

// Plays one row of the table to Finish, then compares three things: the requests the agent
// recorded, the unit in the emulated controller, and the program's own list.
TEST_P(AddVirtualDiskRun, SendsTheStorageAndTheUnitUnderOneLockAfterFinish) {
    const RunCase& c = GetParam();
    startNamed(c.change);
    finish(c.drive);
    // The lock and its release must be the first and last requests, with each storage and unit
    // command between them.
    Texts expected = {"201|lab|"};
    expected.insert(expected.end(), c.commands.begin(), c.commands.end());
    expected.push_back("202|lab|");
    EXPECT_EQ(sent(), expected);
    // The snapshot is kept in a variable because d10 points into it; calling findUnit on the
    // temporary would leave the pointer dangling.
    const kxsim::Subsystem s = state();
    const kxsim::Unit* d10 = s.findUnit("D10");
    ASSERT_TRUE(d10);
    EXPECT_EQ(d10->uses, c.container);
    EXPECT_EQ(d10->partition, c.partition);
    EXPECT_EQ(s.unitBlocks(*d10), c.blocks);
    // The view must list the new unit by the time the wizard command returns, with no refresh
    // asked for by the test.
    EXPECT_GE(view->VirtualDiskList().findItem("D10"), 0);
}

INSTANTIATE_TEST_SUITE_P(Storage, AddVirtualDiskRun, ::testing::ValuesIn(kRunCases),
                         [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.what; });

}  // namespace
