// The "Subsystem Status" window as composer tests see it: what each window showed.
#pragma once

#include <string>
#include <vector>

#include "window/command/command_context.h"

namespace kxtest {

// What the "Subsystem Status" window showed.
struct StatusRecord {
    int windows = 0;
    int open = 0;
    std::vector<std::string> titles;
    std::vector<std::string> statuses;
};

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

}  // namespace kxtest
