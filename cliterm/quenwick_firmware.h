// "Quillane Firmware Update/Patch" (dialog 134): Kxm59Window's code-load dialog with the
// terminal's steps. Through the agent the image goes with requests 304 and 305; over direct
// SCSI each controller of the pair is written (WRITE BUFFER, after the PTLD utility on
// family 26, or a patch typed line by line there), waited for while it restarts, checked for
// its new firmware, and in a pair the paths handed to the partner and back; over a serial
// line the update is refused. The status text stays with the connection for the next opening.
#pragma once

#include <istream>
#include <string>

#include "window/kxm59/kxm59_code_load.h"

namespace quenwick {

class CSubsystemSession;

class CCodeLoadDlg : public kxm59::CCodeLoadDlg {
public:
    // The pauses of the direct-SCSI update.
    static constexpr kxwin::LinkWait kPtldStep{"QuenwickPtldStep", 5000};
    static constexpr kxwin::LinkWait kPassSettle{"QuenwickPassSettle", 2000};
    static constexpr kxwin::LinkWait kRebootPoll{"QuenwickRebootPoll", 5000};
    static constexpr kxwin::LinkWait kPreferencePoll{"QuenwickPreferencePoll", 2000};

    CCodeLoadDlg(CSubsystemSession& session, platform::ui::Window* parent = nullptr);

    void LoadOverScsi(const std::string& path, std::istream& file, bool patch) override;

    static void RegisterResources();

protected:
    // "sho this" and "sho other" under the terminal's own progress window, each reply read
    // whatever came of it.
    void AcquireControllerData() override;
    void ShowKeptTranscript() override;
    void FinishAgentLoad(bool success) override { Finish(success); }
    // Any file, as the user names it.
    platform::ui::FileDialogRequest BrowseRequest() override { return {}; }
    ScsiLoadProfile ScsiProfile() const override;
    // The waits check the unit with TEST UNIT READY alone, and so does the check before each
    // pass and hand-over.
    void RebootUnitCheck() override { UnitCheck(); }
    void AwaitDevice() override { UnitCheck(); }
    // "run ptld", "1", "1", "y", each answered, 5 s apart, before a load; a patch goes without.
    bool RunPtld(bool patch) override;
    // The restart and the paths' commands go as the terminal's commands, their replies read.
    void TellController(const std::string& command) override;
    void FinishScsiLoad(bool success) override { Finish(success); }

private:
    // When the last TEST UNIT READY failed, TEST UNIT READY again until one succeeds, at most
    // 31 times, without pause.
    void UnitCheck();
    void Finish(bool success);

    CSubsystemSession& m_terminal;
    // Whether the last TEST UNIT READY failed; before the first, whether this controller
    // lists preferred targets.
    bool m_unitNotReady = false;
};

// Command 32803: the dialog over the frame's connection.
void RunFirmwareUpdate(CSubsystemSession& session, platform::ui::Window* parent);

}  // namespace quenwick
