// The outside control that draws a subsystem's enclosure (the physical or grid view) from a
// view-definition file, hosted by the window programs as control 1001. It keeps a state and a
// selection flag per cell, answers through its dispatch interface, and fires click, double
// click and right click events and key-up at the window that hosts it. Tests fire the events
// as a user would; the text picture shows the 6 x 16 device grid and the two controllers.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/ole/dispatch.h"
#include "platform/ui/controls.h"

namespace platform::viewctl {

// Dispatch ids.
enum : int {
    kViewFileProperty = 1,
    kSetCellState = 2,
    kGetCellState = 3,
    kGetCellSelected = 4,
    kSetCellSelected = 5,
    kGetPalette = 8,
};
// Events: a cell clicked, double-clicked, (3, which the programs ignore), right-clicked; each
// with the cell id, its state, a number, x, y and a short number. Key-up has the key code (by
// reference) and the shift state.
enum : int { kCellClicked = 1, kCellDoubleClicked = 2, kCellEvent3 = 3, kCellRightClicked = 4, kKeyUp = -604 };

constexpr int kPorts = 6;
constexpr int kTargets = 16;
constexpr std::int32_t kEmptySlot = 0x10001;
constexpr std::int32_t kControllerCell1 = 0x50001;
constexpr std::int32_t kControllerCell2 = 0x50002;
// A device cell: kind 1 disk, 2 tape, 3 CD-ROM; port index 0 to 5; target 0 to 15.
constexpr std::int32_t deviceCell(int portIndex, int target, int kind = 1) {
    return (kind << 16) | (portIndex << 8) | target;
}

// The control's class id, as the programs find it: the setting KX_VIEW_CONTROL_CLSID.
std::string classId();
// Registers the control class with the window system (a template's custom control of that
// class id becomes one of these) and the terminal user's "cell" command.
void registerControlClass();

class PhysicalViewControl : public ui::Control, public ole::Dispatch {
public:
    explicit PhysicalViewControl(int id = 1001);

    ole::Result Invoke(int dispid, unsigned flags, std::vector<ole::Variant>& args, ole::Variant* result) override;

    // The same in C++.
    void setViewFile(const std::string& path);
    const std::string& viewFile() const { return file_; }
    // The display name read from the file (at byte 48, up to its first zero, at most 30).
    const std::string& displayName() const { return name_; }
    void setCellState(std::int32_t cell, std::int32_t state);
    // The last state set, kEmptySlot for a cell never set.
    std::int32_t cellState(std::int32_t cell) const;
    void setCellSelected(std::int32_t cell, bool selected);
    bool cellSelected(std::int32_t cell) const;
    // A logical palette: version 0x300 and the entry count (16-bit each, low byte first), then
    // red, green, blue and flags of each entry.
    std::vector<std::uint8_t> palette() const;
    // Where a cell is drawn, in the host view's client coordinates.
    ui::Point cellPosition(std::int32_t cell) const;

    // What a user does to the picture: the events reach the host window's event table.
    ui::UserResult userClick(std::int32_t cell);
    ui::UserResult userDoubleClick(std::int32_t cell);
    ui::UserResult userRightClick(std::int32_t cell);
    ui::UserResult userKeyUp(int key, int shift = 0);
    // Fires an event with the cell's id, state, a number (0), position and a short (0).
    bool fireCellEvent(int eventId, std::int32_t cell);

    std::string kindName() const override { return "physical view"; }
    void describe(ui::PictureWriter& out) const override;

private:
    bool fire(int eventId, std::vector<ole::Variant>& args);
    ui::UserResult userCellEvent(int eventId, std::int32_t cell);
    std::string cellText(int port, int target) const;
    std::string file_;
    std::string name_;
    std::map<std::int32_t, std::int32_t> states_;
    std::map<std::int32_t, bool> selected_;
    ole::DispatchMap map_;
};

}  // namespace platform::viewctl
