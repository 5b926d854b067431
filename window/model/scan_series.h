// The show commands that read a subsystem into the model, as data: each step names its
// command, the section of the parser its reply goes to, the status text shown while it runs,
// what its reply must be, and when it runs at all. One runner walks a series for the
// connection object, the composer's tests, the emulator's tests and the benchmark alike.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "window/model/subsystem_model.h"

namespace kxwin {

class CCliReplyParser;

// Where a reply goes.
enum class ScanSection {
    None,  // sent, the reply dropped
    ThisController,
    OtherController,
    ReleaseVersion,
    Connections,
    Devices,
    StorageSets,
    Units,
    RemoteCopySets,
    Associations,
};

// What a step's reply must be.
enum class ScanNeed {
    // Present and not empty, else the scan fails.
    Required,
    // Parsed when present and not empty; otherwise skipped.
    Optional,
    // Parsed whatever came: a missing reply is read as an empty one.
    Lenient,
    // Sent; whatever comes is dropped.
    Unjudged,
};

// When a step runs.
enum class ScanWhen {
    Always,
    // The reply of the series' first step does not hold `whenText`.
    FirstReplyLacks,
    // The this-controller field `whenField` is not `whenText` (case ignored).
    ThisFieldIsNot,
    // The model holds at least one remote copy set.
    AnyRemoteCopySets,
};

struct ScanStep {
    std::string_view command;
    ScanSection section;
    // Shown before the command; empty keeps the text shown last.
    std::string_view status;
    ScanNeed need;
    ScanWhen when;
    std::string_view whenField;
    std::string_view whenText;
    // A required reply must also hold this text (empty: any text).
    std::string_view mustHold;
    // A first missing reply is asked for once more after the runner's retry pause.
    bool retryOnce;
    // When the step does not run, the series ends here (as a success).
    bool endsWhenSkipped;
    // A failure of this step ends the program (the connection object shows why).
    bool fatal;
};

using ScanSeries = std::span<const ScanStep>;

// What a series runs against.
class CScanTarget {
public:
    virtual ~CScanTarget() = default;
    // The reply of one command: nothing when the exchange failed, empty when nothing came.
    virtual std::optional<std::string> Execute(const std::string& command) = 0;
    // Hands a reply to its parse section.
    virtual void Parse(ScanSection section, const std::string& reply) = 0;
    virtual const CSubsystemModel& Model() const = 0;
    virtual void ShowStatus(std::string_view) {}
    virtual void RetryPause() {}
    // The step whose reply failed the series, just before the runner gives up.
    virtual void StepFailed(const ScanStep&) {}
};

// Runs the series; false when a step failed (the model keeps what was read before).
[[nodiscard]] bool RunScanSeries(ScanSeries series, CScanTarget& target);

// Hands a reply to the parser's section ("this" and "other" for the controllers).
void ParseScanSection(CCliReplyParser& parser, ScanSection section, std::string_view reply);

// A target that runs the commands through a function and parses into a parser: for callers
// without a connection object (tests, the benchmark, tools).
class CParserScanTarget : public CScanTarget {
public:
    using Runner = std::function<std::optional<std::string>(const std::string& command)>;
    CParserScanTarget(CCliReplyParser& parser, Runner run)
        : m_parser(parser), m_run(std::move(run)) {}

    std::optional<std::string> Execute(const std::string& command) override { return m_run(command); }
    void Parse(ScanSection section, const std::string& reply) override {
        ParseScanSection(m_parser, section, reply);
    }
    const CSubsystemModel& Model() const override;

private:
    CCliReplyParser& m_parser;
    Runner m_run;
};

}  // namespace kxwin
