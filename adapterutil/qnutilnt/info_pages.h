// The six information pages: revision levels, loop map, PCI registers, configuration data
// (with the configuration download and the IEEE address change), link statistics and
// status and counters. Each reads its data once, when it is created for its adapter.
#pragma once
#include <cstdint>
#include <string>

#include "adapterutil/qnutilnt/qnutilnt_view.h"

namespace qnutilnt {

// A page with one report list that it fills when it is created.
class CInfoPage : public CQnutilntPage {
public:
    CInfoPage(int templateId, int listId, CQnutilntView& view, int adapter);

protected:
    bool OnInitDialog() override;
    void OnSize(int cx, int cy) override;
    virtual void Fill(platform::ui::ListView& list) = 0;
    int listId_;
    int listTop_ = 10;
};

class CRevisionPage : public CInfoPage {
public:
    CRevisionPage(CQnutilntView& view, int adapter);

protected:
    void Fill(platform::ui::ListView& list) override;
};

class CPciPage : public CInfoPage {
public:
    CPciPage(CQnutilntView& view, int adapter);

protected:
    void Fill(platform::ui::ListView& list) override;
};

class CLoopMapPage : public CInfoPage {
public:
    CLoopMapPage(CQnutilntView& view, int adapter);

protected:
    void Fill(platform::ui::ListView& list) override;

private:
    platform::ui::ImageList images_;
};

class CLinkStatsPage : public CInfoPage {
public:
    CLinkStatsPage(CQnutilntView& view, int adapter);

protected:
    void Fill(platform::ui::ListView& list) override;
};

class CCountersPage : public CInfoPage {
public:
    CCountersPage(CQnutilntView& view, int adapter);

protected:
    void Fill(platform::ui::ListView& list) override;
};

class CConfigPage : public CInfoPage {
public:
    CConfigPage(CQnutilntView& view, int adapter);
    // The configuration download for the current region index (button and view command).
    void Download();

protected:
    bool OnInitDialog() override;
    void Fill(platform::ui::ListView& list) override;

private:
    void OnRegionChange();
    void OnDoubleClick();
    void ShowButtons();
};

// "Modify IEEE Address": two words in hexadecimal.
class CModifyIeeeDlg : public platform::ui::Dialog {
public:
    CModifyIeeeDlg(std::uint32_t word0, std::uint32_t word1);
    std::uint32_t word0, word1;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
};

// The revision text of a firmware word: "%d.%d%d%c%d", or "%d.%d%d" when the letter is blank.
std::string FirmwareWordText(std::uint32_t w);

}  // namespace qnutilnt
