/*
 * Maps a product identification to a model type number by searching the rows in order, and maps
 * that number back to a type name.
 */
#include "agent/scan/model_table.h"

namespace agent {

namespace {
// Order matters: the first row found in the product identification wins.
constexpr ModelTableRow kRows[kModelTableRows] = {
    {"KXB15", 3},   {"KXN15", 2},   {"KXB26", 3},   {"KXN26", 2},   {"KXB37", 6},
    {"KXB59", 11},  {"KXN37", 5},   {"KXM17", 0},   {"KXM26", 4},   {"KXM37", 7},
    {"KXM48", 8},   {"KXR38", 12},  {"KXR59", 10},  {"KXM59", 9},   {"TLVA-04", 4},
    {"TLVA-05", 4}, {"PM7131", 0},  {"PM7191", 4},  {"PM8171", 8},  {"PM9171", 9},
    {"PF9171", 10}, {"TLVD", 4},    {"TLVW-S", 8},  {"TLVW-F", 10}, {"ARVELINE 9000", 4},
    {"KXR39", 12},  {"KXR69", 10},  {"KXM69", 9},   {"TS2471", 12}, {"TS2479", 10},
    {"TW2471", 12}, {"TW2479", 10},
};

// Indexed by type number, so the order must match the types in kRows: "PM7191" has type 4, which
// reads "KXM26". Type 1 has a name but no row.
constexpr const char* kTypeNames[kModelTypeCount] = {
    "KXM17", "KXM19", "KXN26", "KXB26", "KXM26", "KXN37", "KXB37",
    "KXM37", "KXM48", "KXM59", "KXR59", "KXB59", "KXR38",
};
}  // namespace

const ModelTableRow* ModelTable() { return kRows; }

int GetControllerType(std::string_view productId) {
    for (const ModelTableRow& row : kRows) {
        // The zero padding ends the model text, so the array is searched for as a C string,
        // anywhere in the identification.
        if (productId.find(row.model) != std::string_view::npos) return row.type;
    }
    return -1;
}

std::string_view ModelTypeName(int type) {
    if (type < 0 || type >= kModelTypeCount) return {};
    return kTypeNames[type];
}

}  // namespace agent
