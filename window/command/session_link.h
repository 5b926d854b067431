// The window program's connection object as the composer and the look-up object use it, and
// the "Subsystem Status" window as the composer's countdown uses it. The main frame hands
// these to CCliCommand and CSubsystemHelper through its CCommandContext.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "window/command/command_context.h"
#include "window/session/status_dlg.h"
#include "window/session/subsystem_session.h"

namespace kxwin {

class CSessionLink : public CCommandLink {
public:
    // The session is not owned and must outlive the link.
    explicit CSessionLink(CSubsystemSession& session) : m_session(session) {}

    std::optional<std::string> ExecuteCommand(const std::string& command) override {
        return m_session.ExecuteCommand(command);
    }
    // Opens the transport on the connection's device, sends, closes: no answer is read.
    void ExecuteNoWait(const std::string& command) override;
    int GetErrorText(std::string& text) override { return m_session.GetErrorText(text); }
    CSubsystemModel& GetModel() override { return m_session.GetModel(); }
    void ParseDevices(const std::string& reply) override { m_session.ParseDevices(reply); }
    void ParseStoragesets(const std::string& reply) override { m_session.ParseStoragesets(reply); }
    bool Scan() override { return m_session.Scan() != nullptr; }

    CSubsystemSession& Session() { return m_session; }

private:
    CSubsystemSession& m_session;
};

// A CStatusDlg shown for as long as the object lives.
class CStatusWindow : public CStatusDisplay {
public:
    CStatusWindow() = default;
    void SetTitle(const std::string& text) override { m_dialog.SetTitle(text); }
    void SetStatus(const std::string& text) override { m_dialog.SetStatus(text); }

private:
    CStatusDlg m_dialog;
};

}  // namespace kxwin
