// Kxr38Window's virtual disk and controller sheets against a kxsim process holding a KXR38
// pair, reached over direct SCSI.
#include <gtest/gtest.h>

#include "platform/base/paths.h"
#include "tests/window/kxr38/program_fixture.h"
#include "tests/window/ui/torvel_fixture.h"
#include "window/model/config_file.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/controller_connections_ids.h"
#include "window/ui/ids/vd_settings_ids.h"

namespace ui = platform::ui;

namespace {

class Kxr38Sheets : public kxtest::OnKxr38<kxtest::ThroughTorvel> {
protected:
    void startWith(const kxsim::Subsystem& s) {
        ASSERT_NO_FATAL_FAILURE(startEmulatorWith(s, {"--restart-delay", "0"}));
        ASSERT_FALSE(emulator->commandLuns.empty()) << emulator->child->output();
        ASSERT_TRUE(start({"-s", emulator->commandLuns[0]})) << emulator->child->output();
        mark = received().size();
    }
    kxwin::CSubsystemModel& model() { return frame()->m_session->GetModel(); }
    kxwin::CUnitRecord* unit(const std::string& name) {
        for (kxwin::CUnitRecord& u : model().units)
            if (u.Get("Unit_Name_Start") == name) return &u;
        return nullptr;
    }
    std::size_t mark = 0;
};

// The pair on V85P-0; D2's one maximum is 48.
kxsim::Subsystem pairOnV85() {
    kxsim::Subsystem s = kxsim::defaultKxr38Subsystem();
    for (kxsim::Controller& c : s.controllers) c.firmware = "V85P-0";
    for (kxsim::Unit& u : s.units)
        if (u.name == "D2") u.maxCached = "48";
    return s;
}

// At V85 only the one maximum shows; the read and write boxes, hidden, still hold what the
// unit's record holds: nothing for the controller's own reply, the sizes of a configuration
// file that names them.
TEST_F(Kxr38Sheets, TheSettingsPageFillsAllThreeTransferBoxesAtV85) {
    ASSERT_NO_FATAL_FAILURE(startWith(pairOnV85()));
    constexpr const char* kSheet = "Properties for Virtual Disk D2";
    user.dialog(kSheet)
        .page(1)
        .expect(kxwin::vd_settings_ids::IDC_MAX_CACHED, "visible")
        .expect(kxwin::vd_settings_ids::IDC_MAX_CACHED, "48")
        .expect(kxwin::vd_settings_ids::IDC_MAX_READ_CACHED, "hidden")
        .expect(kxwin::vd_settings_ids::IDC_MAX_READ_CACHED, "")
        .expect(kxwin::vd_settings_ids::IDC_MAX_WRITE_CACHED, "hidden")
        .expect(kxwin::vd_settings_ids::IDC_MAX_WRITE_CACHED, "")
        .cancel();
    frame()->GetHelper().ShowVirtualDiskProperties("D2");

    // A file of this pair whose D2 also carries read and write sizes, opened for viewing.
    kxwin::CSubsystemModel saved = model();
    for (kxwin::CUnitRecord& u : saved.units)
        if (u.Get("Unit_Name_Start") == "D2") {
            u.Set("Unit_Read_Cache_Transfer", "64");
            u.Set("Unit_Write_Cache_Transfer", "128");
        }
    const std::string path = platform::joinPath(kxtest::scratchFolder("cfg"), "sizes.cfg");
    ASSERT_TRUE(platform::writeFileAtomic(path, kxwin::CConfigFile::Write(saved)));
    user.file(path);
    ASSERT_TRUE(frame()->userCommand(kxwin::ID_CONFIG_OPEN));
    ASSERT_TRUE(frame()->IsOffline());
    user.dialog(kSheet)
        .page(1)
        .expect(kxwin::vd_settings_ids::IDC_MAX_CACHED, "visible")
        .expect(kxwin::vd_settings_ids::IDC_MAX_CACHED, "48")
        .expect(kxwin::vd_settings_ids::IDC_MAX_READ_CACHED, "hidden")
        .expect(kxwin::vd_settings_ids::IDC_MAX_READ_CACHED, "64")
        .expect(kxwin::vd_settings_ids::IDC_MAX_WRITE_CACHED, "hidden")
        .expect(kxwin::vd_settings_ids::IDC_MAX_WRITE_CACHED, "128")
        .cancel();
    frame()->GetHelper().ShowVirtualDiskProperties("D2");
}

// The Connections page shows 65 connections on nine pages of eight; a change to the last
// reaches the pair.
TEST_F(Kxr38Sheets, TheSixtyFifthConnectionIsReachedAndRenamed) {
    kxsim::Subsystem s = kxsim::defaultKxr38Subsystem();
    for (kxsim::Controller& c : s.controllers) {
        c.time = "17-DEC-2026 10:00:00";
        c.cacheFlushTimer = "10";
    }
    const kxsim::HostConnection first = s.connections[0];
    s.connections.clear();
    s.remoteCopySets.clear();
    s.associations.clear();
    for (kxsim::Unit& u : s.units) u.access.clear();
    for (int i = 0; i < 65; ++i) {
        kxsim::HostConnection h = first;
        h.name = "HOST" + std::to_string(i);
        s.connections.push_back(h);
    }
    ASSERT_NO_FATAL_FAILURE(startWith(s));
    ASSERT_EQ(model().hostConnections.size(), 65u);
    auto& sheet = user.dialog("Properties for Controller").page(4);
    for (int page = 1; page < 9; ++page) sheet.click(kxwin::controller_connections_ids::IDC_NEXT);
    sheet.expect(kxwin::controller_connections_ids::IDC_NEXT, "disabled")
        .expect(kxwin::controller_connections_ids::IDC_NAME_FIRST, "HOST64")
        .expect(kxwin::controller_connections_ids::IDC_NAME_FIRST + 1, "disabled");
    sheet.set(kxwin::controller_connections_ids::IDC_NAME_FIRST, "HOSTLAST").ok();
    frame()->GetHelper().ShowControllerProperties();
    EXPECT_EQ(changesSince(mark), (std::vector<std::string>{"rename HOST64 HOSTLAST"}));
    ASSERT_EQ(model().hostConnections.size(), 65u);
    EXPECT_EQ(model().hostConnections[64].Get("Host_Name"), "HOSTLAST");
}

}  // namespace
