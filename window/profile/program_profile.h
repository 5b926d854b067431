// What differs between the window programs that share the engine, held as data: identity,
// texts, help files, waits, starting buffer sizes, the device list's filter, the socket error
// texts, the record layouts, the scan's command series, the names of the fields that
// shared code reads and the family's rule values (its traits). The type has no values of
// its own: each program fills one instance (window/kxr59/ for the reference program) and
// hands it to the application at start.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "window/link/named_wait.h"
#include "window/profile/family_traits.h"
#include "window/link/scsi_exchange_rules.h"
#include "window/model/field_tables.h"
#include "window/model/scan_series.h"

namespace kxwin {

struct ScsiDeviceEntry;

// One explanation of a Windows Sockets error number: "TCP Error: <n> - " + headline, then a
// blank line and the explanation when there is one.
struct SocketErrorRow {
    int error;
    const char* headline;
    const char* explanation;
};
// One explanation that names the host: a format with "%i" (the number) and "%s" (the host).
struct SocketHostErrorRow {
    int error;
    const char* format;
};
struct SocketErrorTexts {
    std::span<const SocketErrorRow> rows;
    std::span<const SocketHostErrorRow> hostRows;
};

// Fields that shared code (the connection object, the look-up object, the view updater)
// reads by name; a family that names them otherwise gives its names here.
struct ProfileFieldNames {
    std::string_view deviceName;   // "Device_Name_Start"
    std::string_view setName;      // "Set_Name_Start"
    std::string_view unitName;     // "Unit_Name_Start"
    // The unit's container (storage set or device): "Unit_Uses" in the reference family,
    // "Unit_UsedBy" in others, whose name means what the reference calls "Unit_Uses".
    std::string_view unitUses;
    // What uses the unit ("Unit_UsedBy" of the reference family); empty: the family has none.
    std::string_view unitUsedBy;
    std::string_view batteryCharge;
    std::string_view batteryWarning;
    // The unit's cached transfer sizes: one for reads and writes, and (empty when the
    // family has none) separate read and write sizes.
    std::string_view unitCacheTransfer;
    std::string_view unitReadCacheTransfer;
    std::string_view unitWriteCacheTransfer;
};

// The starting sizes of the reply buffers (a reply is never cut at them) and of the queries
// whose size the program gives.
struct ProfileBuffers {
    std::size_t agentCommandReply;  // request 200
    std::size_t agentSmallReply;    // requests 102, 103, 201, 202
    std::size_t serialText;         // one text of the serial reader
    std::size_t scsiReply;          // a CLI reply over diagnostic page 0x80
    std::size_t scsiDeviceNames;    // the device-name query of the SCSI device list
};

struct ProfileWaits {
    // The wait for the first text of a serial reply, and for each further one.
    LinkWait serialFirstText;
    LinkWait serialNextText;
    // The seconds the serial line waits for a reply when collecting without a command.
    int serialReplySeconds;
    // The pause between the two tries of the scan's first command.
    LinkWait scanRetryPause;
};

// "Unable to open file <path>. Cause: <n>" titled "Open Config File ": the texts before the
// path and before the cause number, and the title.
struct ConfigOpenFailureBox {
    std::string beforePath = "Unable to open file ";
    std::string beforeCause = ". Cause: ";
    std::string title = "Open Config File ";
};

struct ProgramProfile {
    // OLE server: ProgID (also the key whose "protocol\StdFileEditing\server" value names the
    // program file), type name, class and interface ids, and the manager program reported to.
    std::string progId;
    std::string typeName;
    std::string serverClassId;
    std::string interfaceId;
    std::string managerProgId;
    // The model's subkey and value under HKLM\SOFTWARE\Halvorin\Brindell\Applets, and the
    // data the set-up writes there: the text an agent's model type must hold for the network
    // dialog to offer the subsystem, or, where the dialog looks the type up in the data, the
    // list of types the program serves.
    std::string appletModel;
    std::string appletModelText;

