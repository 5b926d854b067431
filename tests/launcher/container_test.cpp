// KXRApplet's container view driven by the scripted user: Edit > Insert New Object lists the
// insertable classes of the class store, embeds the one chosen and shows it in place in the
// view (one item in place per frame); Esc closes it; a class whose server is missing shows
// string 102. The objects here come from this process and keep the verbs they get.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "launcher/kxrapplet_ids.h"
#include "platform/ole/client_item.h"
#include "platform/ole/insert_object_dialog.h"
#include "platform/ole/links_dialog.h"
#include "platform/ole/recording_object.h"
#include "platform/base/paths.h"
#include "platform/ole/registration.h"
#include "platform/ole/remote.h"
#include "platform/ole/running_objects.h"
#include "platform/ole/server_document.h"
#include "platform/registry/registry.h"
#include "platform/ui/message_queue.h"
#include "tests/launcher/launcher_fixture.h"
#include "window/kxr59/kxr59_profile.h"

namespace {

namespace ui = platform::ui;
namespace ole = platform::ole;
using kxrapplet::CKXRAppletCntrItem;
using kxrapplet::CKXRAppletView;
using ole::ItemState;

constexpr const char* kWindowClsid = "{7B2E0000-0000-4000-8000-0000000000E1}";
constexpr const char* kWindowType = "Quillane KXR Window";
const ui::Rect kItemPosition{10, 10, 210, 210};

// A window program's object: the verbs it is given; it activates in place unless told not to.
class VerbRecorder : public ole::RecordingObject, public ole::VerbTarget {
public:
    explicit VerbRecorder(bool inPlace) : inPlace_(inPlace) {}
    ole::Result DoVerb(int verb) override {
        verbs.push_back(verb);
        const bool inPlaceVerb = verb == ole::OLEIVERB_UIACTIVATE || verb == ole::OLEIVERB_INPLACEACTIVATE;
        return inPlaceVerb && !inPlace_ ? ole::E_FAIL : ole::S_OK;
    }
    std::vector<int> verbs;

private:
    bool inPlace_;
};

class LauncherContainer : public kxtest::LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        registerClass(0);
        doc = embed();
        ASSERT_NE(doc, nullptr);
        frame = doc->docTemplate()->frame();
        ASSERT_NE(frame, nullptr);
        // The launcher never shows this frame itself; the view works the same wherever it is.
        frame->ShowWindow(ui::SW_SHOW);
        view = dynamic_cast<CKXRAppletView*>(frame->GetActiveView());
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        if (cookie) ole::ClassObjects::revoke(cookie);
        LauncherTest::TearDown();
    }
    // The window program's class, insertable, made in this process.
    void registerClass(unsigned miscStatus, bool inPlace = true) {
        if (cookie) ole::ClassObjects::revoke(cookie);
        ole::ServerRegistration r{kxtest::kKxr59V85, kWindowClsid, kWindowType, "/nonexistent/program"};
        r.miscStatus = miscStatus;
        ASSERT_EQ(ole::registerServer(r), 0);
        ole::ClassFactory f;
        f.clsid = kWindowClsid;
        f.create = [this, inPlace] {
            objects.push_back(std::make_shared<VerbRecorder>(inPlace));
            return objects.back();
        };
        ASSERT_EQ(ole::ClassObjects::registerClassObject(f, cookie), ole::S_OK);
    }
    // Edit > Insert New Object in `where`, choosing the class by its type name.
    ui::UserResult insert(const std::string& typeName, ui::FrameWindow* where = nullptr) {
        user.dialog(ole::IDD_INSERT_OBJECT).select(ole::IDC_INSERT_TYPE_LIST, typeName).ok();
        return (where ? where : frame)->userCommand(kxrapplet::ID_OLE_INSERT_NEW);
    }
    CKXRAppletCntrItem* item(std::size_t i) const { return i < doc->Items().size() ? doc->Items()[i].get() : nullptr; }
    std::size_t inPlaceWindows() const {
        std::size_t n = 0;
        for (const auto& c : view->children()) n += dynamic_cast<ole::InPlaceObjectWindow*>(c.get()) != nullptr;
        return n;
    }

    kxrapplet::CKXRAppletDoc* doc = nullptr;
    ui::FrameWindow* frame = nullptr;
    CKXRAppletView* view = nullptr;
    std::vector<std::shared_ptr<VerbRecorder>> objects;
    unsigned cookie = 0;
};

