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

}  // namespace platform::ui
