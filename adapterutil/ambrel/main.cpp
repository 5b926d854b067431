// Ambrel: installs the miniport's driver package for the adapters present, then ends.
#include "adapterutil/ambrel/ambrel.h"

int main(int argc, char** argv) {
    ambrel::AmbrelApp app;
    return platform::ui::runApplication(app, argc, argv);
}
