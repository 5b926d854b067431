// KxbWindow's device and virtual disk sheets against the emulated KXB37 pair, opened as the
// main view opens them (Properties on a device cell, a double click on a virtual disk row),
// over the serial line, the drive letter and the small agent: what their pages show, what
// they send (read back from the commands the pair received), what the pair holds afterwards
// and what the rescanned model shows.
#include <atomic>
#include <cctype>
#include <functional>

#include "platform/ui/controls.h"
#include "platform/ui/list_controls.h"
#include "platform/ui/list_view.h"
#include "tests/window/classic/program_fixture.h"
#include "window/classic/ids/vd_general_ids.h"
#include "window/classic/ids/vd_settings_ids.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/pd_general_ids.h"
#include "window/ui/ids/pd_member_ids.h"
#include "window/ui/virtual_disk_sheet.h"

namespace ui = platform::ui;
using Texts = std::vector<std::string>;

namespace {

namespace pd = kxwin::pd_general_ids;
namespace vs = classic::vd_settings_ids;
namespace vg = classic::vd_general_ids;

enum class Way { Serial, DriveLetter, Agent };

std::string nameOf(Way way) {
    switch (way) {
    case Way::Serial: return "serial";
    case Way::DriveLetter: return "drive letter";
    case Way::Agent: return "agent";
    }
    return "";
}

class KxbSheets : public kxtest::KxbProgram {
protected:
    // The pair holds the built-in subsystem after `change`; the program connects the way asked.
    void startOver(Way way, const std::function<void(kxsim::Subsystem&)>& change = {}) {
        kxsim::Subsystem s = kxsim::defaultKxb37Subsystem();
        if (change) change(s);
        pair = std::make_shared<kxsim::ControllerPair>(s);
        switch (way) {
        case Way::Serial: startSerial(); break;
        case Way::Agent:
            startNetwork();
            pair->clearCommands();
            break;
        case Way::DriveLetter: startDriveLetter(); break;
        }
    }
    // What the pair receives of the commands sent: the agent hands them on in lower case.
    static Texts arriving(Way way, Texts commands) {
        if (way == Way::Agent)
            for (std::string& c : commands)
                for (char& ch : c) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        return commands;
    }
    // Through the agent the first change asks for the password.
    void passwordIfAgent(Way way) {
        if (way == Way::Agent) givePassword();
    }
    // A right click on the device cell, whose context menu the script answers.
    void rightClickDevice(int port, int target) {
        ASSERT_TRUE(view()->PhysicalView()->userRightClick(platform::viewctl::deviceCell(port - 1, target)));
    }
    // A double click on the device cell.
    void doubleClickDevice(int port, int target) {
        ASSERT_TRUE(view()->PhysicalView()->userDoubleClick(platform::viewctl::deviceCell(port - 1, target)));
    }
    // A double click on the virtual disk's row.
    void openVirtualDisk(const std::string& unit) {
        ui::ListView& list = view()->VirtualDiskList();
        for (int row = 0; row < list.itemCount(); ++row)
            if (list.itemText(row, 0) == unit) {
                ASSERT_TRUE(list.userDoubleClick(row));
                return;
            }
        FAIL() << unit << " has no row";
    }
    kxwin::CSubsystemModel& model() { return frame()->m_session->GetModel(); }
    kxwin::CDeviceRecord& device(const std::string& name) {
        const int d = frame()->GetHelper().FindDevice(name);
        EXPECT_GE(d, 0) << name;
        return model().devices[static_cast<std::size_t>(std::max(d, 0))];
    }
    std::vector<std::string> items(ui::Dialog& d, int id) {
        std::vector<std::string> out;
        ui::ComboBox& list = d.combo(id);
        for (int i = 0; i < list.count(); ++i) out.push_back(list.itemText(i));
        return out;
    }
};

// ---------------------------------------------------------------- device sheet

// DISK50100 (free) runs at 10 MHz: "5 MHz" sends the rate with its unit, the pair takes it
// and the rescanned model holds it; the family 37 is offered no "20 MHz".
TEST_F(KxbSheets, FiveMegahertzOnADeviceAtTenIsSentOverEveryWay) {
    for (Way way : {Way::Serial, Way::DriveLetter, Way::Agent}) {
        SCOPED_TRACE(nameOf(way));
        startOver(way, [](kxsim::Subsystem& s) { s.findDevice("DISK50100")->transferRate = "10"; });
        ASSERT_EQ(device("DISK50100").Get("Device_Transfer"), "10");
        user.menu(kxwin::ID_CONTEXT_PROPERTIES);
        user.dialog("Properties for Physical Device DISK50100")
            .then([&](ui::Dialog& d) {
                EXPECT_EQ(items(d, pd::IDC_TRANSFER_RATE), (Texts{"10 MHz", "5 MHz", "asynchronous"}));
                EXPECT_EQ(d.combo(pd::IDC_TRANSFER_RATE).itemText(d.combo(pd::IDC_TRANSFER_RATE).curSel()), "10 MHz");
                EXPECT_EQ(d.itemText(pd::IDC_STATE), "Good") << d.picture();
                EXPECT_TRUE(d.findControl(pd::IDC_TRANSPORTABLE)->isEnabled());
            })
            .select(pd::IDC_TRANSFER_RATE, "5 MHz")
            .ok();
        passwordIfAgent(way);
        rightClickDevice(5, 1);
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        EXPECT_EQ(changesSent(), arriving(way, {"Set DISK50100 transfer_rate_requested=5MHZ"}));
        EXPECT_EQ(scans(), 1);
        EXPECT_EQ(pair->snapshot().findDevice("DISK50100")->transferRate, "5");
        EXPECT_EQ(device("DISK50100").Get("Device_Transfer"), "5");
        EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
        endProgram();
    }
}

// A device's switch line without its second mark leaves the value, and the page shows what
// the model holds: through an agent that hands on the pair's device reply with one text of
// it changed, the user refreshing the view before each look.
TEST_F(KxbSheets, ASwitchLineWithoutItsSecondMarkLeavesItsValueUnshown) {
    const struct Case {
        const char* name;
        const char* from;  // empty: the reply as the pair gives it
        const char* to;
        const char* rate;  // the selected rate, empty for none
        const char* capacity;
    } cases[] = {
        {"as the pair gives it", "", "", "10 MHz", "632.10 MB"},
        {"rate without MHZ", "= 10MHZ (synchronous 10.00 MHZ negotiated)", "= 10", "", "632.10 MB"},
        {"size without blocks", "Size: 1234567 blocks", "Size: 1234567", "10 MHz", "0.00 Bytes"},
    };
    std::atomic<const Case*> now{&cases[0]};  // read on the agent's thread
    agent.onCommand = [this, &now](const std::string&, const std::string& command) {
        std::string reply = pair->execute(0, command).value_or("");
        const Case& c = *now.load();
        const std::size_t at = *c.from ? reply.find(c.from) : std::string::npos;
        if (command == "sho device full" && at != std::string::npos)
            reply.replace(at, std::string_view(c.from).size(), c.to);
        return reply;
    };
    startOver(Way::Agent, [](kxsim::Subsystem& s) {
        s.findDevice("DISK50100")->transferRate = "10";
        s.findDevice("DISK50100")->blocks = 1234567;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        now = &c;
        ASSERT_TRUE(frame()->userCommand(kxwin::ID_VIEW_REFRESH));
        user.menu(kxwin::ID_CONTEXT_PROPERTIES);
        user.dialog("Properties for Physical Device DISK50100")
            .then([&](ui::Dialog& d) {
                ui::ComboBox& rate = d.combo(pd::IDC_TRANSFER_RATE);
                EXPECT_EQ(rate.curSel() < 0 ? "" : rate.itemText(rate.curSel()), c.rate);
                EXPECT_EQ(d.itemText(pd::IDC_CAPACITY), c.capacity);
            })
            .cancel();
        rightClickDevice(5, 1);
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    }
    EXPECT_TRUE(changesSent().empty());
}

// The rate the device has and an unchanged box send nothing; the family 48 is offered
// "20 MHz"; transportability of a used device cannot be changed.
TEST_F(KxbSheets, AnUnchangedPageSendsNothingAndFamily48OffersTwentyMegahertz) {
    startOver(Way::Serial, makeFamily48);
    ASSERT_EQ(model().ThisController()->Get("Controller_Family"), "48");
    user.menu(kxwin::ID_CONTEXT_PROPERTIES);
    user.dialog("Properties for Physical Device DISK10100")
        .then([&](ui::Dialog& d) {
            EXPECT_EQ(items(d, pd::IDC_TRANSFER_RATE), (Texts{"20 MHz", "10 MHz", "5 MHz", "asynchronous"}));
            EXPECT_FALSE(d.findControl(pd::IDC_TRANSPORTABLE)->isEnabled());
        })
        .select(pd::IDC_TRANSFER_RATE, "20 MHz")
        .ok();
    rightClickDevice(1, 1);
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(changesSent(), Texts{});
    EXPECT_EQ(scans(), 0);
}

// Transportability of the free DISK50100 goes on by itself; the rate box left as it is sends
// no rate.
TEST_F(KxbSheets, TransportabilityOfAFreeDeviceIsSent) {
    startOver(Way::Serial);
    user.dialog("Properties for Physical Device DISK50100").check(pd::IDC_TRANSPORTABLE).ok();
    doubleClickDevice(5, 1);
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(changesSent(), Texts{"Set DISK50100 transportable"});
    EXPECT_TRUE(pair->snapshot().findDevice("DISK50100")->transportable);
    EXPECT_EQ(device("DISK50100").Get("Device_Transportable"), "enable");
}

// A controller that answers the page's command with an error: the refusal is shown, nothing
// is rescanned, the model keeps the device's rate and the page shows it again (Apply keeps
// the sheet open; its second look still offers the old rate).
TEST_F(KxbSheets, AnErrorReplyToTheDeviceCommandIsAFailure) {
    startOver(Way::Serial, [](kxsim::Subsystem& s) {
        s.findDevice("DISK50100")->transferRate = "10";
        s.controllers[0].faults.refusedCommand = "set disk";
    });
    user.menu(kxwin::ID_CONTEXT_PROPERTIES);
    user.dialog("Properties for Physical Device DISK50100")
        .select(pd::IDC_TRANSFER_RATE, "5 MHz")
        .apply()
        .then([](ui::Dialog& d) {
            ui::ComboBox& rate = d.combo(pd::IDC_TRANSFER_RATE);
            EXPECT_EQ(rate.itemText(rate.curSel()), "10 MHz");
            EXPECT_EQ(rate.count(), 3);
        })
        .cancel();
    user.box(ui::IDOK, "Command refused");
    rightClickDevice(5, 1);
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(changesSent(), Texts{"Set DISK50100 transfer_rate_requested=5MHZ"});
    ASSERT_FALSE(boxes().empty());
    EXPECT_EQ(boxes().back().title, "Controller Settings");
    EXPECT_EQ(scans(), 0);
    EXPECT_EQ(device("DISK50100").Get("Device_Transfer"), "10");
    EXPECT_EQ(pair->snapshot().findDevice("DISK50100")->transferRate, "10");
}

// An empty slot: "Unknown device." and no sheet.
TEST_F(KxbSheets, AnEmptySlotIsAnUnknownDevice) {
    startOver(Way::Serial);
    user.box(ui::IDOK, "Unknown device.");
    frame()->GetHelper().ShowDeviceProperties(3, 5);
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "Physical Device Properties");
}

// The states but a failed one read as the device's status: the spare and the free device
// too; a failed one reads "bad" through the generation's table.
TEST_F(KxbSheets, TheGeneralPageNamesTheStateByTheDeviceStatus) {
    startOver(Way::Serial);
    const struct {
        int port, target;
        const char* name;
        int image;
    } cases[] = {{4, 1, "DISK40100", 4}, {5, 1, "DISK50100", 3}, {1, 0, "DISK10000", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string status = frame()->GetHelper().DisplayState(device(c.name).Get("Device_Status"));
        user.dialog(std::string("Properties for Physical Device ") + c.name)
            .then([&](ui::Dialog& d) {
                EXPECT_EQ(d.itemText(pd::IDC_STATE), status);
                EXPECT_EQ(d.label(pd::IDC_ICON).iconIndex(), c.image);
            })
            .cancel();
        doubleClickDevice(c.port, c.target);
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    }
}

// The Membership rows of a raidset's member take their pictures six to a state of the
// virtual-disk lists: R1 read back as reduced (as a configuration file can hold it) gives
// raidset (4) + 6 x reduced (1) for both its units and its free partition, which is not
// counted.
TEST_F(KxbSheets, MembershipPicturesAreKindPlusSixTimesState) {
    startOver(Way::Serial);
    const int r1 = frame()->GetHelper().FindSet("R1");
    ASSERT_GE(r1, 0);
    model().storageSets[static_cast<std::size_t>(r1)].Set("Set_Status", "reduced");
    Texts names;
    std::vector<int> images;
    std::string caption;
    user.menu(kxwin::ID_CONTEXT_PROPERTIES);
    user.dialog("Properties for Physical Device DISK10100")
        .page(1)
        .then([&](ui::Dialog& d) {
            ui::ListView& list = d.listView(kxwin::pd_member_ids::IDC_LIST);
            for (int row = 0; row < list.itemCount(); ++row) {
                names.push_back(list.itemText(row, 0));
                images.push_back(list.itemImage(row));
            }
            caption = d.itemText(kxwin::pd_member_ids::IDC_CAPTION);
        })
        .cancel();
    rightClickDevice(1, 1);
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(names, (Texts{"D1", "D10", "free"}));
    EXPECT_EQ(images, (std::vector<int>{10, 10, 10}));
    EXPECT_EQ(caption, "Member of (2) Virtual Disks:");
}

// ---------------------------------------------------------------- virtual disk sheet

// The maximum cached transfer of D0: 0 and 1025 are refused with the page kept, 1024 is
// sent, after the cycles of D0's member mirrorsets that every apply of a RAID 0+1 makes;
// over each way.
TEST_F(KxbSheets, MaximumCachedTransferZeroAndOverTenTwentyFourAreRefused) {
    const std::string range = "The maximum cached transfer value must be between 1 and 1024.";
    for (Way way : {Way::Serial, Way::DriveLetter, Way::Agent}) {
        SCOPED_TRACE(nameOf(way));
        startOver(way);
        for (const char* refused : {"0", "1025"}) {
            user.dialog("Properties for Virtual Disk D0").page(1).set(vs::IDC_MAX_TRANSFER, refused).ok().cancel();
            if (std::string(refused) == "0") passwordIfAgent(way);
            user.box(ui::IDOK, range);
            openVirtualDisk("D0");
            EXPECT_TRUE(user.done()) << refused << user.pending() << ui::Transcript::text();
            EXPECT_EQ(ui::Transcript::lastBox()->title, "Virtual Disk Settings");
        }
        EXPECT_EQ(changesSent(), Texts{});
        user.dialog("Properties for Virtual Disk D0").page(1).set(vs::IDC_MAX_TRANSFER, "1024").ok();
        openVirtualDisk("D0");
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        EXPECT_EQ(changesSent(), arriving(way, {"set MIRR_0 norun", "set MIRR_0 run", "set MIRR_1 norun", "set MIRR_1 run",
                                                "set D0 maximum_cached_transfer=1024"}));
        EXPECT_EQ(pair->snapshot().findUnit("D0")->maxCached, "1024");
        const int d0 = frame()->GetHelper().FindUnit("D0");
        ASSERT_GE(d0, 0);
        EXPECT_EQ(model().units[static_cast<std::size_t>(d0)].Get("Unit_Cache_Transfer"), "1024");
        endProgram();
    }
}

// Through the agent an hour after the password was given, the apply asks again; refused,
// nothing is sent and the page shows the model's values again.
TEST_F(KxbSheets, ARefusedApplyRefillsThePage) {
    kxtest::ManualClockScope clock;
    startOver(Way::Agent);
    std::string shown;
    user.dialog("Properties for Virtual Disk D0")
        .page(1)
        .set(vs::IDC_MAX_TRANSFER, "64")
        .then([&](ui::Dialog&) { clock.clock().advance(61 * 60 * 1000); })
        .apply()
        .then([&](ui::Dialog& d) { shown = d.itemText(vs::IDC_MAX_TRANSFER); })
        .cancel();
    givePassword();
    user.dialog(kxwin::IDD_SECURITY_CHECK).cancel();
    openVirtualDisk("D0");
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(shown, "32");
    EXPECT_EQ(changesSent(), Texts{});
}

// D0 on the striped mirrorsets S0: a chunk size of 1 is refused; 64 answered No puts S0's
// chunk size back in the edit and the write-back change still goes.
TEST_F(KxbSheets, ChunkSizeAnsweredNoIsRestoredAndTheRestApplied) {
    startOver(Way::Serial);
    const int s0 = frame()->GetHelper().FindSet("S0");
    ASSERT_GE(s0, 0);
    const std::string chunk = model().storageSets[static_cast<std::size_t>(s0)].Get("Set_Chunksize");
    ASSERT_FALSE(chunk.empty());
    user.dialog("Properties for Virtual Disk D0").page(1).set(vs::IDC_CHUNK_SIZE, "1").ok().cancel();
    user.box(ui::IDOK, "The chunksize must be greater than 1.");
    openVirtualDisk("D0");
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(changesSent(), Texts{});

    std::string shown;
    user.dialog("Properties for Virtual Disk D0")
        .page(1)
        .set(vs::IDC_CHUNK_SIZE, "64")
        .uncheck(vs::IDC_WRITEBACK)
        .apply()
        .then([&](ui::Dialog& d) { shown = d.itemText(vs::IDC_CHUNK_SIZE); })
        .cancel();
    user.box(ui::IDNO, "If you change chunksize you will lose any data on your virtual disk!");
    openVirtualDisk("D0");
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(shown, chunk);
    // D0 is a RAID 0+1: the apply cycles its member mirrorsets as well.
    EXPECT_EQ(changesSent(), (Texts{"set D0 nowriteback_cache", "set MIRR_0 norun", "set MIRR_0 run", "set MIRR_1 norun",
                                    "set MIRR_1 run"}));
    EXPECT_FALSE(pair->snapshot().findUnit("D0")->writeback);
    EXPECT_EQ(scans(), 1);
}

// The Settings page of the family 37: no host access ID; D1 on a partition of the raidset
// R1 shows its chunk size disabled with the reconstruction and replacement lists, D0 (a
// raid10) the copy policy and read sources but no member devices, D2 on a device nothing
// beyond its caches.
TEST_F(KxbSheets, TheSettingsPageShowsWhatTheSetTakes) {
    startOver(Way::Serial);
    struct Case {
        std::string unit;
        bool chunk, chunkEnabled, reconstruct, policy, copy, readSource;
        Texts sources;
    } cases[] = {
        {"D1", true, false, true, true, false, false, {}},
        {"D0", true, true, false, true, true, true, {"Least Busy", "Round Robin"}},
        {"D2", false, false, false, false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        user.dialog("Properties for Virtual Disk " + c.unit)
            .page(1)
            .then([&](ui::Dialog& d) {
                auto shown = [&](int id) { return d.findControl(id)->isVisible(); };
                EXPECT_FALSE(shown(vs::IDC_ACCESS_ID));
                EXPECT_FALSE(shown(vs::IDC_ACCESS_ID_LABEL));
                EXPECT_EQ(shown(vs::IDC_CHUNK_SIZE), c.chunk);
                if (c.chunk) {
                    EXPECT_EQ(d.findControl(vs::IDC_CHUNK_SIZE)->isEnabled(), c.chunkEnabled);
                }
                EXPECT_EQ(shown(vs::IDC_RECONSTRUCTION_RATE), c.reconstruct);
                EXPECT_EQ(shown(vs::IDC_REPLACEMENT_POLICY), c.policy);
                EXPECT_EQ(shown(vs::IDC_COPY_POLICY), c.copy);
                EXPECT_EQ(shown(vs::IDC_READ_SOURCE), c.readSource);
                if (c.readSource) {
                    EXPECT_EQ(items(d, vs::IDC_READ_SOURCE), c.sources);
                }
                EXPECT_TRUE(shown(vs::IDC_WRITEBACK));
            })
            .cancel();
        openVirtualDisk(c.unit);
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    }
}

// The General page: the unit's name twice, the set, its level and the controller; a unit
// whose device the model lacks (its state cannot be judged) shows no picture.
TEST_F(KxbSheets, TheGeneralPageAndAUnitOfUnknownStateWithoutPicture) {
    startOver(Way::Serial);
    user.dialog("Properties for Virtual Disk D1")
        .then([](ui::Dialog& d) {
            EXPECT_EQ(d.itemText(vg::IDC_NAME), "D1");
            EXPECT_EQ(d.itemText(vg::IDC_UNIT_NAME), "D1");
            EXPECT_EQ(d.itemText(vg::IDC_DEVICE_GROUP), "R1");
            EXPECT_FALSE(d.findControl(vg::IDC_LUN)->isVisible());
            EXPECT_EQ(d.itemText(vg::IDC_LUN), "");
            EXPECT_NE(d.label(vg::IDC_ICON).iconList(), nullptr);
            EXPECT_GE(d.label(vg::IDC_ICON).iconIndex(), 0);
        })
        .cancel();
    openVirtualDisk("D1");
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();

    const int d3 = frame()->GetHelper().FindUnit("D3");
    ASSERT_GE(d3, 0);
    model().units[static_cast<std::size_t>(d3)].Set("Unit_UsedBy", "DISK99999");
    user.dialog("Properties for Virtual Disk D3")
        .then([](ui::Dialog& d) {
            EXPECT_EQ(d.label(vg::IDC_ICON).iconList(), nullptr) << d.picture();
            EXPECT_EQ(d.itemText(vg::IDC_DEVICE_GROUP), "None");
            EXPECT_EQ(d.itemText(vg::IDC_CONFIGURATION), "Not saved");
        })
        .cancel();
    frame()->GetHelper().ShowVirtualDiskProperties("D3");
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
}

// The General page's picture judges the set's state as the list's row does: a raidset
// "RECONSTRUCTING" is reconstructing on both.
TEST_F(KxbSheets, TheGeneralPagesPictureIsTheListRowsPicture) {
    const struct Case {
        const char* state;
        const char* text;
        int image;
    } cases[] = {
        {"NORMAL", "Good", 4},
        {"REDUCED", "Reduced", 10},
        {"RECONSTRUCTING", "Reconstructing", 16},
        {"INOPERATIVE", "Failed", 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        startOver(Way::Serial, [&](kxsim::Subsystem& s) { s.findSet("R1")->state = c.state; });
        ui::ListView& list = view()->VirtualDiskList();
        int row = -1;
        for (int r = 0; r < list.itemCount(); ++r)
            if (list.itemText(r, 0) == "D1") row = r;
        ASSERT_GE(row, 0);
        EXPECT_EQ(list.itemText(row, 1), c.text);
        EXPECT_EQ(list.itemImage(row), c.image);
        user.dialog("Properties for Virtual Disk D1")
            .then([&](ui::Dialog& d) { EXPECT_EQ(d.label(vg::IDC_ICON).iconIndex(), c.image); })
            .cancel();
        openVirtualDisk("D1");
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        endProgram();
    }
}

// The family 48 shows the host access ID; a new one is sent with the unit's other change.
TEST_F(KxbSheets, Family48SendsTheHostAccessId) {
    startOver(Way::Serial, [](kxsim::Subsystem& s) {
        makeFamily48(s);
        s.findUnit("D0")->accessId = "ALL";
    });
    user.dialog("Properties for Virtual Disk D0")
        .page(1)
        .then([](ui::Dialog& d) {
            EXPECT_TRUE(d.findControl(vs::IDC_ACCESS_ID)->isVisible());
            ui::ComboBox& access = d.combo(vs::IDC_ACCESS_ID);
            EXPECT_EQ(access.itemText(access.curSel()), "All");
            EXPECT_EQ(access.count(), 17);
        })
        .select(vs::IDC_ACCESS_ID, "3")
        .ok();
    openVirtualDisk("D0");
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    EXPECT_EQ(changesSent(), (Texts{"set MIRR_0 norun", "set MIRR_0 run", "set MIRR_1 norun", "set MIRR_1 run",
                                    "set D0 access_id=3"}));
    EXPECT_EQ(pair->snapshot().findUnit("D0")->accessId, "3");
}

// F1 in either sheet opens the window help file at the sheet's first page.
TEST_F(KxbSheets, HelpOpensTheWindowHelpAtTheFirstPage) {
    startOver(Way::Serial);
    const struct {
        const char* title;
        std::function<void()> open;
        int topic;
    } cases[] = {
        {"Properties for Physical Device DISK10000", [&] { doubleClickDevice(1, 0); }, kxwin::IDD_PD_GENERAL},
        {"Properties for Virtual Disk D1", [&] { openVirtualDisk("D1"); }, kxwin::IDD_VD_GENERAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ui::Transcript::clear();
        user.dialog(c.title).help().cancel();
        c.open();
        EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
        const auto helps = ui::Transcript::of(ui::EffectKind::Help);
        ASSERT_EQ(helps.size(), 1u);
        EXPECT_NE(helps[0].file.find("brkxm.hlp"), std::string::npos) << helps[0].file;
        EXPECT_EQ(helps[0].a, static_cast<int>(ui::HELP_CONTEXT));
        EXPECT_EQ(helps[0].b, c.topic);
    }
}

TEST_F(KxbSheets, AUnitNotInTheModelIsAnUnknownVirtualDisk) {
    startOver(Way::Serial);
    user.box(ui::IDOK, "Unknown Virtual Disk.");
    frame()->GetHelper().ShowVirtualDiskProperties("D77");
    EXPECT_TRUE(user.done()) << user.pending() << ui::Transcript::text();
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "Virtual Disk Properties");
}

}  // namespace
