// What the main dialog reads when it opens and every page of the wizard uses: where
// torvel.cfg is, the install folder and the stored password line from it, whether the
// storage list was written, the help text, and the bus-scan program to run.
#pragma once
#include <string>
#include <vector>

namespace platform::ui {
class Window;
}

namespace agentconfig {

struct ConfigState {
    std::string configPath;      // torvel.cfg, found as the agent finds it
    std::string installFolder;   // line 2
    std::string storedPassword;  // line 3
    std::string manufacturer;    // line 4, kept
    std::string enterpriseOid;   // line 5, kept
    bool storageWritten = false;
    std::string helpText;
    std::string pelmorePath;  // the pelmore beside this program

    std::string etcFile(const std::string& name) const;
    std::string dataFile(const std::string& name) const;
};

// Reads torvel.cfg into the state; false when it cannot be read.
bool readConfigFile(ConfigState& state);

// The line a box adds under its own text to name the file and why it could not be read or
// written: "File: /opt/agent/torvel.cfg (No such file or directory)".
std::string fileReadCause(const std::string& path);
std::string fileWriteCause(const std::string& path);

// The placeholder word of an unset password (the scheme's placeholder setting).
std::string placeholderWord();

// The "Configuration Error" box with the error icon.
void configurationError(platform::ui::Window* owner, const std::string& text);

// The text after OK or Cancel of the wizard: the agent reads its files only when it starts.
extern const char* const kRestartMessage;

// A file of entries whose lines the page does not own (comments, lines it cannot read) are
// kept where they stood: each entry carries the kept lines in front of it.
template <class Entry>
struct KeptLinesList {
    std::vector<Entry> entries;
    std::vector<std::string> trailer;  // kept lines after the last entry

    // Removes an entry; the lines in front of it stay in front of the next one.
    void remove(std::size_t i) {
        auto& moved = i + 1 < entries.size() ? entries[i + 1].keptBefore : trailer;
        moved.insert(moved.begin(), entries[i].keptBefore.begin(), entries[i].keptBefore.end());
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Appends an entry; kept lines at the end of the file stay in front of it.
    void add(Entry e) {
        e.keptBefore = std::move(trailer);
        trailer.clear();
        entries.push_back(std::move(e));
    }
    // The file: each entry's kept lines and its own line, then the trailer.
    template <class Format>
    std::string text(Format format) const {
        std::string out;
        for (const auto& e : entries) {
            for (const auto& k : e.keptBefore) out += k + "\n";
            out += format(e);
        }
        for (const auto& k : trailer) out += k + "\n";
        return out;
    }
};

// A name typed for a file of "|"-separated lines: no "|" or line end in it, and not a
// comment's first character.
bool isStorableName(const std::string& name);
extern const char* const kBadNameMessage;

// The list index to delete or modify for a typed name: an entry of exactly that name
// (letter case ignored), else, as the list always searched, the first entry after the first
// whose name begins with it, the first entry last; -1 when none. The exact name comes first:
// with "hostA" listed before "hostAB", the prefix search alone would take "hostAB" for
// "hostA" and delete or change the wrong client.
template <class Entry>
int findForChange(const std::vector<Entry>& entries, const std::string& typed);

// The entry that Delete or Modify means by the name field's text, as findForChange finds it;
// -1 after the page's message when the field is empty or no entry has the name (the field
// is then emptied).
template <class Entry>
int entryToChange(platform::ui::Window& page, int nameField, const std::vector<Entry>& entries,
                  const char* emptyMessage);

}  // namespace agentconfig

#include "platform/base/ascii_text.h"
#include "platform/ui/window.h"

template <class Entry>
int agentconfig::findForChange(const std::vector<Entry>& entries, const std::string& typed) {
    const int n = static_cast<int>(entries.size());
    for (int i = 0; i < n; ++i)
        if (platform::iequals(entries[static_cast<std::size_t>(i)].name, typed)) return i;
    for (int k = 1; k <= n; ++k) {
        const int i = k % n;
        if (platform::istartsWith(entries[static_cast<std::size_t>(i)].name, typed)) return i;
    }
    return -1;
}

template <class Entry>
int agentconfig::entryToChange(platform::ui::Window& page, int nameField,
                               const std::vector<Entry>& entries, const char* emptyMessage) {
    const std::string name = page.itemText(nameField);
    if (name.empty()) {
        configurationError(&page, emptyMessage);
        return -1;
    }
    const int i = findForChange(entries, name);
    if (i < 0) {
        configurationError(&page, name + " does not exists.");
        page.setItemText(nameField, "");
    }
    return i;
}
