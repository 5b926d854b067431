// Parse speed of a full scan: the controller emulator renders the scan replies of a large
// subsystem (2 controllers, 96 devices, 64 storage sets, 512 units), and the reply parsers
// read them over and over. Prints megabytes per second, in total and per reply.
//
//   model_parse_bench [seconds]      (default 2)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/controller/controller_pair.h"
#include "window/kxr59/kxr59_profile.h"
#include "window/model/cli_reply_parser.h"
#include "window/model/scan_series.h"

namespace {

using Clock = std::chrono::steady_clock;

kxsim::StorageSet makeSet(const std::string& name, const std::string& type,
                          std::vector<std::string> members) {
    kxsim::StorageSet s;
    s.name = name;
    s.type = type;
    s.members = std::move(members);
    s.memberStates.assign(s.members.size(), "NORMAL");
    s.initialized = true;
    return s;
}

std::string deviceName(int port, int target) {
    char name[16];
    std::snprintf(name, sizeof name, "DISK%d%02d00", port, target);
    return name;
}

// Devices on ports 1-6, targets 0-15. Sets: 32 mirrorsets striped in pairs by 16 stripesets,
// 8 raidsets of three disks, 4 stripesets of two disks (two of them under concatenated
// sets), 2 concatenated sets, the spareset and the failedset. Units: partitions of the
// striped mirrors, raidsets, the two free stripesets and the concatenated sets.
kxsim::Subsystem largeSubsystem() {
    kxsim::Subsystem s = kxsim::defaultKxr59Subsystem();
    s.devices.clear();
    s.sets.clear();
    s.units.clear();
    s.remoteCopySets.clear();
    s.associations.clear();
    std::vector<std::string> disks;
    for (int port = 1; port <= 6; ++port) {
        for (int target = 0; target < 16; ++target) {
            kxsim::Device d;
            d.name = deviceName(port, target);
            d.port = port;
            d.target = target;
            d.blocks = 71132959;
            s.devices.push_back(d);
        }
    }
    s.sortDevices();
    for (const auto& d : s.devices) disks.push_back(d.name);
    std::size_t next = 0;
    auto take = [&](int n) {
        std::vector<std::string> out(disks.begin() + next, disks.begin() + next + n);
        next += n;
        return out;
    };
    std::vector<std::pair<std::string, int>> containers;  // name, partitions
    for (int i = 1; i <= 32; ++i) s.sets.push_back(makeSet("M" + std::to_string(i), "mirrorset", take(2)));
    for (int i = 1; i <= 16; ++i) {
        s.sets.push_back(makeSet("S" + std::to_string(i), "stripeset",
                                 {"M" + std::to_string(2 * i - 1), "M" + std::to_string(2 * i)}));
        containers.push_back({"S" + std::to_string(i), 16});
    }
    for (int i = 1; i <= 8; ++i) {
        s.sets.push_back(makeSet("R" + std::to_string(i), "raidset", take(3)));
        containers.push_back({"R" + std::to_string(i), 24});
    }
    for (int i = 17; i <= 20; ++i) {
        s.sets.push_back(makeSet("S" + std::to_string(i), "stripeset", take(2)));
        if (i > 18) containers.push_back({"S" + std::to_string(i), 24});
    }
    for (int i = 1; i <= 2; ++i) {
        s.sets.push_back(makeSet("C" + std::to_string(i), "concatset", {"S" + std::to_string(16 + i)}));
        containers.push_back({"C" + std::to_string(i), 8});
    }
    s.sets.push_back(makeSet("SPARESET", "spareset", {}));
    kxsim::StorageSet failed = makeSet("FAILEDSET", "failedset", {});
    failed.initialized = false;
    s.sets.push_back(failed);

    int unitNumber = 1;
    for (const auto& [name, count] : containers) {
        kxsim::StorageSet* set = s.findSet(name);
        const kxsim::Blocks size = s.containerBlocks(name) / (count + 1);
        for (int p = 1; p <= count; ++p) {
            set->partitions.push_back({p, size, (p - 1) * size});
            kxsim::Unit u;
            u.name = "D" + std::to_string(unitNumber);
            u.uses = name;
            u.partition = p;
            u.onlineTo = unitNumber % 2;
            u.access = unitNumber % 3 == 0 ? "!NEWCON01 BUILDNG2A" : "ALL";
            char lun[64];
            std::snprintf(lun, sizeof lun, "6000-1FE1-0001-3F00-0009-1230-0001-%04X", unitNumber);
            u.lunId = lun;
            s.units.push_back(u);
            ++unitNumber;
        }
    }
    for (int i = 1; i <= 8; ++i) {
        kxsim::RemoteCopySet rc;
        rc.name = "RC" + std::to_string(i);
        rc.unit = "D" + std::to_string(i);
        rc.lunId = "6000-1FE1-0001-3F00-0009-1230-0002-000" + std::to_string(i);
        rc.targets.push_back({"BUILDNG2\\D" + std::to_string(i), "NORMAL"});
        s.remoteCopySets.push_back(rc);
    }
    kxsim::Association as;
    as.name = "AS1";
    as.members = {"RC1", "RC2", "RC3", "RC4"};
    s.associations.push_back(as);
    return s;
}

struct Reply {
    std::string command;
    kxwin::ScanSection section;
    std::string text;
    double seconds = 0;
};

void parse(kxwin::CCliReplyParser& p, const Reply& r) { kxwin::ParseScanSection(p, r.section, r.text); }

}  // namespace

