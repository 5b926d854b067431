// A drawing surface that draws nothing: every operation is kept as a line of text, so that
// what a window draws (owner-drawn status panes, splitter lines, an embedded item's picture)
// can be read and compared.
#pragma once
#include <string>
#include <vector>

#include "platform/ui/types.h"

namespace platform::ui {

class ImageList;

constexpr unsigned rgb(int r, int g, int b) {
    return static_cast<unsigned>(r & 0xFF) | (static_cast<unsigned>(g & 0xFF) << 8) |
           (static_cast<unsigned>(b & 0xFF) << 16);
}

struct Pen {
    int width = 1;
    unsigned colour = 0;  // rgb()
    bool operator==(const Pen&) const = default;
};

class Canvas {
public:
    static constexpr Pen kBlackPen{1, rgb(0, 0, 0)};
    static constexpr Pen kWhitePen{1, rgb(255, 255, 255)};

    void fillRect(const Rect& r, unsigned colour);
    void invertRect(const Rect& r);
    // Draws an image of a list with its top-left corner at p.
    void drawImage(const ImageList& list, int index, Point p);
    // The pen that lines are drawn with; returns the one selected before.
    Pen selectPen(const Pen& pen);
    const Pen& pen() const { return pen_; }
    void moveTo(int x, int y);
    void lineTo(int x, int y);
    // Mapping: mode (the platform's numbers, 8 anisotropic), window origin and extent.
    void setMapMode(int mode);
    void setWindowOrg(int x, int y);
    void setWindowExt(int cx, int cy);
    void text(Point p, const std::string& s);

    const std::vector<std::string>& ops() const { return ops_; }
    std::string picture() const;
    void clear() { ops_.clear(); }

private:
    Pen pen_ = kBlackPen;
    Point at_;
    std::vector<std::string> ops_;
};

std::string colourName(unsigned colour);

// A palette made from a logical palette (16-bit version and entry count, low byte first, then
// red, green, blue and flags of each entry), as a control hands one out.
class Palette {
public:
    // false when the bytes are no logical palette.
    bool create(const std::vector<unsigned char>& logical);
    bool isCreated() const { return !entries_.empty(); }
    int size() const { return static_cast<int>(entries_.size() / 4); }
    // Realizes it for a window: how many entries changed the system's palette (all of them the
    // first time, none when the same palette was realized last). Recorded.
    int realize(const std::string& windowTitle, bool background);

private:
    std::vector<unsigned char> entries_;
};

}  // namespace platform::ui
