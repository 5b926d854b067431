// Serves run-time control commands (control.h) to other processes on a Unix socket in the
// runtime folder, and to a person on a stream such as standard input. Each line read gets
// its reply line.
#pragma once
#include <memory>
#include <string>
#include <thread>

#include "sim/controller/controller_pair.h"

namespace kxsim {

class ControlServer {
public:
    explicit ControlServer(std::shared_ptr<ControllerPair> pair);
    ~ControlServer();

    // 0 or a system error number. An empty path picks "<runtime>/kxsim-<pid>.control".
    [[nodiscard]] int start(std::string path = {});
    void stop();
    const std::string& path() const { return path_; }

private:
    void run();

    std::shared_ptr<ControllerPair> pair_;
    std::string path_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

// Reads command lines from `in` until it ends and writes each reply line to `out`.
void serveControlStream(ControllerPair& pair, int in, int out);

}  // namespace kxsim
