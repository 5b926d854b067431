#include "tests/window/command/emulator_frame.h"

#include <gtest/gtest.h>

#include <cstdio>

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
    auto must = [&](const std::string& command) -> std::optional<std::string> {
        std::optional<std::string> r = pair_.execute(0, command, "scan");
        if (!r || r->empty()) return std::nullopt;
        return r;
    };
    std::optional<std::string> self = must("sho this");
    if (!self || self->find("Controller") == std::string::npos) return false;
    parser_.ParseShowController("this", *self);
    if (self->find("Not configured for dual-redundancy") == std::string::npos) {
        if (std::optional<std::string> other = pair_.execute(0, "sho other", "scan"))
            parser_.ParseShowController("other", *other);
    }
    if (std::optional<std::string> release = must("show release_version"))
        parser_.ParseReleaseVersion(*release);
    std::optional<std::string> r;
    if (!(r = must("sho connection full"))) return false;
    parser_.ParseShowConnection(*r);
    if (!(r = must("sho device full"))) return false;
    parser_.ParseShowDevice(*r);
    if (!(r = must("sho stor full"))) return false;
    parser_.ParseShowStorage(*r);
    if (!(r = must("sho unit full"))) return false;
    parser_.ParseShowUnit(*r);
    const kxwin::CControllerRecord* c = parser_.Model().ThisController();
    if (c && c->Get("Controller_Remote_Copy_Node") != "none" && c->Get("Controller_Remote_Copy_Node") != "NONE") {
        pair_.execute(0, "clear_errors cli", "scan");
        if (!(r = must("show remote full"))) return false;
        parser_.ParseShowRemote(*r);
        if (!parser_.Model().remoteCopySets.empty()) {
            if (!(r = must("show association full"))) return false;
            parser_.ParseShowAssociation(*r);
        }
    }
    return true;
}

std::vector<std::string> EmulatorLink::changes() const {
    std::vector<std::string> out;
    for (const std::string& c : sent) {
        if (c.rfind("show ", 0) == 0 || c.rfind("sho ", 0) == 0) continue;
        out.push_back(c);
    }
    return out;
}

namespace {

class RecordingStatus : public kxwin::CStatusDisplay {
public:
    explicit RecordingStatus(StatusRecord& record) : record_(record) {
        ++record_.windows;
        ++record_.open;
    }
    ~RecordingStatus() override { --record_.open; }
    void SetTitle(const std::string& text) override { record_.titles.push_back(text); }
    void SetStatus(const std::string& text) override {
        if (record_.statuses.empty() || record_.statuses.back() != text) record_.statuses.push_back(text);
    }

private:
    StatusRecord& record_;
};

}  // namespace

EmulatorFrame::EmulatorFrame(kxsim::Subsystem subsystem)
    : pair(std::move(subsystem)), link(std::make_unique<EmulatorLink>(pair)) {
    rescan();
}

std::unique_ptr<kxwin::CStatusDisplay> EmulatorFrame::OpenStatusWindow() {
    return std::make_unique<RecordingStatus>(status);
}

void EmulatorFrame::rescan() { ASSERT_TRUE(link->Scan()) << "the scan of the emulated subsystem failed"; }

std::string refusal(int number, const std::string& text) {
    char head[32];
    std::snprintf(head, sizeof head, "Error %04d: ", number);
    return head + text + "\r\n\r\nKXR59> ";
}

}  // namespace kxtest
