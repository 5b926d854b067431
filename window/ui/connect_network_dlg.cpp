/*
 * Asks an agent host for its subsystems and offers the ones that suit this program for connection.
 * Detection opens a temporary agent connection, authenticates, fetches the list and closes the
 * connection again; it is separate from the connection made after the dialog. The fetched entries
 * are filtered by a model type read from the registry, and a match enables OK. Editing the host
 * name disables OK again, so a choice has to come from a detection made after the edit. The view
 * lists are refilled after a successful offer and saved when the user accepts.
 */
#include "window/ui/connect_network_dlg.h"

#include "platform/base/settings.h"
#include "platform/registry/registry.h"
#include "platform/ui/effects.h"
#include "window/session/error_message.h"
#include "window/session/transport.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_help.h"
#include "window/ui/applet_resources.h"
#include "window/ui/ids/connect_network_ids.h"
#include "window/ui/main_frame.h"
#include "window/profile/program_profile.h"

namespace kxwin {

namespace ui = platform::ui;

std::string detectPlaceholderPassword() { return platform::setting("KX_AGENT_DETECT_PLACEHOLDER", "none"); }

CConnectNetworkDlg::CConnectNetworkDlg(ui::Window* parent) : CConnectNetworkDlg(parent, IDD_CONNECT_NETWORK) {}

// A derived dialog can pass its own template here, but that template needs the same control ids
// for these handlers and for DoDataExchange to work.
CConnectNetworkDlg::CConnectNetworkDlg(ui::Window* parent, int templateId) : Dialog(templateId, parent) {
    onClicked(connect_network_ids::IDC_DETECT, &CConnectNetworkDlg::OnDetectSubsystems);
    onNotify(connect_network_ids::IDC_HOST, ui::EN_CHANGE, &CConnectNetworkDlg::OnHostChanged);
}

CConnectNetworkDlg::~CConnectNetworkDlg() = default;

void CConnectNetworkDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.text(connect_network_ids::IDC_HOST, m_host);
    dx.comboText(connect_network_ids::IDC_SUBSYSTEM, m_subsystem);
    dx.radio(connect_network_ids::IDC_DEFAULT_PHYSICAL, m_defaultView);
}

const ProgramProfile& CConnectNetworkDlg::Profile() const { return CAppletApp::RunningProfile(); }

// The listed subsystems belong to the host that was asked, so a changed name makes them stale
// until the next detection.
void CConnectNetworkDlg::OnHostChanged() { enableItem(ui::IDOK, false); }

// Returns false only for a registry failure, after its box was shown. True means the list was
// rebuilt, even if no entry matched.
bool CConnectNetworkDlg::OfferEntries(const std::vector<std::string>& entries) {
    using namespace platform::registry;
    const ProgramProfile& p = Profile();
    // A name of 255 characters passes and 256 does not; data may hold 79 characters, since one
    // place of the 80 is kept for the terminator.
    constexpr std::size_t kNameRoom = 256;
    constexpr std::size_t kDataRoom = 80;
    Key key;
    if (Key::open(Root::localMachine, std::string(kAppletsKey) + "\\" + p.appletModel, key) != kRegistryOk) {
        ui::messageBox(this, "Registry does not contain key: \n\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorin\\Brindell\\Applets.",
                       "Registry Error", ui::MB_OK | ui::MB_ICONERROR);
        return false;
    }
    std::string wanted;
    bool found = false;
    // The loop has no bound of its own: it ends when enumeration fails, on an oversized value, or
    // at the wanted name.
    for (std::size_t i = 0;; ++i) {
        std::string name;
        Value value;
        if (key.enumValue(i, name, value) != kRegistryOk) break;
        // A value that does not fit the reads' room ends the search as the platform's read does.
        if (name.size() >= kNameRoom || value.text.size() + 1 > kDataRoom) break;
        // The model's name serves twice, as the subkey opened above and as the value inside it
        // whose text is the type to look for.
        if (name == p.appletModel) {
            wanted = value.text;
            found = true;
            break;
        }
    }
    if (!found) {
        ui::messageBox(this,
                       "Registry does not contain any values at:\n\n HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorin\\Brindell\\Applets.",
                       "Registry Error", ui::MB_OK | ui::MB_ICONERROR);
        return false;
    }

    ui::ComboBox& list = combo(connect_network_ids::IDC_SUBSYSTEM);
    // Cleared only after the registry lookup succeeded, so a failure there leaves the earlier list
    // in place.
    list.resetContent();
    int added = 0;
    for (const std::string& entry : entries) {
        // An empty entry ends the list; entries after it are not looked at.
        if (entry.empty()) break;
        const auto first = entry.find(',');
        if (first == std::string::npos) {
            // An entry without a comma carries no type to compare, so the profile alone decides
            // whether it is offered.
            if (Profile().traits.detection.offersUntypedEntry) {
                list.addString(entry);
                ++added;
            }
            continue;
        }
        const auto second = entry.find(',', first + 1);
        // The type is the text between the first two commas. For "disk,HX80,up" the commas are at
        // 4 and 9, so substr(5, 4) gives "HX80". For "disk,HX80" the result is empty when the
        // profile requires a closing comma, otherwise "HX80".
        const std::string model = second != std::string::npos ? entry.substr(first + 1, second - first - 1)
                                  : Profile().traits.detection.typeNeedsClosingComma ? std::string()
                                                                                 : entry.substr(first + 1);
        if (OffersModelType(model, wanted)) {
            list.addString(entry);
            ++added;
        }
    }
    list.setCurSel(0);
    if (added > 0) enableItem(ui::IDOK, true);
    return true;
}

