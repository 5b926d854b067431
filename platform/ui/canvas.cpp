/*
 * Turns drawing calls into lines of text appended in call order, so painting leaves a transcript
 * instead of pixels. Between calls a canvas carries only the selected pen and the current point,
 * which both feed the next line drawn; clearing the operations resets neither. Palettes work apart
 * from the canvas: they check and hold raw entry bytes, and realizing one compares it with the
 * bytes realized last, a record shared by the whole process.
 */
#include "platform/ui/canvas.h"

#include <cstdio>

#include "platform/ui/effects.h"
#include "platform/ui/image_list.h"
#include "platform/ui/window.h"

namespace platform::ui {

namespace {
std::string pt(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
std::string rect(const Rect& r) { return pt(r.left, r.top) + "-" + pt(r.right, r.bottom); }
}  // namespace

std::string colourName(unsigned c) {
    // Red sits in the low byte, so rgb(255, 128, 0) is 0x0080ff and comes out as #ff8000.
    if (c == rgb(0, 0, 0)) return "black";
    if (c == rgb(255, 255, 255)) return "white";
    if (c == rgb(128, 128, 128)) return "grey";
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    return buf;
}

void Canvas::fillRect(const Rect& r, unsigned colour) { ops_.push_back("fill " + rect(r) + " " + colourName(colour)); }
void Canvas::invertRect(const Rect& r) { ops_.push_back("invert " + rect(r)); }

void Canvas::drawImage(const ImageList& list, int index, Point p) {
    ops_.push_back("image " + list.describeImage(index) + " at " + pt(p.x, p.y));
}

Pen Canvas::selectPen(const Pen& pen) {
    Pen old = pen_;
    pen_ = pen;
    return old;
}

void Canvas::moveTo(int x, int y) { at_ = {x, y}; }

void Canvas::lineTo(int x, int y) {
    ops_.push_back("line " + pt(at_.x, at_.y) + "-" + pt(x, y) + " " + colourName(pen_.colour) +
                   (pen_.width != 1 ? " width " + std::to_string(pen_.width) : std::string()));
    // The end becomes the next start, so successive calls draw a connected path.
    at_ = {x, y};
}

void Canvas::setMapMode(int mode) { ops_.push_back("map mode " + std::to_string(mode)); }
void Canvas::setWindowOrg(int x, int y) { ops_.push_back("window origin " + pt(x, y)); }
void Canvas::setWindowExt(int cx, int cy) { ops_.push_back("window extent " + pt(cx, cy)); }
void Canvas::text(Point p, const std::string& s) { ops_.push_back("text " + pt(p.x, p.y) + " " + quoted(s)); }

namespace {
std::vector<unsigned char> g_realized;
}

bool Palette::create(const std::vector<unsigned char>& logical) {
    if (logical.size() < 4) return false;
    // Count bytes 16 and 1 give 16 + 256 = 272 entries, which need exactly 4 + 4 * 272 = 1092
    // bytes. Refused input leaves earlier entries in place.
    const std::size_t n = logical[2] | (static_cast<std::size_t>(logical[3]) << 8);
    if (n == 0 || logical.size() != 4 + 4 * n) return false;
    entries_.assign(logical.begin() + 4, logical.end());
    return true;
}

int Palette::realize(const std::string& windowTitle, bool background) {
    // All or nothing: one differing byte counts the whole palette as changed.
    const int changed = entries_ == g_realized ? 0 : size();
    g_realized = entries_;
    Effect e;
    e.kind = EffectKind::Note;
    e.text = "palette of " + std::to_string(size()) + " realized for " + quoted(windowTitle) +
             (background ? " in the background" : "") + ", " + std::to_string(changed) + " changed";
    Transcript::add(std::move(e));
    return changed;
}

std::string Canvas::picture() const {
    std::string r;
    for (const auto& o : ops_) r += o + "\n";
    return r;
}

}  // namespace platform::ui
