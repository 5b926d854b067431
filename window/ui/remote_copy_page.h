// The Remote Copy page of the virtual disk sheet, present only for the unit of a remote copy
// set: its name, initiator and association, the operation and error modes, the outstanding
// I/O count and the targets. Mode and count changes and added or removed targets go out as
// one "set" command for the set; suspend and resume of a target go at once.
#pragma once
#include <string>

#include "window/model/records.h"
#include "window/ui/virtual_disk_sheet.h"

namespace kxwin {

class CVDRemoteCopyPage : public CVirtualDiskPage {
public:
    CVDRemoteCopyPage();

    void RefreshFromModel();
    void InitModes();
    // Shows the model's modes and targets and the controls of the chosen mode.
    void ApplyMode();
    void UpdateSuspendButton();
    // 1 (and the sheet's bit 2) when the controls differ from the model.
    int IsChanged();
    // 1 accepted, 0 nothing sent or refused.
    [[nodiscard]] int ModifyRemoteCopySet();
    void SuspendTarget();
    void ResumeTarget();

    std::string m_lun;
    std::string m_node;
    int m_refreshing = 0;
    int m_unitIndex = -1;
    int m_setIndex = -1;
    int m_remoteCopySetIndex = -1;
    // The association the set belongs to; empty when none.
    std::string m_association;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    const CRemoteCopySetRecord* Record() const;
    void OnModeButton(int id);
    void OnGroupButton(int id);
    void OnEditChange(int id);
    void OnAddTarget();
    void OnRemoveTarget();
    void OnSuspend();
    void UpdateTargetButtons();
    void RunTargetCommand(const std::string& command);
    void TargetCommand(const char* action, const char* keyword);
    // The model's targets as list entries (name, tab, state).
    void FillTargets();
};

}  // namespace kxwin
