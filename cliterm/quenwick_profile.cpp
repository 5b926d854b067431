#include "cliterm/quenwick_profile.h"

#include <vector>

#include "window/classic/classic_profile.h"
#include "window/classic/classic_tables.h"

namespace quenwick {

namespace {

// The generation's five show commands, but a terminal shows what its user asked for: a
// show command that fails leaves its part of the model empty and the scan goes on.
kxwin::ScanSeries lenientScan() {
    static const std::vector<kxwin::ScanStep> steps = [] {
        const kxwin::ScanSeries classic = classic::classicScanSeries();
        std::vector<kxwin::ScanStep> all(classic.begin(), classic.end());
        for (kxwin::ScanStep& step : all) {
            step.need = kxwin::ScanNeed::Lenient;
            step.mustHold = {};
            step.retryOnce = false;
            step.fatal = false;
        }
        return all;
    }();
    return steps;
}

std::vector<kxwin::FieldDef> extended(const kxwin::RecordLayout& base, std::initializer_list<kxwin::FieldDef> more) {
    std::vector<kxwin::FieldDef> fields(base.fields().begin(), base.fields().end());
    fields.insert(fields.end(), more);
    return fields;
}

}  // namespace

const kxwin::ModelLayouts& quenwickLayouts() {
    const kxwin::ModelLayouts& base = classic::classicLayouts();
    static const std::vector<kxwin::FieldDef> controllerFields =
        extended(*base.controller, {kxwin::named("Controller_Identifier")});
    static const std::vector<kxwin::FieldDef> unitFields =
        extended(*base.unit, {kxwin::named("Identifier"), kxwin::named("Host_Access")});
    static const kxwin::RecordLayout controller("controller", controllerFields, base.controller->groups(),
                                                base.controller->fileOrder());
    static const kxwin::RecordLayout unit("unit", unitFields, base.unit->groups(), base.unit->fileOrder());
    static const kxwin::ModelLayouts layouts{&controller, base.device, base.storageSet, &unit,
                                             nullptr,     nullptr,     nullptr};
    return layouts;
}

const kxwin::ProgramProfile& quenwickProfile() {
    static const kxwin::ProgramProfile profile = [] {
        kxwin::ProgramProfile p = classic::classicProfile();
        p.progId = "QuillaneWindow.CLI.2";
        p.typeName = "QuillaneWindow CLI Applet";
        p.serverClassId = "{6F1A3C20-5B2E-4D7A-9C11-0A37E8510301}";
        p.interfaceId = "{6F1A3C20-5B2E-4D7A-9C11-0A37E8510302}";
        // No applet key: the terminal serves every model and names none.
        p.appletModel.clear();
        p.appletModelText.clear();
        p.defaultWindowClass = "CXOCLIQuenwickClass";
        p.windowHelpFile = "brcli.hlp";
        // Help Topics opens the terminal's own file, not the generation's.
        p.helpTopicsFile.clear();
        p.generalHelpFile = "brcli.hlp";
        p.glossaryFile = "brgloss.hlp";
        p.aboutCaption = "About Quenwick";
        p.aboutLine = "Quillane Quenwick";
        p.aboutMenuText = "&About Quenwick...";
        p.waits.serialFirstText = {"SerialFirstText", 3000};
        p.waits.serialNextText = {"SerialNextText", 3000};
        p.waits.serialReplySeconds = 3;
        p.buffers.agentCommandReply = 75000;
        p.layouts = &quenwickLayouts();
        p.scanSeries = lenientScan();
        // The family's rule values: those of the parts the terminal does not run (the main
        // view, the look-ups, the repaint, the composer, the sheets) are KxbWindow's, named.
        const kxwin::FamilyTraits& kxb = classic::classicProfile().traits;
        p.traits = {
            .view = kxb.view,
            .lookup = kxb.lookup,
            .detection = {.offersUntypedEntry = true, .typeNeedsClosingComma = false, .emptyListIsFailure = false},
            .repaint = kxb.repaint,
            // The connection mutex is held only around the agent exchanges.
            .connection = {.scanTakesMutex = false, .successKeepsErrorCode = false},
            .composer = kxb.composer,
            // The terminal's frame is the engine's own: the reference program's restarts.
            .frame = {.restartsSelectedIn = kxwin::SelectedRestartModes::dualOrMultibus,
                      .restartRepaintTakesSelectedView = false,
                      .failedScanReportNamesSubsystem = true},
            .virtualDiskPage = kxb.virtualDiskPage,
            // Its own load requests and word; the file's errors and the serial refusal told in
            // their boxes alone; the agent's answers read for the words of success and error
            // alone; each wait's limit counts from before its first pause.
            .codeLoad = {.fileLineMax = 1023,
                         .agentRequests = kxwin::AgentLoadRequests{304, 305, "Firmware"},
                         .givesAgentLockBack = false,
                         .logsRefusals = false,
                         .judgesAgentWarnings = false,
                         .patchLineMax = 1022,
                         .rebootLimitCountsPause = true},
            .controllerSheet = kxb.controllerSheet,
            .wizard = kxb.wizard,
        };
        return p;
    }();
    return profile;
}

}  // namespace quenwick
