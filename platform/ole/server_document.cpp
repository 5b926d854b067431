#include "platform/ole/server_document.h"

#include <atomic>

#include "platform/base/paths.h"
#include "platform/ole/registration.h"
#include "platform/ole/running_objects.h"
#include "platform/ui/effects.h"
#include "platform/ui/message_queue.h"
#include "platform/ui/resources.h"

namespace platform::ole {

namespace {
std::atomic<int> g_locks{0};

void record(const std::string& what) {
    ui::Effect e;
    e.kind = ui::EffectKind::InPlace;
    e.text = what;
    ui::Transcript::add(std::move(e));
}
}  // namespace

void lockApp() { ++g_locks; }
void unlockApp() { --g_locks; }
int appLockCount() { return g_locks.load(); }

ServerDocument::ServerDocument() { lockApp(); }
ServerDocument::~ServerDocument() { unlockApp(); }

ServerItem* ServerDocument::GetEmbeddedItem() {
    if (!item_) item_ = OnGetEmbeddedItem();
    return item_.get();
}

Result ServerDocument::DoVerb(int verb) {
    switch (verb) {
    case OLEIVERB_HIDE: OnShowDocument(false); return S_OK;
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_OPEN: OnShowDocument(true); return S_OK;
    default: return OLEOBJ_E_INVALIDVERB;
    }
}

void ServerDocument::OnShowDocument(bool show) {
    ui::DocTemplate* t = docTemplate();
    ui::FrameWindow* frame = t ? t->frame() : nullptr;
    if (!frame) return;
    frame->ShowWindow(show ? ui::SW_SHOW : ui::SW_HIDE);
    record(std::string(show ? "shown" : "hidden") + " by its container");
}

TemplateServer::~TemplateServer() { RevokeAll(); }

void TemplateServer::ConnectTemplate(std::string clsid, ui::DocTemplate* docTemplate, bool multiInstance) {
    clsid_ = std::move(clsid);
    template_ = docTemplate;
    multi_ = multiInstance;
}

bool TemplateServer::RegisterAll() {
    if (!template_ || clsid_.empty()) return false;
    ui::DocTemplate* t = template_;
    ClassFactory f;
    f.clsid = clsid_;
    f.singleUse = multi_;
    f.create = [t]() -> std::shared_ptr<Dispatch> {
        if (!t->OpenDocumentFile(false)) return nullptr;
        auto* doc = dynamic_cast<ServerDocument*>(t->document());
        if (!doc) return nullptr;
        ui::Application* app = ui::Application::current();
        if (app && !app->mainFrame() && t->frame()) app->setMainFrame(t->frame());
        // The template keeps the document; the client's reference ends in the last release.
        return std::shared_ptr<Dispatch>(static_cast<Dispatch*>(doc), [t](Dispatch*) {
            ui::FrameWindow* f = t->frame();
            if (f && f->isCreated() && !f->isVisible()) f->sendMessage(ui::WM_CLOSE);
        });
    };
    return !failed(ClassObjects::registerClassObject(std::move(f), cookie_));
}

void TemplateServer::RevokeAll() {
    if (cookie_) ClassObjects::revoke(cookie_);
    cookie_ = 0;
}

int TemplateServer::UpdateRegistry(const std::string& programPath) {
    if (!template_) return 87;
    ServerRegistration r;
    r.progId = template_->docString(ui::DocTemplate::kRegFileTypeId);
    r.typeName = template_->docString(ui::DocTemplate::kRegFileTypeName);
    r.clsid = clsid_;
    r.programPath = programPath.empty() ? platform::modulePath() : programPath;
    return registerServer(r);
}

EmbeddingSite::~EmbeddingSite() { deactivate(); }

bool EmbeddingSite::extent(int aspect, ui::Size& size) {
    ServerItem* item = doc_.GetEmbeddedItem();
    const bool ok = item && item->OnGetExtent(aspect, size);
    record("extent aspect " + std::to_string(aspect) + " -> " +
           (ok ? std::to_string(size.cx) + " x " + std::to_string(size.cy) : std::string("none of its own")));
    return ok;
}

std::string EmbeddingSite::picture() {
    ServerItem* item = doc_.GetEmbeddedItem();
    if (!item) return {};
    ui::Canvas c;
    ui::Size s;
    item->OnDraw(c, s);
    return c.picture();
}

ui::InPlaceFrame* EmbeddingSite::activateInPlace(ui::FrameWindow& containerFrame) {
    deactivate();
    ui::DocTemplate* t = doc_.docTemplate();
    std::unique_ptr<ui::FrameWindow> made = t ? t->makeInPlaceFrame() : std::make_unique<ui::InPlaceFrame>();
    auto* ip = dynamic_cast<ui::InPlaceFrame*>(made.get());
    if (!ip) return nullptr;
    made.release();
    frame_.reset(ip);
    if (t) frame_->setMenu(ui::Resources::menu(t->inPlaceMenuId()));
    if (!frame_->LoadFrame(0) || !frame_->OnCreateControlBars(&containerFrame, &containerFrame)) {
        record("activation refused");
        frame_.reset();
        return nullptr;
    }
    if (t) frame_->setMenu(ui::Resources::menu(t->inPlaceMenuId()));
    frame_->show(true);
    record("active in " + ui::quoted(containerFrame.text()));
    return frame_.get();
}

void EmbeddingSite::deactivate() {
    if (!frame_) return;
    frame_->DestroyWindow();
    frame_.reset();
    record("deactivated");
}

}  // namespace platform::ole
