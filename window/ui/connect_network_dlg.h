// "Connect Network (TCP/IP)": the user names the host that runs the agent, detects the
// subsystems it serves (request 102 on a short-lived connection of the dialog's own), picks
// one of those whose model this program serves, and the view files and default view.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"
#include "window/ui/ids/connect_network_ids.h"
#include "window/ui/view_file_list.h"

namespace kxwin {

struct ProgramProfile;

class CConnectNetworkDlg : public platform::ui::Dialog {
public:
    static constexpr const char* kAppletsKey = "SOFTWARE\\Halvorin\\Brindell\\Applets";

    explicit CConnectNetworkDlg(platform::ui::Window* parent = nullptr);
    ~CConnectNetworkDlg() override;

    // After OK: the host (the connection name) and the whole chosen subsystem entry.
    std::string m_host;
    std::string m_subsystem;
    // 0 physical view by default, 1 grid; -1 before.
    int m_defaultView = -1;

    // "&Detect Subsystems" (button 1004).
    void OnDetectSubsystems();

protected:
    // A program's own dialog over its own template (same control numbers).
    CConnectNetworkDlg(platform::ui::Window* parent, int templateId);
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    void OnOK() override;
    bool OnHelpInfo() override;
    // The profile of the application the dialog runs under.
    const ProgramProfile& Profile() const;
    // Whether an entry whose model type (its second field) is `type` is offered, with the
    // program's registry text `wanted`: here when the type holds that text.
    virtual bool OffersModelType(const std::string& type, const std::string& wanted) const;
    // The box text of a failed connect of the detection (result -1 to -4); empty: no box.
    virtual std::string DetectConnectFailureText(int result, int socketError, const std::string& host) const;
    // What the detection offers of the agent's list (`entries` as ListSubsystems gives them):
    // here the entries of the program's model type, and the view files.
    virtual void OfferDetected(const std::vector<std::string>& entries);
    // The report when no list came (empty host, or the request failed with `transportError`,
    // or the agent listed nothing).
    virtual std::string ListFailureText(const std::string& host, const std::string& transportError) const;

private:
    void OnHostChanged();
    // Offers the entries whose model type holds the program's registry text; false after a
    // registry error box.
    [[nodiscard]] bool OfferEntries(const std::vector<std::string>& entries);

    CDefaultViewChoice m_views{{connect_network_ids::IDC_PHYSICAL_VIEW, connect_network_ids::IDC_GRID_VIEW, connect_network_ids::IDC_DEFAULT_PHYSICAL,
                                 connect_network_ids::IDC_DEFAULT_GRID}};
};

// The placeholder the detection's level-0 login passes as its password (never sent):
// setting KX_AGENT_DETECT_PLACEHOLDER, default "none".
std::string detectPlaceholderPassword();

}  // namespace kxwin
