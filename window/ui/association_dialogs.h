// The association dialogs: "Add Association" (dialog 342) groups remote copy sets that are in
// no association yet, with an optional write history log unit and its failover and ordering
// options; "Association properties" (dialog 345) changes an existing association by one
// "Set" command per difference.
#pragma once
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

namespace kxwin {

class CMainFrame;
class CSubsystemModel;

enum : int {
    IDD_ADD_ASSOCIATION = 342,
    IDD_ASSOCIATION_PROPERTIES = 345,
};

class CAddAssociationDlg : public platform::ui::Dialog {
public:
    explicit CAddAssociationDlg(platform::ui::Window* parent = nullptr);

    // 1 when some remote copy set of the model may join a new association.
    [[nodiscard]] int HasAvailableRemoteCopySets() const;
    // 1 when the set is in no association and its unit can serve remote copy.
    [[nodiscard]] static int IsRemoteCopySetAvailable(int remoteCopySetIndex);
    static void RegisterResources();

    std::string m_name;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void Initialize();
    void UpdateControls();
    void OnMove(int from, int to);
    void OnLogging();
    void OnFailover(int id);
    // The commands of the association the controls describe; false when logging is on
    // without a unit.
    [[nodiscard]] bool ComposeCommands(std::vector<std::string>& commands);
    // Sends the commands from `m_accepted` on; 1 when all were accepted.
    [[nodiscard]] int SendPending();
    // 1 when the association is complete (or was removed again), 0 when the dialog stays.
    [[nodiscard]] int ApplyAssociation();
    // After a part-way refusal: finish with the remaining commands or delete the
    // association. 1 when it is complete or gone.
    [[nodiscard]] int MendHalfMade();
    [[nodiscard]] int SendAssociationCommand(const std::string& command);
    void Rescan();

    CSubsystemModel* m_model = nullptr;
    // The commands of the association being made and how many the controller accepted; a
    // failure after the first leaves a half-made association that must be finished or undone.
    std::vector<std::string> m_pending;
    std::size_t m_accepted = 0;
    std::string m_madeName;
};

class CAssociationPropsDlg : public platform::ui::Dialog {
public:
    explicit CAssociationPropsDlg(platform::ui::Window* parent = nullptr);

    // Set by the opener before the dialog runs.
    std::string m_associationName;

    [[nodiscard]] int HasChanges();
    [[nodiscard]] int FailoverChanged();
    [[nodiscard]] int MembersChanged();
    [[nodiscard]] int LogChanged();
    [[nodiscard]] int OrderChanged();

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void LoadFromRecord();
    void UpdateControls();
    void OnMove(int from, int to);
    void OnLogging();
    void OnFailover(int id);
    void ApplyChanges();
    [[nodiscard]] int SendCommand(const std::string& command);
    std::string CurrentLogChoice();

    CSubsystemModel* m_model = nullptr;
    // The record's values the dialog compares with, as they were when it opened.
    bool m_found = false;
    std::string m_failAll, m_log, m_orderAll;
    std::vector<std::string> m_members;
    int m_succeeded = 0;
};

}  // namespace kxwin
