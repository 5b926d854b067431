// What the look-up object and the command composer reach through the main frame: the
// connection to the subsystem, the look-up object itself, the program-wide connection type
// and the "Subsystem Status" window. The main frame implements CCommandContext; the
// connection object is reached through CCommandLink, which the window program's connection
// object satisfies (an adaptor wraps it), so this module needs no frame and no transport.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "window/link/connection_type.h"
#include "window/model/subsystem_model.h"
#include "window/profile/program_profile.h"

namespace kxwin {

class CSubsystemHelper;
class CCliCommand;

// The connection object as the composer uses it.
class CCommandLink {
public:
    virtual ~CCommandLink() = default;

    // Runs one CLI command (the link adds the carriage return). The reply text; an empty
    // text when no answer came; nothing when the exchange failed. Either way the link keeps
    // the error text.
    [[nodiscard]] virtual std::optional<std::string> ExecuteCommand(const std::string& command) = 0;
    // Sends a command after which the controller restarts, without reading an answer: the
    // direct-SCSI way of the restart commands (open the device, send, close).
    virtual void ExecuteNoWait(const std::string& command) = 0;
    // The last error text (end marker removed) into `text`; the last error code.
    virtual int GetErrorText(std::string& text) = 0;

    // The model the scans and parses fill; it lives as long as the link.
    virtual CSubsystemModel& GetModel() = 0;
    // Rebuild the device or storage-set part of the model from a show reply.
    virtual void ParseDevices(const std::string& reply) = 0;
    virtual void ParseStoragesets(const std::string& reply) = 0;
    // Rescans the whole subsystem; false when the scan failed.
    virtual bool Scan() = 0;
};

// The modeless "Subsystem Status" window: a title line and a status text. It is on screen
// for as long as the object lives.
class CStatusDisplay {
public:
    virtual ~CStatusDisplay() = default;
    virtual void SetTitle(const std::string& text) = 0;
    virtual void SetStatus(const std::string& text) = 0;
};

class CCommandContext {
public:
    virtual ~CCommandContext() = default;
    // The connection object; null while there is none (after a refused login).
    virtual CCommandLink* GetLink() = 0;
    virtual CSubsystemHelper& GetHelper() = 0;
    virtual ConnectionType GetConnectionType() = 0;
    // The running program's profile (layouts, texts, help files); it outlives the context.
    virtual const ProgramProfile& Profile() = 0;
    // Opens a "Subsystem Status" window without a parent.
    virtual std::unique_ptr<CStatusDisplay> OpenStatusWindow() = 0;
    // A command composer for one action; a variant makes its own kind.
    virtual std::unique_ptr<CCliCommand> MakeComposer();
};

}  // namespace kxwin
