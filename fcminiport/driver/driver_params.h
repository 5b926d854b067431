// The driver's tuning parameters: the table of the 44 numeric parameters and the text
// parameter, and the parser that applies a "name=value;" parameter text to an adapter
// (once when it is found, again whenever the utility changes parameters).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvvlnqa {

struct AdapterRecord;

constexpr std::uint32_t kKindByte = 1;
constexpr std::uint32_t kKindWord16 = 2;
constexpr std::uint32_t kKindWord32 = 3;
constexpr std::uint32_t kKindEnd = 4;
constexpr std::uint32_t kKindBits = 0x80000000;  // plus the first bit in the option word

struct ParamTableRow {
    char name[16];
    std::uint32_t kind;
    std::size_t field;  // offset of the driver field in the adapter record
    std::uint32_t minimum;
    std::uint32_t maximum;
    std::uint32_t defaultValue;
    std::uint16_t firstFlag;   // 1: offered to the user by the utility
    std::uint16_t secondFlag;  // passed on to the utility
    char description[80];
};

struct StringParamRow {
    char name[16];
    std::uint32_t maximumLength;
    std::uint16_t firstFlag;
    std::uint16_t secondFlag;
    char description[80];
};

constexpr std::size_t kParamCount = 44;
constexpr std::size_t kHostNameLength = 32;

// The 44 rows and the end row; the one text-parameter row.
extern const std::array<ParamTableRow, kParamCount + 1> kParamTable;
extern const std::array<StringParamRow, 1> kStringParamTable;

// Index of a row by name (letter case ignored), or nullopt.
std::optional<std::size_t> paramIndex(std::string_view name);
// The width in bits of a bit-field row.
unsigned bitFieldWidth(const ParamTableRow& row);

enum class ParamMode { initial, update };

// Looks a name up in an already lower-cased parameter text: the value, or nullopt when
// missing or unreadable.
std::optional<std::uint32_t> lookupParameter(std::string_view loweredText, std::string_view name);

// Notes, for each row, where its value is stored in the record.
void bindParameterFields(AdapterRecord& record);

// Applies the text to the adapter record, lowering its letters A to Z in place first. A null
// text leaves (initial mode: sets) every parameter at its default.
void applyParameterText(AdapterRecord& record, char* text, ParamMode mode);

// The current value of a row as last accepted.
std::uint32_t parameterValue(const AdapterRecord& record, std::size_t row);

}  // namespace orvvlnqa
