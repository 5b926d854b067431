/*
 * Draws the icon panes of the status bar. The constructor fills an image list, and for each draw
 * request DrawItem paints the pane white, then asks IconOfPane for an index taken from
 * g_statusIcons. A negative index leaves the pane blank.
 */
#include "window/ui/icon_status_bar.h"

#include "platform/ui/canvas.h"
#include "window/ui/applet_globals.h"

namespace kxwin {

namespace ui = platform::ui;

CIconStatusBar::CIconStatusBar() : m_images("status icons", 20, 14, true, 9, 3) {
    // The order here sets the image indexes: bitmap 200 is image 0 and bitmap 228 is image 8, so
    // reordering would change what the values in g_statusIcons show.
    for (int bitmap : {200, 203, 207, 225, 201, 205, 209, 227, 228}) m_images.addBitmap(bitmap, ui::rgb(255, 0, 255));
}

void CIconStatusBar::DrawItem(ui::DrawItemRecord& record) {
    if (!record.canvas) return;
    const ui::Rect rect = record.rect;
    record.canvas->fillRect(rect, ui::rgb(255, 255, 255));
    const int icon = IconOfPane(record.itemId);
    if (icon >= 0) record.canvas->drawImage(m_images, icon, {rect.left + 1, rect.top - 1});
}

// Panes count from 1 and the array from 0: pane 4 reads entry 3, while panes 0 and 5 give -1.
int CIconStatusBar::IconOfPane(int pane) const { return pane >= 1 && pane <= 4 ? g_statusIcons[pane - 1] : -1; }

}  // namespace kxwin
