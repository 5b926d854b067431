// A window program as an OLE server: a client starts it by creation, drives its document by
// dispatch id, the program reports to the manager object from its message loop, and ends when
// the client lets go of a window never shown. Also the embedded item and in-place activation
// as a container sees them.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "platform/ole/recording_object.h"
#include "platform/ole/registration.h"
#include "platform/ole/running_objects.h"
#include "platform/ole/server_document.h"
#include "platform/ole/client_item.h"
#include "platform/ui/effects.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/resources.h"
#include "tests/support/test_support.h"

namespace ole = platform::ole;
namespace ui = platform::ui;

namespace {
constexpr const char* kServerClsid = "{6A1F0C52-3B7D-4E21-9A0C-55D1C0DE0010}";
constexpr const char* kManagerClsid = "{6A1F0C52-3B7D-4E21-9A0C-55D1C0DE0001}";

bool processGone(pid_t pid) {
    for (int i = 0; i < 500; ++i) {
        if (kill(pid, 0) != 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
}  // namespace

TEST(AutomationServer, StartedByCreationDrivenByDispatchIdReportingToTheManager) {
    const std::string program = kxtest::builtProgram("tests/platform/ole/automation_server");
    ASSERT_EQ(ole::registerServer({"Test.Server.1", kServerClsid, "Test Server", program}), 0);
    ASSERT_EQ(ole::registerServer({"Zelt.MGR.1", kManagerClsid, "Manager", "/nonexistent", false}), 0);
    auto manager = std::make_shared<ole::RecordingObject>();
    unsigned cookie = 0;
    ASSERT_EQ(ole::RunningObjectTable::registerActive(kManagerClsid, manager, cookie), ole::S_OK);

    std::shared_ptr<ole::Dispatch> doc;
    ASSERT_EQ(ole::createInstanceByProgId("Test.Server.1", doc), ole::S_OK);
    ole::DispatchDriver d(doc);
    const auto pid = d.call(2, {});
    ASSERT_TRUE(pid.ok());
    EXPECT_NE(pid.value.asLong(), getpid());
    // The call returns at once; the work is done later from the program's message loop.
    auto r = d.call(1, {ole::Variant(2), ole::Variant("Tessaly for srv1, lab")});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value, ole::Variant(1));
    ASSERT_TRUE(manager->waitForCalls(1, 10'000));
    EXPECT_EQ(manager->transcript(), "1(\"srv1\", \"lab\", \"10000001000\")\n");

    // Letting go of a document whose window was never shown ends the server program.
    d.ReleaseDispatch();
    doc.reset();
    EXPECT_TRUE(processGone(pid.value.asLong()));
    ole::RunningObjectTable::revokeActive(cookie);
}

namespace {
class Item : public ole::ServerItem {
public:
    using ServerItem::ServerItem;
    bool OnGetExtent(int aspect, ui::Size& size) override {
        if (aspect != ole::DVASPECT_CONTENT) return ServerItem::OnGetExtent(aspect, size);
        size = {20000, 16000};
        return true;
    }
    bool OnDraw(ui::Canvas& c, ui::Size&) override {
        c.setMapMode(8);
        c.moveTo(0, 103);
        c.lineTo(2000, 103);
        return true;
    }
};
class Doc : public ole::ServerDocument {
public:
    std::unique_ptr<ole::ServerItem> OnGetEmbeddedItem() override { return std::make_unique<Item>(this); }
};
class IpFrame : public ui::InPlaceFrame {
public:
    IpFrame() { onCommand(32784, [] {}); }
    ui::ToolBar tools;
    bool OnCreateControlBars(ui::FrameWindow* container, ui::FrameWindow*) override {
        if (!tools.Create(container)) return false;
        tools.setOwner(this);
        return tools.LoadToolBar(4);
    }
};
}  // namespace

TEST(EmbeddingSite, ExtentPictureAndInPlaceActivationAreRecorded) {
    ui::Resources::addToolBar(4, {32784, 32801});
    ui::Menu inPlace;
    inPlace.popup("&View").item(32795, "&Refresh\tCtrl+R");
    ui::Resources::addMenu(4, inPlace);
    ui::DocTemplate t(128, [] { return std::make_unique<Doc>(); }, nullptr, [] { return std::make_unique<ui::View>(); });
    t.SetServerInfo(5, 4, [] { return std::make_unique<IpFrame>(); });
    ASSERT_NE(t.OpenDocumentFile(false), nullptr);
    auto* doc = dynamic_cast<Doc*>(t.document());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(ole::appLockCount(), 1);

    ole::EmbeddingSite site(*doc);
    ui::Size s;
    EXPECT_TRUE(site.extent(ole::DVASPECT_CONTENT, s));
    EXPECT_EQ(s, (ui::Size{20000, 16000}));
    EXPECT_FALSE(site.extent(ole::DVASPECT_ICON, s));
    EXPECT_EQ(site.picture(), "map mode 8\nline 0,103-2000,103 black\n");

    ui::FrameWindow container;
    container.setText("Manager");
    ui::InPlaceFrame* ip = site.activateInPlace(container);
    ASSERT_NE(ip, nullptr);
    ASSERT_NE(ip->menu(), nullptr);
    EXPECT_NE(ip->menu()->find(32795), nullptr);
    // The bar sits in the container's frame; its states come from the in-place frame.
    EXPECT_NE(container.picture().find("toolbar [32784] [32801-]"), std::string::npos) << container.picture();
    site.deactivate();
    std::string log;
    for (const auto& e : ui::Transcript::of(ui::EffectKind::InPlace)) log += e.text + "\n";
    EXPECT_EQ(log,
              "extent aspect 1 -> 20000 x 16000\n"
              "extent aspect 4 -> none of its own\n"
              "active in \"Manager\"\n"
              "deactivated\n");
}

namespace {

// A container's item that keeps the notices it gets.
class NoticeItem : public ole::ClientItem {
public:
    using ClientItem::ClientItem;
    void OnChange(ole::ItemNotice notice, unsigned long) override { notices.push_back(notice); }
    std::vector<ole::ItemNotice> notices;
};

bool visible(ole::ClientItem& item) {
    const auto r = ole::DispatchDriver(item.GetDispatch()).call(3, {});
    EXPECT_TRUE(r.ok()) << r.result;
    return r.value.asBool();
}

}  // namespace

TEST(ClientItem, AnEmbeddedObjectShowsAndHidesByVerbAndItsCloseIsNoticed) {
    const std::string program = kxtest::builtProgram("tests/platform/ole/automation_server");
    ASSERT_EQ(ole::registerServer({"Test.Server.1", kServerClsid, "Test Server", program}), 0);
    ui::Document container;
    NoticeItem item(&container);
    EXPECT_EQ(item.CreateNewItem("{6A1F0C52-3B7D-4E21-9A0C-55D1C0DE0099}"), ole::REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(item.isCreated());

    ASSERT_EQ(item.CreateNewItem(kServerClsid), ole::S_OK);
    const auto pid = ole::DispatchDriver(item.GetDispatch()).call(2, {});
    ASSERT_TRUE(pid.ok());
    EXPECT_NE(pid.value.asLong(), getpid());
    EXPECT_FALSE(visible(item));
    struct Step {
        int verb;
        ole::Result result;
        bool shown;
    } steps[] = {
        {ole::OLEIVERB_OPEN, ole::S_OK, true},    {ole::OLEIVERB_HIDE, ole::S_OK, false},
        {ole::OLEIVERB_SHOW, ole::S_OK, true},    {ole::OLEIVERB_HIDE, ole::S_OK, false},
        {ole::OLEIVERB_PRIMARY, ole::S_OK, true}, {7, ole::OLEOBJ_E_INVALIDVERB, true},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(item.DoVerb(s.verb), s.result) << s.verb;
        EXPECT_EQ(visible(item), s.shown) << s.verb;
    }
    EXPECT_TRUE(item.notices.empty());

    // The user closes the program's window: the program ends and the container hears of it on
    // its message loop, once. (The program may end before its answer to the call is out.)
    static_cast<void>(ole::DispatchDriver(item.GetDispatch()).call(4, {}));
    EXPECT_TRUE(processGone(pid.value.asLong()));
    auto& queue = ui::MessageQueue::instance();
    for (int i = 0; i < 200 && item.notices.empty(); ++i) queue.pumpOne(50);
    queue.pumpPending();
    EXPECT_EQ(item.notices, std::vector<ole::ItemNotice>{ole::ItemNotice::closed});
    EXPECT_TRUE(item.isClosed());
    EXPECT_EQ(item.DoVerb(ole::OLEIVERB_OPEN), ole::E_FAIL);
}

// Shown from a container's view, the object activates in place: the server shows its in-place
// frame, not its own; the container's item has its window in the view. Leaving in place hides
// it again; the item's close lets go of the object, which ends the program, and is noticed once.
TEST(ClientItem, InAViewTheObjectActivatesInPlaceAndItsCloseEndsTheServer) {
    const std::string program = kxtest::builtProgram("tests/platform/ole/automation_server");
    ASSERT_EQ(ole::registerServer({"Test.Server.1", kServerClsid, "Test Server", program}), 0);
    ui::Document container;
    ui::View view;
    container.AddView(&view);
    NoticeItem item(&container);
    ASSERT_EQ(item.CreateNewItem(kServerClsid), ole::S_OK);
    EXPECT_EQ(item.GetItemState(), ole::ItemState::loaded);
    const auto pid = ole::DispatchDriver(item.GetDispatch()).call(2, {});
    ASSERT_TRUE(pid.ok());
    auto inPlace = [&] {
        const auto r = ole::DispatchDriver(item.GetDispatch()).call(5, {});
        EXPECT_TRUE(r.ok()) << r.result;
        return r.value.asBool();
    };

    ASSERT_EQ(item.DoVerb(ole::OLEIVERB_SHOW, &view), ole::S_OK);
    EXPECT_EQ(item.GetItemState(), ole::ItemState::activeUI);
    EXPECT_EQ(ole::ClientItem::inPlaceActiveItem(&container, &view), &item);
    EXPECT_TRUE(inPlace());
    EXPECT_FALSE(visible(item));
    ASSERT_NE(item.GetInPlaceWindow(), nullptr);
    EXPECT_EQ(item.GetInPlaceWindow()->parent(), &view);

    item.Deactivate();
    EXPECT_EQ(item.GetItemState(), ole::ItemState::loaded);
    EXPECT_EQ(ole::ClientItem::inPlaceActiveItem(&container, &view), nullptr);
    EXPECT_FALSE(inPlace());
    EXPECT_FALSE(visible(item));
    EXPECT_EQ(item.GetInPlaceWindow(), nullptr);
    // Opened from in place, it leaves its place for its own window.
    ASSERT_EQ(item.DoVerb(ole::OLEIVERB_PRIMARY, &view), ole::S_OK);
    ASSERT_EQ(item.DoVerb(ole::OLEIVERB_OPEN), ole::S_OK);
    EXPECT_EQ(item.GetItemState(), ole::ItemState::open);
    EXPECT_FALSE(inPlace());
    EXPECT_TRUE(visible(item));
    ASSERT_EQ(item.DoVerb(ole::OLEIVERB_SHOW, &view), ole::S_OK);
    EXPECT_TRUE(inPlace());
    EXPECT_FALSE(visible(item));

    item.Close();
    EXPECT_EQ(item.GetItemState(), ole::ItemState::loaded);
    EXPECT_EQ(item.GetInPlaceWindow(), nullptr);
    EXPECT_TRUE(processGone(pid.value.asLong()));
    auto& queue = ui::MessageQueue::instance();
    for (int i = 0; i < 20; ++i) queue.pumpOne(10);
    EXPECT_EQ(item.notices, std::vector<ole::ItemNotice>{ole::ItemNotice::closed});
    container.RemoveView(&view);
}
