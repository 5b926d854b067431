// Parse speed of a full scan: the controller emulator renders the scan replies of a large
// subsystem (2 controllers, 96 devices, 64 storage sets, 512 units), and the reply parsers
// read them over and over. Reports bytes per second for each reply and for the whole scan
// (a fresh parser per scan, as a scan starts with one as often as not).
//
//   model_parse_bench [Google Benchmark options, e.g. --benchmark_min_time=2]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim/controller/controller_pair.h"
#include "sim/controller/large_subsystem.h"
#include "window/kxr59/kxr59_profile.h"
#include "window/model/cli_reply_parser.h"
#include "window/model/scan_series.h"

namespace {

struct Reply {
    std::string command;
    kxwin::ScanSection section;
    std::string text;
};

void parse(kxwin::CCliReplyParser& p, const Reply& r) { kxwin::ParseScanSection(p, r.section, r.text); }

// Every parsed step of the scan, whatever its condition; empty when a step has no reply.
std::vector<Reply> scanReplies() {
    kxsim::ControllerPair pair(kxsim::largeSubsystem());
    std::vector<Reply> replies;
    for (const kxwin::ScanStep& step : kxwin::kxr59ScanSeries()) {
        if (step.section == kxwin::ScanSection::None) continue;
        const std::string command(step.command);
        auto text = pair.execute(0, command);
        if (!text) {
            std::fprintf(stderr, "no reply to \"%s\"\n", command.c_str());
            return {};
        }
        replies.push_back({command, step.section, *text});
    }
    return replies;
}

// The replies must give the subsystem in full before their speed means anything.
bool givesTheWholeSubsystem(const std::vector<Reply>& replies) {
    kxwin::CCliReplyParser p(kxwin::kxr59Layouts());
    for (const Reply& r : replies) parse(p, r);
    const auto& m = p.Model();
    if (m.controllerCount == 2 && m.devices.size() == kxsim::kLargeSubsystemDevices &&
        m.storageSets.size() == kxsim::kLargeSubsystemSets &&
        m.units.size() == static_cast<std::size_t>(kxsim::kLargeSubsystemUnitStep))
        return true;
    std::fprintf(stderr, "parsed %d controllers, %zu devices, %zu sets, %zu units\n", m.controllerCount,
                 m.devices.size(), m.storageSets.size(), m.units.size());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    static const std::vector<Reply> replies = scanReplies();
    if (replies.empty() || !givesTheWholeSubsystem(replies)) return 1;

    std::size_t total = 0;
    for (std::size_t i = 0; i < replies.size(); ++i) {
        const Reply& r = replies[i];
        total += r.text.size();
        // Each reply is read by a parser that has read the replies before it in the scan, as
        // a scan reads it; only the reply itself is timed.
        benchmark::RegisterBenchmark(("reply/" + r.command).c_str(), [i, &r](benchmark::State& state) {
            for (auto _ : state) {
                state.PauseTiming();
                kxwin::CCliReplyParser p(kxwin::kxr59Layouts());
                for (std::size_t k = 0; k < i; ++k) parse(p, replies[k]);
                state.ResumeTiming();
                parse(p, r);
            }
            state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * r.text.size()));
            state.counters["bytes"] = static_cast<double>(r.text.size());
        });
    }
    benchmark::RegisterBenchmark("full scan (2 controllers, 96 devices, 64 sets, 512 units)",
                                 [total](benchmark::State& state) {
                                     for (auto _ : state) {
                                         kxwin::CCliReplyParser p(kxwin::kxr59Layouts());
                                         for (const Reply& r : replies) parse(p, r);
                                         benchmark::DoNotOptimize(p.Model().units.size());
                                     }
                                     state.SetBytesProcessed(
                                         static_cast<std::int64_t>(state.iterations() * total));
                                     state.counters["bytes"] = static_cast<double>(total);
                                 });
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
