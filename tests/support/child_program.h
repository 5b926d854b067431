// A program of this tree run as a child process, its standard output and error read through
// a pipe: start it, wait for a text it prints, end it with a signal.
#pragma once
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace kxtest {

class ChildProgram {
public:
    // `relative` as for builtProgram(), such as "sim/kxsim/kxsim".
    ChildProgram(const std::string& relative, std::vector<std::string> args);
    // Kills it (SIGKILL) when it still runs.
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Reads its output until the text appears (`times` times in all); false when it ended first.
    bool waitFor(const std::string& text, int times = 1);
    // Reads its output until `done` holds for all read so far (asked again after each piece
    // read); false when it ended first.
    bool waitUntil(const std::function<bool(const std::string&)>& done);
    // Sends the signal (0: none), reads the rest of its output and answers its exit code
    // (-1 when a signal ended it).
    int end(int signal);
    const std::string& output() const { return output_; }
    // The process id while it runs (-1 after end()).
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string output_;
};

}  // namespace kxtest