TEST_F(LauncherContainer, InsertNewObjectEmbedsTheChosenClassInPlaceAndEscClosesIt) {
    ASSERT_EQ(ole::registerServer({"Other.Thing.1", "{7B2E0000-0000-4000-8000-0000000000E2}", "Another Thing", "/x"}), 0);
    std::vector<std::string> listed;
    user.dialog(ole::IDD_INSERT_OBJECT)
        .then([&](ui::Dialog& d) {
            ui::ListBox& list = d.listBox(ole::IDC_INSERT_TYPE_LIST);
            for (int i = 0; i < list.count(); ++i) listed.push_back(list.itemText(i));
            EXPECT_EQ(d.isDlgButtonChecked(ole::IDC_INSERT_CREATE_NEW), 1);
        })
        .select(ole::IDC_INSERT_TYPE_LIST, kWindowType)
        .expect(ole::IDC_INSERT_RESULT, "Inserts a new Quillane KXR Window object into your document.")
        .ok();
    ASSERT_TRUE(frame->userCommand(kxrapplet::ID_OLE_INSERT_NEW));
    EXPECT_EQ(listed, (std::vector<std::string>{"Another Thing", kWindowType}));
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
    EXPECT_EQ(ui::waitCursorDepth(), 0);

    ASSERT_EQ(doc->Items().size(), 1u);
    CKXRAppletCntrItem* embedded = item(0);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->verbs, std::vector<int>{ole::OLEIVERB_UIACTIVATE});
    EXPECT_EQ(embedded->GetItemState(), ItemState::activeUI);
    EXPECT_EQ(doc->GetInPlaceActiveItem(view), embedded);
    EXPECT_TRUE(view->IsSelected(embedded));
    EXPECT_FALSE(view->IsSelected(nullptr));
    // Its window sits at the item's place in the view, with the focus; the frame shows the
    // container's in-place menu, without the Edit commands.
    ole::InPlaceObjectWindow* window = embedded->GetInPlaceWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parent(), view);
    EXPECT_EQ(window->rect(), kItemPosition);
    EXPECT_TRUE(window->hasFocus());
    ASSERT_NE(frame->menu(), nullptr);
    EXPECT_EQ(frame->menu()->find(kxrapplet::ID_OLE_INSERT_NEW), nullptr) << frame->menuPicture();
    EXPECT_NE(view->drawing().find("fill 10,10-210,210"), std::string::npos) << view->drawing();

    // Esc: the item closes, its object is let go, the view and menu are the container's own
    // again, and (as for every closed item) the launcher ends.
    std::weak_ptr<VerbRecorder> object = objects[0];
    objects.clear();
    ASSERT_TRUE(frame->userKey("Esc"));
    EXPECT_TRUE(object.expired());
    EXPECT_EQ(embedded->GetItemState(), ItemState::loaded);
    EXPECT_TRUE(embedded->isClosed());
    EXPECT_EQ(doc->GetInPlaceActiveItem(view), nullptr);
    EXPECT_EQ(inPlaceWindows(), 0u);
    EXPECT_NE(frame->menu()->find(kxrapplet::ID_OLE_INSERT_NEW), nullptr) << frame->menuPicture();
    EXPECT_TRUE(ui::MessageQueue::instance().quitPosted());
    // With nothing in place, Esc closes nothing more.
    ui::MessageQueue::instance().clearQuit();
    ASSERT_TRUE(frame->userKey("Esc"));
    EXPECT_FALSE(ui::MessageQueue::instance().quitPosted());
}

