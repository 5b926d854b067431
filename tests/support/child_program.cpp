/*
 * Runs a program with its output and error joined in one pipe and gathers them in output_. Reading
 * happens only inside waitUntil, which waitFor and end build on, so a child that prints a lot can
 * block until one of them is called.
 */
#include "tests/support/child_program.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/support/test_support.h"

namespace kxtest {

ChildProgram::ChildProgram(const std::string& relative, std::vector<std::string> args) {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    std::string program = builtProgram(relative);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        std::vector<char*> argv{program.data()};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails; end() then returns 127.
        _exit(127);
    }
    close(fds[1]);
    fd_ = fds[0];
}

ChildProgram::~ChildProgram() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
}

bool ChildProgram::waitFor(const std::string& text, int times) {
    return waitUntil([&](const std::string& output) {
        int n = 0;
        for (auto at = output.find(text); at != std::string::npos && n < times; at = output.find(text, at + 1)) ++n;
        return n >= times;
    });
}

bool ChildProgram::waitUntil(const std::function<bool(const std::string&)>& done) {
    char b[1024];
    while (!done(output_)) {
        const ssize_t n = read(fd_, b, sizeof b);
        if (n <= 0) return false;
        output_.append(b, static_cast<std::size_t>(n));
    }
    return true;
}

int ChildProgram::end(int signal) {
    if (pid_ <= 0) return -1;
    if (signal) kill(pid_, signal);
    // Relies on the program not printing this byte; the read then goes on to the end of output.
    waitFor("\x01");  // to its end
    int status = 0;
    waitpid(pid_, &status, 0);
    // Keeps the destructor from killing a process id that may have been reused.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kxtest
