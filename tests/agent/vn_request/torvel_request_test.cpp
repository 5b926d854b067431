// torvel serving clients over TCP on loopback: admission by client.ini, the challenge login,
// and requests run on an emulated controller pair (kxsim in a process of its own).
#include <gtest/gtest.h>

#include <optional>

#include "protocol/password/vn_passwd.h"
#include "platform/eventlog/eventlog.h"
#include "sim/controller/state_file.h"
#include "tests/agent/vn_request/torvel_requests_fixture.h"

namespace {

namespace net = platform::net;
namespace ev = platform::eventlog;

using kxtest::Client;
using kxtest::kEoM;
using kxtest::kVector;
using kxtest::logged;
using kxtest::TorvelRequests;

// client.ini names one host that is not the loopback client, so the agent refuses the connection
// as soon as it is made: the first thing read is the refusal, not a `GENERAL` greeting with a
// challenge. The level in the text is -1 because no entry gave the client one.
TEST_F(TorvelRequests, UnlistedHostIsRefusedWithTheWarningAndClosed) {
    start("nosuchhost.invalid|0|2\n");
    Client c(install_.port);
    ASSERT_TRUE(c.connected());
    auto r = c.reply();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->find("GENERAL"), std::string::npos);
    EXPECT_EQ(r->rfind("WARNING: Validation failed - Unauthorized client (", 0), 0u) << *r;
    EXPECT_NE(r->find("access level: -1); connection refused"), std::string::npos) << *r;
    EXPECT_TRUE(c.closedByAgent());
    // The start's probe of the port was refused too, and only the first refusal of a host is
    // written: that may be the probe's, whose thread can still be writing it.
    EXPECT_TRUE(kxtest::eventually([] { return logged("Validation failed - Unauthorized client ("); }));
}

// Four connections to one running agent try, in turn, level 1 without a passkey, level 2 with a
// wrong password, level 2 with the right one, and level 2 with no passkey. A failed login costs
// the client its connection but does not bar the host, since the third connection gets in after
// the second was refused.
TEST_F(TorvelRequests, LoginLevelsAndPasskeys) {
    // The client side of the scheme agrees with the known answers.
    ASSERT_EQ(kxpass::passkey(kVector.stored, kVector.challenge), kVector.passkey);
    // The passkey must come out the same from the stored form and from the plain password. The
    // logins below compute theirs from the plain password while torvel.cfg holds the stored form,
    // so they could not succeed if the two disagreed.
    ASSERT_EQ(kxpass::passkeyFromPassword(kVector.password, kVector.challenge), kVector.passkey);
    start("localhost|0|2\n");

    {
        Client c(install_.port);
        auto [configured, challenge] = c.greeting();
        EXPECT_EQ(configured, 2);
        // The challenge stays within 1 to 32767; zero is not a valid one.
        EXPECT_GE(challenge, 1u);
        EXPECT_LE(challenge, 32767u);
        // A login is the wanted level, then a space and the passkey. Level 1 is below the entry's
        // 2 and is granted on the bare number.
        auto r = c.request("1");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->rfind("INFORMATION: Validation successful -  Client: localhost  (VN_TCP: ValidateClient)", 0), 0u) << *r;
        // A login at level 1 is answered but leaves no event. This has to be checked before the
        // level 2 login further down, which does write `Validation successful` to the same log.
        EXPECT_FALSE(logged("Validation successful"));
        // The connection serves requests at once.
        auto v = c.request("100||");
        ASSERT_TRUE(v);
        EXPECT_EQ(*v, std::string("TORVEL Agent, Version 2.3.2, Build 85") + kEoM);
    }
    {
        Client c(install_.port);
        auto r = c.login(2, "wrong");
        ASSERT_TRUE(r);
        EXPECT_NE(r->find("Validation failed -  Client: localhost "), std::string::npos) << *r;
        // A failed login brings two replies, first the result of the validation and then the
        // listener's refusal, and after both the agent closes. Both must be read in this order
        // before the close is checked.
        auto listener = c.reply();
        ASSERT_TRUE(listener);
        EXPECT_NE(listener->find("Unauthorized client (localhost, access level: -1)"), std::string::npos);
        EXPECT_TRUE(c.closedByAgent());
    }
    {
        // A line end after the passkey is not part of it.
        Client c(install_.port);
        auto [configured, challenge] = c.greeting();
        auto r = c.request("2 " + kxpass::passkeyFromPassword(kVector.password, challenge) + "\r\n");
        ASSERT_TRUE(r);
        EXPECT_NE(r->find("INFORMATION: Validation successful"), std::string::npos) << *r;
        EXPECT_TRUE(logged("Validation successful -  Client: localhost "));
    }
    {
        Client c(install_.port);
        auto r = c.login(2);  // no passkey at all
        ASSERT_TRUE(r);
        EXPECT_NE(r->find("Validation failed"), std::string::npos);
    }
    // Runs after the last login so that the events of the successful and the failed attempts are
    // searched alike: neither the stored form nor the plain password may appear in the log.
    for (const auto& e : ev::readEvents(ev::Log::application)) {
        EXPECT_EQ(e.text.find(kVector.stored), std::string::npos) << e.text;
        EXPECT_EQ(e.text.find(kVector.password), std::string::npos) << e.text;
    }
}

