// The driver parameters page: the parameters the running driver lists, a change sent to it
// and merged into the registry text, the registry texts themselves and their defaults.
#include <gtest/gtest.h>

#include "adapterutil/qnutilnt/driver_params_page.h"
#include "tests/adapterutil/qnutilnt/qnutilnt_fixture.h"

namespace {

using namespace kxtest;
using namespace qnutilnt;
namespace ui = platform::ui;
namespace reg = platform::registry;
using Rows = std::vector<std::pair<std::string, std::string>>;

// These tests look at a parameter from two sides. registryText() gives the stored text, and
// driverValue() asks the running driver, so a change meant for one side only can be shown to have
// left the other alone.
class ParamsTest : public QnutilntTest {
protected:
    // The DriverParameter text of "Device" or "Device<n>"; "(none)" when key or value is missing.
    static std::string registryText(int device = -1) {
        reg::Key key;
        // A negative device means the global text: registryText() reads the key ending in
        // "Device", registryText(0) the one ending in "Device0".
        const std::string path = std::string(kServiceKey) + "\\Parameters\\Device" + (device < 0 ? "" : std::to_string(device));
        std::string text;
        // A value that exists but is empty comes back as "", not "(none)". The defaults check
        // relies on that difference.
        if (reg::Key::open(reg::Root::localMachine, path, key) != 0 || key.readString("DriverParameter", text) != 0)
            return "(none)";
        return text;
    }
    int rowOf(const std::string& name) { return list(IDC_PARAM_LIST).findItem(name); }
    // The driver's current value of a parameter, by its summary.
    static std::uint32_t driverValue(const std::string& name) {
        // One request per parameter. The index goes into the first word and the answer is read
        // from that parameter's own 32-byte slot after an 8-byte head. For i = 2 the slot starts
        // at 72, the name takes 72 to 87 and the current value is at 100.
        for (std::uint32_t i = 0; i < 44; ++i) {
            std::array<std::uint8_t, qnutil::kParamSummaryBytes> b{};
            qnutil::putWordAt(b.data(), 0, i);
            // A refused request and an unknown name both give 0xDEAD, so a comparison with the
            // expected value fails in either case.
            if (qnutil::GetParamSummary(qnutil::AdapterHandle(0), b) != 0) return 0xDEAD;
            const char* e = reinterpret_cast<const char*>(b.data() + 8 + 32 * i);
            // The name field is 16 bytes and may be full without a terminator, so strnlen bounds
            // the read.
            if (std::string(e, strnlen(e, 16)) == name) return qnutil::wordAt(b.data(), 8 + 32 * i + 28);
        }
        return 0xDEAD;
    }
};

// Names match whole and without regard to case: "abc" is not "ab", and "q" is not "queue". A value
// that is no number, such as "2x", counts as absent. An empty one is passed over, so "x=;x=5;"
// gives 5.
TEST(FindParamValue, ItemsAsTheDriverReadsThem) {
    struct Case {
        const char* text;
        const char* name;
        std::uint32_t value;
    } cases[] = {
        {"QueueDepth = 0x20 ;", "QueueDepth", 32},
        {"queuedepth=2x;", "QueueDepth", kParamAbsent},
        {"a=1;B=0x1F;", "b", 31},
        {"abc=1; ab=2;", "ab", 2},
        {"abc=1;", "ab", kParamAbsent},
        {"x=;x=5;", "x", 5},
        {"\tq =\t7", "Q", 7},
        {"q", "queue", kParamAbsent},
        {"q=1", "r", kParamAbsent},
    };
    for (const auto& c : cases) {
        std::string text = c.text, name = c.name;
        EXPECT_EQ(FindParamValue(text, name), c.value) << c.text << " / " << c.name;
    }
}

TEST_F(ParamsTest, WithoutTheSwitchTheOfferedParametersWithItAllFortyFour) {
    bringUp();
    ASSERT_TRUE(start());
    ASSERT_TRUE(frame().userCommand(ID_DRIVER_PARAMETERS));
    // Only the first 14 characters are compared, the length of the expected text; what follows in
    // the label is left open.
    EXPECT_EQ(view().label(IDC_DRIVER_REVISION).text().substr(0, 14), "QN2/3/4000/450");
    EXPECT_TRUE(page<CDriverParamsPage>().tableFlag());
    EXPECT_EQ(list(IDC_PARAM_LIST).itemCount(), 40);
    ASSERT_EQ(list(IDC_PARAM_LIST).columnCount(), 6);
    EXPECT_EQ(list(IDC_PARAM_LIST).column(5).heading, "Dynamic");
    // The first run must be taken down before the next start. The adapters stay up, so both lists
    // come from the same running driver.
    stop();
    // The switch is buried in a longer argument and in upper case, unlike the plain "-d" of the
    // other tests, yet the full list of 44 shows that it counts.
    ASSERT_TRUE(start({"x-Dy"}));
    ASSERT_TRUE(frame().userCommand(ID_DRIVER_PARAMETERS));
    EXPECT_EQ(list(IDC_PARAM_LIST).itemCount(), 44);
    const int row = rowOf("QueueDepth");
    ASSERT_GE(row, 0);
    EXPECT_EQ(list(IDC_PARAM_LIST).itemText(row, 1), "0x20");
}

TEST_F(ParamsTest, APermanentGlobalChangeRewritesTheGlobalTextInDriverOrderAndReachesTheRunningDriver) {
    bringUp();
    // The text mixes what the merge has to cope with: spaces around the item, a name the driver
    // does not list, a decimal number and an order other than the driver's.
    setParameters("QueueDepth = 0x20 ;Bogus=5; LinkTimeOut=80; InitialDelay=0;");
    setParameters("queuedepth=2x; LinkTimeOut=0x50;", 0);
    ASSERT_TRUE(start({"-d"}));
    ASSERT_TRUE(frame().userCommand(ID_DRIVER_PARAMETERS));
    auto& l = list(IDC_PARAM_LIST);
    // The image adds 1 for a value in the global text and 2 for one in the adapter's text. The
    // adapter's "2x" is no number, so QueueDepth gets 1; LinkTimeOut has a value in both and gets
    // 3.
    EXPECT_EQ(l.itemImage(rowOf("QueueDepth")), 1) << "only the global text has a value";
    EXPECT_EQ(l.itemImage(rowOf("LinkTimeOut")), 3) << "in both texts";
    EXPECT_EQ(l.itemImage(rowOf("AbortStatus")), 0);

    // The answers are laid down before the double-click that opens the dialog. Their order
    // matters: Permanent is disabled until a new value is entered, and Global until Permanent is
    // checked, when it comes up checked as well.
    user.dialog(IDD_MODIFY_PARAM)
        .expect(IDC_PERMANENT, "disabled")
        .expect(ui::IDOK, "disabled")
        .set(IDC_NEW_VALUE, "0x40")
        .expect(IDC_GLOBAL, "disabled")
        .check(IDC_PERMANENT)
        .expect(IDC_GLOBAL, "checked")
        .ok();
    ASSERT_TRUE(l.userDoubleClick(rowOf("QueueDepth")));
    // The whole text is written anew: Bogus is gone, names are in lower case, decimal 80 has
    // become 0x50 and the items stand in driver order.
    EXPECT_EQ(registryText(), "initialdelay=0x0; linktimeout=0x50; queuedepth=0x40; ");
    EXPECT_EQ(registryText(0), "queuedepth=2x; LinkTimeOut=0x50;") << "the adapter's text stays";
    EXPECT_EQ(driverValue("QueueDepth"), 0x40u);
    EXPECT_EQ(list(IDC_PARAM_LIST).itemText(rowOf("QueueDepth"), 1), "0x40");

    // Not permanent: only the running driver.
    user.dialog(IDD_MODIFY_PARAM).set(IDC_NEW_VALUE, "33").ok();
    ASSERT_TRUE(list(IDC_PARAM_LIST).userDoubleClick(rowOf("QueueDepth")));
    EXPECT_EQ(driverValue("QueueDepth"), 33u);
    // The registry still says 0x40 while the driver runs with 33; a change that is not permanent
    // leaves the two apart.
    EXPECT_EQ(registryText(), "initialdelay=0x0; linktimeout=0x50; queuedepth=0x40; ");

    // A click shows the parameter's description in the status bar; registry mode clears it.
    ASSERT_TRUE(list(IDC_PARAM_LIST).userClick(rowOf("QueueDepth")));
    EXPECT_FALSE(frame().statusBar()->paneText(0).empty());
    ASSERT_TRUE(button(IDC_REGISTRY_MODE).userClick());
    EXPECT_EQ(frame().statusBar()->paneText(0), "");
}

TEST_F(ParamsTest, RegistryModeCreatesTheAdaptersKeyAndDefaultsEmptyBothTexts) {
    bringUp();
    ASSERT_TRUE(start());
    ASSERT_TRUE(frame().userCommand(ID_DRIVER_PARAMETERS));
    ASSERT_TRUE(button(IDC_REGISTRY_MODE).userClick());
    EXPECT_EQ(view().paramsMode, 1);
    auto& l = list(IDC_PARAM_LIST);
    // One row for the global key and one for the adapter's. A key that is missing still gets its
    // row, with a message in place of the text.
    EXPECT_EQ(rows(l), (Rows{{"Device", "InitialDelay=0;"}, {"Device0", "Registry Key Does Not Exist"}}));
    EXPECT_EQ(l.column(0).heading, "Key");

    // The double-click opens two dialogs in turn, first the question about creating the key, then
    // the editor with an empty text.
    user.dialog(IDD_CREATE_KEY).expect(IDC_CREATE_TEXT1, "The Registry Entry Does Not Exist.").ok();
    user.dialog(IDD_MODIFY_REGISTRY).expect(IDC_NEW_VALUE, "").set(IDC_NEW_VALUE, "QueueDepth=0x10;InitialDelay=0;").ok();
    ASSERT_TRUE(l.userDoubleClick(1));
    // Registry mode stores the text as typed. Unlike a merge it changes neither the case nor the
    // order.
    EXPECT_EQ(registryText(0), "QueueDepth=0x10;InitialDelay=0;");
    EXPECT_EQ(rows(list(IDC_PARAM_LIST)).at(1), (std::pair<std::string, std::string>{"Device0", "QueueDepth=0x10;InitialDelay=0;"}));

    // The mode survives the page; in parameters mode InitialDelay is in both texts.
    ASSERT_TRUE(frame().userCommand(ID_LOOP_MAP));
    ASSERT_TRUE(frame().userCommand(ID_DRIVER_PARAMETERS));
    EXPECT_EQ(view().button(IDC_REGISTRY_MODE).checked(), 1);
    ASSERT_TRUE(button(IDC_PARAMS_MODE).userClick());
    EXPECT_EQ(list(IDC_PARAM_LIST).itemImage(rowOf("InitialDelay")), 3);
    EXPECT_EQ(list(IDC_PARAM_LIST).itemImage(rowOf("QueueDepth")), 2);

    user.dialog(IDD_CREATE_KEY).expect(IDC_CREATE_TEXT2, "all registry values to defaults?").ok();
    ASSERT_TRUE(button(IDC_DEFAULTS).userClick());
    // The keys and their values remain with an empty text; a deleted value would read "(none)"
    // here.
    EXPECT_EQ(registryText(), "");
    EXPECT_EQ(registryText(0), "");
    EXPECT_EQ(list(IDC_PARAM_LIST).itemImage(rowOf("InitialDelay")), 0);

    // A permanent change for the adapter alone merges into its own text.
    user.dialog(IDD_MODIFY_PARAM).set(IDC_NEW_VALUE, "0x30").check(IDC_PERMANENT).uncheck(IDC_GLOBAL).ok();
    // Checking Permanent also checks Global, so the script has to uncheck Global afterwards to
    // reach the adapter's text.
    ASSERT_TRUE(list(IDC_PARAM_LIST).userDoubleClick(rowOf("QueueDepth")));
    EXPECT_EQ(registryText(0), "queuedepth=0x30; ");
    EXPECT_EQ(registryText(), "");
}

TEST_F(ParamsTest, AMergeKeepsAnAllOnesValueOfTheRegistryText) {
    bringUp();
    setParameters("NerithOption=0xFFFFFFFF; InitialDelay=0;");
    ASSERT_TRUE(start({"-d"}));
    ASSERT_TRUE(frame().userCommand(ID_DRIVER_PARAMETERS));
    EXPECT_EQ(list(IDC_PARAM_LIST).itemImage(rowOf("NerithOption")), 1) << "a value, not an absent item";
    user.dialog(IDD_MODIFY_PARAM).set(IDC_NEW_VALUE, "0x40").check(IDC_PERMANENT).ok();
    ASSERT_TRUE(list(IDC_PARAM_LIST).userDoubleClick(rowOf("QueueDepth")));
    // The change concerned QueueDepth only. Were all ones taken for a missing item, nerithoption
    // would drop out of the rewritten text here.
    EXPECT_EQ(registryText(), "nerithoption=0xFFFFFFFF; initialdelay=0x0; queuedepth=0x40; ");
}

}  // namespace
