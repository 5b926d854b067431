// The list view: rows of texts in columns, with an image, item data and states (selected,
// focused, drop-highlighted), shown as icons, small icons, a list or a report.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/controls.h"

namespace platform::ui {

class ImageList;

class ListView : public Control {
public:
    enum class Mode { Icon = 0, Report = 1, SmallIcon = 2, List = 3 };
    enum class Align { Left, Right, Center };
    enum : int { kNormalImages = 0, kSmallImages = 1 };
    struct Column {
        std::string heading;
        int width = 0;
        Align align = Align::Left;
    };

    explicit ListView(int id, unsigned style = 0);

    Mode mode() const { return mode_; }
    void setMode(Mode m) { mode_ = m; }
    bool singleSelection() const { return single_; }
    void setImageList(const ImageList* list, int which);
    const ImageList* imageList(int which) const;

    // Returns the column's index, or -1.
    int insertColumn(int col, std::string heading, int width, Align align = Align::Left);
    bool deleteColumn(int col);
    int columnCount() const { return static_cast<int>(columns_.size()); }
    const Column& column(int col) const { return columns_.at(static_cast<std::size_t>(col)); }
    bool setColumnWidth(int col, int width);

    // Inserts a row at `row` (past the end: appended); returns its index or -1.
    int insertItem(int row, std::string_view text, int image = -1, std::intptr_t data = 0);
    bool deleteItem(int row);
    bool deleteAllItems();
    int itemCount() const { return static_cast<int>(rows_.size()); }
    bool setItemText(int row, int col, std::string_view text);
    std::string itemText(int row, int col) const;
    bool setItemImage(int row, int image);
    int itemImage(int row) const;
    bool setItemData(int row, std::intptr_t data);
    std::intptr_t itemData(int row) const;
    // Sets the states under `mask`; row -1 means every row. The parent hears LVN_ITEMCHANGED
    // for each row whose state changes; in a single-selection view selecting a row
    // deselects the others.
    bool setItemState(int row, unsigned state, unsigned mask);
    unsigned itemState(int row, unsigned mask) const;
    // The next row after `start` (-1: from the top) with all the states of `flags`.
    [[nodiscard]] int nextItem(int start, unsigned flags) const;
    int selectedCount() const;
    // The first row after `start` whose text is `text` (or begins with it when partial).
    [[nodiscard]] int findItem(std::string_view text, bool partial = false, int start = -1) const;
    // Where the row is drawn, in the view's client coordinates.
    Point itemPosition(int row) const;
    // Lays the icons out again; counted.
    void arrange();
    int arrangeCount() const { return arranged_; }

    // The user clicks a row: it becomes the one selected and focused row, then NM_CLICK.
    UserResult userClick(int row);
    UserResult userDoubleClick(int row);
    UserResult userRightClick(int row);
    // Adds a row to the selection or takes it out (the control key), then NM_CLICK.
    UserResult userToggle(int row);
    UserResult userKey(int key);

    std::string kindName() const override { return "listview"; }
    void describe(PictureWriter& out) const override;

private:
    struct Row {
        std::vector<std::string> texts;
        int image = -1;
        std::intptr_t data = 0;
        unsigned state = 0;
    };
    bool validRow(int row) const { return row >= 0 && row < itemCount(); }
    void changeState(int row, unsigned state, unsigned mask);
    UserResult clickCommon(int row, int code);

    Mode mode_;
    bool single_;
    const ImageList* normal_ = nullptr;
    const ImageList* small_ = nullptr;
    std::vector<Column> columns_;
    std::vector<Row> rows_;
    int arranged_ = 0;
};

const char* modeName(ListView::Mode m);

}  // namespace platform::ui