// The entry grants level 0, so a login asking for 1 fails although level 1 needs no passkey
// elsewhere. Asking for 0 succeeds, and such a client may list the subsystems but not run even a
// `sho` command.
TEST_F(TorvelRequests, LevelAboveTheConfiguredOneIsRefused) {
    start("localhost|0|0\n");
    Client c(install_.port);
    auto r = c.login(1);
    ASSERT_TRUE(r);
    EXPECT_NE(r->find("Validation failed"), std::string::npos) << *r;
    auto listener = c.reply();
    ASSERT_TRUE(listener);
    EXPECT_NE(listener->find("Unauthorized client (localhost, access level: -1)"), std::string::npos);
    EXPECT_TRUE(c.closedByAgent());

    Client d(install_.port);
    auto ok = d.login(0);
    ASSERT_TRUE(ok);
    EXPECT_NE(ok->find("Validation successful"), std::string::npos);
    auto list = d.request("102||");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->rfind("1 sub1,", 0), 0u) << *list;
    auto sho = d.request("200|sub1|sho this");
    ASSERT_TRUE(sho);
    EXPECT_NE(sho->find("Unauthorized CLI command request"), std::string::npos) << *sho;
}

// One level 1 connection makes all these requests, which also shows that a refused request leaves
// the connection usable for the next. The over-long request comes last because it ends the
// connection.
TEST_F(TorvelRequests, RequestsOfAViewLevelClient) {
    start("localhost|0|2\n");
    auto c = connect(1);

    auto list = c->request("102||");
    ASSERT_TRUE(list);
    // The list starts with the number of subsystems and a space, followed by the comma-separated
    // fields of sub1. A further space stands before the end mark.
    EXPECT_EQ(*list, "1 sub1,KXR59V86,KXR59,V86P," + emulator_->commandLuns[0] + " " + kEoM);

    auto sho = c->request("200|sub1|SHO THIS");
    ASSERT_TRUE(sho);
    EXPECT_NE(sho->find("ZG80900183"), std::string::npos) << *sho;
    // Messages made by the agent carry a tag such as `(VN_TCP: ...)`. Its absence shows that this
    // is the controller's output and not a report about it.
    EXPECT_EQ(sho->find("(VN_TCP:"), std::string::npos) << *sho;
    EXPECT_TRUE(sho->ends_with("<EoM>\n"));

    // Replies are compared by their beginning, as the tail may hold a tag. Two cases are easy to
    // misread: `200||sho this` has an empty name, which is passed over so that `sho this` is taken
    // for the subsystem, and a `sho` command followed by a line end and a `set` is refused as a
    // whole, although it begins with a permitted command.
    struct Case {
        const char* request;
        const char* start;  // the reply begins so
    } cases[] = {
        {"200|sub1|set this id=(4)", "WARNING: Unauthorized CLI command request - (localhost)"},
        {"200|sub1|sho this\nset this id=(4)", "WARNING: Unauthorized CLI command request - (localhost)"},
        {"200||sho this", "WARNING: Unknown storage subsystem - localhost: Requested subsystem: sho this"},
        {"103|ALL", "WARNING: Unknown storage subsystem - localhost: Requested subsystem: ALL"},
        {"103", "WARNING: Unknown storage subsystem - localhost: Storage subsystem name not sent"},
        {"103|sub1", "99999999999<EoM>"},
        {"104|sub1", "No data available<EoM>"},
        {"107|sub1", "WARNING: Unknown message type - (localhost)"},
        {"abc|sub1", "WARNING: Unknown message type - (localhost)"},
        {"300", "WARNING: Unknown message type - (localhost)"},
        {"201|sub1", "WARNING: Validation failed - localhost: Error validating client configure access"},
        {"202|sub1", "INFORMATION: Validation failed - localhost: Error validating client unconfigure access"},
        {"210|sub1", "localhost: Unauthorized access level for subsystem: sub1<EoM>"},
        {"250|ALL", "WARNING:  - Error: Unauthorized access level for 250 command"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.request);
        auto r = c->request(k.request);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->rfind(k.start, 0), 0u) << *r;
    }

    // Over-long requests are refused, and the connection ends as its rest cannot be framed.
    auto tooLong = c->request("200|sub1|sho " + std::string(1100, 'x'));
    // The request is 13 characters of prefix and 1100 of filling, 1113 in all.
    ASSERT_TRUE(tooLong);
    EXPECT_NE(tooLong->find("Request too long"), std::string::npos) << *tooLong;
    EXPECT_TRUE(c->closedByAgent());
}

