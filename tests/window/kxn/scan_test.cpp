// KxnWindow's scan against kxsim's KXN37 pair: over the maintenance port, a unit's drive
// letter and a small agent it sends the five show commands once each and fills one and the
// same model, with the host path values of both controllers in the generation's unnamed
// pairs; a changed pair is scanned as it now stands.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "tests/window/kxn/kxn_fixture.h"

namespace {

using kxwin::CSubsystemModel;
using Texts = std::vector<std::string>;
namespace shared = kxwin::keys;

const Texts kSeries = {"sho this", "sho other", "sho device full", "sho stor full", "sho unit full"};

class KxnScan : public kxtest::KxnEmulated {};

TEST_F(KxnScan, EveryTransportFillsTheHostPathsOfBothControllers) {
    kxtest::ManualClockScope clock;
    makePair();
    std::vector<CSubsystemModel> models;
    for (int type : {0, 1, 2}) {
        SCOPED_TRACE(type);
        auto s = sessionOf(type);
        CSubsystemModel* scanned = s->Scan();
        ASSERT_NE(scanned, nullptr) << s->GetErrorTextRaw();
        EXPECT_EQ(kxtest::commandTexts(*pair), kSeries);
        models.push_back(*scanned);
    }
    EXPECT_TRUE(models[1] == models[0]) << "the drive letter's scan differs from the serial one";
    EXPECT_TRUE(models[2] == models[0]) << "the agent's scan differs from the serial one";

    const CSubsystemModel& m = models[0];
    ASSERT_EQ(m.controllerCount, 2);
    const struct {
        std::string_view key;
        const char* self;
        const char* other;
    } fields[] = {
        {"Controller_Name_Start", "KXN37", "KXN37"},
        // No device port on the address line: not family "48".
        {"Controller_Family", "26", "26"},
        {shared::kNodeNameWord5, "1", "2"},
        {shared::kNodeNameWord1, "KXNC1", "KXNC2"},
        {shared::kHostPath, "enable", "disable"},
        {shared::kBrtpAllocationClass, "2", "2"},
        {shared::kQvtpAllocationClass, "1", "1"},
        {shared::kMaximumHosts, "4", "4"},
        {"Controller_Scsi_Target_Num", "", ""},
    };
    for (const auto& f : fields) {
        EXPECT_EQ(m.ThisController()->Get(f.key), f.self) << f.key;
        EXPECT_EQ(m.OtherController()->Get(f.key), f.other) << f.key;
    }
    EXPECT_EQ(m.devices.size(), 12u);
    EXPECT_EQ(m.units.size(), 5u);
}

// What the CLI changed is what the next scan reads.
TEST_F(KxnScan, ARescanReadsTheChangedNodeAndPath) {
    kxtest::ManualClockScope clock;
    makePair();
    auto s = session(0);
    for (const char* command : {"set this id=6", "set other id =0", "set this nopath", "set other path"})
        EXPECT_EQ(s->ExecuteCommand(command).value_or("").find("Error"), std::string::npos) << command;
    CSubsystemModel* m = s->Scan();
    ASSERT_NE(m, nullptr) << s->GetErrorTextRaw();
    EXPECT_EQ(m->ThisController()->Get(shared::kNodeNameWord5), "6");
    EXPECT_EQ(m->OtherController()->Get(shared::kNodeNameWord5), "0");
    EXPECT_EQ(m->ThisController()->Get(shared::kHostPath), "disable");
    EXPECT_EQ(m->OtherController()->Get(shared::kHostPath), "enable");
}

}  // namespace
