// QNUTILNT's one view: the tree of adapters and their loop devices on the left, the category
// bar and the page of the chosen category for the selected adapter on the right.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ui.h"

namespace qnutilnt {

class CQnutilntView;

// Tree item data: an adapter item, or a loop device of an adapter by its loop-map position.
constexpr std::uint32_t kAdapterItem = 0xFE;
constexpr std::uint32_t kLoopDeviceItem = 0xFD;
inline std::uint32_t AdapterItemData(int n) { return kAdapterItem << 16 | static_cast<std::uint32_t>(n); }
inline std::uint32_t ItemKind(std::uint32_t data) { return (data >> 16) & 0xFF; }

// Whether a loop address counts as a host adapter: it lies below the smallest address from
// 1 to 254 that the loop map lacks (none does when the map holds all of them).
bool IsHostAdapterAddress(const std::uint8_t* map, int length, std::uint8_t address);

// A page of a category: a child dialog of the view for one adapter.
class CQnutilntPage : public platform::ui::Dialog {
public:
    CQnutilntPage(int templateId, CQnutilntView& view, int adapter);
    int adapter() const { return adapter_; }

protected:
    CQnutilntView& view_;
    int adapter_;
    // The list that fills the page with a margin of 10 (below `top`), and its columns by
    // share of the list's width (the last takes the rest).
    void FitList(int listId, int top = 10);
    static void SetColumns(platform::ui::ListView& list,
                           const std::vector<std::pair<std::string, int>>& percentColumns);
    static int AddRow(platform::ui::ListView& list, const std::string& item, const std::string& value,
                      int image = -1);
};

class CTreePane : public platform::ui::Dialog {
public:
    explicit CTreePane(CQnutilntView& view);
    // Adds the adapters and their loop devices; selects the first adapter.
    void Fill(int adapters);
    platform::ui::TreeView& tree() { return tree(kTreeId); }
    using platform::ui::Window::tree;

protected:
    bool OnInitDialog() override;
    void OnSize(int cx, int cy) override;

private:
    static constexpr int kTreeId = 1006;
    void OnSelChanged(platform::ui::Notification& n);
    CQnutilntView& view_;
    platform::ui::ImageList images_;
};

class CCategoryBar : public platform::ui::Dialog {
public:
    explicit CCategoryBar(CQnutilntView& view);
    platform::ui::ComboBox& box();

protected:
    bool OnInitDialog() override;

private:
    void OnSelChange();
    CQnutilntView& view_;
};

class CQnutilntView : public platform::ui::View {
public:
    CQnutilntView();
    ~CQnutilntView() override;

    int adapterCount() const { return adapterCount_; }
    // The tree item data of the selection (0 until the tree is filled).
    std::uint32_t selection() const { return selection_; }
    // The adapter of every page: the selected adapter item's number, else 0.
    int CurrentAdapter() const;
    bool AdapterSelected() const { return ItemKind(selection_) == kAdapterItem; }
    int CurrentCategory();
    CQnutilntPage* page() const { return page_; }
    CTreePane* treePane() const { return tree_; }

    // What survives page changes.
    int configRegion = 0;
    int firmwareMode = 0;
    int paramsMode = 0;
    int debugMode = 0;

    // Shows the page of a category for the current adapter (the old page goes).
    void ShowCategory(int index);
    // Selects the category in the bar, shows it and repaints the main window.
    void SelectCategory(int index);
    // The tree's selection moved to an item with this data.
    void OnTreeSelection(std::uint32_t data);

    void OnReset();
    void OnDownloadImage();
    void OnDownloadConfig();

protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnSize(int cx, int cy) override;

private:
    std::unique_ptr<CQnutilntPage> MakePage(int index, int adapter);
    void OnCategoryCommand(int id);
    void OnUpdateAdapterCommand(platform::ui::CommandUpdate& u);
    void LayoutPage();

    int adapterCount_ = 0;
    std::uint32_t selection_ = 0;
    CTreePane* tree_ = nullptr;
    CCategoryBar* bar_ = nullptr;
    CQnutilntPage* page_ = nullptr;
    // Pages whose window is gone, kept until no handler of theirs can still be running.
    std::vector<std::unique_ptr<platform::ui::Window>> retired_;
};

}  // namespace qnutilnt
