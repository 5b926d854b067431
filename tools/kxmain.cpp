// The main job: the suite on its embedded default. It starts the controller emulator (kxsim)
// in a platform root of its own, lets Kxr59Window connect to the emulated pair over direct
// SCSI, scan it and print its main window, then ends both.
//
//     kxmain [--keep] [window program arguments...]
//
// The window program's arguments default to "-s PhysicalDrive0"; its user script (what it is
// told to do once connected) is "picture", then "quit". --keep leaves the platform root.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "platform/base/process.h"

namespace {

pid_t spawn(const std::string& program, const std::vector<std::string>& args, int stdinFd, int stdoutFd) {
    platform::RunOptions options;
    options.stdinFd = stdinFd;
    options.stdoutFd = stdoutFd;
    return platform::spawnProgram(program, args, options);
}

int waitFor(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("kxsuite %s: the controller emulator and Kxr59Window\n", KX_VERSION);
    bool keep = false;
    std::vector<std::string> windowArgs;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--keep") keep = true;
        else windowArgs.emplace_back(argv[i]);
    }
    if (windowArgs.empty()) windowArgs = {"-s", "PhysicalDrive0"};

    const std::string built = std::filesystem::path(platform::moduleFolder()).parent_path().string();
    const std::string kxsim = built + "/sim/kxsim/kxsim";
    const std::string window = built + "/window/kxr59/Kxr59Window";

    // A platform root of the job's own: the emulator's device maps, the registry, the locks.
    std::string root = (std::filesystem::temp_directory_path() / "kxmain.XXXXXX").string();
    if (!mkdtemp(root.data())) {
        std::perror("kxmain: platform root");
        return 1;
    }
    setenv("KX_PLATFORM_ROOT", root.c_str(), 1);
    setenv("KX_SCSI_SG", "off", 1);
    std::printf("platform root %s\n", root.c_str());
    std::fflush(stdout);

    int simOut[2];
    if (pipe(simOut) != 0) return 1;
    const pid_t sim = spawn(kxsim, {"--fresh", "--no-serial"}, -1, simOut[1]);
    close(simOut[1]);
    if (sim < 0) {
        std::fprintf(stderr, "kxmain: cannot start %s\n", kxsim.c_str());
        return 1;
    }
    // The emulator says where its ports are, then that it is ready.
    FILE* simText = fdopen(simOut[0], "r");
    bool ready = false;
    char line[512];
    while (!ready && std::fgets(line, sizeof line, simText)) {
        std::fputs(line, stdout);
        ready = std::string(line).find("ready") != std::string::npos;
    }
    if (!ready) {
        std::fprintf(stderr, "kxmain: the emulator did not start\n");
        kill(sim, SIGTERM);
        waitFor(sim);
        return 1;
    }

    const std::string script = root + "/main-job.script";
    std::ofstream(script) << "picture\nquit\n";
    const int scriptFd = open(script.c_str(), O_RDONLY);
    std::printf("\n$ Kxr59Window");
    for (const auto& a : windowArgs) std::printf(" %s", a.c_str());
    std::printf("\n");
    std::fflush(stdout);
    const pid_t program = spawn(window, windowArgs, scriptFd, -1);
    close(scriptFd);
    const int code = program < 0 ? 1 : waitFor(program);
    std::printf("\nKxr59Window ended with exit code %d\n", code);

    kill(sim, SIGTERM);
    while (std::fgets(line, sizeof line, simText)) std::fputs(line, stdout);
    fclose(simText);
    waitFor(sim);
    if (!keep) std::filesystem::remove_all(root);
    return code;
}
