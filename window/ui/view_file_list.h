// The view-definition files of one kind (physical or grid) behind a drop-down list: entry i
// is the full path of the file shown in line i, and the last entry, the empty text, stands
// for the line "<None>".
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/list_controls.h"
#include "platform/ui/window.h"

namespace kxwin {

class CViewFileList {
public:
    enum Kind { kGrid = 0, kPhysical = 1 };
    // Offset and room of a definition file's display name, and the characters shown of it.
    static constexpr long kNameOffset = 48;
    static constexpr std::size_t kNameRoom = 32;
    static constexpr std::size_t kNameShown = 30;

    // Inserts "<None>" as line 0 of the combo box (not owned) and its empty entry.
    CViewFileList(platform::ui::ComboBox& combo, int kind);

    // Fills the list and the combo box from the program folder and selects the application's
    // current file; 0 after an error box (what was added so far stays).
    int Fill();
    // The path of the selected line; with none selected, the empty text.
    std::string GetSelectedFile() const;
    // The first entry whose path contains the text, or -1.
    [[nodiscard]] int FindFile(const std::string& text) const;

    const std::vector<std::string>& entries() const { return m_entries; }
    int kind() const { return m_kind; }

    // The display name of a definition file, or nothing when the file cannot be opened (-1)
    // or read (-2).
    [[nodiscard]] static int ReadDisplayName(const std::string& path, std::string& name);

private:
    // Adds the files of the folder that match "*<extension>", or the one file `exactName`.
    int AddFiles(const std::string& folder, const std::string& extension, const std::string& exactName);
    int AddFile(const std::string& path);
    void SelectCurrent();

    platform::ui::ComboBox& m_combo;
    int m_kind;
    std::vector<std::string> m_entries;
};

// A dialog's choice of the default views: a list of each kind and the radio buttons of the
// view shown first, filled from the application and handed back to it on OK.
class CDefaultViewChoice {
public:
    struct Controls {
        int physicalList;
        int gridList;
        int physicalRadio;
        int gridRadio;
    };
    explicit CDefaultViewChoice(const Controls& controls) : m_controls(controls) {}

    // Makes and fills both lists in the dialog's combo boxes and checks the radio button of
    // the application's default view.
    void Fill(platform::ui::Window& dialog);
    // The checked view and the files selected in the lists become the application's; the
    // lists go.
    void Save(platform::ui::Window& dialog);
    void Clear();

private:
    Controls m_controls;
    std::unique_ptr<CViewFileList> m_physical;
    std::unique_ptr<CViewFileList> m_grid;
};

}  // namespace kxwin