    // The program's name: message-box titles and the texts that name the program.
    std::string appTitle;
    // The title of the boxes shown without one of their own (the application's name); empty:
    // the program's name.
    std::string untitledBoxTitle{};
    // The main window class, and the parts of the per-subsystem class of a "-n" start.
    std::string defaultWindowClass;
    std::string windowClassPrefix;
    std::string windowClassSuffix;
    // Whether the program takes "-n hostname subsysname" and "-s devicename".
    bool connectionSwitches;

    // Help files: the window help file (help command and context help), the general help
    // file of the connection dialogs, the glossary.
    std::string windowHelpFile;
    std::string generalHelpFile;
    std::string glossaryFile;
    // The file "&Help Topics" opens when it is not the window help file; empty: that one.
    std::string helpTopicsFile{};

    // The caption of dialog 137, the modeless status window of the scan and long operations.
    std::string statusDialogCaption;
    // The text of the Change View Selection dialog's radio button 1147 (physical view default).
    std::string changeViewDefaultRadio;
    // The text of the Connect Network (TCP/IP) dialog's radio button 1143 (physical view default).
    std::string connectNetworkDefaultRadio;
    // Whether that dialog's subsystem box 1005 takes typing (a drop-down combo box) rather
    // than being a drop-down list.
    bool connectNetworkSubsystemTyped = false;

    // About box and its menu item.
    std::string aboutCaption;
    std::string aboutLine;
    std::string aboutMenuText;
    // The code load dialog's title and the label of its status log.
    std::string codeLoadTitle;
    std::string codeLoadStatusLabel;

    // The main window's size when it is created.
    int frameWidth;
    int frameHeight;
    // Whether "&Close" shows the "In Exit code" box before the program ends.
    bool exitShowsBox;
    // Whether the controller sheet's apply holds the agent's configuration lock.
    bool controllerSheetTakesConfigLock = true;
    // Whether the boxes that refuse a page's entry or report its command's failure (controller
    // pages, the wizard's device page) are owned by the page; else they have no owner.
    bool pageWarningsOwnedByPage = false;

    ProfileWaits waits;
    ProfileBuffers buffers;
    // Which devices the SCSI Setup dialog offers.
    bool (*listsScsiDevice)(const ScsiDeviceEntry& entry);
    SocketErrorTexts socketErrors;
    // Whether an agent that closes the connection in order while a reply is awaited has
    // dropped it (Windows Sockets 10054, a lost agent), or the receive fails with code 0.
    bool agentCloseResetsConnection;

    const ModelLayouts* layouts;
    ScanSeries scanSeries;
    ProfileFieldNames fields;
    // The CLI exchange over a drive's diagnostic page; a program that names none has the
    // link's own rules.
    ScsiExchangeRules scsiExchange{};
    // The box of a configuration file that cannot be opened for viewing.
    ConfigOpenFailureBox configOpenFailure{};
    // The family's rule values; every one stated (window/profile/family_traits.h).
    FamilyTraits traits;
};

// The application's title (string 57344): the title of untitled boxes and the sheets' caption.
inline const std::string& ApplicationTitle(const ProgramProfile& profile) {
    return profile.untitledBoxTitle.empty() ? profile.appTitle : profile.untitledBoxTitle;
}

// "<appTitle> for <connection>, <detail>": the main window's title of a live connection.
std::string WindowTitle(const ProgramProfile& profile, const std::string& connection,
                        const std::string& detail);

// The explanation of a socket error number for a host from the profile's table: empty for a
// number the table does not list. The host is outside text and is copied as it is.
std::string SocketErrorText(const SocketErrorTexts& texts, int error, const std::string& host);

// False (with the first missing item in `why`) when the profile leaves out something the
// engine cannot do without.
bool IsCompleteProfile(const ProgramProfile& profile, std::string* why = nullptr);

}  // namespace kxwin
