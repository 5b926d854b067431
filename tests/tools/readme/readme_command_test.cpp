// The commands the README and the references in docs/ show, run as a user runs them: every
// program they name answers --help, kxsim starts every model they name, and every block
// marked `sh` runs as written from the top of the tree (the build folder and the example ports
// put in), so that a renamed program, a model kxsim does not take or a set-up step that no
// longer works fails here instead of on a reader.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/paths.h"
#include "tests/support/child_program.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Document {
    std::string path;  // below the source tree, such as "docs/kxsim.md"
    std::string text;
};

std::vector<Document> documents() {
    std::vector<Document> docs;
    auto add = [&](const fs::path& p) {
        Document d{fs::relative(p, KX_SOURCE_DIR).string(), {}};
        if (!platform::readFile(p.string(), d.text)) ADD_FAILURE() << "cannot read " << p;
        docs.push_back(std::move(d));
    };
    add(fs::path(KX_SOURCE_DIR) / "README.md");
    std::vector<fs::path> refs;
    for (const auto& e : fs::directory_iterator(fs::path(KX_SOURCE_DIR) / "docs"))
        if (e.path().extension() == ".md") refs.push_back(e.path());
    std::sort(refs.begin(), refs.end());
    for (const auto& p : refs) add(p);
    return docs;
}

std::set<std::string> matches(const std::vector<Document>& docs, const std::regex& pattern) {
    std::set<std::string> found;
    for (const auto& d : docs)
        for (std::sregex_iterator it(d.text.begin(), d.text.end(), pattern), end; it != end; ++it)
            found.insert((*it)[1].str());
    return found;
}

struct GroupRun {
    int code = -1;  // -1: ended by a signal, -2: did not end in time
    std::string output;
};

