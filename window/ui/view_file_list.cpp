/*
 * Collects the view-definition files of the program folder, shows their display names in a combo
 * box and keeps the path behind each line, so that a dialog can offer default views and hand the
 * choice back to the application. A fill adds files by extension, then the default file by exact
 * name, and selects the current file last. Combo box and path vector must change in step: each
 * file goes in at position 0 of both, which keeps "<None>" and its empty path at the end.
 * CDefaultViewChoice holds one list of each kind until Save or Clear.
 */
#include "window/ui/view_file_list.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "platform/ui/effects.h"
#include "window/ui/applet_app.h"
#include "window/ui/applet_globals.h"
#include "window/profile/program_profile.h"
#include "platform/base/ascii_text.h"

namespace kxwin {

namespace ui = platform::ui;

namespace {

using platform::asciiLowered;

// The lists fill the dialogs of the running application: its profile names the program.
const ProgramProfile& appProfile() { return CAppletApp::RunningProfile(); }

void warn(const std::string& text) {
    ui::messageBox(nullptr, text, appProfile().appTitle, ui::MB_OK | ui::MB_ICONWARNING);
}

std::string afterLastSeparator(const std::string& path) {
    const auto pos = path.find_last_of("\\/");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

}  // namespace

CViewFileList::CViewFileList(ui::ComboBox& combo, int kind) : m_combo(combo), m_kind(kind) {
    m_combo.insertString(0, "<None>");
    m_entries.push_back(std::string());
}

int CViewFileList::ReadDisplayName(const std::string& path, std::string& name) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return -1;
    in.seekg(kNameOffset);
    char buffer[kNameRoom] = {};
    in.read(buffer, static_cast<std::streamsize>(kNameRoom));
    // A file that ends inside the room sets the stream's fail state, so the byte count decides
    // instead: a short name field is accepted, and just an empty one gives -2.
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) return -2;
    std::string text(buffer, got);
    text = text.substr(0, text.find('\0'));
    if (text.size() > kNameShown) text.resize(kNameShown);
    name = text;
    return 0;
}

int CViewFileList::AddFile(const std::string& path) {
    std::string name;
    const int r = ReadDisplayName(path, name);
    if (r == -1) {
        warn("Error - Could not open " + path);
        return 0;
    }
    if (r == -2) {
        warn("Error reading file " + path);
        return 0;
    }
    // The combo box goes first and the path follows only on success, so a refused insert leaves
    // lines and paths matched.
    if (m_combo.insertString(0, name) < 0) {
        warn(std::string(m_kind == kPhysical ? "Error adding physical view file " : "Error adding grid view file ") +
             path + ".");
        return 0;
    }
    m_entries.insert(m_entries.begin(), path);
    return 1;
}

int CViewFileList::AddFiles(const std::string& folder, const std::string& extension, const std::string& exactName) {
    // The folder's matches in name order, as the platform's file search gives them; letter
    // case does not count in a pattern.
    std::vector<std::string> names;
    std::error_code ec;
    const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    // An error from the folder ends the search without a message; a missing folder therefore adds
    // nothing and still gives 1.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string n = it->path().filename().string();
        const std::string l = asciiLowered(n);
        // A given exact name wins over the extension. The length test leaves out a file called
        // just ".phy".
        if (!exactName.empty() ? l == asciiLowered(exactName)
                               : l.size() > extension.size() && l.compare(l.size() - extension.size(), extension.size(),
                                                                          asciiLowered(extension)) == 0)
            names.push_back(n);
    }
    // AddFile inserts at the top, so ascending order here shows reversed: a.phy and b.phy end up
    // as b, a, "<None>".
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return asciiLowered(a) < asciiLowered(b); });
    for (const std::string& n : names)
        if (!AddFile(folderFile(folder, n))) return 0;
    return 1;
}

void CViewFileList::SelectCurrent() {
    CAppletApp* app = CAppletApp::Get();
    const std::string current = app ? (m_kind == kPhysical ? app->m_physicalViewFile : app->m_gridViewFile) : "";
    // An empty text must not reach FindFile, which would find it in entry 0. A current file
    // missing from the list passes -1 on, without falling back to the default.
    if (!current.empty()) {
        m_combo.setCurSel(FindFile(afterLastSeparator(current)));
        return;
    }
    const int i = FindFile(m_kind == kPhysical ? "Physical.def" : "Grid.def");
    m_combo.setCurSel(i >= 0 ? i : 0);
}

int CViewFileList::Fill() {
    std::string program;
    if (!readServerPathOrSay(appProfile(), nullptr, program, ui::MB_ICONWARNING)) return 0;
    const std::string folder = cutLastElement(program);
    if (!AddFiles(folder, m_kind == kPhysical ? ".phy" : ".grd", {})) return 0;
    if (!AddFiles(folder, {}, m_kind == kPhysical ? "Physical.def" : "Grid.def")) return 0;
    SelectCurrent();
    return 1;
}

std::string CViewFileList::GetSelectedFile() const {
    const int line = m_combo.curSel();
    // The constructor's empty path is still the last entry, so no selection reads the same as
    // "<None>".
    if (line < 0 || line >= static_cast<int>(m_entries.size())) return m_entries.back();
    return m_entries[static_cast<std::size_t>(line)];
}

int CViewFileList::FindFile(const std::string& text) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
}

void CDefaultViewChoice::Fill(ui::Window& dialog) {
    m_physical = std::make_unique<CViewFileList>(dialog.combo(m_controls.physicalList), CViewFileList::kPhysical);
    m_physical->Fill();
    m_grid = std::make_unique<CViewFileList>(dialog.combo(m_controls.gridList), CViewFileList::kGrid);
    m_grid->Fill();
    CAppletApp* app = CAppletApp::Get();
    // The range needs its lower ID first, whichever button has it. Without a running application
    // the grid button is checked.
    dialog.checkRadioButton(std::min(m_controls.physicalRadio, m_controls.gridRadio),
                            std::max(m_controls.physicalRadio, m_controls.gridRadio),
                            app && app->IsPhysicalViewSelected() ? m_controls.physicalRadio : m_controls.gridRadio);
}

void CDefaultViewChoice::Save(ui::Window& dialog) {
    if (CAppletApp* app = CAppletApp::Get()) {
        if (dialog.isDlgButtonChecked(m_controls.physicalRadio)) app->SelectPhysicalView();
        else app->SelectGridView();
        if (m_physical) app->SetPhysicalViewFile(m_physical->GetSelectedFile());
        if (m_grid) app->SetGridViewFile(m_grid->GetSelectedFile());
    }
    Clear();
}

// The lists hold references to the dialog's combo boxes, so they must not be used after the dialog
// is gone.
void CDefaultViewChoice::Clear() {
    m_physical.reset();
    m_grid.reset();
}

}  // namespace kxwin
