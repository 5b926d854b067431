/*
 * Edits the list of storage subsystems in memory and writes it to storage.ini when the wizard
 * finishes. OnInitDialog fills list_ from the existing file or from a scan run as a separate
 * program; Add, Delete and Modify then change list_ and the list box together, so row i of the box
 * stays entry i of the list. entryOf converts rows on the way in, storageLine on the way out, and
 * lines that are not entries travel along in KeptLinesList. OnWizardFinish sets storageWritten
 * after the write, and the main dialog tests it.
 */
#include "agenttools/config/storage_page.h"

#include <cstdio>
#include <cstdlib>

#include "agent/scan/model_table.h"
#include "agent/vn_agent/agent_files.h"
#include "agenttools/config/config_dlg.h"
#include "agenttools/config/config_resources.h"
#include "agenttools/scandata/scan_data.h"
#include "platform/base/ascii_text.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/ui/effects.h"

namespace agentconfig {

namespace ui = platform::ui;

namespace {

constexpr int kSubsystemNameChars = 32;
// Lies below the largest 32-bit int, 2,147,483,647, so the limit itself survives the cast in
// typedInterval.
constexpr long long kMaxInterval = 2'000'000'000;
constexpr int kScannedInterval = 300;
constexpr int kScannedReserved = 30;
constexpr int kAddedReserved = 30;
constexpr const char* kUnknown = "unknown";

// "none" and "disabled" are words for a missing command LUN; other text is taken as a device name.
bool isCommandLun(const std::string& bln) { return bln != "none" && bln != "disabled"; }

std::string typeName(int type) {
    const std::string_view n = agent::ModelTypeName(type);
    return n.empty() ? std::string(kUnknown) : std::string(n);
}

std::string cabinetName(int cabinet) {
    switch (cabinet) {
        case 0: return "none";
        case 1: return "Classic";
        case 2: return "Smart";
        default: return "-";
    }
}

// KeptLinesList::text calls this for each entry and adds no line end after it, so the row from
// formatStorageRow has to bring its own.
std::string storageLine(const StorageEntry& e) {
    agent::SubsystemRecord r;
    r.name = e.name;
    r.monitorInterval = e.interval;
    r.reservedNumber = e.reserved;
    r.modelType = e.type;
    r.cabinetMonitorType = e.cabinet;
    r.thisSerial = e.thisSerial;
    r.otherSerial = e.otherSerial;
    r.firmware = e.firmware;
    r.currentDevice = e.device;
    // The two words are not written as a device: blnDevice stays empty, and entryOf picks a word
    // again from the model type when the row is read. Type 8 then gives "disabled", type 3 gives
    // "none".
    if (isCommandLun(e.bln)) r.blnDevice = e.bln;
    r.deviceCount = static_cast<int>(e.devices.size());
    for (const auto& d : e.devices) r.devices.push_back(agent::AccessDeviceNode{d});
    // A disabled entry is a full row behind one '#', which readStorageList strips to get the
    // settings back.
    return (e.enabled ? "" : "#") + agent::formatStorageRow(r);
}

// The caller passes enabled, because the '#' that carries it is cut off before the row is parsed.
StorageEntry entryOf(const agent::SubsystemRecord& r, bool enabled) {
    StorageEntry e;
    e.enabled = enabled;
    e.name = r.name;
    e.interval = r.monitorInterval;
    e.reserved = r.reservedNumber;
    e.type = r.modelType;
    e.cabinet = r.cabinetMonitorType;
    e.thisSerial = r.thisSerial;
    e.otherSerial = r.otherSerial;
    e.firmware = r.firmware;
    e.device = r.currentDevice;
    // The agent's writer names a missing command LUN by the model type.
    e.bln = r.blnDevice ? *r.blnDevice
                        : (r.modelType == 8 || r.modelType == 9 || r.modelType == 10 ||
                           r.modelType == 12)
                              ? "disabled"
                              : "none";
    for (const auto& d : r.devices) e.devices.push_back(d.name);
    return e;
}

}  // namespace

CStoragePage::CStoragePage(ConfigState& state) : PropertyPage(IDD_STORAGE_PAGE), state_(state) {
    onClicked(IDC_ADD_SUBSYSTEM, &CStoragePage::OnAdd);
    onClicked(IDC_DELETE_SUBSYSTEM, &CStoragePage::OnDelete);
    onClicked(IDC_MODIFY_SUBSYSTEM, &CStoragePage::OnModify);
    onClicked(IDC_STORAGE_HELP, &CStoragePage::OnHelp);
    onNotify(IDC_SUBSYSTEMS, ui::LBN_SELCHANGE, &CStoragePage::OnSelect);
    onNotify(IDC_SUBSYSTEM_NAME, ui::EN_SETFOCUS, &CStoragePage::OnNameFocus);
}

// The name as it stands when the user starts to change it is the entry Modify changes.
void CStoragePage::OnNameFocus() { nameToModify_ = itemText(IDC_SUBSYSTEM_NAME); }

bool CStoragePage::OnInitDialog() {
    PropertyPage::OnInitDialog();
    edit(IDC_SUBSYSTEM_NAME).limitText(kSubsystemNameChars);
    // The question is asked when storage.ini exists. No reads it; Yes, or no file at all, starts a
    // scan, which builds a new list without the old file's names and comments. The old file itself
    // stays until OnWizardFinish replaces it.
    if (platform::fileExists(state_.etcFile("storage.ini")) &&
        ui::messageBox(this,
                       "A previous storage list is detected. \n\nWould you like to scan the "
                       "subsystem to update the information? \n\n(Subsystem names will revert to "
                       "default settings)",
                       "Information", ui::MB_YESNO | ui::MB_ICONINFORMATION) == ui::IDNO) {
        readStorageList();
    } else {
        scan();
    }
    showList();
    return true;
}

// Disabled rows ('#' in front of a row) become entries with Subsystem Enabled cleared;
// comments and rows that cannot be read are kept as they are, where they are.
void CStoragePage::readStorageList() {
    std::string text;
    if (!platform::readFile(state_.etcFile("storage.ini"), text)) return;
    // Lines that are not entries wait here until the next readable row takes them as keptBefore.
    // For a remark, a row and a second remark, the first remark goes to the row's entry and the
    // second to the trailer.
    std::vector<std::string> kept;
    int lineNo = 0;
    for (auto line : agent::splitLines(text)) {
        ++lineNo;
        const bool disabled = !line.empty() && line[0] == '#';
        const std::string_view row = disabled ? line.substr(1) : line;
        agent::SubsystemRecord r;
        std::string reason;
        // Once one '#' is off, a row that the agent's test still calls disabled is kept as text,
        // and so is one that does not parse.
        if (agent::isDisabledStorageRow(row) || !agent::parseStorageRow(row, r, reason)) {
            // Lines that the agent's test calls disabled are kept silently; the box with the
            // reason appears for a live row that fails to parse.
            if (!agent::isDisabledStorageRow(line))
                configurationError(this, "Line " + std::to_string(lineNo) +
                                             " of storage.ini cannot be read (" + reason +
                                             "); it is kept as it is.");
            kept.emplace_back(line);
            continue;
        }
        StorageEntry e = entryOf(r, !disabled);
        e.keptBefore = std::move(kept);
        // A moved-from vector has no guaranteed content, so it is emptied before it collects
        // again.
        kept.clear();
        list_.entries.push_back(std::move(e));
    }
    list_.trailer = std::move(kept);
}

// Runs the program at pelmorePath with the data file's path as its argument and builds one entry
// from each line it can read. After a failed run list_ stays empty, and subsystems can still be
// added by hand.
void CStoragePage::scan() {
    // An old data file must not pass for the result of a scan that failed.
    const std::string data = state_.dataFile(agenttools::kScanDataFile);
    std::remove(data.c_str());
    ui::beginWaitCursor();
    platform::RunOptions options;
    options.folder = state_.dataFile("");
    const platform::ProgramRun scan = platform::runProgram(state_.pelmorePath, {data}, platform::runProgramWait(), options);
    ui::endWaitCursor();

    // A scan killed at its time-out may have left half a list: that is no result either.
    std::string text;
    if (!scan.started || scan.timedOut || !platform::readFile(data, text)) {
        ui::messageBox(this, "Could not detect an attached subsystem.", "Subsystem Error",
                       ui::MB_OK | ui::MB_ICONERROR);
        return;
    }
    int position = 0, lineNo = 0;
    for (auto line : agent::splitLines(text)) {
        ++lineNo;
        // A leading '\r' is an empty line of a file with CR LF line ends.
        if (line.empty() || line[0] == '!' || line[0] == '\r') continue;
        const auto found = agenttools::parseScanDataLine(line);
        if (!found) {
            ui::messageBox(this, "Line " + std::to_string(lineNo) + " of scandata.tvl cannot be read.",
                           "Subsystem Error", ui::MB_OK | ui::MB_ICONERROR);
            continue;
        }
        StorageEntry e;
        e.name = "subsys" + std::to_string(++position);
        e.interval = kScannedInterval;
        e.reserved = kScannedReserved;
        e.type = found->type;
        e.cabinet = found->cabinet;
        e.thisSerial = found->thisSerial;
        e.otherSerial = found->otherSerial;
        e.firmware = found->firmware;
        e.bln = found->bln;
        e.devices = found->devices;
        // A command LUN is preferred, then the first listed device, then the line's own device:
        // "none" with the devices d1 and d2 gives d1.
        e.device = isCommandLun(e.bln) ? e.bln : e.devices.empty() ? found->device : e.devices.front();
        list_.entries.push_back(std::move(e));
    }
}

void CStoragePage::showList() {
    ui::ListBox& box = listBox(IDC_SUBSYSTEMS);
    // Rows are added in list order after a reset, because OnSelect uses the index in the box
    // directly as the index of the entry.
    box.resetContent();
    for (const auto& e : list_.entries) box.addString(e.name);
}

void CStoragePage::clearFields() {
    setItemText(IDC_SUBSYSTEM_NAME, "");
    combo(IDC_COMM_DEVICE).resetContent();
    combo(IDC_COMM_DEVICE).setText("");
    setItemText(IDC_BLN, "");
    setItemText(IDC_INTERVAL, "");
    checkDlgButton(IDC_ENABLED, 0);
}

void CStoragePage::OnSelect() {
    const int i = listBox(IDC_SUBSYSTEMS).curSel();
    if (i < 0 || i >= static_cast<int>(list_.entries.size())) return;
    const StorageEntry& e = list_.entries[static_cast<std::size_t>(i)];
    setItemText(IDC_SUBSYSTEM_NAME, e.name);
    checkDlgButton(IDC_ENABLED, e.enabled ? 1 : 0);
    setItemText(IDC_INTERVAL, std::to_string(e.interval));
    setItemText(IDC_CONTROLLER1, e.thisSerial);
    setItemText(IDC_CONTROLLER2, e.otherSerial);
    setItemText(IDC_FIRMWARE, e.firmware);
    setItemText(IDC_DEVICE_COUNT, std::to_string(e.devices.size()));
    setItemText(IDC_BLN, e.bln);
    ui::ComboBox& devices = combo(IDC_COMM_DEVICE);
    // The choices of the entry shown before are removed first; a real command LUN is then offered
    // ahead of the devices.
    devices.resetContent();
    if (isCommandLun(e.bln)) devices.addString(e.bln);
    std::string all;
    for (const auto& d : e.devices) {
        devices.addString(d);
        all += d + " ";
    }
    // The entry's own device is shown; choosing another and Modify changes it. Selecting
    // changes nothing: were the device set back to the command LUN here, a device chosen with
    // Modify would be lost by merely looking at the entry again.
    devices.setText(e.device);
    setItemText(IDC_CONTROLLER_TYPE, typeName(e.type));
    setItemText(IDC_VQMU_TYPE, cabinetName(e.cabinet));
    setItemText(IDC_DEVICES, all);
    // OnModify looks the entry up by this name, so a new name typed into the field afterwards does
    // not lose it.
    nameToModify_ = e.name;
}

// Returns false after showing its own message and leaves out untouched; an empty field counts as
// 0.
bool CStoragePage::typedInterval(const char* frequencyWord, int& out) {
    const std::string typed = std::string(platform::trim(itemText(IDC_INTERVAL)));
    char* end = nullptr;
    const long long v = typed.empty() ? 0 : std::strtoll(typed.c_str(), &end, 10);
    // strtoll stops at the first character it cannot use, so "12x" leaves end at 'x' and is
    // refused, while "300" leaves it at the terminator. A number too large for long long is capped
    // by strtoll and then fails the range check below.
    if (!typed.empty() && (end == nullptr || *end != '\0')) {
        configurationError(this, "Please enter an integer.");
        return false;
    }
    if (v > kMaxInterval || v < -kMaxInterval) {
        configurationError(this, std::string("Monitor ") + frequencyWord + " of " +
                                     std::to_string(v) +
                                     "is invalid.\nValid range is 0 to 2,000,000,000.");
        setItemText(IDC_INTERVAL, "0");
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

// The checks come before the first change to list_, so a refused Add leaves the list and the box
// as they were.
void CStoragePage::OnAdd() {
    const std::string name = itemText(IDC_SUBSYSTEM_NAME);
    if (name.empty()) return configurationError(this, "Please enter a storage subsystem name.");
    if (!isStorableName(name)) return configurationError(this, kBadNameMessage);
    for (const auto& e : list_.entries) {
        // A name is refused when an existing one begins with it, letter case ignored: "sub"
        // collides with "subsys1". findForChange accepts such beginnings too.
        if (platform::istartsWith(e.name, name)) {
            configurationError(this, name + " already exists.");
            setItemText(IDC_SUBSYSTEM_NAME, "");
            return;
        }
    }
    int interval = 0;
    if (!typedInterval("frequency", interval)) return;
    // The agent cannot reach a subsystem without a device, nor read a row whose device
    // holds the separator.
    const std::string device = combo(IDC_COMM_DEVICE).text();
    if (device.empty()) return configurationError(this, "Please enter a communication device.");
    if (!isStorableName(device)) return configurationError(this, kBadNameMessage);
    StorageEntry e;
    e.enabled = isDlgButtonChecked(IDC_ENABLED) != 0;
    e.name = name;
    e.interval = interval;
    e.reserved = kAddedReserved;
    e.type = agent::kHandAddedModelType;
    e.cabinet = 0;
    e.thisSerial = e.otherSerial = e.firmware = kUnknown;
    e.bln = "none";
    e.device = device;
    // The typed device is the one device known for this entry, so storageLine writes a device
    // count of 1.
    e.devices = {device};
    list_.add(std::move(e));
    listBox(IDC_SUBSYSTEMS).addString(name);
    setItemText(IDC_CONTROLLER_TYPE, kUnknown);
    setItemText(IDC_VQMU_TYPE, "none");
    clearFields();
}

void CStoragePage::OnDelete() {
    const int i = entryToChange(*this, IDC_SUBSYSTEM_NAME, list_.entries,
                                "Please enter a subsystem name to delete.");
    // entryToChange has already shown its message when it returns -1.
    if (i < 0) return;
    list_.remove(static_cast<std::size_t>(i));
    listBox(IDC_SUBSYSTEMS).deleteString(i);
    clearFields();
}

void CStoragePage::OnModify() {
    const std::string name = itemText(IDC_SUBSYSTEM_NAME);
    if (name.empty()) return configurationError(this, "Please enter a subsystem name to modify.");
    if (!isStorableName(name)) return configurationError(this, kBadNameMessage);
    int interval = 0;
    if (!typedInterval("frequecy", interval)) return;
    const std::string device = combo(IDC_COMM_DEVICE).text();
    if (!isStorableName(device)) return configurationError(this, kBadNameMessage);
    // The search uses the name from before the edit: with "subsys1" selected and "diskA" typed,
    // the entry subsys1 is found and renamed.
    const int i = findForChange(list_.entries, nameToModify_);
    if (i < 0) return;
    StorageEntry& e = list_.entries[static_cast<std::size_t>(i)];
    e.name = name;
    // An empty device field keeps the entry's present device.
    if (!device.empty()) e.device = device;
    e.interval = interval;
    e.enabled = isDlgButtonChecked(IDC_ENABLED) != 0;
    ui::ListBox& box = listBox(IDC_SUBSYSTEMS);
    // The row is replaced at the same index, which keeps the box in step with list_.
    box.deleteString(i);
    box.insertString(i, name);
    clearFields();
}

bool CStoragePage::OnSetActive() {
    PropertyPage::OnSetActive();
    sheet()->SetWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
    return true;
}

int CStoragePage::OnWizardBack() { return ui::kWizardDefault; }

bool CStoragePage::OnWizardFinish() {
    if (list_.entries.empty()) {
        ui::messageBox(this,
                       "No Subsystem information was added to the Storage Subsystem list.\n"
                       "Storage Subsystem list will not be created or modified.",
                       "Warning", ui::MB_OK | ui::MB_ICONWARNING);
        return false;
    }
    // The file is built anew from the kept lines and the entries together. On failure
    // storageWritten is not touched, and list_ still holds the entries for another try.
    if (!platform::writeFileAtomic(state_.etcFile("storage.ini"), list_.text(storageLine))) {
        ui::messageBox(this, "Storage list could not be created.\n", "Error",
                       ui::MB_OK | ui::MB_ICONERROR);
        return false;
    }
    state_.storageWritten = true;
    ui::messageBox(this, kRestartMessage, "Information", ui::MB_OK | ui::MB_ICONINFORMATION);
    return true;
}

void CStoragePage::OnHelp() {
    showHelp(state_, this,
             "Use this window to configure the storage subsystems for this Agent.\r\n\r\n"
             "Selected Subsystem: the name clients use for the subsystem, up to 32 "
             "characters.\r\n"
             "Communication Device: the device through which the Agent reaches the "
             "subsystem.\r\n"
             "Monitor Interval (seconds): how often the Agent polls the subsystem, from 0 to "
             "99,999 seconds; 0 means that the Agent never communicates with the "
             "subsystem.\r\n"
             "Subsystem Enabled: cleared, the Agent leaves the subsystem out.\r\n\r\n"
             "To add a subsystem, type its name, device and interval and press Add Subsystem. "
             "To change or remove one, select it in the list, change its settings and press "
             "Modify Settings, or press Delete Subsystem.");
}

}  // namespace agentconfig
