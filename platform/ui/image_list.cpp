/*
 * Keeps numbered records of the bitmap or icon resource each image came from; create() must run
 * before anything is added, and running it again empties the list.
 */
#include "platform/ui/image_list.h"

#include "platform/ui/resources.h"

namespace platform::ui {

ImageList::ImageList(std::string name, int cx, int cy, bool masked, int initial, int grow) {
    create(std::move(name), cx, cy, masked, initial, grow);
}

bool ImageList::create(std::string name, int cx, int cy, bool, int initial, int) {
    name_ = std::move(name);
    cx_ = cx;
    cy_ = cy;
    images_.clear();
    // Only room is reserved: count() stays 0, and an initial value of 0 or less reserves nothing.
    images_.reserve(initial > 0 ? static_cast<std::size_t>(initial) : 0);
    created_ = true;
    return true;
}

int ImageList::addBitmap(int bitmapId, unsigned) {
    // A refused image takes no number, so after two successes the next one still gets index 2.
    if (!created_ || !Resources::bitmapExists(bitmapId)) return -1;
    images_.push_back(Image{false, bitmapId});
    return count() - 1;
}

int ImageList::addIcon(int iconId) {
    if (!created_ || !Resources::bitmapExists(iconId)) return -1;
    images_.push_back(Image{true, iconId});
    return count() - 1;
}

std::string ImageList::source(int index) const {
    if (index < 0 || index >= count()) return {};
    const Image& i = images_[static_cast<std::size_t>(index)];
    return (i.icon ? "icon " : "bitmap ") + std::to_string(i.resource);
}

std::string ImageList::describeImage(int index) const {
    std::string s = (name_.empty() ? std::string("images") : name_) + " #" + std::to_string(index);
    const std::string src = source(index);
    // Image 5 of an unnamed list of three reads "images #5 (none)".
    return src.empty() ? s + " (none)" : s + " (" + src + ")";
}

}  // namespace platform::ui