// No program registered for the class, or one that is not there: nothing is embedded.
TEST_F(LauncherContainer, AClassWhoseServerIsMissingShowsString102) {
    struct Case {
        const char* why;
        bool withServerKey;
    } cases[] = {{"server program not there", true}, {"no server program named", false}};
    for (const Case& c : cases) {
        ole::ClassObjects::revoke(cookie);
        cookie = 0;
        registerProgram(kxtest::kKxr59V85, "/nonexistent/program");
        std::string clsid;
        ASSERT_EQ(ole::clsidFromProgId(kxtest::kKxr59V85, clsid), ole::S_OK);
        if (!c.withServerKey) {
            platform::registry::Key key;
            ASSERT_EQ(platform::registry::Key::open(platform::registry::Root::classesRoot, "CLSID\\" + clsid, key), 0);
            ASSERT_EQ(key.deleteSubkeyTree("LocalServer32"), 0) << c.why;
        }
        ui::Transcript::clear();
        user.dialog(ole::IDD_INSERT_OBJECT).select(ole::IDC_INSERT_TYPE_LIST, kxtest::kKxr59V85).ok();
        user.box(ui::IDOK);
        ASSERT_TRUE(frame->userCommand(kxrapplet::ID_OLE_INSERT_NEW)) << c.why;
        ASSERT_EQ(boxes().size(), 1u) << c.why << ui::Transcript::text();
        EXPECT_EQ(boxes()[0].text, "Failed to create object.  Make sure the object is entered in the system registry.");
        EXPECT_EQ(boxes()[0].title, "KXRApplet");
        EXPECT_TRUE(doc->Items().empty()) << c.why;
        EXPECT_EQ(view->m_pSelection, nullptr) << c.why;
        EXPECT_EQ(ui::waitCursorDepth(), 0) << c.why;
    }
    // Cancelling the dialog inserts nothing and says nothing.
    ui::Transcript::clear();
    user.dialog(ole::IDD_INSERT_OBJECT).cancel();
    ASSERT_TRUE(frame->userCommand(kxrapplet::ID_OLE_INSERT_NEW));
    EXPECT_TRUE(doc->Items().empty());
    EXPECT_TRUE(boxes().empty());
}

TEST_F(LauncherContainer, ASecondItemActivatedInTheFrameClosesTheFirst) {
    ASSERT_TRUE(insert(kWindowType));
    ASSERT_TRUE(insert(kWindowType));
    ASSERT_EQ(doc->Items().size(), 2u);
    EXPECT_EQ(item(0)->GetItemState(), ItemState::loaded);
    EXPECT_TRUE(item(0)->isClosed());
    EXPECT_FALSE(item(0)->isCreated());
    EXPECT_EQ(item(1)->GetItemState(), ItemState::activeUI);
    EXPECT_EQ(doc->GetInPlaceActiveItem(view), item(1));
    EXPECT_EQ(inPlaceWindows(), 1u);
    EXPECT_TRUE(view->IsSelected(item(1)));
    EXPECT_FALSE(view->IsSelected(item(0)));
}

