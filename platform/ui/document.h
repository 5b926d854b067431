// Documents, views and the single-document template that joins a document, its frame and its
// view, as the programs' applications set them up.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"

namespace platform::ui {

class Document;
class FrameWindow;
class DocTemplate;

// The platform's id of a frame's view.
enum : int { kFirstPaneId = 59648 };

class View : public Window {
public:
    View() : Window(kFirstPaneId) {}
    ~View() override;
    Document* GetDocument() const { return document_; }
    FrameWindow* parentFrame() const;

    // After the view, its document and frame exist; the default asks OnUpdate.
    virtual void OnInitialUpdate();
    // The document changed; the default repaints.
    virtual void OnUpdate(View* sender, LParam hint);
    virtual void OnActivateView(bool activate, View* activated, View* deactivated) {}
    virtual void OnDraw(Canvas& canvas) {}
    // What OnDraw draws, as the canvas records it.
    std::string drawing();

    // The view's own handlers, then the document's.
    bool routeCommand(int id, CommandUpdate* update) override;
    std::string kindName() const override { return "view"; }

private:
    friend class Document;
    Document* document_ = nullptr;
};

// A view whose controls come from a dialog template.
class FormView : public View {
public:
    explicit FormView(int templateId) : templateId_(templateId) {}
    int templateId() const { return templateId_; }
    // The default exchanges the members to the controls, then the view's default.
    void OnInitialUpdate() override;
    std::string kindName() const override { return "form " + std::to_string(templateId_); }
    void describe(PictureWriter& out) const override;

protected:
    int OnCreate() override;

private:
    int templateId_;
};

class Document : public Window {
public:
    Document() = default;
    ~Document() override;

    // A new, empty document; the default clears the modified flag.
    [[nodiscard]] virtual bool OnNewDocument();
    virtual void OnCloseDocument();
    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool on = true) { modified_ = on; }
    void SetTitle(const std::string& t) { setText(t); }
    const std::string& GetTitle() const { return text(); }

    void AddView(View* v);
    void RemoveView(View* v);
    const std::vector<View*>& views() const { return views_; }
    void UpdateAllViews(View* sender, LParam hint = 0);
    DocTemplate* docTemplate() const { return template_; }

    std::string kindName() const override { return "document"; }

private:
    friend class DocTemplate;
    std::vector<View*> views_;
    bool modified_ = false;
    DocTemplate* template_ = nullptr;
};

struct CreateContext {
    Document* document = nullptr;
    std::function<std::unique_ptr<View>()> newView;
};

class DocTemplate {
public:
    using DocumentFactory = std::function<std::unique_ptr<Document>()>;
    using FrameFactory = std::function<std::unique_ptr<FrameWindow>()>;
    using ViewFactory = std::function<std::unique_ptr<View>()>;
    // Index of a field of the document string (the resource string of the template's id).
    enum : int { kWindowTitle = 0, kDocName = 1, kFileNewName = 2, kFilterName = 3, kFilterExt = 4,
                 kRegFileTypeId = 5, kRegFileTypeName = 6 };

    DocTemplate(int resourceId, DocumentFactory document, FrameFactory frame, ViewFactory view);
    ~DocTemplate();

    int resourceId() const { return resourceId_; }
    std::string docString(int index) const;

    // How the document is shown while embedded and while active in place.
    void SetServerInfo(int embeddedMenuId, int inPlaceMenuId, FrameFactory inPlaceFrame);
    int embeddedMenuId() const { return embeddedMenu_; }
    int inPlaceMenuId() const { return inPlaceMenu_; }
    std::unique_ptr<FrameWindow> makeInPlaceFrame() const;
    // The menu of the container's frame while one of its items is active in place.
    void SetContainerInfo(int inPlaceMenuId) { containerInPlaceMenu_ = inPlaceMenuId; }
    int containerInPlaceMenuId() const { return containerInPlaceMenu_; }

    // Makes the one document with its frame (whose creation makes the view), runs
    // OnNewDocument and the view's initial update; shows the frame when asked. An earlier
    // document and frame go first. nullptr when the frame refused to be created.
    [[nodiscard]] Document* OpenDocumentFile(bool makeVisible = true);
    Document* document() const { return doc_.get(); }
    FrameWindow* frame() const { return frame_.get(); }
    // Destroys the frame and the document.
    void CloseAll();

private:
    int resourceId_;
    DocumentFactory makeDocument_;
    FrameFactory makeFrame_;
    ViewFactory makeView_;
    int embeddedMenu_ = 0;
    int inPlaceMenu_ = 0;
    int containerInPlaceMenu_ = 0;
    FrameFactory makeInPlace_;
    std::unique_ptr<Document> doc_;
    std::unique_ptr<FrameWindow> frame_;
};

}  // namespace platform::ui
