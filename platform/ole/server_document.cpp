/*
 * Turns a container's requests into window changes on a document, and publishes that document to
 * other processes. Verbs and EmbeddingSite both work through ActivateInPlace and
 * DeactivateInPlace, and frame_ alone says whether the document is in place. TemplateServer must
 * be connected to a template before it registers; its factory then opens the template's document
 * and hands it out as a dispatch object. Activations, showings and extents are written to the
 * transcript as they happen.
 */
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
// The in-place window goes first and the application lock last, so the lock is still held while
// the window is destroyed.
ServerDocument::~ServerDocument() {
    if (frame_) frame_->DestroyWindow();
    frame_.reset();
    unlockApp();
}

// A null answer is not remembered, so OnGetEmbeddedItem is asked again next time.
ServerItem* ServerDocument::GetEmbeddedItem() {
    if (!item_) item_ = OnGetEmbeddedItem();
    return item_.get();
}

Result ServerDocument::DoVerb(int verb) {
    switch (verb) {
    case OLEIVERB_HIDE:
        DeactivateInPlace();
        OnShowDocument(false);
        return S_OK;
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
        // When the document is already in place, its own frame is left as it is.
        if (IsInPlaceActive()) return S_OK;
        OnShowDocument(true);
        return S_OK;
    case OLEIVERB_OPEN:
        DeactivateInPlace();
        OnShowDocument(true);
        return S_OK;
    case OLEIVERB_UIACTIVATE:
    case OLEIVERB_INPLACEACTIVATE: {
        // In place it shows there instead of in its own frame.
        ui::FrameWindow* own = docTemplate() ? docTemplate()->frame() : nullptr;
        if (!IsInPlaceActive() && own && own->isVisible()) OnShowDocument(false);
        return ActivateInPlace(nullptr) ? S_OK : E_FAIL;
    }
    default: return OLEOBJ_E_INVALIDVERB;
    }
}

ui::InPlaceFrame* ServerDocument::ActivateInPlace(ui::FrameWindow* containerFrame) {
    if (frame_) return frame_.get();
    ui::DocTemplate* t = docTemplate();
    std::unique_ptr<ui::FrameWindow> made = t ? t->makeInPlaceFrame() : std::make_unique<ui::InPlaceFrame>();
    // made keeps ownership until the cast succeeds, so a frame of another type is destroyed on
    // return.
    auto* ip = dynamic_cast<ui::InPlaceFrame*>(made.get());
    if (!ip) return nullptr;
    made.release();
    frame_.reset(ip);
    if (t) frame_->setMenu(ui::Resources::menu(t->inPlaceMenuId()));
    // frame_ is set already, so IsInPlaceActive() is true while these run, and a refusal must
    // clear it again. Control bars are asked for only once LoadFrame has succeeded.
    if (!frame_->LoadFrame(0) || !frame_->OnCreateControlBars(containerFrame, containerFrame)) {
        record("activation refused");
        frame_->DestroyWindow();
        frame_.reset();
        return nullptr;
    }
    if (t) frame_->setMenu(ui::Resources::menu(t->inPlaceMenuId()));
    // The document's view works in the in-place frame: its commands are the frame's.
    if (!views().empty()) frame_->SetActiveView(views().front(), false);
    frame_->show(true);
    record(containerFrame ? "active in " + ui::quoted(containerFrame->text()) : std::string("active in its container"));
    return frame_.get();
}

void ServerDocument::DeactivateInPlace() {
    if (!frame_) return;
    frame_->SetActiveView(nullptr, false);
    frame_->DestroyWindow();
    frame_.reset();
    record("deactivated");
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
    // The factory captures the template, not this, so the template must outlive the registration
    // and each object handed out.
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
        // The template keeps the document; the client's reference ends in the last release,
        // which takes the document out of the client's place.
        return std::shared_ptr<Dispatch>(static_cast<Dispatch*>(doc), [t](Dispatch*) {
            // The document is looked up again because the template may hold another one, or none,
            // by now.
            if (auto* d = dynamic_cast<ServerDocument*>(t->document())) d->DeactivateInPlace();
            ui::FrameWindow* f = t->frame();
            // Only a hidden frame is closed; one that is visible at the last release stays open.
            if (f && f->isCreated() && !f->isVisible()) f->sendMessage(ui::WM_CLOSE);
        });
    };
    return !failed(ClassObjects::registerClassObject(std::move(f), cookie_));
}

// Clearing the cookie makes a second call, such as the destructor's, do nothing.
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

// With 2000 by 1500 for aspect 1 the record reads: extent aspect 1 -> 2000 x 1500.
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

// deactivate ends only this site's own activation. If a verb has put the document in place,
// ActivateInPlace returns that frame and this site takes it over.
ui::InPlaceFrame* EmbeddingSite::activateInPlace(ui::FrameWindow& containerFrame) {
    deactivate();
    ui::InPlaceFrame* frame = doc_.ActivateInPlace(&containerFrame);
    active_ = frame != nullptr;
    return frame;
}

// A site that activated nothing leaves the document alone, even when a verb has put it in place.
void EmbeddingSite::deactivate() {
    if (!active_) return;
    active_ = false;
    doc_.DeactivateInPlace();
}

}  // namespace platform::ole