// Leaving in-place UI, an inside-out object is hidden (and so out of place); an outside-in
// one stays in place. Esc's close takes either out, and the hidden one heard it first.
TEST_F(LauncherContainer, OnLeavingInPlaceUIAnInsideOutObjectIsHidden) {
    struct Case {
        unsigned misc;
        ItemState afterUI;
        std::vector<int> verbs;
    } cases[] = {
        {0, ItemState::active, {ole::OLEIVERB_UIACTIVATE}},
        {ole::OLEMISC_INSIDEOUT, ItemState::loaded, {ole::OLEIVERB_UIACTIVATE, ole::OLEIVERB_HIDE}},
    };
    for (const Case& c : cases) {
        registerClass(c.misc);
        objects.clear();
        ASSERT_TRUE(insert(kWindowType)) << c.misc;
        CKXRAppletCntrItem* embedded = doc->Items().back().get();
        ASSERT_EQ(embedded->GetItemState(), ItemState::activeUI);
        embedded->DeactivateUI();
        EXPECT_EQ(embedded->GetItemState(), c.afterUI) << c.misc;
        EXPECT_EQ(objects.back()->verbs, c.verbs) << c.misc;
        EXPECT_NE(frame->menu()->find(kxrapplet::ID_OLE_INSERT_NEW), nullptr) << c.misc;
        EXPECT_EQ(inPlaceWindows(), c.afterUI == ItemState::active ? 1u : 0u) << c.misc;
        // Activated again from the view it takes its user interface back.
        ASSERT_EQ(embedded->DoVerb(ole::OLEIVERB_SHOW, view), ole::S_OK);
        EXPECT_EQ(embedded->GetItemState(), ItemState::activeUI) << c.misc;
        objects.back()->verbs.clear();
        ASSERT_TRUE(frame->userKey("Esc"));
        EXPECT_EQ(embedded->GetItemState(), ItemState::loaded) << c.misc;
        EXPECT_EQ(objects.back()->verbs, c.misc ? std::vector<int>{ole::OLEIVERB_HIDE} : std::vector<int>{}) << c.misc;
        ui::MessageQueue::instance().clearQuit();
    }
}

// Edit's object item follows the selected item: "&Object", disabled, with nothing selected;
// the class's one verb on one item; several verbs in a pop-up. A verb chosen runs on the
// selected item from the view (the primary verb back in place after Esc closed it).
TEST_F(LauncherContainer, TheObjectItemOffersTheSelectedItemsVerbs) {
    struct Case {
        std::vector<std::string> verbs;
        std::vector<std::string> lines;
        int chosen;
        std::vector<int> sent;
    } cases[] = {
        {{"&Edit"}, {"57872 \"Edit Quillane KXR Window &Object\""}, 57872, {ole::OLEIVERB_UIACTIVATE}},
        {{"&Edit", "&Open"}, {"\"Quillane KXR Window &Object\"", "  57872 \"&Edit\"", "  57873 \"&Open\""}, 57873, {1}},
    };
    EXPECT_NE(frame->menuPicture().find("57872 \"&Object\" disabled"), std::string::npos) << frame->menuPicture();
    EXPECT_FALSE(frame->userCommand(kxrapplet::ID_OLE_VERB_FIRST));
    for (const Case& c : cases) {
        platform::registry::Key verbs;
        ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::classesRoot,
                                                  std::string(kxtest::kKxr59V85) + "\\protocol\\StdFileEditing\\verb", verbs),
                  0);
        for (std::size_t n = 0; n < c.verbs.size(); ++n) {
            platform::registry::Key verb;
            ASSERT_EQ(verbs.createSubkey(std::to_string(n), verb), 0);
            ASSERT_EQ(verb.writeString("", c.verbs[n]), 0);
        }
        ASSERT_TRUE(insert(kWindowType));
        ASSERT_TRUE(frame->userKey("Esc"));
        ui::MessageQueue::instance().clearQuit();
        const std::string menu = frame->menuPicture();
        for (const std::string& line : c.lines) EXPECT_NE(menu.find(line), std::string::npos) << line << "\n" << menu;
        const std::size_t made = objects.size();
        ASSERT_TRUE(frame->userCommand(c.chosen)) << menu;
        // The closed item's object runs again for the verb.
        ASSERT_EQ(objects.size(), made + 1);
        EXPECT_EQ(objects.back()->verbs, c.sent) << c.chosen;
        ASSERT_TRUE(frame->userKey("Esc"));
        ui::MessageQueue::instance().clearQuit();
    }
}

