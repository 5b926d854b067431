// Kxm59Window's "Controller Software Code Load/Patch": the reference dialog's agent load
// without its dual-redundant shutdown, and its own direct-SCSI load, one controller after
// the other: each is written (WRITE BUFFER, or the controller's PTLD utility on family 26),
// waited for while it restarts and checked for its new software, and in a pair the preferred
// target IDs move to the partner while the first restarts and come back after the second.
// A program that loads this way with texts and pauses of its own states them in its
// ScsiProfile and overrides the steps it takes differently.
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
    // The closing line follows the agent's last answer on the next line, and the transcript
    // stays with the connection.
    void FinishAgentLoad(bool success) override;

    // What a program's direct-SCSI load says and how long it pauses.
    struct ScsiLoadProfile {
        // The transcript's texts: the word that names the file in the first line; the lines
        // written once the device opens, for a load and for a patch; what follows the serial
        // number in "Waiting for reboot of controller: "; the opening of the failure of a
        // controller that restarted with its old revision; the opening of the line before the
        // wait for the controller that holds the paths. A line left null is not written.
        const char *fileWord, *loadLine, *patchLine, *rebootNote, *unchangedLine, *handOverLine;
        // Whether "Reboot successful. Controller: ... New Software: ..." follows each restart;
        // whether the preferred IDs going back stand in brackets, and whether they are handed
        // over when the pair answered misconfigured; whether the device is awaited before
        // every pass, or before the first alone.
        bool notesNewSoftware, bracketsPreferred, handsOverMisconfigured, settlesEveryPass;
        // Whose family 26 the PTLD utility is run for: the other controller's (else this one's).
        bool ptldByOtherFamily;
        // How the controller's answers are judged: the old revision holding the new one fails
        // the load and the awaited serial number holding the one read back ends a wait (else
        // whole texts are compared, blanks and case aside).
        bool judgesByContainment;
        // After the device is awaited; after a load's and a patch's write; between the looks
        // of a restart wait; before and between the looks of the wait for the paths' holder.
        kxwin::LinkWait settle, afterLoad, afterPatch, rebootPoll, handOverPause, handOverPoll;
        // Whether a "sho this" of a restart wait that gets no reply at all ends the wait (else
        // it is asked again until the limit).
        bool silenceEndsWait;
    };
    virtual ScsiLoadProfile ScsiProfile() const;

    // The steps where a program's direct-SCSI load goes its own way.
    // The transcript the connection kept from the last load, as the dialog opens.
    virtual void ShowKeptTranscript();
    // The device awaited before a pass and before the paths are handed over.
    virtual void AwaitDevice() { WaitForDevice(); }
    // The PTLD dialogue up to its confirmation, on family 26 before the image or patch goes.
    virtual bool RunPtld(bool patch);
    // A command to the controller whose reply is not looked at: the restart after a patch and
    // the paths handed over.
    virtual void TellController(const std::string& command) { OnDevice(command, false); }
    // The load ended: the closing line of the transcript, kept with the connection.
    virtual void FinishScsiLoad(bool success);
    // The unit's check before each look of a wait: START UNIT, and when it is taken, the wait
    // for the device.
    virtual void RebootUnitCheck();
    // The PTLD utility runs, and a patch goes to it line by line, on family 26 (this
    // controller's or, as the profile says, the other's).
    bool SendsPatchByLines() override;

    // One command on the device, opened for it; the reply.
    std::optional<std::string> OnDevice(const std::string& command, bool wait);
    bool Fail(const std::string& line);

private:
    // Up to 31 tries a second apart until the device is ready.
    bool WaitForDevice();
    // Whether an answer of the controller is the text looked for, by the profile's judging.
    bool SameText(const std::string& whole, const std::string& part) const;
    bool SendPatchLines(std::istream& file);
    bool WriteImage(std::istream& file, bool patch);
    // The preferred target IDs this controller lists, joined with ",".
    std::string PreferredTargets();
    // The pause, then the wait until `expected` answers, polled `poll` apart.
    bool RestartWait(const std::string& expected, const kxwin::LinkWait& pause, const kxwin::LinkWait& poll,
                     bool dualChecks);
    // Waits until "sho this" names the expected controller; false after the time limit.
    // `dualChecks`: a reply of misconfigured controllers ends the wait and is noted.
    bool RebootWait(const std::string& expected, const kxwin::LinkWait& pause, bool dualChecks);

    bool m_dual = false;
    bool m_misconfigured = false;
    platform::Millis m_rebootStart = 0;
};

}  // namespace kxm59
