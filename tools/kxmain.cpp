// The main job: starts the suite on its embedded default. It grows as the deliverables land.
#include <cstdio>

int main() {
    std::printf("kxsuite %s\n", KX_VERSION);
    std::printf("No deliverable is built yet.\n");
    return 0;
}
