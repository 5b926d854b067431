// Image lists: numbered images made from bitmap or icon resources. Nothing is drawn; an image
// is known by the resource it came from, which the text picture shows.
#pragma once
#include <string>
#include <vector>

namespace platform::ui {

class ImageList {
public:
    ImageList() = default;
    // A name for the picture ("virtual disk small"), image size, mask, initial room, growth.
    ImageList(std::string name, int cx, int cy, bool masked = true, int initial = 4, int grow = 1);

    bool isCreated() const { return created_; }
    bool create(std::string name, int cx, int cy, bool masked = true, int initial = 4, int grow = 1);
    // Adds the bitmap's image (the mask colour is transparent); its index, or -1 when the
    // bitmap cannot be loaded.
    int addBitmap(int bitmapId, unsigned maskColour = 0xFF00FF);
    int addIcon(int iconId);
    int count() const { return static_cast<int>(images_.size()); }
    // The resource of an image ("bitmap 142", "icon 128"), empty when out of range.
    std::string source(int index) const;
    const std::string& name() const { return name_; }
    int width() const { return cx_; }
    int height() const { return cy_; }
    // "<name> #<index> (bitmap <n>)".
    std::string describeImage(int index) const;

private:
    struct Image {
        bool icon;
        int resource;
    };
    bool created_ = false;
    std::string name_;
    int cx_ = 0;
    int cy_ = 0;
    std::vector<Image> images_;
};

}  // namespace platform::ui
