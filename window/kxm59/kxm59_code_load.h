// Kxm59Window's "Controller Software Code Load/Patch": the reference dialog's agent load
// without its dual-redundant shutdown, and its own direct-SCSI load, one controller after
// the other: each is written (WRITE BUFFER, or the controller's PTLD utility on family 26),
// waited for while it restarts and checked for its new software, and in a pair the preferred
// target IDs move to the partner while the first restarts and come back after the second.
#pragma once

#include <istream>
#include <string>

#include "window/ui/code_load_dlg.h"

namespace kxm59 {

class CCodeLoadDlg : public kxwin::CCodeLoadDlg {
public:
    // The waits of the direct-SCSI load.
    static constexpr int kDeviceTries = 31;
    static constexpr kxwin::LinkWait kDeviceTry{"Kxm59CodeLoadDeviceTry", 1000};
    static constexpr kxwin::LinkWait kSettle{"Kxm59CodeLoadSettle", 2000};
    static constexpr kxwin::LinkWait kBeforeShow{"Kxm59CodeLoadBeforeShow", 5000};
    static constexpr kxwin::LinkWait kAfterPatch{"Kxm59CodeLoadAfterPatch", 60'000};
    static constexpr kxwin::LinkWait kAfterLoad{"Kxm59CodeLoadAfterLoad", 180'000};
    static constexpr kxwin::LinkWait kRebootLimit{"Kxm59CodeLoadRebootLimit", 600'000};

    using kxwin::CCodeLoadDlg::CCodeLoadDlg;

    void LoadOverScsi(const std::string& path, std::istream& file, bool patch) override;

    static void RegisterResources(const kxwin::ProgramProfile& profile);

protected:
    bool OnInitDialog() override;
    bool ConfirmStart() override;
    void OnLoadReplyPiece(const std::string&, std::string&) override {}
    void FinishAgentLoad(bool success) override;

    // The steps of the direct-SCSI load, which a program built on this one arranges its own
    // way.
    // Up to 31 tries a second apart until the device is ready.
    bool WaitForDevice();
    // One command on the device, opened for it; the reply.
    std::optional<std::string> OnDevice(const std::string& command, bool wait);
    bool SendPatchLines(std::istream& file);
    bool WriteImage(std::istream& file, bool patch);
    // Waits until "sho this" names the expected controller; false after the time limit.
    // `dualChecks`: a reply of misconfigured controllers ends the wait and is noted.
    bool RebootWait(const std::string& expected, const kxwin::LinkWait& pause, bool dualChecks);
    // The unit's check before each look of a wait: START UNIT, and when it is taken, the wait
    // for the device.
    virtual void RebootUnitCheck();
    bool Fail(const std::string& line);
    // The most characters of a patch line, and whether a reboot wait's limit counts from
    // before the pause ahead of its first poll (else from after it).
    virtual std::size_t PatchLineMax() const { return kPatchLineMax; }
    virtual bool RebootLimitCountsPause() const { return false; }

    bool m_dual = false;
    bool m_misconfigured = false;
    platform::Millis m_rebootStart = 0;

private:
    // The PTLD dialogue up to its confirmation.
    bool RunPtld(bool patch);
};

}  // namespace kxm59
