// Kxb59Window's device and virtual disk pages.
#include "window/kxb59/kxb59_sheets.h"

#include "window/ui/main_frame.h"
#include "window/ui/view_updater.h"

namespace kxb59 {

void CPDgenralPage::RefreshFromModel() {
    kxm59::CPDgenralPage::RefreshFromModel();
    kxwin::CMainFrame* frame = Frame();
    kxwin::CDeviceSheet* sheet = Sheet();
    if (Device() && frame && sheet) {
        // A free, reconstructing or spare disk is named by what it is, not by its status.
        switch (frame->MakeViewUpdater()->GetDeviceState(Model(), sheet->GetDeviceIndex())) {
        case kxwin::kDeviceUnused: setItemText(8618, "Available"); break;
        case kxwin::kDeviceCopying: setItemText(8618, "Reconstructing"); break;
        case kxwin::kDeviceSpare: setItemText(8618, "Spare"); break;
        default: break;
        }
    }
    for (int id : {kLocalRemote, kLocalRemoteLabel}) {
        showItem(id, false);
        enableItem(id, false);
    }
}

bool CPDgenralPage::OnApply() { return kxwin::CPDgenralPage::OnApply(); }

}  // namespace kxb59
