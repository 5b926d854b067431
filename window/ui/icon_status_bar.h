// The main frame's status bar: the message pane and four owner-drawn icon panes showing the
// power supplies, fans, temperature and cache battery (g_statusIcons).
#pragma once
#include "platform/ui/bars.h"
#include "platform/ui/image_list.h"

namespace kxwin {

class CIconStatusBar : public platform::ui::StatusBar {
public:
    CIconStatusBar();
    void DrawItem(platform::ui::DrawItemRecord& record) override;
    const platform::ui::ImageList& images() const { return m_images; }

protected:
    // The image an owner-drawn pane shows (an index of the image list), or -1 for none:
    // g_statusIcons in pane order.
    virtual int IconOfPane(int pane) const;

private:
    platform::ui::ImageList m_images;
};

}  // namespace kxwin
