// The "Firmware Maintenance" page: the images of an adapter's flash or RAM, their details,
// deletion, activation, the boot BIOS switch and the download of a new image file.
#pragma once
#include <optional>

#include "adapterutil/mailbox_commands.h"
#include "adapterutil/qnutilnt/qnutilnt_view.h"

namespace qnutilnt {

class CFirmwarePage : public CQnutilntPage {
public:
    CFirmwarePage(CQnutilntView& view, int adapter);
    // Downloads an image file (button and the view's download commands).
    void Download();

protected:
    bool OnInitDialog() override;
    void OnSize(int cx, int cy) override;

private:
    void FillList();
    // The load-list entry of a row in the current mode, if it can be read.
    std::optional<qnutil::LoadListEntry> EntryOfRow(int row);
    int SelectedRow();
    void OnItemChanged();
    void OnDoubleClick();
    void OnDelete();
    void OnActivate();
    void OnEnable();
    void OnMode(int id);
    // Asks with the warning dialog about the selected entry; the entry after OK.
    std::optional<qnutil::LoadListEntry> Confirm(const char* title, const char* text);

    platform::ui::ImageList images_;
};

// "Flash ROM Image": the details of one entry.
class CFlashImageDlg : public platform::ui::Dialog {
public:
    CFlashImageDlg(int adapter, const qnutil::LoadListEntry& entry);

protected:
    bool OnInitDialog() override;

private:
    int adapter_;
    qnutil::LoadListEntry entry_;
};

}  // namespace qnutilnt
