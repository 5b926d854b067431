// QNUTILNT: the adapter utility for Quintor Fibre Channel host adapters.
#include "adapterutil/qnutilnt/qnutilnt_app.h"

int main(int argc, char** argv) {
    qnutilnt::CQnutilntApp app;
    return platform::ui::runApplication(app, argc, argv);
}