// Runs argv in a process group of its own (standard input empty, output to a file) and waits
// at most `limit`; whatever the group left running (a program a block started in the
// background) is ended with it. `ready`, when given, is asked for the output so far while it
// runs; once it holds, `signalOnReady` is sent.
GroupRun runGroup(std::vector<std::string> argv, const std::string& folder,
                  const std::vector<std::pair<std::string, std::string>>& settings, std::chrono::seconds limit,
                  const std::function<bool(const std::string&)>& ready = {}, int signalOnReady = 0) {
    static int runs = 0;
    const std::string out = platform::joinPath(kxtest::scratchFolder("runs"), "output-" + std::to_string(++runs));
    // Programs the group leaves behind come to this process, which reaps them below.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        for (const auto& [name, value] : settings) setenv(name.c_str(), value.c_str(), 1);
        if (chdir(folder.c_str()) != 0) _exit(126);
        const int i = open("/dev/null", O_RDONLY);
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(i, 0);
        dup2(o, 1);
        dup2(o, 2);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    setpgid(pid, pid);
    GroupRun r;
    int status = 0;
    bool signalled = false;
    const auto start = Clock::now();
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (Clock::now() - start > limit) {
            kill(-pid, SIGKILL);
            waitpid(pid, &status, 0);
            r.code = -2;
            break;
        }
        if (ready && !signalled) {
            platform::readFile(out, r.output);
            if (ready(r.output)) {
                kill(pid, signalOnReady);
                signalled = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (r.code != -2) r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // What the group left behind gets SIGTERM (kxsim writes its state and removes its map
    // entries), then SIGKILL should it stay.
    if (kill(-pid, SIGTERM) == 0) {
        const auto until = Clock::now() + std::chrono::seconds(10);
        for (;;) {
            while (waitpid(-pid, nullptr, WNOHANG) > 0) {
            }
            if (kill(-pid, 0) != 0) break;
            if (Clock::now() > until) {
                kill(-pid, SIGKILL);
                while (waitpid(-pid, nullptr, 0) > 0) {
                }
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    platform::readFile(out, r.output);
    return r;
}

std::string binaryDir() { return kxtest::builtProgram(""); }

TEST(ReadmeCommands, TheTopShowsTheTwoCommandsAndEveryReferenceItLinksExists) {
    const auto docs = documents();
    const std::string& readme = docs.front().text;
    std::string top;
    std::size_t at = 0;
    for (int line = 0; line < 30 && at != std::string::npos; ++line) at = readme.find('\n', at + 1);
    top = readme.substr(0, at);
    EXPECT_NE(top.find("scripts/main-job"), std::string::npos);
    EXPECT_NE(top.find("scripts/test-all"), std::string::npos);
    const std::regex link(R"(\]\(([^)#]+\.md)\))");
    for (const auto& d : docs) {
        const fs::path folder = fs::path(KX_SOURCE_DIR) / fs::path(d.path).parent_path();
        for (std::sregex_iterator it(d.text.begin(), d.text.end(), link), end; it != end; ++it)
            EXPECT_TRUE(fs::exists(folder / (*it)[1].str())) << d.path << " links " << (*it)[1].str();
    }
}

TEST(ReadmeCommands, EveryProgramShownAnswersItsHelp) {
    const auto programs = matches(documents(), std::regex(R"(build/default/([A-Za-z0-9_./-]*[A-Za-z0-9_]))"));
    ASSERT_FALSE(programs.empty());
    for (const std::string& p : programs) {
        SCOPED_TRACE(p);
        const std::string path = kxtest::builtProgram(p);
        struct stat st{};
        ASSERT_EQ(stat(path.c_str(), &st), 0) << "no " << path;
        if (p.ends_with(".so") || !(st.st_mode & S_IXUSR) || S_ISDIR(st.st_mode)) continue;
        const GroupRun r = runGroup({path, "--help"}, kxtest::scratchFolder("help"), {}, std::chrono::seconds(30));
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_FALSE(r.output.empty());
    }
}

TEST(ReadmeCommands, KxsimStartsEveryModelShown) {
    const auto models = matches(documents(), std::regex(R"(--model ([A-Z][A-Z0-9]*))"));
    ASSERT_FALSE(models.empty());
    for (const std::string& m : models) {
        SCOPED_TRACE(m);
        const GroupRun r = runGroup({kxtest::builtProgram("sim/kxsim/kxsim"), "--fresh", "--no-save", "--no-serial",
                                "--model", m},
                               kxtest::scratchFolder("kxsim"), {}, std::chrono::seconds(30),
                               [](const std::string& out) { return out.find("kxsim: ready") != std::string::npos; },
                               SIGTERM);
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_NE(r.output.find(", " + m + " "), std::string::npos) << r.output;
    }
}

// The README's table of programs: a command that needs no answer (no note beside it) runs as
// written against kxsim started with its row's options, and ends by itself with exit code 0.
TEST(ReadmeCommands, TheProgramTableCommandsThatNeedNoAnswerRun) {
    const auto docs = documents();
    const std::string& readme = docs.front().text;
    const std::regex row(R"(\n\| ([^|]+) \| [^|]+ \| ([^|]*) \| `([^`]+)` \| \[)");
    int ran = 0;
    for (std::sregex_iterator it(readme.begin(), readme.end(), row), end; it != end; ++it) {
        const std::string program = (*it)[1], options = (*it)[2], command = (*it)[3];
        SCOPED_TRACE(program + ": " + command);
        std::vector<std::string> kxsimArgs{"--fresh", "--no-save"};
        std::istringstream optionWords(options);
        for (std::string w; optionWords >> w;)
            if (w.front() == '`') kxsimArgs.push_back(w.substr(1, w.back() == '`' ? w.size() - 2 : std::string::npos));
            else if (w.back() == '`') kxsimArgs.push_back(w.substr(0, w.size() - 1));
            else if (w != "none") kxsimArgs.push_back(w);
        std::vector<std::string> argv;
        std::istringstream commandWords(command);
        for (std::string w; commandWords >> w;)
            argv.push_back(w.rfind("build/default/", 0) == 0 ? binaryDir() + "/" + w.substr(14) : w);
        ++ran;
        kxtest::ChildProgram kxsim("sim/kxsim/kxsim", kxsimArgs);
        ASSERT_TRUE(kxsim.waitFor("kxsim: ready")) << kxsim.output();
        const GroupRun r = runGroup(argv, kxtest::scratchFolder("table"), {{"KX_SCSI_SG", "off"}},
                                    std::chrono::seconds(60));
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_EQ(kxsim.end(SIGTERM), 0) << kxsim.output();
    }
    EXPECT_GT(ran, 0);
}

// The main job's options as shown: settled by the job's own program as scripts/main-job
// settles them before it builds anything (100: they hold and the job would start). A line with
// a placeholder (FILE) stands for the reader's own value and is left out.
TEST(ReadmeCommands, TheMainJobTakesTheOptionsShown) {
    const auto lines = matches(documents(), std::regex(R"((?:^|\n)scripts/main-job([^#\n]*))"));
    int shown = 0;
    for (const std::string& line : lines) {
        std::vector<std::string> argv{kxtest::builtProgram("tools/kxmain")};
        std::istringstream words(line);
        bool placeholder = false, help = false;
        for (std::string w; words >> w;) {
            placeholder = placeholder || std::regex_match(w, std::regex("[A-Z]+"));
            help = help || w == "--help";
            argv.push_back(w);
        }
        if (placeholder) continue;
        ++shown;
        SCOPED_TRACE("scripts/main-job" + line);
        const GroupRun r = runGroup(argv, kxtest::scratchFolder("main-job"), {{"KX_MAIN_JOB_SETTLE_ONLY", "1"}},
                                    std::chrono::seconds(30));
        EXPECT_EQ(r.code, help ? 0 : 100) << r.output;
    }
    EXPECT_GT(shown, 0);
}

TEST(ReadmeCommands, EveryShellBlockRunsAsWritten) {
    const std::regex block("```sh\n([\\s\\S]*?)```");
    int blocks = 0;
    for (const auto& d : documents()) {
        for (std::sregex_iterator it(d.text.begin(), d.text.end(), block), end; it != end; ++it) {
            ++blocks;
            SCOPED_TRACE(d.path + " block " + std::to_string(blocks));
            std::string script = (*it)[1].str();
            script = std::regex_replace(script, std::regex("build/default/"), binaryDir() + "/");
            script = std::regex_replace(script, std::regex("\\b7701\\b"), std::to_string(kxtest::freeTcpPort()));
            script = std::regex_replace(script, std::regex("\\b7702\\b"), std::to_string(kxtest::freeTcpPort()));
            const std::string folder = kxtest::scratchFolder("b" + std::to_string(blocks));
            const std::string file = platform::joinPath(folder, "block.sh");
            ASSERT_TRUE(platform::writeFileAtomic(file, script));
            const GroupRun r = runGroup({"/bin/bash", "-e", file}, KX_SOURCE_DIR,
                                   {{"KX_PLATFORM_ROOT", platform::joinPath(folder, "root")},
                                    {"TMPDIR", folder},
                                    {"KX_SCSI_SG", "off"}},
                                   std::chrono::seconds(120));
            EXPECT_EQ(r.code, 0) << script << "\n---\n" << r.output;
        }
    }
    EXPECT_GE(blocks, 1);
}

}  // namespace
