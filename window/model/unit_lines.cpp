/*
 * Turns single lines of a unit's block into fields of its record, finding marker words by
 * substring and cutting out the text around them. Nothing is kept between calls but the record
 * itself, so the caller picks the reader for each line and uses the UnitStateLine returned for a
 * state line to tell where its section ends.
 */
#include "window/model/unit_lines.h"

#include "window/model/line_tools.h"

namespace kxwin {

using namespace lines;

namespace {

// The negated word holds the plain one, so only the negation can be tested: "NORUN" gives
// "disable", a word without it "enable".
std::string_view enableUnless(std::string_view word, std::string_view negation) {
    return holds(word, negation) ? "disable" : "enable";
}

}  // namespace

UnitStateLine ReadUnitStateLine(CUnitRecord& u, std::string_view line, const UnitStateForm& form) {
    const bool geometry = holds(line, "Geometry");
    if (geometry) {
        ReadUnitGeometry(u, line);
        // Only the withSizeOrStateEndingState form reads on for size or state words, and its
        // result is still Geometry.
        if (form.geometry != GeometryLine::withSizeOrStateEndingState) return UnitStateLine::Geometry;
    }
    if (holds(line, "Size:")) {
        u.Set("Unit_Size", cleaned(between(line, behindFirst(line, ":"), firstOf(line, "blocks"))));
        return geometry ? UnitStateLine::Geometry : UnitStateLine::Size;
    }
    // These tests are not exclusive and a later one overwrites: a line with both ONLINE and
    // UNKNOWN leaves "unknown", one with no state word leaves the field alone.
    if (holds(line, "ONLINE")) u.Set("Unit_State", "online");
    if (holds(line, "AVAILABLE")) u.Set("Unit_State", "available");
    if (holds(line, "UNKNOWN")) u.Set("Unit_State", "unknown");
    if (form.failsafeLocked && holds(line, "failsafe locked")) u.Set("Unit_State", "failsafe locked");
    if (holds(line, "PREFERRED_PATH")) {
        // "NOPREFERRED_PATH" also holds "PREFERRED_PATH", so it has to be ruled out first.
        if (holds(line, "NOPREFERRED_PATH")) {
            u.Set("Unit_Preferred_Path", "none");
        } else if (holds(line, "THIS")) {
            u.Set("Unit_Preferred_Path", "this");
        } else if (holds(line, "OTHER")) {
            u.Set("Unit_Preferred_Path", "other");
        }
    }
    return geometry ? UnitStateLine::Geometry : UnitStateLine::State;
}

void ReadUnitGeometry(CUnitRecord& u, std::string_view line) {
    std::string_view chs[3] = {"NOT YET KNOWN", "NOT YET KNOWN", "NOT YET KNOWN"};
    // The geometry is only shown: a line in another form shows what it gives.
    if (!holds(line, "NOT YET KNOWN")) static_cast<void>(scan(line, "Geometry (C/H/S): ( %s / %s / %s )", chs));
    u.Set("Unit_Num_Cyl", chs[0]);
    u.Set("Unit_Num_Heads", chs[1]);
    u.Set("Unit_Num_Sectors_Track", chs[2]);
}

void ReadUnitRunFlags(CUnitRecord& u, std::string_view line) {
    if (!holds(line, "WRITE_PROTECT")) return;
    // Words count by position: "RUN NOWRITE_PROTECT READ_CACHE" gives enable, disable, enable.
    Words w = words(line, 3);
    u.Set("Unit_Run_State", enableUnless(w(1), "NORUN"));
    u.Set("Unit_Write_Protect", enableUnless(w(2), "NOWRITE_PROTECT"));
    u.Set("Unit_Read_Cache", enableUnless(w(3), "NOREAD_CACHE"));
}

void ReadUnitSwitchValues(CUnitRecord& u, std::string_view line, std::span<const UnitSwitchValue> values,
                          SwitchWithoutValue withoutValue) {
    const bool leaves = withoutValue == SwitchWithoutValue::Leaves && !holds(line, "=");
    static constexpr UnitSwitchValue kSharedValuedSwitches[] = {
        {"MAXIMUM_CACHED_TRANSFER_SIZE", "Unit_Cache_Transfer"},
        {"PARTITION", "Unit_Partition_Number"},
        {"DEFAULT_FORMAT", "Unit_Tape_Format"},
    };
    for (const std::span<const UnitSwitchValue> list : {std::span<const UnitSwitchValue>(kSharedValuedSwitches), values})
        for (const auto& [marker, key] : list)
            if (holds(line, marker) && !leaves) u.Set(key, cleaned(afterFirst(line, "=")));
    // Set even when the line has no "=", and never cleared here; ReadUnitNameLine writes the field
    // both ways, so a name line read later overwrites it.
    if (holds(line, "PARTITION")) u.Set("Unit_Partition", "enable");
}

void ReadUnitNameLine(CUnitRecord& u, std::string_view line) {
    Words w = words(line, 3);
    u.Set("Unit_Name_Start", w(1));
    u.Set("Unit_UsedBy", w(2));
    u.Set("Unit_Partition", holds(w(3), "partition") ? "enable" : "disable");
}

}  // namespace kxwin
