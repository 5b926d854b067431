// The one list of controller models the agent and its tools recognise, and the names of the
// model types that storage.ini, the subsystem list reply, the monitor's notices and
// scandata.tvl carry as numbers.
#pragma once
#include <string>
#include <string_view>

namespace agent {

struct ModelTableRow {
    char model[20];  // zero-padded
    int type;
};

constexpr int kModelTableRows = 32;
constexpr int kModelTypeCount = 13;

// The rows in search order.
const ModelTableRow* ModelTable();

// Type index of the first row whose model text occurs anywhere in the INQUIRY product
// identification, or -1.
[[nodiscard]] int GetControllerType(std::string_view productId);

// "KXM17" ... "KXR38" for 0 to 12; an empty text for any other index.
std::string_view ModelTypeName(int type);

}  // namespace agent
