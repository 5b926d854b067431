// The document's embedded item for OLE containers: its size and the small picture shown while
// the program is not active; serialisation goes to the document, which stores nothing.
#pragma once
#include "platform/ole/server_document.h"

namespace kxwin {

class CAppletDoc;

class CAppletSrvrItem : public platform::ole::ServerItem {
public:
    static constexpr platform::ui::Size kContentExtent{20000, 16000};  // 0.01 mm

    explicit CAppletSrvrItem(CAppletDoc* document);
    ~CAppletSrvrItem() override;

    CAppletDoc* GetDocument() const;
    // The content aspect's extent; other aspects are the platform's (false: none of its own).
    bool OnGetExtent(int aspect, platform::ui::Size& size) override;
    bool OnDraw(platform::ui::Canvas& canvas, platform::ui::Size& size) override;
    void Serialize(platform::ole::Archive& archive) override;

private:
    int m_lineHeight = 100;
};

}  // namespace kxwin
