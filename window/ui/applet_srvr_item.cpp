/*
 * Implements the embedded item as a thin layer over the platform's server item: it answers a fixed
 * content extent, draws a fixed picture of a splitter bar and passes serialisation on to the
 * document.
 */
#include "window/ui/applet_srvr_item.h"

#include "window/ui/applet_doc.h"

namespace kxwin {

namespace ui = platform::ui;
namespace ole = platform::ole;

CAppletSrvrItem::CAppletSrvrItem(CAppletDoc* document) : ServerItem(document) {}
CAppletSrvrItem::~CAppletSrvrItem() = default;

CAppletDoc* CAppletSrvrItem::GetDocument() const { return static_cast<CAppletDoc*>(ServerItem::GetDocument()); }

bool CAppletSrvrItem::OnGetExtent(int aspect, ui::Size& size) {
    if (aspect != ole::DVASPECT_CONTENT) return ServerItem::OnGetExtent(aspect, size);
    size = kContentExtent;
    return true;
}

void CAppletSrvrItem::Serialize(ole::Archive& archive) {
    // A linked item writes nothing here; only an embedded one hands the archive to the document.
    if (!IsLinkedItem() && GetDocument()) GetDocument()->Serialize(archive);
}

bool CAppletSrvrItem::OnDraw(ui::Canvas& canvas, ui::Size&) {
    constexpr int kAnisotropic = 8;
    canvas.setMapMode(kAnisotropic);
    canvas.setWindowOrg(0, 0);
    canvas.setWindowExt(3000, 3000);
    auto line = [&](int y) {
        canvas.moveTo(0, y);
        canvas.lineTo(2000, y);
    };
    // With m_lineHeight at 100 this line lies at y 103, just below the grey and white ones at 97
    // to 102.
    line(m_lineHeight + 3);
    const ui::Pen before = canvas.selectPen(ui::Pen{1, ui::rgb(128, 128, 128)});
    line(97);
    line(102);
    canvas.selectPen(ui::Canvas::kWhitePen);
    line(98);
    canvas.selectPen(before);
    if (CAppletDoc* doc = GetDocument()) doc->UpdateAllViews(nullptr);
    return true;
}

}  // namespace kxwin