// Create from File: an object of the class the file's extension is registered for, embedded,
// or linked to the file (then Edit > Links is there); a file of no registered class, or none
// at all, shows string 102 and leaves nothing inserted.
TEST_F(LauncherContainer, CreateFromFileEmbedsOrLinksTheFilesClass) {
    const std::string folder = kxtest::scratchFolder("files");
    platform::registry::Key ext;
    ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::classesRoot, ".kxv", ext), 0);
    ASSERT_EQ(ext.writeString("", kxtest::kKxr59V85), 0);
    auto file = [&](const std::string& name) {
        const std::string path = platform::joinPath(folder, name);
        std::ofstream(path) << "view\n";
        return path;
    };
    struct Case {
        const char* why;
        std::string path;
        bool link;
        bool inserted;
    } cases[] = {
        {"embedded", file("lab.kxv"), false, true},
        {"linked", file("lab.kxv"), true, true},
        {"an extension of no class", file("lab.txt"), true, false},
        {"no such file", platform::joinPath(folder, "none.kxv"), false, false},
    };
    for (const Case& c : cases) {
        const std::size_t before = doc->Items().size();
        std::string result;
        auto& step = user.dialog(ole::IDD_INSERT_OBJECT).check(ole::IDC_INSERT_CREATE_FROM_FILE).click(
            ole::IDC_INSERT_BROWSE);
        if (c.link) step.check(ole::IDC_INSERT_LINK);
        step.expect(ole::IDC_INSERT_FILE, c.path).then([&](ui::Dialog& d) { result = d.itemText(ole::IDC_INSERT_RESULT); }).ok();
        user.file(c.path);
        if (!c.inserted) user.box(ui::IDOK, "Failed to create object.");
        ASSERT_TRUE(frame->userCommand(kxrapplet::ID_OLE_INSERT_NEW)) << c.why;
        EXPECT_TRUE(user.done()) << c.why << ": " << user.pending();
        EXPECT_NE(result.find(c.link ? "linked to the file" : "contents of the file"), std::string::npos) << result;
        ASSERT_EQ(doc->Items().size(), before + (c.inserted ? 1 : 0)) << c.why;
        if (!c.inserted) continue;
        CKXRAppletCntrItem* made = doc->Items().back().get();
        EXPECT_EQ(made->clsid(), kWindowClsid) << c.why;
        EXPECT_EQ(made->IsLinked(), c.link) << c.why;
        EXPECT_EQ(made->GetLinkSource(), c.link ? c.path : "") << c.why;
        EXPECT_TRUE(view->IsSelected(made)) << c.why;
        // Made from a file, the object is not shown by itself.
        EXPECT_TRUE(objects.back()->verbs.empty()) << c.why;
        // Links: there once the document holds a link.
        EXPECT_EQ(frame->queryCommand(kxrapplet::ID_OLE_EDIT_LINKS).enabled(), c.link) << c.why;
    }
}

