// The older KXN37 controllers: one host path a controller and a KLDB node on it. The
// controller reply is the KXB37 family's with one "Host port:" section that holds the node
// name and KLDB node, "Host path is ON" or "OFF", the BRTP and QVTP allocation classes and
// MAXIMUM_HOSTS (no SCSI target lines, no QL values). Registered for models beginning
// "KXN37".
#pragma once

#include "sim/controller/render_kxb37.h"

namespace kxsim {

class Kxn37Renderer : public Kxb37Renderer {
protected:
    std::string hostPortSections(const Subsystem& s, int at, int side) const override;
};

const FamilyRenderer& kxn37Renderer();

// The KLDB nodes a KXN37 host path takes: 0 to 7.
inline constexpr int kKldbNodes = 8;

// The built-in subsystem of the family: the KXB37 pair's devices, sets and units on a dual
// KXN37 pair whose controllers sit on KLDB nodes 1 and 2 (node names KXNC1 and KXNC2), this
// controller's host path on and the other's off, BRTP class 2, QVTP class 1 and four hosts
// at most.
Subsystem defaultKxn37Subsystem();

}  // namespace kxsim
