// Steps of the scripted user through the Add Virtual Disk wizard of the KXM59 and KXB59
// families, and the free disks the tests give the emulated pair.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/list_view.h"
#include "platform/ui/property_sheet.h"
#include "sim/controller/subsystem.h"
#include "window/ui/add_virtual_disk_sheet.h"
#include "window/ui/ids/avd_raid_level_ids.h"

namespace kxtest::wizard {

namespace ui = platform::ui;
using Texts = std::vector<std::string>;

constexpr const char* kDevicesCaption = "Add Virtual Disk Select Devices";
constexpr int kAvailable = kxwin::CAvdSelectDevices::kAvailableList;
constexpr int kSelected = kxwin::CAvdSelectDevices::kSelectedList;
constexpr int kRaid0 = kxwin::avd_raid_level_ids::IDC_STRIPED, kRaid1 = kxwin::avd_raid_level_ids::IDC_MIRRORED,
              kRaid10 = kxwin::avd_raid_level_ids::IDC_STRIPED_MIRRORED,
              kRaid35 = kxwin::avd_raid_level_ids::IDC_STRIPED_PARITY,
              kJbod = kxwin::avd_raid_level_ids::IDC_INDIVIDUAL;

inline std::string diskName(int port, int target) {
    char name[32];
    std::snprintf(name, sizeof name, "DISK%d%02d00", port, target);
    return name;
}

inline kxsim::Device disk(int port, int target, kxsim::Blocks blocks = 35556389) {
    kxsim::Device d;
    d.name = diskName(port, target);
    d.port = port;
    d.target = target;
    d.blocks = blocks;
    return d;
}

// Free disks on ports 1 to 6 from target 2 on, `count` of them, in name order.
inline Texts addFreeDisks(kxsim::Subsystem& s, int count, kxsim::Blocks blocks = 35556389) {
    Texts names;
    for (int target = 2; target < 16 && static_cast<int>(names.size()) < count; ++target)
        for (int port = 1; port <= 6 && static_cast<int>(names.size()) < count; ++port) {
            s.devices.push_back(disk(port, target, blocks));
            names.push_back(diskName(port, target));
        }
    s.sortDevices();
    return names;
}

inline ui::PropertySheet& sheetOf(ui::Dialog& d) { return dynamic_cast<ui::PropertySheet&>(d); }

inline std::function<void(ui::Dialog&)> onPage(int index) {
    return [index](ui::Dialog& d) { EXPECT_EQ(sheetOf(d).activeIndex(), index) << d.picture(); };
}

// Clicks the available rows of those names (and, when given, that "Target ID").
inline std::function<void(ui::Dialog&)> choose(Texts names, std::string target = {}) {
    return [names, target](ui::Dialog& d) {
        ui::ListView& list = d.listView(kAvailable);
        for (const std::string& name : names) {
            int row = -1;
            for (int r = 0; r < list.itemCount() && row < 0; ++r)
                if (list.itemText(r, 0) == name && (target.empty() || list.itemText(r, 2) == target)) row = r;
            ASSERT_GE(row, 0) << name << " " << target << " is not offered\n" << d.picture();
            EXPECT_TRUE(list.userClick(row));
        }
    };
}

// Clicks the free space of `name` that has `blocks` blocks and checks its partition number.
inline std::function<void(ui::Dialog&)> chooseFreeSpace(std::string name, std::string blocks, std::string number) {
    return [name, blocks, number](ui::Dialog& d) {
        ui::ListView& list = d.listView(kAvailable);
        int row = -1;
        for (int r = 0; r < list.itemCount() && row < 0; ++r)
            if (list.itemText(r, 0) == name && list.itemText(r, 2) == "(Free Space)" && list.itemText(r, 6) == blocks)
                row = r;
        ASSERT_GE(row, 0) << "no free space of " << blocks << " blocks on " << name << "\n" << d.picture();
        EXPECT_EQ(list.itemText(row, 4), number);
        EXPECT_TRUE(list.userClick(row));
    };
}

}  // namespace kxtest::wizard
