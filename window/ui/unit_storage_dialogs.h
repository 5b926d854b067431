// The dialogs that give a virtual disk (unit) more storage: "Expand unit" (dialog 347) grows
// the unit by concatenating new storage to it, "Create Snapshot" (dialog 346) makes a snapshot
// unit of it on new storage. Both offer free devices or an unused storage set, move them
// between an available and a selected list, create and initialise the storage, and send each
// command on its own under the agent's configuration lock.
#pragma once
#include <deque>
#include <string>

#include "platform/ui/dialog.h"
#include "window/command/source_unit_info.h"

namespace kxwin {

class CSubsystemModel;

enum : int {
    IDD_CREATE_SNAPSHOT = 346,
    IDD_EXPAND_UNIT = 347,
};

// What the two dialogs share: the unit, the entries their lists carry, the moves, one
// command with its reply check, new set names and the rescan.
class CUnitStorageDlg : public platform::ui::Dialog {
public:
    // Describes the unit named as in the virtual-disk list; the caller runs the dialog only
    // when this gives 1.
    [[nodiscard]] int LoadSource(std::string unitName);

    CSourceUnitInfo m_source;
    // -1 nothing selected, else the kind of the selected entries (SourceMemberEntry::Kind).
    int m_selectionKind = -1;

protected:
    CUnitStorageDlg(int templateId, platform::ui::Window* parent, const char* commandTitle, int availableId,
                    int selectedId, const char* mixedKinds);

    // An entry the dialog keeps for as long as it lives, added to a list with it as item data.
    void AddEntry(platform::ui::ListBox& list, const std::string& text, SourceMemberEntry entry);
    static const SourceMemberEntry* EntryOf(const platform::ui::ListBox& list, int index);
    // 1 when the available list's selected entry may join the selected ones (same kind).
    [[nodiscard]] int CanAddSelection();
    // ">>" and "<<" after their checks; false when access was refused.
    [[nodiscard]] bool MoveSelection(bool toSelected);
    // Sends one command ("Subsystem Status" up, the lock on an agent connection) and checks
    // its reply under the dialog's title: 1 accepted, 0 refused (shown).
    [[nodiscard]] int RunCommand(const std::string& command);
    // "<prefix><n>" with the first n from 0 that names no storage set of the model.
    std::string FreeSetName(const std::string& prefix) const;
    // Rescans; the new model becomes the dialog's and the views are repainted.
    void Rescan();
    // Sends "add <type> <name> <members> " then "init <name>" for the selected entries.
    [[nodiscard]] int CreateSet(const std::string& type, const std::string& name);

    platform::ui::ListBox& Available() { return listBox(m_availableId); }
    platform::ui::ListBox& Selected() { return listBox(m_selectedId); }

    CSubsystemModel* m_model = nullptr;
    int m_changed = 0;

private:
    const char* m_commandTitle;
    int m_availableId;
    int m_selectedId;
    const char* m_mixedKinds;
    std::deque<SourceMemberEntry> m_entries;
};

class CExpandUnitDlg : public CUnitStorageDlg {
public:
    // At most this many members in a concatenation of devices; a new raidset takes 14.
    static constexpr int kMostMembers = 24, kMostRaidsetMembers = 14;

    explicit CExpandUnitDlg(platform::ui::Window* parent = nullptr);

    [[nodiscard]] bool IsComplete();
    [[nodiscard]] bool IsFull();
    std::string InfoText();
    static void RegisterResources();

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void FillAvailableList();
    void FillCurrentList();
    void UpdateControls();
    [[nodiscard]] int PrepareStorage();
    [[nodiscard]] int ConcatenateStorage();
    std::string m_newStorage;
    std::string m_concatset;
};

class CCreateSnapshotDlg : public CUnitStorageDlg {
public:
    explicit CCreateSnapshotDlg(platform::ui::Window* parent = nullptr);

    [[nodiscard]] int IsSelectionSufficient();
    double ComputeSelectedCapacity();
    std::string InfoText();
    // Both unit numbers below 100 or both above 99; otherwise the same-port box and 0.
    [[nodiscard]] int CheckSamePort();

    std::string m_lun;
    int m_raidLevel = -1;
    double m_selectedCapacity = 0;

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void Refresh();
    void FillAvailableList();
    void UpdateControls();
    void OnLevel(int level);
    [[nodiscard]] int PrepareStorage();
    std::string m_storage;
};

}  // namespace kxwin
