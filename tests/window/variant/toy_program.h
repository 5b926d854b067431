// Toyvane, a window program of a made-up controller family built on the shared engine the way
// every variant is: a profile of its own, a field table of its own (the reference table with
// the battery charge field renamed), and subclasses that override one parse section, one
// composer step, one connection dialog and the factories that make them. Nothing of the
// engine is copied.
#pragma once

#include <memory>
#include <string>

#include "window/command/cli_command.h"
#include "window/model/cli_reply_parser.h"
#include "window/profile/program_profile.h"
#include "window/session/subsystem_session.h"
#include "window/ui/applet_app.h"
#include "window/ui/connection_dialogs.h"
#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace toy {

// The family's name for the field the reference family calls "Controller_Battery_Charge".
inline constexpr std::string_view kBatteryLevel = "Controller_Battery_Level";
// Its serial line dialog: one edit for the port.
inline constexpr int kSerialLineDialog = 3133;
inline constexpr int kPortEdit = 3001;

const kxwin::ProgramProfile& toyProfile();
const kxwin::ModelLayouts& toyLayouts();

// The family's battery section: the charge as a lower-case level in its own field, failures
// as "failed", no UPS mode.
class CToyParser : public kxwin::CCliReplyParser {
public:
    using CCliReplyParser::CCliReplyParser;

protected:
    void ParseBatteryLine(ControllerParseState& s, std::string_view line) override;
};

class CToySession : public kxwin::CSubsystemSession {
public:
    using kxwin::CSubsystemSession::CSubsystemSession;

protected:
    std::unique_ptr<kxwin::CCliReplyParser> MakeParser() override;
};

// The family names a spare in its own words and takes any device the controller takes.
class CToyComposer : public kxwin::CCliCommand {
public:
    using CCliCommand::CCliCommand;
    int MakeSpare(const std::string& device) override;
};

// The serial line dialog of the family: the port typed in, always 9600 baud.
class CToySerialDlg : public kxwin::CConnectSerialDlg {
public:
    CToySerialDlg() : CConnectSerialDlg(nullptr, kSerialLineDialog) {}

protected:
    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnOK() override;
};

// The family's repaint: it keeps the last model it painted, to show it was the one made.
class CToyUpdater : public kxwin::CViewUpdater {
public:
    void UpdateViews(kxwin::CSubsystemModel* model) override;
    static inline const kxwin::CSubsystemModel* lastPainted = nullptr;
};

class CToyFrame : public kxwin::CMainFrame {
public:
    std::unique_ptr<kxwin::CCliCommand> MakeComposer() override;
    std::unique_ptr<kxwin::CViewUpdater> MakeViewUpdater() override;

protected:
    std::unique_ptr<kxwin::CSubsystemSession> MakeSession(kxwin::ConnectionType type, const std::string& connectionName,
                                                   const std::string& text) override;
    std::unique_ptr<kxwin::CConnectSerialDlg> MakeSerialDialog() override;
};

class CToyApp : public kxwin::CAppletApp {
public:
    CToyApp();

protected:
    void RegisterResources() override;
    std::unique_ptr<kxwin::CMainFrame> MakeMainFrame() override;
};

}  // namespace toy
