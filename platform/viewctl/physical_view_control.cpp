/*
 * Keeps the state and selection of cells addressed by device kind, port and target, and offers
 * them to a program by dispatch id through map_, which the constructor fills. User actions run the
 * other way: the terminal command "cell" finds the control in the main window and calls its user
 * methods, which check the request and then pass an event to the parent. describe prints the same
 * two maps as a text grid, five characters to each target.
 */
#include "platform/viewctl/physical_view_control.h"

#include <cstdio>
#include <fstream>

#include "platform/base/settings.h"
#include "platform/ole/event_sink.h"
#include "platform/ui/app.h"
#include "platform/ui/resources.h"
#include "platform/ui/terminal_user.h"
#include "platform/ui/user.h"

namespace platform::viewctl {

using ole::Variant;
using T = ole::Variant::Type;

std::string classId() { return platform::setting("KX_VIEW_CONTROL_CLSID", "{2D1C6E40-7A0B-11D2-9C44-0060B0E1C0DE}"); }

namespace {
// A device cell packs its kind from bit 16 up, the port in bits 8 to 15 and the target in bits 0
// to 7: 0x20103 is kind 2, port 1, target 3. The two controller cells are compared first because
// they need not fit that pattern. For -1 the kind comes out as -1, so it is refused.
bool validCell(std::int32_t cell) {
    if (cell == kControllerCell1 || cell == kControllerCell2) return true;
    const int kind = cell >> 16, port = (cell >> 8) & 0xFF, target = cell & 0xFF;
    return kind >= 1 && kind <= 3 && port < kPorts && target < kTargets;
}

// The control of the main window's view, for the terminal user's "cell" command.
PhysicalViewControl* mainViewControl(int id) {
    // Searches the active view when there is one and otherwise the frame itself. A main window
    // that is absent or not a FrameWindow leaves host null, and the result is null.
    auto* frame = dynamic_cast<ui::FrameWindow*>(ui::mainWindow());
    ui::Window* host = frame && frame->GetActiveView() ? static_cast<ui::Window*>(frame->GetActiveView()) : frame;
    return host ? dynamic_cast<PhysicalViewControl*>(host->findControl(id)) : nullptr;
}
}  // namespace

void registerControlClass() {
    ui::Resources::registerControlClass(classId(), [](const ui::ControlEntry& s) {
        return std::make_unique<PhysicalViewControl>(s.id);
    });
    // cell <click|dblclick|rclick> <cell id> [control id]
    ui::TerminalUser::standard().addCommand("cell", [](const ui::ScriptLine& l) {
        // The control id defaults to 1001 and is parsed only when a third argument is given, so a
        // mistyped id is an error and does not fall back to the default.
        long cell = 0, id = 1001;
        if (!l.numberArg(1, cell)) return ui::UserResult::fail(l.where() + ": needs a cell id");
        if (l.args.size() > 2 && !l.numberArg(2, id)) return ui::UserResult::fail(l.where() + ": bad control id");
        PhysicalViewControl* c = mainViewControl(static_cast<int>(id));
        if (!c) return ui::UserResult::fail("the main window shows no physical view " + std::to_string(id));
        // The word is checked last, so a missing control is reported before an unknown kind of
        // click.
        const std::string how = l.arg(0);
        if (how == "click") return c->userClick(static_cast<std::int32_t>(cell));
        if (how == "dblclick") return c->userDoubleClick(static_cast<std::int32_t>(cell));
        if (how == "rclick") return c->userRightClick(static_cast<std::int32_t>(cell));
        return ui::UserResult::fail(l.where() + ": a cell is clicked, dblclicked or rclicked");
    });
}

PhysicalViewControl::PhysicalViewControl(int id) : Control(id) {
    // Setting the property goes through setViewFile, so the stored name follows the path. The
    // handlers capture this, so they are valid only as long as the control that owns map_.
    map_.property(kViewFileProperty, "ViewFile", T::Text, [this] { return Variant(file_); },
                  [this](const Variant& v) { setViewFile(v.text()); });
    map_.method(kSetCellState, "SetCellState", {T::Long, T::Long, T::Long}, [this](const ole::Args& a) {
        setCellState(a.num(0), a.num(1));
        return Variant();
    });
    map_.method(kGetCellState, "GetCellState", {T::Long}, [this](const ole::Args& a) { return Variant(cellState(a.num(0))); });
    map_.method(kGetCellSelected, "GetCellSelected", {T::Long},
                [this](const ole::Args& a) { return Variant(cellSelected(a.num(0)) ? 1 : 0); });
    // Any non-zero number selects the cell, while GetCellSelected answers with exactly 1 or 0.
    map_.method(kSetCellSelected, "SetCellSelected", {T::Long, T::Long}, [this](const ole::Args& a) {
        setCellSelected(a.num(0), a.num(1) != 0);
        return Variant();
    });
    map_.method(kGetPalette, "GetPalette", {}, [this](const ole::Args&) { return Variant::ofBytes(palette()); });
}

ole::Result PhysicalViewControl::Invoke(int dispid, unsigned flags, std::vector<Variant>& args, Variant* result) {
    return map_.Invoke(dispid, flags, args, result);
}

void PhysicalViewControl::setViewFile(const std::string& path) {
    // The path is kept even if the file cannot be read; the old name is dropped first, so it never
    // stands beside a new path.
    file_ = path;
    name_.clear();
    if (path.empty()) return;
    std::ifstream in(path, std::ios::binary);
    char buf[32] = {};
    // A file that did not open fails at the seek, and one shorter than 80 bytes (48 + 32) fails at
    // the read; both leave the name empty.
    if (!in.seekg(48) || !in.read(buf, sizeof buf)) return;
    std::size_t n = 0;
    while (n < sizeof buf && buf[n] != '\0') ++n;
    // The name ends at the first zero byte and is at most 30 characters long: a zero at index 4
    // gives four characters, and a field with no zero gives n = 32, cut to 30.
    name_.assign(buf, n < 30 ? n : 30);
    invalidate();
}

void PhysicalViewControl::setCellState(std::int32_t cell, std::int32_t state) {
    // A cell the picture does not have (such as -1 for a device of unknown type) changes nothing.
    if (!validCell(cell)) return;
    states_[cell] = state;
}

std::int32_t PhysicalViewControl::cellState(std::int32_t cell) const {
    auto it = states_.find(cell);
    // A cell that was never set, or that the picture does not have, reads as kEmptySlot, so the
    // map need not be filled beforehand.
    return it == states_.end() ? kEmptySlot : it->second;
}

void PhysicalViewControl::setCellSelected(std::int32_t cell, bool selected) {
    if (!validCell(cell)) return;
    selected_[cell] = selected;
}

bool PhysicalViewControl::cellSelected(std::int32_t cell) const {
    auto it = selected_.find(cell);
    return it != selected_.end() && it->second;
}

std::vector<std::uint8_t> PhysicalViewControl::palette() const {
    // The sixteen colours the pictures are drawn with.
    static const std::uint8_t colours[16][3] = {
        {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
        {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
        {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    std::vector<std::uint8_t> p{0x00, 0x03, 16, 0};
    // Each colour takes four bytes, the last one 0, so the result is 4 + 16 * 4 = 68 bytes.
    for (const auto& c : colours) p.insert(p.end(), {c[0], c[1], c[2], 0});
    return p;
}

ui::Point PhysicalViewControl::cellPosition(std::int32_t cell) const {
    if (cell == kControllerCell1) return {20, 20 + kPorts * 30};
    if (cell == kControllerCell2) return {20, 20 + kPorts * 30 + 40};
    // Targets are 32 apart across and ports 30 apart down: port 1, target 3 lies at x = 20 + 96 =
    // 116, y = 20 + 30 = 50. The kind plays no part, so disk, tape and CD-ROM cells of one port
    // and target share a place. The controller cells sit below the last port row.
    return {20 + (cell & 0xFF) * 32, 20 + ((cell >> 8) & 0xFF) * 30};
}

bool PhysicalViewControl::fire(int eventId, std::vector<Variant>& args) {
    // Events go to the direct parent only; when it is not an EventSink the event is dropped and
    // false comes back.
    auto* sink = dynamic_cast<ole::EventSink*>(parent());
    return sink && sink->fireEvent(id(), eventId, args);
}

bool PhysicalViewControl::fireCellEvent(int eventId, std::int32_t cell) {
    const ui::Point p = cellPosition(cell);
    // The order is what the receiver reads by position: cell, current state, 0, x, y, 0. The state
    // is read at the moment of firing, so an earlier handler's change shows up here.
    std::vector<Variant> args{Variant(cell), Variant(cellState(cell)), Variant(0), Variant(p.x), Variant(p.y), Variant(0)};
    return fire(eventId, args);
}

ui::UserResult PhysicalViewControl::userCellEvent(int eventId, std::int32_t cell) {
    if (auto r = checkReachable("click in"); !r) return r;
    if (!validCell(cell)) return ui::UserResult::fail(describeAs(kindName()) + " has no cell " + std::to_string(cell));
    // The focus moves before the event is fired, so the parent's handler already sees this control
    // focused. Whether anyone took the event does not matter for the result: the user's action
    // counts as done.
    setFocus();
    fireCellEvent(eventId, cell);
    return ui::UserResult::ok();
}

ui::UserResult PhysicalViewControl::userClick(std::int32_t cell) { return userCellEvent(kCellClicked, cell); }
ui::UserResult PhysicalViewControl::userDoubleClick(std::int32_t cell) {
    // A double click arrives as a click followed by a double click. The first call has made the
    // reachability and cell checks, so the second event is fired directly.
    if (auto r = userCellEvent(kCellClicked, cell); !r) return r;
    fireCellEvent(kCellDoubleClicked, cell);
    return ui::UserResult::ok();
}
ui::UserResult PhysicalViewControl::userRightClick(std::int32_t cell) { return userCellEvent(kCellRightClicked, cell); }

ui::UserResult PhysicalViewControl::userKeyUp(int key, int shift) {
    if (auto r = checkReachable("press a key in"); !r) return r;
    std::int32_t k = key;
    // The key is passed by reference to the local k, which a handler may change; k therefore has
    // to live until fire returns. The changed value is not read back.
    std::vector<Variant> args{Variant::byRef(&k), Variant(shift)};
    fire(kKeyUp, args);
    return ui::UserResult::ok();
}

std::string PhysicalViewControl::cellText(int port, int target) const {
    static const char* codes[] = {"ok", "--", "XX", "av", "rc", "sp"};
    // The disk cell, else a tape or CD-ROM cell that holds something.
    for (int kind : {1, 2, 3}) {
        const std::int32_t cell = deviceCell(port, target, kind);
        const std::int32_t st = cellState(cell);
        // One grid place stands for three cells, tried as disk, tape, CD-ROM. An occupied disk
        // cell wins; an empty one gives way if a tape or CD-ROM cell is occupied, and otherwise is
        // printed as the dot.
        if (st == kEmptySlot && kind != 1) continue;
        if (st == kEmptySlot && kind == 1) {
            bool other = false;
            for (int k : {2, 3}) other = other || cellState(deviceCell(port, target, k)) != kEmptySlot;
            if (other) continue;
        }
        const int code = st & 0xFFFF;
        std::string t = st == kEmptySlot ? std::string("  . ")
                                         : std::string(1, "?dtc"[kind]) + ":" +
                                               (code >= 0 && code <= 5 ? codes[code] : "??");
        if (t.size() < 4) t.resize(4, ' ');
        return t + (cellSelected(cell) ? "*" : " ");
    }
    return "  .  ";
}

void PhysicalViewControl::describe(ui::PictureWriter& out) const {
    out.line("physical view " + std::to_string(id()) + " file " + ui::quoted(file_) + " name " + ui::quoted(name_) +
             stateFlags());
    out.indent();
    static const char* ctl[] = {"good", "absent", "failed"};
    for (std::int32_t c : {kControllerCell1, kControllerCell2}) {
        const std::int32_t st = cellState(c);
        const int code = st & 0xFFFF;
        // A controller state is named only when its upper half is 5 and its lower half is 0 to 2:
        // 0x50002 prints "failed". Otherwise an empty slot prints "absent" and anything else "?".
        const bool known = (st >> 16) == 5 && code >= 0 && code <= 2;
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(c));
        out.line(std::string("controller ") + buf + " " + (known ? ctl[code] : (st == kEmptySlot ? "absent" : "?")) +
                 (cellSelected(c) ? " selected" : ""));
    }
    std::string head = "port ";
    for (int t = 0; t < kTargets; ++t) {
        char buf[8];
        // A space, the letter t and a number padded to three make five characters, the width that
        // cellText returns, so the heads stand over their columns.
        std::snprintf(buf, sizeof buf, " t%-3d", t);
        head += buf;
    }
    out.line(head);
    for (int p = 0; p < kPorts; ++p) {
        std::string row = "p" + std::to_string(p) + "   ";
        // Trailing blanks are cut afterwards, so a row's length depends on its last visible mark.
        for (int t = 0; t < kTargets; ++t) row += cellText(p, t);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        out.line(row);
    }
    out.outdent();
}

}  // namespace platform::viewctl