// Edit > Links lists each link by source, type and update; the selected one is set to be
// updated by hand, updated (told when its source is gone), given another source, opened,
// and broken, after which the document has no link and the item stays embedded.
TEST_F(LauncherContainer, TheLinksDialogWorksOnTheSelectedLink) {
    EXPECT_FALSE(frame->queryCommand(kxrapplet::ID_OLE_EDIT_LINKS).enabled());
    const std::string folder = kxtest::scratchFolder("links");
    platform::registry::Key ext;
    ASSERT_EQ(platform::registry::Key::create(platform::registry::Root::classesRoot, ".kxv", ext), 0);
    ASSERT_EQ(ext.writeString("", kxtest::kKxr59V85), 0);
    const std::string first = platform::joinPath(folder, "first.kxv");
    const std::string second = platform::joinPath(folder, "second.kxv");
    std::ofstream(first) << "view\n";
    std::ofstream(second) << "view\n";
    user.dialog(ole::IDD_INSERT_OBJECT)
        .check(ole::IDC_INSERT_CREATE_FROM_FILE)
        .set(ole::IDC_INSERT_FILE, first)
        .check(ole::IDC_INSERT_LINK)
        .ok();
    ASSERT_TRUE(frame->userCommand(kxrapplet::ID_OLE_INSERT_NEW));
    ASSERT_EQ(doc->Items().size(), 1u);
    CKXRAppletCntrItem* link = item(0);
    const std::string type = std::string("\t") + kWindowType + "\t";

    std::vector<std::string> lines;
    auto listed = [&lines](ui::Dialog& d) {
        ui::ListBox& list = d.listBox(ole::IDC_LINKS_LIST);
        lines.clear();
        for (int i = 0; i < list.count(); ++i) lines.push_back(list.itemText(i));
    };
    std::filesystem::remove(first);
    user.dialog(ole::IDD_EDIT_LINKS)
        .expect(ole::IDC_LINKS_SOURCE, first)
        .expect(ole::IDC_LINKS_TYPE, kWindowType)
        .click(ole::IDC_LINKS_MANUAL)
        .then(listed)
        .click(ole::IDC_LINKS_UPDATE_NOW)
        .click(ole::IDC_LINKS_CHANGE_SOURCE)
        .expect(ole::IDC_LINKS_SOURCE, second)
        .click(ole::IDC_LINKS_UPDATE_NOW)
        .cancel();
    user.box(ui::IDOK, "The link source is not available: " + first);
    user.file(second);
    ASSERT_TRUE(frame->userCommand(kxrapplet::ID_OLE_EDIT_LINKS));
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_EQ(lines, std::vector<std::string>{first + type + "Manual"});
    EXPECT_EQ(link->GetLinkSource(), second);
    EXPECT_FALSE(link->IsAutomaticLink());
    // Updated from the new source: its object runs.
    EXPECT_TRUE(link->isCreated());

    // Open Source opens it in its own window and ends the dialog.
    objects.back()->verbs.clear();
    user.dialog(ole::IDD_EDIT_LINKS).click(ole::IDC_LINKS_OPEN_SOURCE);
    ASSERT_TRUE(frame->userCommand(kxrapplet::ID_OLE_EDIT_LINKS));
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_EQ(objects.back()->verbs, std::vector<int>{ole::OLEIVERB_OPEN});
    EXPECT_EQ(link->GetItemState(), ItemState::open);

    // Break Link, answered No and then Yes.
    user.dialog(ole::IDD_EDIT_LINKS)
        .click(ole::IDC_LINKS_BREAK_LINK)
        .then(listed)
        .click(ole::IDC_LINKS_BREAK_LINK)
        .then([&](ui::Dialog& d) {
            EXPECT_EQ(d.listBox(ole::IDC_LINKS_LIST).count(), 0);
            EXPECT_FALSE(d.item(ole::IDC_LINKS_UPDATE_NOW)->isEnabled());
        })
        .cancel();
    user.box(ui::IDNO, "Are you sure you want to break the selected link?");
    user.box(ui::IDYES, "Are you sure you want to break the selected link?");
    ASSERT_TRUE(frame->userCommand(kxrapplet::ID_OLE_EDIT_LINKS));
    EXPECT_TRUE(user.done()) << user.pending();
    EXPECT_EQ(lines, std::vector<std::string>{second + type + "Manual"});
    EXPECT_FALSE(link->IsLinked());
    EXPECT_TRUE(link->isCreated());
    EXPECT_FALSE(frame->queryCommand(kxrapplet::ID_OLE_EDIT_LINKS).enabled());
}

// While the launcher is itself in place in its container, the Insert New Object of its
// in-place frame opens the new object in its own window; so does a server that cannot be in
// place.
TEST_F(LauncherContainer, NoInPlaceActivationWhileTheDocumentIsItselfInPlace) {
    ole::EmbeddingSite site(*doc);
    ui::FrameWindow container;
    container.setText("Manager");
    ui::InPlaceFrame* ip = site.activateInPlace(container);
    ASSERT_NE(ip, nullptr);
    ASSERT_TRUE(doc->IsInPlaceActive());
    ASSERT_TRUE(insert(kWindowType, ip));
    ASSERT_EQ(doc->Items().size(), 1u);
    EXPECT_EQ(objects.back()->verbs, std::vector<int>{ole::OLEIVERB_OPEN});
    EXPECT_EQ(item(0)->GetItemState(), ItemState::open);
    EXPECT_EQ(inPlaceWindows(), 0u);
    EXPECT_TRUE(view->IsSelected(item(0)));
    site.deactivate();

    registerClass(0, false);
    ASSERT_TRUE(insert(kWindowType));
    EXPECT_EQ(objects.back()->verbs, (std::vector<int>{ole::OLEIVERB_UIACTIVATE, ole::OLEIVERB_OPEN}));
    EXPECT_EQ(item(1)->GetItemState(), ItemState::open);
    EXPECT_EQ(inPlaceWindows(), 0u);
}

