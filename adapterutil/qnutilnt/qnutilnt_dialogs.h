// The small dialogs the pages share: the download progress, the reset notice, "Select PCI
// Region", the "Flash Image" warning and About.
#pragma once
#include <string>

#include "platform/ui/ui.h"

namespace qnutilnt {

// Modeless, a child of the main window, registered in the application while it exists.
class CProgressDlg : public platform::ui::Dialog {
public:
    CProgressDlg();
    ~CProgressDlg() override;
    bool Open();
    void Close();
    void ShowProgressText(const std::string& text);
    void ShowProgressPercent(int percent);

protected:
    bool OnInitDialog() override;
    void OnSize(int cx, int cy) override;
};

// "Resetting Host Adapter", modeless over the main window while an adapter is reset.
class CResetNotice : public platform::ui::Dialog {
public:
    CResetNotice();
    ~CResetNotice() override;
    bool Open(const std::string& text);
    void Close();

protected:
    void OnSize(int cx, int cy) override;
};

// Keeps the finished download on show for its while (2,000 ms, KX_WAIT_QnutilDownloadDone).
void HoldFinishedDownload();

// Keeps a dialog centred over the main window's area.
void CentreOverMainWindow(platform::ui::Window& w);

// Chooses configuration region 5, 6 or 7.
class CSelectRegionDlg : public platform::ui::Dialog {
public:
    CSelectRegionDlg();
    // The region chosen (5 to 7), valid after OK.
    int region = 5;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnSelChange();
};

// The "Flash Image" warning: a title and two texts; the caller acts only on OK.
class CFlashWarningDlg : public platform::ui::Dialog {
public:
    CFlashWarningDlg(std::string title, std::string text1, std::string text2);

protected:
    bool OnInitDialog() override;

private:
    std::string title_, text1_, text2_;
};

// Two lines of a question with OK and Cancel ("Create Registry Key").
class CCreateKeyDlg : public platform::ui::Dialog {
public:
    CCreateKeyDlg(std::string line1, std::string line2);

protected:
    bool OnInitDialog() override;

private:
    std::string line1_, line2_;
};

class CAboutDlg : public platform::ui::Dialog {
public:
    CAboutDlg();
};

}  // namespace qnutilnt
