/*
 * Joins documents to their views and runs the life of the one document and frame a template holds.
 * A document and its views point at each other without owning, and each side's destructor clears
 * the other's pointer, so either may go first. OpenDocumentFile closes what was open, makes the
 * document, then the frame, runs OnNewDocument and the initial updates, and only then activates
 * the view and frame.
 */
#include "platform/ui/document.h"

#include <algorithm>

#include "platform/base/exit.h"
#include "platform/ui/dialog.h"
#include "platform/ui/frame.h"
#include "platform/ui/resources.h"

namespace platform::ui {

// ---- View ----

View::~View() {
    if (document_) document_->RemoveView(this);
}

FrameWindow* View::parentFrame() const {
    for (Window* w = parent(); w; w = w->parent())
        if (auto* f = dynamic_cast<FrameWindow*>(w)) return f;
    return nullptr;
}

void View::OnInitialUpdate() { OnUpdate(nullptr, 0); }
void View::OnUpdate(View*, LParam) { invalidate(); }

std::string View::drawing() {
    Canvas c;
    OnDraw(c);
    return c.picture();
}

bool View::routeCommand(int id, CommandUpdate* update) {
    if (ownCommand(id, update)) return true;
    return document_ && document_->routeCommand(id, update);
}

// ---- FormView ----

int FormView::OnCreate() {
    // A missing template is reported but still returns 0, the same as success; the form then gets
    // no template controls.
    if (const DialogTemplate* t = Resources::dialog(templateId_)) buildTemplateControls(*this, *t);
    else reportMisuse("no dialog template " + std::to_string(templateId_) + " for a form view");
    return 0;
}

void FormView::OnInitialUpdate() {
    // Filling the controls checks nothing.
    static_cast<void>(UpdateData(false));
    View::OnInitialUpdate();
}

void FormView::describe(PictureWriter& out) const {
    out.line(kindName() + stateFlags());
    describeChildren(out);
}

// ---- Document ----

Document::~Document() {
    for (View* v : views_) v->document_ = nullptr;
}

bool Document::OnNewDocument() {
    modified_ = false;
    return true;
}

void Document::OnCloseDocument() {}

void Document::AddView(View* v) {
    // Adding a view twice keeps one entry, so UpdateAllViews calls it once.
    if (std::find(views_.begin(), views_.end(), v) == views_.end()) views_.push_back(v);
    v->document_ = this;
}

void Document::RemoveView(View* v) {
    views_.erase(std::remove(views_.begin(), views_.end(), v), views_.end());
    // The view may have been added to another document since; that newer link must stay.
    if (v->document_ == this) v->document_ = nullptr;
}

void Document::UpdateAllViews(View* sender, LParam hint) {
    // Walks the live list, so an OnUpdate must not add or remove views. A null sender leaves no
    // view out.
    for (View* v : views_)
        if (v != sender) v->OnUpdate(sender, hint);
}

// ---- DocTemplate ----

DocTemplate::DocTemplate(int resourceId, DocumentFactory document, FrameFactory frame, ViewFactory view)
    : resourceId_(resourceId), makeDocument_(std::move(document)), makeFrame_(std::move(frame)),
      makeView_(std::move(view)) {}

DocTemplate::~DocTemplate() { CloseAll(); }

// Skips index newlines, then takes the text up to the next one or the end. With "A\nB\nC" and
// index 1, start moves to 2, end is 3 and the result is "B"; index 3 runs out of newlines and
// gives an empty string.
std::string DocTemplate::docString(int index) const {
    const std::string all = Resources::string(resourceId_);
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) {
        const std::size_t nl = all.find('\n', start);
        if (nl == std::string::npos) return {};
        start = nl + 1;
    }
    const std::size_t end = all.find('\n', start);
    return all.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void DocTemplate::SetServerInfo(int embeddedMenuId, int inPlaceMenuId, FrameFactory inPlaceFrame) {
    embeddedMenu_ = embeddedMenuId;
    inPlaceMenu_ = inPlaceMenuId;
    makeInPlace_ = std::move(inPlaceFrame);
}

std::unique_ptr<FrameWindow> DocTemplate::makeInPlaceFrame() const {
    return makeInPlace_ ? makeInPlace_() : std::make_unique<InPlaceFrame>();
}

Document* DocTemplate::OpenDocumentFile(bool makeVisible) {
    CloseAll();
    doc_ = makeDocument_ ? makeDocument_() : std::make_unique<Document>();
    // Set before LoadFrame, so code that runs while the frame is made can already reach the
    // template.
    doc_->template_ = this;
    frame_ = makeFrame_ ? makeFrame_() : std::make_unique<FrameWindow>();
    CreateContext ctx;
    ctx.document = doc_.get();
    ctx.newView = makeView_;
    if (!frame_->LoadFrame(resourceId_, &ctx)) {
        frame_.reset();
        doc_.reset();
        return nullptr;
    }
    // A program that ended while its frame was made (its start cancelled or failed) shows
    // nothing more.
    if (platform::programEnd()) return nullptr;
    // Runs once the frame exists, so a refusal has to take down both. The loop after it walks a
    // copy of the view list, which stays valid if an initial update adds or removes a view.
    if (!doc_->OnNewDocument()) {
        frame_->DestroyWindow();
        frame_.reset();
        doc_.reset();
        return nullptr;
    }
    // The initial update of every view, then the frame shown with its view active.
    for (View* v : std::vector<View*>(doc_->views())) v->OnInitialUpdate();
    if (View* v = frame_->GetActiveView()) frame_->SetActiveView(v, true);
    if (makeVisible) frame_->ActivateFrame();
    return doc_.get();
}

// The frame goes while the document still exists, and OnCloseDocument runs after that. Both
// pointers end null, so a second call does nothing.
void DocTemplate::CloseAll() {
    if (frame_) {
        frame_->DestroyWindow();
        frame_.reset();
    }
    if (doc_) {
        doc_->OnCloseDocument();
        doc_.reset();
    }
}

}  // namespace platform::ui