int main(int argc, char** argv) {
    const double wanted = argc > 1 ? std::atof(argv[1]) : 2.0;
    kxsim::ControllerPair pair(largeSubsystem());
    std::vector<Reply> replies;
    std::size_t bytes = 0;
    // Every parsed step of the scan, whatever its condition.
    for (const kxwin::ScanStep& step : kxwin::kxr59ScanSeries()) {
        if (step.section == kxwin::ScanSection::None) continue;
        const std::string command(step.command);
        auto text = pair.execute(0, command);
        if (!text) {
            std::fprintf(stderr, "no reply to \"%s\"\n", command.c_str());
            return 1;
        }
        replies.push_back({command, step.section, *text});
        bytes += text->size();
    }

    // The replies must give the subsystem in full before their speed means anything.
    {
        kxwin::CCliReplyParser p(kxwin::kxr59Layouts());
        for (const Reply& r : replies) parse(p, r);
        const auto& m = p.Model();
        if (m.controllerCount != 2 || m.devices.size() != 96 || m.storageSets.size() != 64 ||
            m.units.size() != 512) {
            std::fprintf(stderr, "parsed %d controllers, %zu devices, %zu sets, %zu units\n",
                         m.controllerCount, m.devices.size(), m.storageSets.size(), m.units.size());
            return 1;
        }
    }

    std::size_t rounds = 0;
    const auto start = Clock::now();
    double elapsed = 0;
    while (elapsed < wanted) {
        kxwin::CCliReplyParser p(kxwin::kxr59Layouts());  // a scan starts with a fresh parser as often as not
        for (Reply& r : replies) {
            const auto t0 = Clock::now();
            parse(p, r);
            r.seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        }
        ++rounds;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    }

    std::printf("full scan of 2 controllers, 96 devices, 64 storage sets, 512 units\n");
    std::printf("%-24s %10s %10s\n", "reply", "bytes", "MB/s");
    for (const Reply& r : replies) {
        std::printf("%-24s %10zu %10.1f\n", r.command.c_str(), r.text.size(),
                    static_cast<double>(r.text.size()) * rounds / r.seconds / 1e6);
    }
    std::printf("%-24s %10zu %10.1f   (%zu scans in %.2f s)\n", "all", bytes,
                static_cast<double>(bytes) * rounds / elapsed / 1e6, rounds, elapsed);
    return 0;
}
