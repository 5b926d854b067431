// A family's rule values: where the programs that share the engine differ only in a value,
// the shared step reads it here. Every value is `Stated`: it has no default, so each
// program's profile states the whole record (window/*/*_profile.cpp), naming another
// family's value where it takes that family's rule, and the engine holds no family's rule
// as a default of its own.
#pragma once

namespace kxwin {

// A value a profile must state: it cannot be left out of the record's initializer.
template <class T>
struct Stated {
    T value;
    constexpr Stated(T v) : value(v) {}  // NOLINT: stated as the plain value
    constexpr operator T() const { return value; }  // NOLINT: read as the plain value
};

// Which storage sets a clicked device's rows come from at once (the rows of the set's users;
// with a look past the set to its parent's units when none matched, for sets other than
// mirrorsets). A set of the other kinds shows the box when nothing uses it, and is otherwise
// looked past to the set that uses it.
enum class DeviceCellSets { allButMirrorsets, mirrorsets };

// The main view (window/ui/applet_view*.cpp).
struct ViewTraits {
    // Whether a device delete whose last question was answered No keeps "Nothing selected to
    // Delete!" back (the user has just declined; nothing was missing from the selection).
    Stated<bool> quietAfterLastNo;
    // Add Devices: whether the configuration lock is taken before the user is asked to insert
    // the devices (else after) and kept until the views are repainted (else given back
    // before), and how often a failed rescan after "run config" is tried again.
    Stated<bool> addsDevicesUnderLock;
    Stated<bool> repaintsAddedDevicesUnderLock;
    Stated<int> addDevicesRescans;
    Stated<DeviceCellSets> setsShownByTheirUsers;
};

struct FamilyTraits {
    ViewTraits view;
};

}  // namespace kxwin