// Two rows of one name (storage.ini edited by hand): requests reach the first.
TEST_F(TorvelRequests, ANameThatTwoRowsGiveNamesTheFirst) {
    prepare("localhost|0|2\n");
    // An ASSERT inside prepare() returns from prepare() alone, so the test has to look for the
    // failure itself before it goes on with an installation that may be half made.
    ASSERT_FALSE(HasFatalFailure());
    std::string rows;
    ASSERT_TRUE(platform::readFile(install_.etc("storage.ini"), rows));
    const std::string& lun = emulator_->commandLuns[0];
    // The added row differs from the fixture's in its end: it has the first LUN in both device
    // fields, then a device count of 0 and no devices.
    rows += "sub1|-1|30|10|0|ZG80900183|ZG80900190|V86P|" + lun + "|" + lun + "|0|\n";
    ASSERT_TRUE(platform::writeFileAtomic(install_.etc("storage.ini"), rows));
    launch();
    ASSERT_FALSE(HasFatalFailure());

    auto c = connect(0);
    auto devices = c->request("110|sub1");
    ASSERT_TRUE(devices);
    // A reply starting with 0 would be the added row's empty device list. The second LUN, looked
    // for next, stands nowhere in that row, so finding it proves that the first row answered.
    EXPECT_NE(devices->rfind("0<EoM>", 0), 0u) << *devices;
    EXPECT_NE(devices->find(emulator_->commandLuns[1]), std::string::npos) << *devices;
}

// A subsystem reached other than over SCSI (its device named with '!') has no code-load
// identity, unless it is a KXB59.
TEST_F(TorvelRequests, CodeLoadIdentityOfASubsystemWithoutAScsiDevice) {
    prepare("localhost|0|2\n");
    ASSERT_FALSE(HasFatalFailure());
    // The rows have the same device and firmware and differ in name, serial number and the fourth
    // field, 9 against 11. That field is what makes the second one a KXB59, whose identity is
    // answered from the row.
    ASSERT_TRUE(platform::writeFileAtomic(install_.etc("storage.ini"),
                                          "m59|-1|30|9|0|ZG80900183|N/A|V85P|!serial0|none|1|!serial0|\n"
                                          "b59|-1|30|11|0|ZG80900184|N/A|V85P|!serial0|none|1|!serial0|\n"));
    launch();
    ASSERT_FALSE(HasFatalFailure());
    auto c = connect(2);
    struct Case {
        const char* request;
        std::string reply;
    } cases[] = {
        {"210|m59", std::string("Error: Non-SCSI device: Device !serial0") + kEoM},
        {"210|b59", std::string("KXB59,V85P,ZG80900184,N/A,") + kEoM},
    };
    // Comparing with an optional makes a missing reply a plain mismatch, with nothing
    // dereferenced.
    for (const auto& k : cases) EXPECT_EQ(c->request(k.request), std::optional<std::string>(k.reply)) << k.request;
}

// A configuration client may run any command: one holding a control character goes to the
// controller as it stands, where a view client's is refused (RequestsOfAViewLevelClient).
TEST_F(TorvelRequests, AConfigurationClientsCommandWithAControlCharacterReachesTheController) {
    const std::string commandLog = platform::joinPath(kxtest::scratchFolder("kxsim-log"), "commands.log");
    // The emulator is told to write the commands it receives to a file, so the test can see what
    // reached the controller and not just what came back.
    start("localhost|0|2\n", {}, {"--log", commandLog});
    auto c = connect(2);
    auto r = c->request("200|sub1|SHO THIS\tFULL");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->find("Unauthorized CLI command request"), std::string::npos) << *r;
    EXPECT_TRUE(r->ends_with(kEoM)) << *r;
    std::string log;
    ASSERT_TRUE(platform::readFile(commandLog, log));
    // The command arrives in lower case, but its tab is still in place.
    EXPECT_NE(log.find("sho this\tfull"), std::string::npos) << log;
}

