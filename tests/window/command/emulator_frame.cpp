/*
 * Feeds tests from an in-process controller pair: commands sent for a reply are logged, offered to
 * the test's refuse hook and then run on slot 0, while no-wait commands and scans go to the pair
 * directly and bypass the hook. The frame scans as it is built, so a test starts with a filled
 * model. What a test changes on the controller afterwards reaches that model only through another
 * scan or a parsed reply.
 */
#include "tests/window/command/emulator_frame.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "window/kxr59/kxr59_profile.h"
#include "window/model/scan_series.h"

namespace kxtest {

std::optional<std::string> EmulatorLink::run(const std::string& command) {
    sent.push_back(command);
    if (refuse) {
        if (std::optional<std::string> r = refuse(command)) return r;
    }
    return pair_.execute(0, command, "test");
}

std::optional<std::string> EmulatorLink::ExecuteCommand(const std::string& command) {
    std::optional<std::string> reply = run(command);
    if (!reply) {
        error_ = "Command Execution Error: [controller did not answer]";
        return std::nullopt;
    }
    if (reply->empty()) error_ = "Command Execution Error: [no answer]";
    return reply;
}

void EmulatorLink::ExecuteNoWait(const std::string& command) {
    sentNoWait.push_back(command);
    pair_.execute(0, command, "test");
}

bool EmulatorLink::Scan() {
    ++scans;
    scanning_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{scanning_};
    kxwin::CParserScanTarget target(parser_, [&](const std::string& command) {
        return pair_.execute(0, command, "scan");
    });
    return kxwin::RunScanSeries(kxwin::kxr59ScanSeries(), target);
}

std::vector<std::string> EmulatorLink::changes() const {
    std::vector<std::string> out;
    for (const std::string& c : sent) {
        // Both spellings have to go, since the composer also sends "sho storage full".
        if (c.rfind("show ", 0) == 0 || c.rfind("sho ", 0) == 0) continue;
        out.push_back(c);
    }
    return out;
}

EmulatorFrame::EmulatorFrame(kxsim::Subsystem subsystem)
    : pair(std::move(subsystem)), link(std::make_unique<EmulatorLink>(pair)) {
    rescan();
}

std::unique_ptr<kxwin::CStatusDisplay> EmulatorFrame::OpenStatusWindow() {
    return std::make_unique<RecordingStatus>(status);
}

// ASSERT_TRUE leaves only this function, so the constructor and the calling test go on after a
// failed scan.
void EmulatorFrame::rescan() { ASSERT_TRUE(link->Scan()) << "the scan of the emulated subsystem failed"; }

std::string refusal(int number, const std::string& text) {
    char head[32];
    std::snprintf(head, sizeof head, "Error %04d: ", number);
    return head + text + "\r\n\r\nKXR59> ";
}

}  // namespace kxtest
