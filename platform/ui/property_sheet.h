// Property sheets and wizards with the platform's rules:
// - a page's window (and its OnInitDialog) is made the first time the page is shown;
// - leaving a page asks OnKillActive (which exchanges its data; FALSE keeps the page), and a
//   page shown again exchanges its data to the controls from its second activation on;
// - OK and Apply first ask the active page's OnKillActive, then OnApply of every page made so
//   far, in page order, stopping at the first FALSE (the sheet stays open); OK then ends
//   the sheet with IDOK, Apply disables itself;
// - SetModified enables Apply;
// - Cancel asks the active page's OnQueryCancel, then OnReset of every page made;
// - in wizard mode Back and Next ask OnWizardBack / OnWizardNext, which answer kWizardStay,
//   0 for the neighbouring page, or a page's dialog id; Finish asks OnWizardFinish and ends
//   the sheet with ID_WIZFINISH; the buttons are set by PSM_SETWIZBUTTONS (posted).
#pragma once
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

namespace platform::ui {

class PropertySheet;

enum : int { kWizardStay = -1, kWizardDefault = 0 };
// SetTitle style: the title reads "Properties for " and the text.
enum : unsigned { kPropTitle = 0x1 };

class PropertyPage : public Dialog {
public:
    explicit PropertyPage(int templateId);
    explicit PropertyPage(DialogTemplate tmpl);
    ~PropertyPage() override;

    PropertySheet* sheet() const { return sheet_; }
    // The tab text: the template's caption unless set.
    const std::string& caption() const { return caption_; }
    void setCaption(std::string c) { caption_ = std::move(c); }

    void SetModified(bool changed = true);
    bool isModified() const { return modified_; }

    virtual bool OnSetActive();
    [[nodiscard]] virtual bool OnKillActive();
    [[nodiscard]] virtual bool OnApply();
    virtual void OnReset();
    [[nodiscard]] virtual bool OnQueryCancel();
    [[nodiscard]] virtual int OnWizardBack();
    [[nodiscard]] virtual int OnWizardNext();
    [[nodiscard]] virtual bool OnWizardFinish();

    std::string kindName() const override { return "page"; }
    void describe(PictureWriter& out) const override;

protected:
    // A page's OK and Cancel do not end anything themselves.
    void OnOK() override {}
    void OnCancel() override {}

private:
    friend class PropertySheet;
    PropertySheet* sheet_ = nullptr;
    std::string caption_;
    bool modified_ = false;
    bool firstSetActive_ = true;
};

class PropertySheet : public Dialog {
public:
    explicit PropertySheet(std::string caption, Window* owner = nullptr, int startPage = 0);
    // The caption from a string resource.
    PropertySheet(int captionStringId, Window* owner, int startPage);
    ~PropertySheet() override;

    // Pages are not owned; they must outlive the sheet's run.
    void AddPage(PropertyPage* page);
    int pageCount() const { return static_cast<int>(pages_.size()); }
    PropertyPage* page(int index) const;
    int pageIndex(const PropertyPage* page) const;
    PropertyPage* activePage() const { return page(active_); }
    int activeIndex() const { return active_; }
    // Changes the page as a tab click would (the old page may refuse).
    [[nodiscard]] bool SetActivePage(int index);

    void SetWizardMode() { wizard_ = true; }
    bool isWizard() const { return wizard_; }
    // Posts PSM_SETWIZBUTTONS.
    void SetWizardButtons(unsigned flags);
    unsigned wizardButtons() const { return wizButtons_; }
    void SetTitle(const std::string& text, unsigned style = 0);

    [[nodiscard]] int DoModal() override;
    bool applyEnabled() const;

    // What the user does.
    UserResult userNext() { return userPress(ID_WIZNEXT); }
    UserResult userBack() { return userPress(ID_WIZBACK); }
    UserResult userFinish() { return userPress(ID_WIZFINISH); }
    UserResult userApply() { return userPress(ID_APPLY_NOW); }
    UserResult userSelectPage(int index);
    // F1: the active page's help handler first, then the sheet's.
    UserResult userHelp() override;

    // A control as the user finds it: on the active page first, then the sheet's own.
    Window* findControl(int id) const override;

    std::string kindName() const override { return wizard_ ? "wizard" : "sheet"; }
    void describe(PictureWriter& out) const override;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool OnNotify(Notification& n) override;
    LParam WindowProc(int msg, WParam w, LParam l) override;

private:
    friend class PropertyPage;
    void layoutButtons();
    // Makes a page current: creates it if needed, asks OnSetActive.
    bool activate(int index, int direction);
    bool leaveActive();
    bool applyPass();
    void wizardMove(bool forward);
    void wizardFinish();
    void pageModified();

    std::vector<PropertyPage*> pages_;
    int start_;
    int active_ = -1;
    bool wizard_ = false;
    unsigned wizButtons_ = PSWIZB_BACK | PSWIZB_NEXT;
};

}  // namespace platform::ui