// Clients a and b compete for the lock of sub1 at level 2, and c then shows that a plain command
// waits for it too. A waiting request gets no reply until the lock is free, so those are sent with
// send() and read later.
TEST_F(TorvelRequests, ConfigurationLockMakesOtherConnectionsWait) {
    start("localhost|0|2\n");
    auto a = connect(2);
    auto b = connect(2);

    // Releasing a lock that the connection does not hold is answered with a warning.
    EXPECT_EQ(a->request("202|sub1").value_or(""),
              "WARNING: Unable to release lock - localhost: Error during unconfigure on system: sub1 "
              "(VN_TCP: ProcessRequest)" + std::string(kEoM));
    // Success is a bare end mark. The fallback `none` keeps a missing reply from passing for it.
    EXPECT_EQ(a->request("201|sub1").value_or("none"), kEoM);
    EXPECT_EQ(a->request("201|sub1").value_or("none"), kEoM);  // counts once
    // The holder's own commands run under the lock it holds.
    auto own = a->request("200|sub1|sho this");
    ASSERT_TRUE(own);
    EXPECT_NE(own->find("ZG80900183"), std::string::npos);

    ASSERT_TRUE(b->send("201|sub1"));
    EXPECT_FALSE(b->reply(500));
    // One release is enough after two acquisitions by the same connection: b's pending 201 is
    // answered right after it.
    EXPECT_EQ(a->request("202|sub1").value_or("none"), kEoM);
    EXPECT_EQ(b->reply().value_or("none"), kEoM);

    // B now holds it: C's command waits until B disconnects.
    auto c = connect(1);
    ASSERT_TRUE(c->send("200|sub1|sho this"));
    EXPECT_FALSE(c->reply(500));
    // Closing the connection gives up its lock without a 202, and c's waiting command then runs.
    b->close();
    auto r = c->reply();
    ASSERT_TRUE(r);
    EXPECT_NE(r->find("ZG80900183"), std::string::npos) << *r;

    EXPECT_EQ(a->request("250|ALL").value_or("none"), kEoM);
    EXPECT_EQ(a->request("250|sub1").value_or("none"), kEoM);
    auto load = a->request("211|sub1|image.bin:4096");
    ASSERT_TRUE(load);
    EXPECT_EQ(*load, std::string("Begin file transfer") + kEoM);
    // The end mark closes the transfer, here with no file data before it. The reply names the file
    // without the `:4096` that followed it in the request.
    EXPECT_EQ(a->request(kEoM).value_or("none"),
              std::string("Success. Download of codeload file: image.bin to subsystem: sub1.") + kEoM);
    auto identity = a->request("210|sub1");
    ASSERT_TRUE(identity);
    EXPECT_EQ(*identity, std::string("KXR59,V86P,ZG80900183,ZG80900190,") + kEoM);
}

TEST_F(TorvelRequests, AControllerThatIsGoneGetsOneReplyPerRequest) {
    start("localhost|0|2\n");
    auto c = connect(2);
    // A first command that works shows that the later failures come from the emulator's end and
    // not from the setup.
    EXPECT_NE(c->request("200|sub1|sho this").value_or("").find("ZG80900183"), std::string::npos);
    EXPECT_EQ(emulator_->child->stop(SIGKILL), -1);
    // Asked twice, because the failure may show in different ways: as a device that cannot be
    // opened or as another error. `rror` matches both `Error` and `error`.
    for (int i = 0; i < 2; ++i) {
        auto r = c->request("200|sub1|sho this");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->find("ZG80900183"), std::string::npos) << *r;
        EXPECT_TRUE(r->starts_with("WARNING: Unable to open device") || r->find("rror") != std::string::npos)
            << *r;
    }
    // Every request got exactly one reply: the next one answers what was asked.
    EXPECT_EQ(c->request("100||").value_or("none"),
              std::string("TORVEL Agent, Version 2.3.2, Build 85") + kEoM);
}

// The host has two entries, tried in file order. Level 8 is not above the first entry's 9, yet it
// has neither the bit of 1 nor that of 2, so the agent does not refuse but greets again with the
// second entry's level 1. The login then succeeds at 1, which is too low for the configure request
// 201.
TEST_F(TorvelRequests, ALevelWithoutAModifyBitGoesOnToTheHostsNextEntry) {
    start("localhost|0|9\nlocalhost|0|1\n");
    Client c(install_.port);
    auto [configured, challenge] = c.greeting();
    EXPECT_EQ(configured, 9);
    ASSERT_TRUE(c.send("8 " + kxpass::passkeyFromPassword(kVector.password, challenge)));
    // The second greeting brings its own challenge, which goes unused because the login at level 1
    // sends no passkey.
    auto [next, second] = c.greeting();
    EXPECT_EQ(next, 1);
    auto r = c.request("1");
    ASSERT_TRUE(r);
    EXPECT_NE(r->find("Validation successful"), std::string::npos) << *r;
    EXPECT_NE(c.request("201|sub1").value_or("").find("Error validating client configure access"),
              std::string::npos);
}

}  // namespace
