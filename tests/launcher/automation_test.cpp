// KXRApplet driven by a container, in this process: its SetupCommunications embeds the
// window program of the subsystem's type (here an object of this process that keeps the calls
// and verbs it gets), hands the connection on through the agent, and its document opens that
// item when it is shown; its own picture holds the first item.
#include <gtest/gtest.h>

#include "platform/ole/client_item.h"
#include "platform/ole/recording_object.h"
#include "platform/ole/registration.h"
#include "platform/ole/running_objects.h"
#include "platform/ole/server_document.h"
#include "tests/launcher/launcher_fixture.h"

namespace {

namespace ui = platform::ui;
namespace ole = platform::ole;

constexpr const char* kProgramClsid = "{7B2E0000-0000-4000-8000-0000000000F1}";

// A window program's document as the launcher sees it: its calls and the verbs it is given.
class RecordingProgram : public ole::RecordingObject, public ole::VerbTarget {
public:
    ole::Result DoVerb(int verb) override {
        verbs.push_back(verb);
        return ole::S_OK;
    }
    std::vector<int> verbs;
};

class LauncherAutomation : public kxtest::LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        agent.start();
        // The class is known to the registry; its objects come from this process.
        ASSERT_EQ(ole::registerServer({kxtest::kKxr59V85, kProgramClsid, "Program", "/nonexistent/program"}), 0);
        ole::ClassFactory f;
        f.clsid = kProgramClsid;
        f.create = [this] {
            programs.push_back(std::make_shared<RecordingProgram>());
            return programs.back();
        };
        ASSERT_EQ(ole::ClassObjects::registerClassObject(f, cookie), ole::S_OK);
    }
    void TearDown() override {
        ole::ClassObjects::revoke(cookie);
        LauncherTest::TearDown();
    }
    bool setup(kxrapplet::CKXRAppletDoc& doc, long type, const std::string& subsystem) {
        return doc.SetupCommunications(type, "localhost", subsystem, "Tessaly for localhost, " + subsystem,
                                       "p.phy,g.grd", "19200", 7, 8, 9, 2);
    }

    std::vector<std::shared_ptr<RecordingProgram>> programs;
    unsigned cookie = 0;
};

TEST_F(LauncherAutomation, TheProgramRunsHiddenAndGetsTheConnectionThroughTheAgentWhateverTypeWasGiven) {
    kxrapplet::CKXRAppletDoc* doc = embed();
    ASSERT_NE(doc, nullptr);
    for (long type : {0L, 1L, 2L}) {
        EXPECT_TRUE(setup(*doc, type, "lab")) << type;
        ASSERT_FALSE(programs.empty());
        const auto& program = *programs.back();
        EXPECT_EQ(program.verbs, std::vector<int>{ole::OLEIVERB_HIDE}) << type;
        ASSERT_EQ(program.calls().size(), 1u) << type;
        EXPECT_EQ(program.calls()[0].describe(),
                  "1(long 2, \"localhost\", \"lab\", \"Tessaly for localhost, lab\", \"p.phy,g.grd\", \"19200\", long 7, "
                  "long 8, long 9, long 2)");
    }
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
    ASSERT_EQ(doc->Items().size(), 3u);
    EXPECT_EQ(doc->CurrentItem(), doc->Items().back().get());
    // Asked to show itself, the launcher opens the item made last, not its own frame.
    EXPECT_EQ(doc->DoVerb(ole::OLEIVERB_SHOW), ole::S_OK);
    EXPECT_EQ(programs.back()->verbs, (std::vector<int>{ole::OLEIVERB_HIDE, ole::OLEIVERB_OPEN}));
    EXPECT_EQ(programs.front()->verbs, std::vector<int>{ole::OLEIVERB_HIDE});
    EXPECT_FALSE(doc->docTemplate()->frame()->isVisible());
    // The status is not the launcher's business.
    EXPECT_TRUE(doc->SetViewStatus("10000001000"));
}

TEST_F(LauncherAutomation, ASubsystemNotLocatedOrAClassNotMadeLeavesNoItemToOpen) {
    kxrapplet::CKXRAppletDoc* doc = embed();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(setup(*doc, 2, "lab"));
    agent.subsystems.push_back({"other"});
    agent.subsystems.back().model = "KXR38";  // a class the registry does not know
    struct Case {
        const char* subsystem;
        const char* box;
    } cases[] = {{"missing", "Could not locate subsystem \n\"missing\" on "}, {"other", "Could not create"}};
    for (const Case& c : cases) {
        ui::Transcript::clear();
        user.box(ui::IDOK);
        EXPECT_FALSE(setup(*doc, 2, c.subsystem)) << c.subsystem;
        ASSERT_EQ(boxes().size(), 1u) << c.subsystem;
        EXPECT_EQ(boxes()[0].text.rfind(c.box, 0), 0u) << boxes()[0].text;
        EXPECT_EQ(doc->Items().size(), 1u) << c.subsystem;
        EXPECT_EQ(doc->CurrentItem(), nullptr) << c.subsystem;
    }
    // Nothing is left to open, and the item made before is not opened in its place.
    EXPECT_EQ(doc->DoVerb(ole::OLEIVERB_SHOW), ole::S_OK);
    EXPECT_EQ(programs.front()->verbs, std::vector<int>{ole::OLEIVERB_HIDE});
}

TEST_F(LauncherAutomation, ItsPictureIsAThousandSquareItemOnAThreeThousandSquarePage) {
    kxrapplet::CKXRAppletDoc* doc = embed();
    ASSERT_NE(doc, nullptr);
    ole::EmbeddingSite site(*doc);
    ui::Size size;
    ASSERT_TRUE(site.extent(ole::DVASPECT_CONTENT, size));
    EXPECT_EQ(size.cx, 3000);
    EXPECT_EQ(size.cy, 3000);
    EXPECT_FALSE(site.extent(ole::DVASPECT_ICON, size));
    EXPECT_EQ(site.picture().find("embedded"), std::string::npos);

    ASSERT_TRUE(setup(*doc, 2, "lab"));
    const std::string picture = site.picture();
    EXPECT_NE(picture.find("map mode 8"), std::string::npos) << picture;
    EXPECT_NE(picture.find("window extent 3000,3000"), std::string::npos) << picture;
    EXPECT_NE(picture.find("fill 10,10-1010,1010"), std::string::npos) << picture;
    EXPECT_NE(picture.find(std::string("text 10,10 \"embedded ") + kProgramClsid), std::string::npos) << picture;
}

}  // namespace
