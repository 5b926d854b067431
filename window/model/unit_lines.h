// The lines of a unit's block in "sho unit full" that every family's parser reads alike: the
// run, write-protect and read-cache triple, the valued switches, the geometry and the lines of
// the state section.
// What the families read otherwise in the state section is data (UnitStateForm).
#pragma once

#include <span>
#include <string_view>

#include "window/model/records.h"

namespace kxwin {

// What a unit's geometry line is in its state section.
enum class GeometryLine {
    // It gives the geometry alone and ends the section.
    aloneEndingState,
    // It gives the geometry and also the size or the states it names, and ends the section.
    withSizeOrStateEndingState,
    // It gives the geometry alone and the section goes on ("Size:" ends it, and a geometry
    // line right behind the size still belongs to the unit).
    aloneInState,
};

// How a family's state lines read beyond what every family's do; each family's parser states
// both values.
struct UnitStateForm {
    // Whether "failsafe locked" is a state of its own.
    bool failsafeLocked;
    GeometryLine geometry;
};

// What a state line was: a family's section ends at one of them.
enum class UnitStateLine { Geometry, Size, State };

// One line of a unit's state section: its geometry, its size, or its state and preferred path.
UnitStateLine ReadUnitStateLine(CUnitRecord& u, std::string_view line, const UnitStateForm& form);
// "Geometry (C/H/S): ( c / h / s )"; "NOT YET KNOWN" in all three where the line says so.
void ReadUnitGeometry(CUnitRecord& u, std::string_view line);
// The run, write-protect and read-cache switches; a line without "WRITE_PROTECT" gives none.
void ReadUnitRunFlags(CUnitRecord& u, std::string_view line);
// A switch that a unit's switch line gives as the text behind its first "=": the word that
// marks it and the field it fills. A family lists the ones its units show beyond those of
// every family's.
struct UnitSwitchValue {
    std::string_view marker, key;
};
// The valued switches one switch line gives: the maximum cached transfer size, the partition
// number (a line naming "PARTITION" also makes the unit a partition), the tape format, and
// the family's own `values`. Whether a line without "=" leaves the value as it was (else it
// empties it) is the family's.
enum class SwitchWithoutValue { Empties, Leaves };
void ReadUnitSwitchValues(CUnitRecord& u, std::string_view line, std::span<const UnitSwitchValue> values,
                          SwitchWithoutValue withoutValue);
// The line naming a unit in the older generation's and the KXM59 family's replies: its name,
// what it is made of, and "(partition)".
void ReadUnitNameLine(CUnitRecord& u, std::string_view line);

}  // namespace kxwin
