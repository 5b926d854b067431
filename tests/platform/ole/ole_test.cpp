// Automation: dispatch maps, the running object table and class factories within a process and
// between processes of one user, and the refusal of every other user.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <grp.h>
#include <sys/wait.h>
#include <dirent.h>

#include <cstring>
#include <unistd.h>

#include "platform/base/paths.h"
#include "platform/ole/recording_object.h"
#include "platform/ole/registration.h"
#include "platform/ole/remote.h"
#include "platform/ole/running_objects.h"
#include "platform/ui/local_channel.h"
#include "tests/support/test_support.h"

namespace ole = platform::ole;
using ole::Variant;
using T = ole::Variant::Type;

namespace {

constexpr const char* kManagerClsid = "{6A1F0C52-3B7D-4E21-9A0C-55D1C0DE0001}";
constexpr const char* kPeerClsid = "{6A1F0C52-3B7D-4E21-9A0C-55D1C0DE0002}";
// No server program is registered for this class, so it can be created only while a factory in
// this process offers it.
constexpr const char* kLocalClsid = "{6A1F0C52-3B7D-4E21-9A0C-55D1C0DE0003}";

// In a child: becomes the peer program (a fresh process, not a copy of this one).
int peerExec(std::vector<std::string> args) {
    const std::string peer = kxtest::builtProgram("tests/platform/ole/ole_peer");
    // The array points into peer and args, which both live until execv has replaced the process;
    // execv needs the null at the end.
    std::vector<char*> argv{const_cast<char*>(peer.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(peer.c_str(), argv.data());
    // Reached only when execv failed. The peer itself does not exit with 127, so a failed start
    // can't pass for one of its answers.
    return 127;
}

int runPeer(std::vector<std::string> args) {
    const pid_t pid = fork();
    // _exit skips the exit handlers and stream buffers the child inherited from the test program,
    // which would otherwise run or be written twice.
    if (pid == 0) _exit(peerExec(std::move(args)));
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and gives -1, which no expectation here accepts.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs f in a child process that has become the unprivileged user 65534; its exit code.
template <class F>
int asOtherUser(F f) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The order matters: once the user id is given up, the process may no longer change its
        // groups. 99 marks a failed switch, apart from the 0 and 3 the tests expect.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
        _exit(f());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(DispatchMap, ConvertsArgumentsAndAnswersWithThePlatformsErrors) {
    ole::DispatchMap map;
    std::string seen;
    map.method(1, "SetupCommunications", {T::Long, T::Text, T::Long}, [&](const ole::Args& a) {
        seen = std::to_string(a.num(0)) + " " + a.text(1) + " " + std::to_string(a.num(2));
        return Variant(1);
    });
    // The handler changes the caller's own string through the reference, so "hi" below becomes
    // "hi!" although the call returns an empty value.
    map.method(2, "Upper", {T::TextRef}, [](const ole::Args& a) {
        a.ref(0) += "!";
        return Variant();
    });
    std::string v = "on";
    map.property(3, "ViewFile", T::Text, [&] { return Variant(v); }, [&](const Variant& x) { v = x.text(); });
    // The map lives on the stack, so the shared pointer gets a deleter that does nothing.
    ole::DispatchDriver d(std::shared_ptr<ole::Dispatch>(&map, [](ole::Dispatch*) {}));

    auto r = d.call(1, {Variant(2), Variant("srv1"), Variant("7")});  // "7" becomes a long
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.value, Variant(1));
    EXPECT_EQ(seen, "2 srv1 7");
    // Three parameters are declared and two given. The next call has the right count, but "two"
    // can't be read as a long as "7" could.
    EXPECT_EQ(d.call(1, {Variant(2), Variant("srv1")}).result, ole::DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(d.call(1, {Variant("two"), Variant("srv1"), Variant(1)}).result, ole::DISP_E_TYPEMISMATCH);
    EXPECT_EQ(d.call(9, {}).result, ole::DISP_E_MEMBERNOTFOUND);
    std::string text = "hi";
    EXPECT_TRUE(d.call(2, {Variant::byRef(&text)}).ok());
    EXPECT_EQ(text, "hi!");
    EXPECT_TRUE(d.put(3, Variant("Grid.def")).ok());
    EXPECT_EQ(d.get(3).value, Variant("Grid.def"));
    // Names are matched without regard to case.
    EXPECT_EQ(map.idOfName("setupcommunications"), 1);
}

TEST(Wire, ABadFrameIsRefusedNotTrusted) {
    int id;
    unsigned flags;
    std::vector<Variant> args;
    std::vector<std::string> refs;
    const std::string good = ole::encodeCall(4, ole::kMethod, {Variant(1), Variant("x")});
    EXPECT_TRUE(ole::decodeCall(good, id, flags, args, refs));
    // Every proper prefix, from the empty string to one byte short of the whole call, has to be
    // refused.
    for (std::size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(ole::decodeCall(good.substr(0, cut), id, flags, args, refs)) << cut;
    std::string huge = "I";
    // The explicit length 12 is needed because the literal starts with a zero byte, where a plain
    // C string would end. The frame stops right after its argument count, with none of the
    // promised arguments behind it.
    huge += std::string("\0\0\0\4\0\0\0\1\xff\xff\xff\xff", 12);  // four billion arguments
    EXPECT_FALSE(ole::decodeCall(huge, id, flags, args, refs));
}

TEST(Registration, ProgIdsAndClassIdsAndTheServerKey) {
    ole::ServerRegistration r{"QuillaneWindow.KXR59V85.1", kPeerClsid, "Quillane KXR Window", "/opt/kx/bin/Kxr59Window"};
    ASSERT_EQ(ole::registerServer(r), 0);
    std::string clsid, progId, path;
    EXPECT_EQ(ole::clsidFromProgId("QuillaneWindow.KXR59V85.1", clsid), ole::S_OK);
    EXPECT_EQ(clsid, kPeerClsid);
    EXPECT_EQ(ole::progIdFromClsid(kPeerClsid, progId), ole::S_OK);
    EXPECT_EQ(progId, "QuillaneWindow.KXR59V85.1");
    EXPECT_EQ(ole::serverProgram(kPeerClsid, path), ole::S_OK);
    EXPECT_EQ(path, "/opt/kx/bin/Kxr59Window");
    // The name must still be unregistered here. The error is therefore about the name itself, and
    // not about a missing running object.
    EXPECT_EQ(ole::clsidFromProgId("Zelt.MGR.1", clsid), ole::CO_E_CLASSSTRING);
    std::shared_ptr<ole::Dispatch> none;
    EXPECT_EQ(ole::getActiveObjectByProgId("Zelt.MGR.1", none), ole::CO_E_CLASSSTRING);
}

TEST(RunningObjects, AnotherProcessGetsTheObjectAndInvokesItByDispatchId) {
    // The program path leads nowhere: the manager has to be found as a running object, not
    // started.
    ASSERT_EQ(ole::registerServer({"Zelt.MGR.1", kManagerClsid, "Manager", "/nonexistent", false}), 0);
    auto manager = std::make_shared<ole::RecordingObject>();
    unsigned cookie = 0;
    ASSERT_EQ(ole::RunningObjectTable::registerActive(kManagerClsid, manager, cookie), ole::S_OK);

    // runPeer blocks this thread until the peer exits, so the peer's calls have to be answered
    // without this thread's help. 0 means all three calls succeeded; a failed call would give 4, a
    // failed lookup 3.
    EXPECT_EQ(runPeer({"report", "Zelt.MGR.1"}), 0);
    EXPECT_EQ(manager->transcript(),
              "1(\"srv1\", \"lab\", \"10000001000\")\n"
              "2(\"srv1\", \"lab\", \"a.phy,b.grd\")\n"
              "3(\"srv1\", \"lab\", long 2)\n");

    // In this process the same lookup gives the object itself.
    std::shared_ptr<ole::Dispatch> same;
    ASSERT_EQ(ole::getActiveObjectByProgId("Zelt.MGR.1", same), ole::S_OK);
    EXPECT_EQ(same.get(), manager.get());

    ole::RunningObjectTable::revokeActive(cookie);
    EXPECT_EQ(runPeer({"report", "Zelt.MGR.1"}), 3);  // gone: nothing to report to
}

TEST(RunningObjects, AThirdUsersProcessCannotConnect) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a process as another user";
    auto manager = std::make_shared<ole::RecordingObject>();
    unsigned cookie = 0;
    ASSERT_EQ(ole::RunningObjectTable::registerActive(kManagerClsid, manager, cookie), ole::S_OK);

    // As things are made, another user cannot even reach the socket.
    EXPECT_EQ(asOtherUser([] { return peerExec({"active", kManagerClsid}); }), 3);

    // With every folder and the socket itself opened to everyone, the object still hangs up
    // on another user before reading a byte, and that user's client refuses it as well.
    std::string sock;
    const std::string folder = ole::objectFolder();
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir))
            if (std::string(e->d_name).find(".object") != std::string::npos) sock = folder + "/" + e->d_name;
        closedir(dir);
    }
    ASSERT_FALSE(sock.empty());
    // Opens the folder and its parents up to, but not including, /tmp: for /tmp/a/b that is
    // /tmp/a/b and then /tmp/a. One closed parent would keep the other user from the socket, and
    // the hang-up would go untested.
    for (std::string p = folder; p.size() > 1 && p != "/tmp"; p = p.substr(0, p.find_last_of('/')))
        chmod(p.c_str(), 0755);
    chmod(sock.c_str(), 0777);
    EXPECT_EQ(asOtherUser([&] {
                  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                  sockaddr_un a{};
                  a.sun_family = AF_UNIX;
                  std::strncpy(a.sun_path, sock.c_str(), sizeof a.sun_path - 1);
                  // A failed connect gives 2, so the expected 0 shows that the socket was reached
                  // and the refusal came afterwards.
                  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 2;
                  const std::string call = ole::encodeCall(1, ole::kMethod, {Variant("x")});
                  // The length goes ahead of the call in four bytes, highest first. Only the last
                  // is filled in, which holds for calls under 256 bytes.
                  const unsigned char len[4] = {0, 0, 0, static_cast<unsigned char>(call.size())};
                  // The other side may have hung up already; without MSG_NOSIGNAL, SIGPIPE could
                  // end the child before it reports its code.
                  send(fd, len, 4, MSG_NOSIGNAL);
                  send(fd, call.data(), call.size(), MSG_NOSIGNAL);
                  char buf[8];
                  // An orderly close gives 0 and a reset gives -1; both count as hung up, while
                  // even one byte of reply fails the test.
                  return recv(fd, buf, sizeof buf, 0) <= 0 ? 0 : 1;  // hung up, no reply
              }),
              0);
    EXPECT_EQ(asOtherUser([] { return peerExec({"active", kManagerClsid}); }), 3);
    // Neither the hand-written call nor the peer's got through to the object.
    EXPECT_TRUE(manager->calls().empty());
    ole::RunningObjectTable::revokeActive(cookie);
}

TEST(ClassObjects, CreatingStartsTheRegisteredServerAndASingleUseFactoryServesOnce) {
    // Set before the first creation, because the started peer reads from its environment which
    // class to serve and exits with 5 without it.
    setenv("KX_PEER_CLSID", kPeerClsid, 1);
    ASSERT_EQ(ole::registerServer({"Test.Peer.1", kPeerClsid, "Peer",
                                   kxtest::builtProgram("tests/platform/ole/ole_peer"), false}),
              0);
    std::shared_ptr<ole::Dispatch> a, b;
    ASSERT_EQ(ole::createInstanceByProgId("Test.Peer.1", a), ole::S_OK);
    ASSERT_EQ(ole::createInstanceByProgId("Test.Peer.1", b), ole::S_OK);
    ole::DispatchDriver da(a), db(b);
    std::string out;
    auto ra = da.call(1, {Variant("lab"), Variant::byRef(&out)});
    ASSERT_TRUE(ra.ok());
    EXPECT_EQ(out, "LAB");
    auto rb = db.call(1, {Variant("x"), Variant::byRef(&out)});
    ASSERT_TRUE(rb.ok());
    // The result of Echo is the server's process id. Both objects are still held, so both servers
    // are alive and their ids can't coincide by reuse.
    EXPECT_NE(ra.value.asLong(), rb.value.asLong());  // each object its own server process
    EXPECT_NE(ra.value.asLong(), getpid());
}

TEST(ClassObjects, AFactoryInThisProcessIsCalledDirectly) {
    ole::ClassFactory f;
    f.clsid = kLocalClsid;
    int made = 0;
    f.create = [&] {
        ++made;
        return std::make_shared<ole::RecordingObject>();
    };
    unsigned cookie = 0;
    ASSERT_EQ(ole::ClassObjects::registerClassObject(f, cookie), ole::S_OK);
    std::shared_ptr<ole::Dispatch> obj;
    ASSERT_EQ(ole::createInstance(kLocalClsid, obj), ole::S_OK);
    EXPECT_EQ(made, 1);
    EXPECT_NE(dynamic_cast<ole::RecordingObject*>(obj.get()), nullptr);
    ole::ClassObjects::revoke(cookie);
    EXPECT_EQ(ole::createInstance(kLocalClsid, obj), ole::REGDB_E_CLASSNOTREG);
}
