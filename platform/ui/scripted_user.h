// The user of the tests: an ordered list of what must come up (dialogs, message boxes,
// context menus, file dialogs) and what to do with each. Something unexpected, an action
// that cannot be done, a dialog left open, or an expectation that never came is a failure,
// described and handed to the failure handler (a test installs one that fails the test).
// An unexpected dialog is cancelled and an unexpected box closed, so the program goes on.
//
//     ScriptedUser user;                    // installed until destroyed
//     user.dialog(132).click(1011).ok();
//     user.box(IDOK, "Error scanning subsystem.");
//     user.load("dialog 138\n set 1008 srv1\n ok\n");   // the same in script form
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/script.h"
#include "platform/ui/user.h"

namespace platform::ui {

class ScriptedUser : public User {
public:
    // The actions for one expected dialog.
    class Step {
    public:
        Step& set(int id, std::string text) { return add("set", {std::to_string(id), std::move(text)}); }
        Step& click(int id) { return add("click", {std::to_string(id)}); }
        Step& check(int id) { return add("check", {std::to_string(id)}); }
        Step& uncheck(int id) { return add("uncheck", {std::to_string(id)}); }
        Step& select(int id, std::string text) { return add("select", {std::to_string(id), std::move(text)}); }
        Step& pick(int id, int index) { return add("pick", {std::to_string(id), std::to_string(index)}); }
        Step& toggle(int id, int index) { return add("toggle", {std::to_string(id), std::to_string(index)}); }
        Step& row(int id, int row, std::string how = "click") {
            return add("row", {std::to_string(id), std::to_string(row), std::move(how)});
        }
        Step& key(int id, int key) { return add("key", {std::to_string(id), std::to_string(key)}); }
        Step& spin(int id, int pos) { return add("spin", {std::to_string(id), std::to_string(pos)}); }
        Step& page(int index) { return add("page", {std::to_string(index)}); }
        Step& expect(int id, std::string text) { return add("expect", {std::to_string(id), std::move(text)}); }
        Step& wait(long ms) { return add("wait", {std::to_string(ms)}); }
        Step& ok() { return add("ok", {}); }
        Step& cancel() { return add("cancel", {}); }
        Step& apply() { return add("apply", {}); }
        Step& next() { return add("next", {}); }
        Step& back() { return add("back", {}); }
        Step& finish() { return add("finish", {}); }
        Step& help() { return add("help", {}); }
        // Anything else, in code: look at the dialog, call it, check it.
        Step& then(std::function<void(Dialog&)> fn);

    private:
        friend class ScriptedUser;
        Step& add(std::string word, std::vector<std::string> args);
        struct Action {
            ScriptLine line;
            std::function<void(Dialog&)> fn;
        };
        ScriptLine event;
        std::vector<Action> actions;
    };

    ScriptedUser();
    // Verifies that nothing is left; a derived class whose failure handler uses its own
    // members calls verifyDone() in its own destructor.
    ~ScriptedUser() override;

    Step& dialog(int templateId);
    Step& dialog(std::string caption);
    // A message box whose text contains `textPart` (any box with an empty part), answered.
    ScriptedUser& box(int answer, std::string textPart = {});
    // A context menu: choose the command, or 0 for none.
    ScriptedUser& menu(int command);
    // A file dialog: choose the path, or cancel with an empty one.
    ScriptedUser& file(std::string path);
    // The same expectations in script form; false (with a failure) on a syntax error.
    [[nodiscard]] bool load(std::string_view script);

    bool done() const { return steps_.empty(); }
    // What the script still waits for, one line each.
    std::string pending() const;
    // Every expectation left is a failure (reported once).
    void verifyDone();
    const std::vector<std::string>& failures() const { return failures_; }
    void setFailureHandler(std::function<void(const std::string&)> handler);

    void runModal(Dialog& dialog) override;
    int messageBox(const MessageBoxRequest& box) override;
    int chooseFromMenu(const Menu& menu, Window* owner) override;
    std::optional<std::string> chooseFile(const FileDialogRequest& request) override;

private:
    void fail(const std::string& what);
    std::string describeStep(const Step& s) const;
    std::deque<Step> steps_;
    std::vector<std::string> failures_;
    std::function<void(const std::string&)> handler_;
    User* previous_ = nullptr;
    bool verified_ = false;
};

}  // namespace platform::ui
