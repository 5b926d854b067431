// The remote-copy dialogs of the window program: "Add Remote Copy Set" (dialog 338), which
// makes a set for a local unit with one target, and "Move Initiator" (dialog 337), which
// hands a set's initiator role to one of its targets; and what they share with the Remote
// Copy page: the question before each command and the command sent under the agent's
// configuration lock.
#pragma once
#include <string>
#include <string_view>

#include "platform/ui/dialog.h"

namespace kxwin {

class CMainFrame;

enum : int {
    IDD_MOVE_INITIATOR = 337,
    IDD_ADD_REMOTE_COPY_SET = 338,
};

// "You are about to ...\nDo you wish to continue?" with Yes and No: true on Yes.
[[nodiscard]] bool AskRemoteCopyQuestion(platform::ui::Window* owner, const std::string& firstLine);
// Sends one command (on an agent connection under the configuration lock when `lock`) and
// judges the reply: 1 accepted, 0 refused (shown). A command that would carry a line end or
// "|" from the model is refused unsent.
[[nodiscard]] int SendRemoteCopyCommand(CMainFrame& frame, const std::string& command, std::string_view title, bool lock);
// The same with the "Subsystem Status" window up ("Please wait...", "Configuring Subsystem")
// while the command runs; the configuration dialogs send their commands so.
[[nodiscard]] int SendConfigurationCommand(CMainFrame& frame, const std::string& command, std::string_view title);

class CAddRemoteCopySetDlg : public platform::ui::Dialog {
public:
    explicit CAddRemoteCopySetDlg(platform::ui::Window* parent = nullptr);

    // 1 when some unit of the model may become the initiator of a new set.
    [[nodiscard]] int HasInitiatorCandidates() const;
    [[nodiscard]] int IsInitiatorCandidate(int unitIndex) const;
    // Selects the whole text of the edit and gives it the focus.
    static void SelectEditText(platform::ui::Edit& edit);

    std::string m_name;
    std::string m_lun;
    std::string m_node;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void ResetFields();
    void UpdateButtons();
    void OnAddTarget();
    void OnRemoveTarget();
    void OnModeButton(int id);
    void FocusEdit(int id);
    // 1 added, 0 not (the dialog stays open).
    [[nodiscard]] int AddRemoteCopySet();
};

class CMoveInitiatorDlg : public platform::ui::Dialog {
public:
    explicit CMoveInitiatorDlg(platform::ui::Window* parent = nullptr);

    // 1 when the unit's remote copy set has a target; 0 (after a box when it has none).
    [[nodiscard]] int CanMoveInitiator();
    // 1 moved, 0 not.
    [[nodiscard]] int MoveInitiator();

    int m_unitIndex = -1;
    int m_remoteCopySetIndex = 0;
    std::string m_unitName;
    std::string m_remoteCopySetName;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};

}  // namespace kxwin