// A case-sensitive substring test: "HX80" accepts "HX80-B" but not "hx80". An empty wanted text
// accepts every type, while an empty type matches nothing else.
bool CConnectNetworkDlg::OffersModelType(const std::string& type, const std::string& wanted) const {
    return type.find(wanted) != std::string::npos;
}

// An empty result tells the caller to show no box. The socket error matters only for -4; the other
// codes have fixed texts.
std::string CConnectNetworkDlg::DetectConnectFailureText(int result, int socketError, const std::string& host) const {
    switch (result) {
    case -2: return "Cannot locate host.  Please verify name and try again.";
    case -3: return "No Agent running on specified host.";
    case -1: return "Access denied.  You do not have permission to access this host.";
    case -4: return SocketErrorText(Profile().socketErrors, socketError, host);
    default: return {};
    }
}

void CConnectNetworkDlg::OnDetectSubsystems() {
    auto transport = std::make_unique<CTransport>(ConnectionType::Agent);
    ui::beginWaitCursor();
    const std::string host = itemText(connect_network_ids::IDC_HOST);

    // The steps run in a lambda called at once, so that every early return still reaches the
    // closing of the transport and the end of the wait cursor below.
    [&] {
        const int connected = transport->ConnectAgent(host, "client");
        // Success is a positive result. Zero has no text in DetectConnectFailureText, yet it still
        // disables OK.
        if (connected <= 0) {
            const std::string text = DetectConnectFailureText(connected, transport->GetErrorCode(), host);
            if (!text.empty()) ui::messageBox(this, text, "Network Connection Error", ui::MB_OK | ui::MB_ICONWARNING);
            enableItem(ui::IDOK, false);
            return;
        }
        if (transport->Authenticate(detectPlaceholderPassword(), 0) != 0) {
            std::string error;
            const int code = transport->GetErrorText(error);
            // Codes above 10000 lie in the Winsock error range and get their socket text; lower
            // ones show the transport's own message in brackets.
            const std::string text = code > 10000 ? SocketErrorText(Profile().socketErrors, code, host)
                                                  : "Cannot establish communication with '" + host + "'." + " [" +
                                                        error + "]";
            CErrorMessage report(text, code, 2);
            return;
        }
        // Stays without a value when the host is blank, as no list is requested then. A missing
        // value means failure, while an empty list is a failure only where the profile says so.
        std::optional<std::vector<std::string>> entries;
        if (!host.empty()) entries = transport->ListSubsystems(Profile().appTitle);
        if (host.empty() || !entries || (entries->empty() && Profile().traits.detection.emptyListIsFailure)) {
            CErrorMessage report(ListFailureText(host, transport->GetErrorText()), transport->GetErrorCode(), 2);
            return;
        }
        OfferDetected(*entries);
    }();

    transport->Close();
    transport.reset();
    ui::endWaitCursor();
}

// A blank host takes precedence over a transport error, and the "no subsystems" text is left for
// the case where neither applies.
std::string CConnectNetworkDlg::ListFailureText(const std::string& host, const std::string& transportError) const {
    std::string text = "Cannot establish communication with '" + host + "'.";
    if (host.empty()) text += ": Please enter a host name.";
    else if (!transportError.empty()) text += " [" + transportError + "]";
    else text += ": no subsystems found on host: " + host;
    return text;
}

void CConnectNetworkDlg::OfferDetected(const std::vector<std::string>& entries) {
    if (!OfferEntries(entries)) return;
    // Each detection makes a new pair of lists: their combo boxes start afresh, so that
    // every line stays in step with its list's entry.
    combo(connect_network_ids::IDC_PHYSICAL_VIEW).resetContent();
    combo(connect_network_ids::IDC_GRID_VIEW).resetContent();
    m_views.Fill(*this);
}

// The view choices are saved while the dialog and its controls still exist, before the base class
// ends it.
void CConnectNetworkDlg::OnOK() {
    m_views.Save(*this);
    Dialog::OnOK();
}

bool CConnectNetworkDlg::OnHelpInfo() {
    openGeneralHelp(this, IDD_CONNECT_NETWORK);
    return true;
}

}  // namespace kxwin