// The view's focus goes on to the item's window while its user interface is active; a change
// of the view's size puts the item back at its position; the view's end takes it out of place.
TEST_F(LauncherContainer, FocusSizeAndDestroyFollowTheInPlaceItem) {
    ASSERT_TRUE(insert(kWindowType));
    CKXRAppletCntrItem* embedded = item(0);
    ole::InPlaceObjectWindow* window = embedded->GetInPlaceWindow();
    ASSERT_NE(window, nullptr);
    frame->setFocus();
    view->setFocus();
    EXPECT_TRUE(window->hasFocus());

    ASSERT_TRUE(embedded->OnChangeItemPosition(ui::Rect{20, 20, 120, 80}));
    EXPECT_EQ(window->rect(), (ui::Rect{20, 20, 120, 80}));
    view->move(ui::Rect::xywh(0, 0, 400, 300));
    EXPECT_EQ(window->rect(), kItemPosition);

    // Out of its user interface, the view keeps the focus it is given.
    embedded->DeactivateUI();
    EXPECT_TRUE(view->hasFocus());
    frame->setFocus();
    view->setFocus();
    EXPECT_TRUE(view->hasFocus());

    objects[0]->verbs.clear();
    frame->DestroyWindow();
    EXPECT_EQ(embedded->GetItemState(), ItemState::loaded);
    EXPECT_EQ(objects[0]->verbs, std::vector<int>{ole::OLEIVERB_HIDE});
    EXPECT_EQ(inPlaceWindows(), 0u);
    EXPECT_FALSE(embedded->isClosed());
}

// The built Kxr59Window as the object inserted: started for embedding (so with no window of
// its own shown), it activates itself in place in the view; Esc closes it and the program ends.
TEST_F(LauncherContainer, InsertingKxr59WindowsClassStartsItForEmbeddingInPlaceAndEscEndsIt) {
    const kxwin::ProgramProfile& p = kxwin::kxr59Profile();
    ASSERT_EQ(ole::registerServer({p.progId, p.serverClassId, p.typeName, kxtest::builtProgram("window/kxr59/Kxr59Window")}),
              0);
    ASSERT_TRUE(insert(p.typeName));
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
    ASSERT_EQ(doc->Items().size(), 1u);
    CKXRAppletCntrItem* embedded = item(0);
    EXPECT_EQ(embedded->GetItemState(), ItemState::activeUI);
    EXPECT_EQ(embedded->clsid(), p.serverClassId);
    auto* remote = dynamic_cast<ole::RemoteDispatch*>(embedded->GetDispatch().get());
    ASSERT_NE(remote, nullptr);
    const std::vector<int> programs = kxtest::programsOfThisRoot("Kxr59Window");
    ASSERT_EQ(programs, std::vector<int>{remote->serverPid()});
    std::string commandLine;
    ASSERT_TRUE(platform::readFile("/proc/" + std::to_string(programs[0]) + "/cmdline", commandLine));
    std::replace(commandLine.begin(), commandLine.end(), '\0', ' ');
    EXPECT_EQ(commandLine.substr(commandLine.rfind('/') + 1), "Kxr59Window -Embedding ");

    ASSERT_TRUE(frame->userKey("Esc"));
    EXPECT_EQ(embedded->GetItemState(), ItemState::loaded);
    bool ended = false;
    for (int i = 0; i < 1000 && !ended; ++i) {
        ended = kxtest::programsOfThisRoot("Kxr59Window").empty();
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(ui::MessageQueue::instance().quitPosted());
}

}  // namespace
