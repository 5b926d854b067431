/*
 * Runs the registry store through its public calls: keys are created or opened under a root,
 * values are written and read through those handles, and some results are then checked in the
 * store file itself. The state shared by handles, threads and forked processes is that file, so
 * several tests change it behind an open handle and expect the handle to notice. The counts and
 * enumeration orders hold only if a test starts with an empty store. Children report through their
 * exit codes, because an assertion failing in a forked process would not reach the parent's
 * results.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <thread>

#include "platform/base/paths.h"
#include "platform/registry/registry.h"
#include "tests/support/test_support.h"

using namespace platform::registry;

namespace {
// Both paths are given without their root, which each call takes separately.
const char* kApplets = "SOFTWARE\\Halvorin\\Brindell\\Applets";
const char* kMiniport = "SYSTEM\\CurrentControlSet\\Services\\ORVVLNQA\\Parameters\\Device";

// Folds both ways a child can end into one number. An exit code is at most 255, so adding 1000 to
// a signal number keeps the two apart: a child ended by SIGKILL gives 1009.
int exitStatusOf(pid_t pid) {
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 1000 + WTERMSIG(st);
}
}  // namespace

TEST(Registry, KeysAndValuesIgnoreLetterCaseAndKeepTheirStoredNames) {
    Key k;
    bool created = false;
    ASSERT_EQ(Key::create(Root::localMachine, std::string(kApplets) + "\\KXR59V85", k, &created), 0);
    EXPECT_TRUE(created);
    EXPECT_EQ(k.fullName(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Halvorin\\Brindell\\Applets\\KXR59V85");
    ASSERT_EQ(k.writeString("KXR59V85", "KXR59,KXR69"), 0);

    Key again;
    // The path differs from the stored one only in letter case, so create has to find the existing
    // key and report created as false. The handle then gives the names as first stored, not as
    // spelled in this call.
    ASSERT_EQ(Key::create(Root::localMachine, "software\\HALVORIN\\brindell\\applets\\kxr59v85",
                          again, &created), 0);
    EXPECT_FALSE(created);
    EXPECT_EQ(again.path(), "SOFTWARE\\Halvorin\\Brindell\\Applets\\KXR59V85");
    std::string s;
    EXPECT_EQ(again.readString("kxr59v85", s), 0);
    EXPECT_EQ(s, "KXR59,KXR69");
    std::string name;
    Value v;
    ASSERT_EQ(again.enumValue(0, name, v), 0);
    EXPECT_EQ(name, "KXR59V85");
    // Index 0 was the sole value, so index 1 is past the end. Enumeration ends with its own code,
    // distinct from the one for a name that is not there.
    EXPECT_EQ(again.enumValue(1, name, v), kErrNoMoreItems);

    // Subkeys enumerate by name, whatever the letter case; values in the order written.
    Key applets;
    ASSERT_EQ(Key::open(Root::localMachine, kApplets, applets), 0);
    Key sub;
    for (const char* n : {"kxm59", "KXB59", "Kxm"}) ASSERT_EQ(applets.createSubkey(n, sub), 0);
    std::vector<std::string> names;
    ASSERT_EQ(applets.subkeyNames(names), 0);
    // The fourth name is the key created at the top of the test. Ignoring case, Kxm sorts before
    // kxm59 as its prefix, and both sort before KXR59V85; plain byte order would have put KXR59V85
    // second and kxm59 last.
    EXPECT_EQ(names, (std::vector<std::string>{"KXB59", "Kxm", "kxm59", "KXR59V85"}));
    EXPECT_EQ(applets.enumSubkey(4, name), kErrNoMoreItems);

    // The OLE server key of a window program, read through its default value.
    Key server;
    ASSERT_EQ(Key::create(Root::classesRoot,
                          "QuillaneWindow.KXR59V85.1\\protocol\\StdFileEditing\\server", server), 0);
    ASSERT_EQ(server.writeString("", "/opt/kx/Kxr59Window"), 0);
    Key reader;
    // Three of the four path parts differ in case from the ones created, so matching has to ignore
    // case at every level and not just at the last.
    ASSERT_EQ(Key::open(Root::classesRoot, "quillanewindow.kxr59v85.1\\Protocol\\StdFileEditing\\Server", reader), 0);
    ASSERT_EQ(reader.enumValue(0, name, v), 0);
    EXPECT_EQ(name, "");
    EXPECT_EQ(v.text, "/opt/kx/Kxr59Window");
    // The same name under another root is not found: each root is searched on its own, with no
    // fallback to the classes.
    EXPECT_EQ(Key::open(Root::localMachine, "QuillaneWindow.KXR59V85.1", reader), kErrNotFound);
}

TEST(Registry, EveryValueTypeRoundTripsWhateverItHolds) {
    Key k;
    ASSERT_EQ(Key::create(Root::localMachine, kMiniport, k), 0);
    // The store keeps one tab-separated line per entry, so tabs, line ends and backslashes in
    // names and texts must be escaped to survive. The table also holds the largest 32-bit number,
    // zero, and binary data containing the bytes for line end and tab.
    std::vector<std::pair<std::string, Value>> values = {
        {"DriverParameter", Value::ofString("LinkSpeed=0x2; Topology=0x1; ")},
        {"Odd\tname\n", Value::ofString("tab\there\r\nback\\slash \x01 end")},
        {"Path", Value::ofString("%SystemRoot%\\x", ValueType::expandString)},
        {"SenseBufferSize", Value::ofNumber(0xFFFFFFFF)},
        {"Zero", Value::ofNumber(0)},
        {"Types", Value::ofList({"KXR59", "", "KXR\t69"})},
        {"NoTypes", Value::ofList({})},
        {"OneEmpty", Value::ofList({""})},
        {"Blob", Value::ofBinary({0x00, 0xFF, 0x0A, 0x09})},
        {"NoBlob", Value::ofBinary({})},
        {"Empty", Value::ofString("")},
    };
    for (auto& [n, v] : values) ASSERT_EQ(k.writeValue(n, v), 0) << n;
    // Rewriting keeps the value's place and its first name.
    ASSERT_EQ(k.writeNumber("sensebuffersize", 284), 0);
    // Index 3 is SenseBufferSize, just rewritten under a lower-case name. The expected table
    // follows the new number but keeps the old spelling and position.
    values[3].second = Value::ofNumber(284);

    Key r;
    ASSERT_EQ(Key::open(Root::localMachine, kMiniport, r), 0);
    std::vector<std::string> names;
    ASSERT_EQ(r.valueNames(names), 0);
    // Had the rewrite added a second entry instead of replacing the first, there would be 12 names
    // here, not 11.
    ASSERT_EQ(names.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(names[i], values[i].first);
        Value got;
        ASSERT_EQ(r.readValue(values[i].first, got), 0) << values[i].first;
        EXPECT_TRUE(got == values[i].second) << values[i].first;
    }
    std::uint32_t n = 0;
    EXPECT_EQ(r.readNumber("SenseBufferSize", n), 0);
    EXPECT_EQ(n, 284u);
    std::string s;
    // A number is not converted to text on reading; the mismatch has its own error, so a caller
    // can tell a wrong type from a missing value. The expandString value below does read as a
    // string.
    EXPECT_EQ(r.readString("SenseBufferSize", s), kErrWrongType);
    EXPECT_EQ(r.readString("Path", s), 0);
    EXPECT_EQ(r.readString("Missing", s), kErrNotFound);
    std::vector<std::string> list;
    EXPECT_EQ(r.readList("OneEmpty", list), 0);
    EXPECT_EQ(list, std::vector<std::string>{""});

    EXPECT_EQ(k.deleteValue("DRIVERPARAMETER"), 0);
    EXPECT_EQ(r.readString("DriverParameter", s), kErrNotFound);
    // Deleting a second time reports the value as missing rather than succeeding silently.
    EXPECT_EQ(k.deleteValue("DriverParameter"), kErrNotFound);
    // One line per key or value, whatever the values hold.
    std::string text;
    ASSERT_TRUE(platform::readFile(storeFilePath(Root::localMachine), text));
    // header, the root and six keys, the values left
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 7 + long(values.size()) - 1);
}

TEST(Registry, KeysDeleteLeafFirstOrAsATreeAndBadNamesAreRefused) {
    Key top, k;
    ASSERT_EQ(Key::create(Root::currentUser, "Software\\Kx", top), 0);
    // One call creates A, B and C, and k becomes a handle to the last of them.
    ASSERT_EQ(top.createSubkey("A\\B\\C", k), 0);
    ASSERT_EQ(k.writeNumber("x", 1), 0);
    // A still holds B, so the plain delete refuses it, and a key with children goes only through
    // deleteSubkeyTree.
    EXPECT_EQ(top.deleteSubkey("a"), kErrAccessDenied);
    EXPECT_EQ(top.deleteSubkey("A\\B\\C"), 0);
    // The handle outlives its key. Writing through it must fail and not bring the key back, and
    // reading gets the same answer.
    EXPECT_EQ(k.writeNumber("x", 2), kErrKeyDeleted);
    std::uint32_t n;
    EXPECT_EQ(k.readNumber("x", n), kErrKeyDeleted);
    // A and B are still there after C went, so D is the one key added here, and the tree delete
    // below has two levels to remove under A.
    ASSERT_EQ(top.createSubkey("A\\B\\D", k), 0);
    EXPECT_EQ(top.deleteSubkeyTree("A"), 0);
    EXPECT_EQ(top.openSubkey("A", k), kErrNotFound);
    EXPECT_EQ(top.deleteSubkeyTree("A"), kErrNotFound);
    EXPECT_EQ(top.deleteSubkeyTree(""), kErrInvalidParameter);

    // A key name may have at most 255 characters, so 256 is the first length refused.
    EXPECT_EQ(Key::create(Root::currentUser, std::string(256, 'k'), k), kErrInvalidParameter);
    Key closed;
    // A Key that was never created or opened refuses calls with an error.
    EXPECT_EQ(closed.writeNumber("x", 1), kErrInvalidParameter);
    // The short alias is accepted as well as the full name, in any letter case. A name that is not
    // a known root gives an empty result.
    EXPECT_EQ(rootFromName("hklm"), Root::localMachine);
    EXPECT_EQ(rootFromName("HKEY_CLASSES_ROOT"), Root::classesRoot);
    EXPECT_FALSE(rootFromName("HKEY_USERS"));
}

TEST(Registry, AValueWrittenByAChildProcessIsReadByTheParent) {
    Key k;
    ASSERT_EQ(Key::create(Root::localMachine, kMiniport, k), 0);
    ASSERT_EQ(k.writeString("DriverParameter", "old"), 0);
    std::string s;
    ASSERT_EQ(k.readString("DriverParameter", s), 0);  // the parent has read the store before
    pid_t pid = fork();
    // The child leaves through _exit on every path, so it never runs the rest of the tests or the
    // parent's cleanup. Each step has its own code, which tells the parent where it failed.
    if (pid == 0) {
        Key c;
        if (Key::open(Root::localMachine, kMiniport, c) != 0) _exit(1);
        if (c.writeString("DriverParameter", "LinkSpeed=0x2; ") != 0) _exit(2);
        // The handle is both the parent key and the output, so createSubkey must be done with the
        // old key before it stores the new one.
        if (c.createSubkey("Child", c) != 0) _exit(3);
        _exit(0);
    }
    ASSERT_EQ(exitStatusOf(pid), 0);
    // This handle was opened and read before the fork. Getting the new text proves that a read
    // checks for changes made by other processes and does not answer from what was loaded earlier.
    ASSERT_EQ(k.readString("DriverParameter", s), 0);
    EXPECT_EQ(s, "LinkSpeed=0x2; ");
    Key child;
    EXPECT_EQ(k.openSubkey("child", child), 0);
}

TEST(Registry, ConcurrentWritersInProcessesAndThreadsLoseNothing) {
    Key k;
    ASSERT_EQ(Key::create(Root::localMachine, "SOFTWARE\\Kx\\Shared", k), 0);
    const int perWriter = 40;
    // Each writer opens a handle of its own and reports through its return value, which works for
    // a thread and for a child process alike. The names carry the writer's tag, as in p0-0 or
    // t1-39, so no writer can overwrite another's value and a lost update shows as a missing name.
    auto writer = [&](const std::string& who) {
        Key w;
        if (Key::open(Root::localMachine, "SOFTWARE\\Kx\\Shared", w) != 0) return false;
        for (int i = 0; i < perWriter; ++i)
            if (w.writeNumber(who + "-" + std::to_string(i), std::uint32_t(i)) != 0) return false;
        return true;
    };
    std::vector<pid_t> children;
    // The children are forked before this test starts its threads, so none of them inherits a lock
    // held by a thread that does not exist in the child.
    for (int c = 0; c < 3; ++c) {
        pid_t pid = fork();
        if (pid == 0) _exit(writer("p" + std::to_string(c)) ? 0 : 1);
        children.push_back(pid);
    }
    // Each thread sets a flag of its own, read only after both joins, so the flags need no
    // locking.
    bool t1ok = false, t2ok = false;
    std::thread t1([&] { t1ok = writer("t1"); }), t2([&] { t2ok = writer("t2"); });
    t1.join();
    t2.join();
    for (pid_t pid : children) EXPECT_EQ(exitStatusOf(pid), 0);
    EXPECT_TRUE(t1ok && t2ok);
    std::vector<std::string> names;
    ASSERT_EQ(k.valueNames(names), 0);
    // Three processes and two threads write 40 values each, 200 in all. A writer saving a state
    // loaded before another's save would drop names and lower the count.
    EXPECT_EQ(names.size(), size_t(5 * perWriter));
}

TEST(Registry, AKilledWriterOrALeftoverTemporaryNeverCorruptsTheStore) {
    Key k;
    ASSERT_EQ(Key::create(Root::localMachine, "SOFTWARE\\Kx\\Busy", k), 0);
    // The long value makes a cut-off store easy to see: its full length is checked after every
    // kill.
    ASSERT_EQ(k.writeString("Keep", std::string(20000, 'k')), 0);
    size_t lastCount = 0;
    for (int round = 0; round < 5; ++round) {
        // The writer tells of every value it has written, so that it is killed after a known
        // number of writes (a different one each round) and in the middle of the next.
        int written[2];
        ASSERT_EQ(pipe(written), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(written[0]);
            fcntl(written[1], F_SETFL, O_NONBLOCK);  // a full pipe never holds the writer up
            Key w;
            if (Key::open(Root::localMachine, "SOFTWARE\\Kx\\Busy", w) != 0) _exit(1);
            // The loop has no end of its own. The child stops when it is killed, or with exit code
            // 1 when a write fails.
            for (int i = 0;; ++i) {
                if (w.writeNumber("r" + std::to_string(round) + "-" + std::to_string(i), 1) != 0) _exit(1);
                [[maybe_unused]] ssize_t n = write(written[1], "w", 1);
            }
        }
        // The parent must give up its copy of the writing end. While it held one, read would wait
        // for ever after the child's death instead of returning 0.
        close(written[1]);
        // Waits for 1, 4, 7, 10 and 13 reported writes in the five rounds, one byte for each. An
        // interrupted read is repeated, while an end of the pipe fails the test.
        for (int seen = 0; seen < 1 + round * 3;) {
            char c;
            const ssize_t n = read(written[0], &c, 1);
            if (n < 0 && errno == EINTR) continue;
            ASSERT_EQ(n, 1) << "the writer ended before its write " << seen + 1;
            ++seen;
        }
        close(written[0]);
        kill(pid, SIGKILL);
        // 1009 proves that the signal ended the writer; one that had failed by itself would give
        // 1.
        EXPECT_EQ(exitStatusOf(pid), 1000 + SIGKILL);
        std::vector<std::string> names;
        ASSERT_EQ(k.valueNames(names), 0) << "round " << round;
        // Value names contain the round, so rounds add to each other and the count can never fall
        // unless values written earlier were lost.
        EXPECT_GE(names.size(), lastCount);
        lastCount = names.size();
        std::string keep;
        ASSERT_EQ(k.readString("Keep", keep), 0);
        EXPECT_EQ(keep.size(), 20000u);
    }
    EXPECT_GT(lastCount, 1u);

    // A half-written temporary beside the store is ignored and cleared by the next writer.
    std::string folder = platform::rootFolder("registry");
    // The name is that of the store followed by .tmp and two numbers, and the text breaks off
    // inside a key name. Loading it in place of the store would lose Keep.
    std::string stale = platform::joinPath(folder, "HKEY_LOCAL_MACHINE.reg.tmp.99999.1");
    ASSERT_TRUE(platform::writeFileAtomic(stale, "kxregistry 1\nkey\tSOFT"));
    std::string keep;
    EXPECT_EQ(k.readString("Keep", keep), 0);
    EXPECT_EQ(k.writeNumber("after", 1), 0);
    EXPECT_FALSE(platform::fileExists(stale));
}

TEST(Registry, AStoreThatCannotBeUnderstoodIsReportedAndLeftAlone) {
    Key k;
    ASSERT_EQ(Key::create(Root::classesRoot, "QuillaneWindow.KXM.3", k), 0);
    std::string path = storeFilePath(Root::classesRoot);
    // The header and key lines are well formed; only the number on the last line cannot be read.
    // One bad value is enough to refuse the whole store.
    const std::string garbage = "kxregistry 1\nkey\tQuillaneWindow.KXM.3\nvalue\tx\tdword\tnot-a-number\n";
    ASSERT_TRUE(platform::writeFileAtomic(path, garbage));
    Key r;
    EXPECT_EQ(Key::open(Root::classesRoot, "QuillaneWindow.KXM.3", r), kErrStoreCorrupt);
    // This handle was opened while the store was still good. Its write has to load the file again
    // and stop there, since saving would replace what could not be understood.
    EXPECT_EQ(k.writeString("", "x"), kErrStoreCorrupt);
    EXPECT_EQ(Key::create(Root::classesRoot, "Other", r), kErrStoreCorrupt);
    std::string text;
    ASSERT_TRUE(platform::readFile(path, text));
    EXPECT_EQ(text, garbage);
    // Other roots are not affected.
    EXPECT_EQ(Key::create(Root::localMachine, "SOFTWARE", r), 0);
}

TEST(Registry, AStoreWithANameNoCallerCouldGiveIsCorrupt) {
    // Found by fuzzing: a key listed in the store but refused by every open of its name.
    const std::string longKey(256, 'K'), longValue(16384, 'V');
    const std::string stores[] = {
        "kxregistry 1\nkey\tSOFTWARE\t" + longKey + "\n",
        "kxregistry 1\nkey\tSOFTWARE\nvalue\t" + longValue + "\tdword\t1\n",
    };
    const std::string path = storeFilePath(Root::localMachine);
    for (const std::string& store : stores) {
        ASSERT_TRUE(platform::writeFileAtomic(path, store));
        Key k;
        EXPECT_EQ(Key::open(Root::localMachine, "", k), kErrStoreCorrupt);
        // The key asked for has nothing to do with the overlong name, yet the call fails: names
        // are checked when the store is loaded, not when they are looked up.
        EXPECT_EQ(Key::create(Root::localMachine, "Other", k), kErrStoreCorrupt);
        std::string text;
        ASSERT_TRUE(platform::readFile(path, text));
        EXPECT_EQ(text, store);
    }
    // The longest names a caller can give still make a store that reads back.
    Key k;
    ASSERT_TRUE(platform::writeFileAtomic(path, ""));
    // Exactly at both limits, create and write succeed and the value reads back, so loading and
    // calling agree on the same lengths.
    ASSERT_EQ(Key::create(Root::localMachine, std::string(255, 'K'), k), 0);
    EXPECT_EQ(k.writeNumber(std::string(16383, 'V'), 7), 0);
    std::uint32_t n = 0;
    EXPECT_EQ(k.readNumber(std::string(16383, 'V'), n), 0);
    EXPECT_EQ(n, 7u);
}

// The class registrations are one store under two names: what is written under either is read
// under the other, and the class store is not deleted through its machine name.
TEST(Registry, TheMachinesClassesKeyIsTheClassesRoot) {
    const std::string server = "QuillaneWindow.KXR59V85.1\\protocol\\StdFileEditing\\Server";
    Key byClasses;
    ASSERT_EQ(Key::create(Root::classesRoot, server, byClasses), 0);
    ASSERT_EQ(byClasses.writeString("", "/opt/kx/bin/Kxr59Window"), 0);

    Key byMachine;
    // Nothing was created under the machine root before this, so the path is led into the class
    // store itself and not to a copy.
    ASSERT_EQ(Key::open(Root::localMachine, "SOFTWARE\\Classes\\" + server, byMachine), 0);
    std::string path;
    ASSERT_EQ(byMachine.readString("", path), 0);
    EXPECT_EQ(path, "/opt/kx/bin/Kxr59Window");

    Key software, made;
    ASSERT_EQ(Key::create(Root::localMachine, "software", software), 0);
    // The path is relative to an open handle and spelled in lower case, so the redirection has to
    // act on the joined path and ignore case. Acting only on full paths passed to open would miss
    // it.
    ASSERT_EQ(software.createSubkey("classes\\KXRApplet.Document\\CLSID", made), 0);
    ASSERT_EQ(made.writeString("", "{1}"), 0);
    Key seen;
    ASSERT_EQ(Key::open(Root::classesRoot, "KXRApplet.Document\\CLSID", seen), 0);
    ASSERT_EQ(seen.readString("", path), 0);
    EXPECT_EQ(path, "{1}");
    std::vector<std::string> classes;
    Key classesKey;
    ASSERT_EQ(Key::open(Root::localMachine, "SOFTWARE\\Classes", classesKey), 0);
    ASSERT_EQ(classesKey.subkeyNames(classes), 0);
    // One class was made through each root, and both appear in a single sorted list.
    EXPECT_EQ(classes, (std::vector<std::string>{"KXRApplet.Document", "QuillaneWindow.KXR59V85.1"}));

    // Keys below Classes can be deleted through the machine name, and they vanish from the classes
    // root too. Only Classes itself is refused, and the server key checked below survives that
    // attempt.
    EXPECT_EQ(software.deleteSubkeyTree("Classes\\KXRApplet.Document"), 0);
    EXPECT_EQ(Key::open(Root::classesRoot, "KXRApplet.Document", seen), kErrNotFound);
    EXPECT_EQ(software.deleteSubkeyTree("Classes"), kErrAccessDenied);
    EXPECT_EQ(Key::open(Root::classesRoot, server, seen), 0);
    // Other machine keys stay the machine's own.
    Key other;
    ASSERT_EQ(Key::create(Root::localMachine, "SOFTWARE\\Halvorin", other), 0);
    EXPECT_EQ(Key::open(Root::classesRoot, "Halvorin", seen), kErrNotFound);
}
