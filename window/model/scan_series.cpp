/*
 * Walks a series of commands, deciding for each whether it runs, whether its reply will do and
 * which parser section receives it. The conditions look at the first reply and at the model, which
 * earlier steps fill through the target's Parse, so the order of the steps matters. A failed
 * required step ends the walk at once, and what was parsed before it stays.
 */
#include "window/model/scan_series.h"

#include "window/model/cli_reply_parser.h"
#include "platform/base/ascii_text.h"

namespace kxwin {

namespace {

bool runs(const ScanStep& step, const CScanTarget& target, const std::string& firstReply) {
    switch (step.when) {
    case ScanWhen::Always:
        return true;
    case ScanWhen::FirstReplyLacks:
        return firstReply.find(step.whenText) == std::string::npos;
    case ScanWhen::ThisFieldIsNot: {
        const CControllerRecord* self = target.Model().ThisController();
        // Without a record for this controller the field counts as empty, so the step runs unless
        // `whenText` is empty too.
        const std::string value = self ? self->Get(step.whenField) : std::string();
        return !platform::iequals(value, step.whenText);
    }
    case ScanWhen::AnyRemoteCopySets:
        return !target.Model().remoteCopySets.empty();
    }
    return true;
}

}  // namespace

bool RunScanSeries(ScanSeries series, CScanTarget& target) {
    std::string firstReply;
    bool first = true;
    for (const ScanStep& step : series) {
        // The first step runs whatever its condition says, because there is no first reply yet to
        // judge by.
        if (!first && !runs(step, target, firstReply)) {
            if (step.endsWhenSkipped) return true;
            continue;
        }
        if (!step.status.empty()) target.ShowStatus(step.status);
        const std::string command(step.command);
        std::optional<std::string> reply = target.Execute(command);
        // Only a missing reply is asked for again; an empty one counts as an answer and goes on to
        // the judgement below.
        if (!reply && step.retryOnce) {
            target.RetryPause();
            reply = target.Execute(command);
        }
        switch (step.need) {
        case ScanNeed::Required:
            if (!reply || reply->empty() ||
                (!step.mustHold.empty() && reply->find(step.mustHold) == std::string::npos)) {
                target.StepFailed(step);
                return false;
            }
            break;
        case ScanNeed::Optional:
            // Dropping an empty reply here keeps the parser from being called, so the section's
            // earlier records stay. A lenient step does call it with empty text, which for units
            // or connections clears the list.
            if (!reply || reply->empty()) reply.reset();
            break;
        case ScanNeed::Lenient:
            if (!reply) reply = std::string();
            break;
        case ScanNeed::Unjudged:
            reply.reset();
            break;
        }
        // Stored after the judgement: if the first step is unjudged, this is empty and any
        // non-empty `whenText` counts as lacking.
        if (first) firstReply = reply.value_or(std::string());
        first = false;
        if (reply && step.section != ScanSection::None) target.Parse(step.section, *reply);
    }
    return true;
}

// The lists the parser methods return are not needed here, since the same records stay in the
// parser's model for later steps to read.
void ParseScanSection(CCliReplyParser& parser, ScanSection section, std::string_view reply) {
    switch (section) {
    case ScanSection::None: break;
    case ScanSection::ThisController: parser.ParseShowController("this", reply); break;
    case ScanSection::OtherController: parser.ParseShowController("other", reply); break;
    case ScanSection::ReleaseVersion: parser.ParseReleaseVersion(reply); break;
    case ScanSection::Connections: parser.ParseShowConnection(reply); break;
    case ScanSection::Devices: parser.ParseShowDevice(reply); break;
    case ScanSection::StorageSets: parser.ParseShowStorage(reply); break;
    case ScanSection::Units: parser.ParseShowUnit(reply); break;
    case ScanSection::RemoteCopySets: parser.ParseShowRemote(reply); break;
    case ScanSection::Associations: parser.ParseShowAssociation(reply); break;
    }
}

const CSubsystemModel& CParserScanTarget::Model() const { return m_parser.Model(); }

}  // namespace kxwin
