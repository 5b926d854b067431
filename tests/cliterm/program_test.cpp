// Quenwick as a user meets it: typed commands reach the emulated KXB37 pair over its serial
// line, a unit's drive letter and the agent, and stand in the transcript by the transport's
// rule; the connection set-up, its cancels and "&New", automation, and the transcript's
// limits.
#include "cliterm/quenwick_firmware.h"
#include "platform/ole/server_document.h"
#include "tests/cliterm/quenwick_program.h"

#include "platform/registry/registry.h"
#include "window/ui/applet_process.h"
#include "window/ui/ids/code_load_ids.h"

namespace {

using kxtest::QuenwickProgram;
namespace ui = platform::ui;

// The last command the pair received, as it reached it.
std::string lastCommand(kxsim::ControllerPair& pair) {
    // "(none)" keeps two cases apart: a pair that received nothing, and one whose last command was
    // empty. An empty command is a real entry, since Enter on an empty line sends one.
    const auto all = kxtest::commandTexts(pair);
    return all.empty() ? std::string("(none)") : all.back();
}

TEST_F(QuenwickProgram, SerialCommandsStandInTheTranscriptAsTheLineGivesThem) {
    startSerial();
    EXPECT_EQ(qframe()->text(), "Quenwick for COM1, Serial Connection");
    EXPECT_TRUE(qframe()->isVisible());
    // Connecting scans nothing.
    EXPECT_TRUE(kxtest::commandTexts(*pair).empty());
    EXPECT_EQ(qframe()->m_session->GetModel().controllerCount, 0);

    enter("sho this");
    // The whole list is compared, so a stray extra command sent before or after the typed one
    // would fail here too.
    EXPECT_EQ(kxtest::commandTexts(*pair), (std::vector<std::string>{"sho this"}));
    const std::string transcript = view()->TranscriptText();
    // The controller echoes the command; the transcript holds what the line gave, no more.
    EXPECT_EQ(transcript.rfind("sho this", 0), 0u) << transcript;
    // The search starts at 1 to pass over the copy already found at 0. A second copy would mean
    // that the program had added the command itself on top of the controller's echo.
    EXPECT_EQ(transcript.find("sho this", 1), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("ZG71200012"), std::string::npos) << transcript;
    // TranscriptText() is the text the view holds and transcriptShown() is what its control
    // displays; the two have to agree after a command.
    EXPECT_EQ(transcriptShown(), transcript);
    EXPECT_EQ(commandLine(), "");

    // An empty line is a lone carriage return to the controller.
    const auto before = pair->commands().size();
    // The count is taken first because "sho this" is already recorded. One more entry whose text
    // is empty shows that exactly one command went out for the empty line.
    enter("");
    EXPECT_EQ(pair->commands().size(), before + 1);
    EXPECT_EQ(lastCommand(*pair), "");
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
}

TEST_F(QuenwickProgram, ADriveLetterCommandStandsWithItsReply) {
    startDrive();
    EXPECT_EQ(drive, "C:");
    // rfind with position 0 matches only at the start, so this is a prefix test: the caption must
    // open with the drive, and whatever follows the three spaces is left open.
    EXPECT_EQ(qframe()->text().rfind("Quenwick for C:, C:   ", 0), 0u) << qframe()->text();
    enter("sho this");
    EXPECT_EQ(kxtest::commandTexts(*pair), (std::vector<std::string>{"sho this"}));
    const std::string transcript = view()->TranscriptText();
    ASSERT_EQ(transcript.rfind("sho this\r\n", 0), 0u) << transcript;
    EXPECT_NE(transcript.find("ZG71200012"), std::string::npos) << transcript;
}

TEST_F(QuenwickProgram, AnAgentReplyStandsWithoutItsEndMarker) {
    startNetwork();
    EXPECT_EQ(qframe()->text(), "Quenwick for localhost, lab");
    agent.onCommand = [](const std::string&, const std::string& command) {
        // The std::string is spelled out because both returns of the lambda must deduce the same
        // type; a bare literal here would not compile beside the string built below.
        if (command == "sho zz") return std::string("WARNING: unknown unit ZZ\r\n");
        return "reply of " + command + "\r\n";
    };
    enter("sho this");
    enter("");
    enter("sho zz");
    // Each entry is the request number, the subsystem and the command, parted by "|". The empty
    // line still makes a request, with nothing in its last field.
    EXPECT_EQ(sent(), (std::vector<std::string>{"200|lab|sho this", "200|lab|", "200|lab|sho zz"}));
    // The agent gives no echo, so each block is the typed command, a line end and then the reply.
    // The empty command therefore leaves a lone line end before "reply of ". The handler's warning
    // ends in one line end but stands here with two, unlike the ordinary replies.
    EXPECT_EQ(view()->TranscriptText(),
              "sho this\r\nreply of sho this\r\n"
              "\r\nreply of \r\n"
              "sho zz\r\nWARNING: unknown unit ZZ\r\n\r\n");
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
}

// A typed line end, or a "|" to the agent, would change what the controller runs: the
// command is refused unsent with the reason in the transcript.
TEST_F(QuenwickProgram, ACommandThatCannotTravelWholeIsRefusedUnsent) {
    startNetwork();
    // The first command is stopped by its "|", which parts the fields of a request such as
    // "200|lab|sho this"; the second is stopped by its bare carriage return.
    for (const char* command : {"sho this|sho other", "sho this\rsho other"}) enter(command);
    EXPECT_TRUE(sent().empty());
    // The refused text stands exactly as typed, with the carriage return inside it, followed by a
    // line end and the reason. Both refusals are kept, in the order they were typed.
    EXPECT_EQ(view()->TranscriptText(),
              "sho this|sho other\r\nCommand not sent: the agent takes no \"|\" in a command\r\n"
              "sho this\rsho other\r\nCommand not sent: it holds a carriage return or line feed\r\n");
}

TEST_F(QuenwickProgram, ATypedLineEndIsRefusedOnTheSerialLineToo) {
    startSerial();
    // This one holds a line feed where the agent's test has a carriage return. If it went out, the
    // controller could take "restart this" as a second command.
    enter("sho this\nrestart this");
    EXPECT_TRUE(kxtest::commandTexts(*pair).empty());
    // Nothing reached the line, so there is no echo from the controller; the command text seen
    // here was put in by the program.
    EXPECT_EQ(view()->TranscriptText(),
              "sho this\nrestart this\r\nCommand not sent: it holds a carriage return or line feed\r\n");
}

// A line that gives nothing leaves the connection's bare error: the box, and the command
// line keeps its text.
TEST_F(QuenwickProgram, ASilentLineShowsTheCommunicationLossBox) {
    startSerial();
    // The line is swapped only after startSerial(), so the connection is already set up and the
    // typed command is the first thing to meet silence. The old line is detached before the new
    // one is attached because both use the name COM1.
    serial->stop();
    platform::detachVirtualSerialLine("COM1");
    auto silent = platform::VirtualSerialLine::create();
    ASSERT_TRUE(platform::attachVirtualSerialLine("COM1", silent));
    // The answer to the box is scripted before the command, because the box comes up while enter()
    // is still running.
    user.box(ui::IDOK, "Error - Possible communication loss with subsystem.");
    enter("sho this");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].title, "Applet");
    EXPECT_EQ(commandLine(), "sho this");
    EXPECT_EQ(transcriptShown(), "");
}

TEST_F(QuenwickProgram, TheTranscriptKeepsItsLast65536Characters) {
    startNetwork();
    // One command adds 3 characters for its own line, then 1 + 40,000 + 2 for the reply, 40,006 in
    // all. Two commands make 80,012, so the first 14,476 characters must go to leave 65,536.
    const std::string big(40000, 'x');
    agent.onCommand = [&](const std::string&, const std::string& command) { return command + big + "\r\n"; };
    enter("a");
    enter("b");
    const std::string& transcript = view()->TranscriptText();
    ASSERT_EQ(transcript.size(), 65536u);
    EXPECT_EQ(transcript.substr(transcript.size() - 6), "xxxx\r\n");
    // The second command's block is kept whole: "b\r\nb" is 4 characters, the x's are 40,000 and
    // the last line end is 2. It therefore starts 40,006 before the end, at 25,530, and what was
    // cut came from the first command's text.
    EXPECT_EQ(transcript.find("b\r\nb"), transcript.size() - big.size() - 6);
    EXPECT_EQ(transcriptShown(), transcript);
    ASSERT_TRUE(qframe()->userCommand(quenwick::ID_CLEAR_SCREEN));
    EXPECT_EQ(view()->TranscriptText(), "");
    EXPECT_EQ(transcriptShown(), "");
}

TEST_F(QuenwickProgram, TheViewPlacesItsTwoControls) {
    startSerial();
    view()->Layout(300, 200);
    const auto* line = view()->item(quenwick::applet_form_ids::IDC_COMMAND);
    const auto* transcript = view()->item(quenwick::applet_form_ids::IDC_TRANSCRIPT);
    // With a client area of 300 by 200, the command line spans 10 to 30 from the top and the
    // transcript starts right at 30. The transcript ends at 190, which leaves 10 below it, and
    // both controls are 280 wide, 20 less than the area.
    EXPECT_EQ(line->rect(), ui::Rect::xywh(7, 10, 280, 20));
    EXPECT_EQ(transcript->rect(), ui::Rect::xywh(7, 30, 280, 160));
}

// ---- set-up, cancels, "&New" ----

TEST_F(QuenwickProgram, CancelAtTheStartEndsBeforeAWindowShows) {
    // The expectation also pins the choice that the dialog opens with: network is checked before
    // the user touches anything.
    user.dialog(kxwin::IDD_CONNECTION_SELECTION)
        .expect(kxwin::connection_selection_ids::IDC_NETWORK, "checked")
        .cancel();
    start({});
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(boxes().empty());
    // Either state will do: no frame was made, or one was made and never shown.
    EXPECT_TRUE(frame() == nullptr || !frame()->isVisible());
}

TEST_F(QuenwickProgram, NewCancelledKeepsTheConnectionAndTranscript) {
    startNetwork();
    enter("sho this");
    const std::string transcript = view()->TranscriptText();
    // The address is kept to compare identity later. Equal names alone would not tell the kept
    // session from a new one to the same subsystem.
    kxwin::CSubsystemSession* session = qframe()->m_session.get();
    // Scripted dialogs are answered in the order given. The first New is cancelled at the
    // selection; the second gets past it and is cancelled in Connect Network.
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).cancel();
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK).cancel();
    ASSERT_TRUE(qframe()->userCommand(ui::ID_FILE_NEW));
    ASSERT_TRUE(qframe()->userCommand(ui::ID_FILE_NEW));
    EXPECT_EQ(qframe()->m_session.get(), session);
    EXPECT_EQ(qframe()->text(), "Quenwick for localhost, lab");
    EXPECT_TRUE(qframe()->isVisible());
    EXPECT_EQ(view()->TranscriptText(), transcript);
    // The kept connection still types to the agent, by its own rule.
    enter("sho other");
    EXPECT_EQ(sent().back(), "200|lab|sho other");
    // rfind without a position gives the last match. Its index equals the old transcript's length,
    // so the new command was appended directly behind the old text and nothing was lost or put
    // between.
    EXPECT_EQ(view()->TranscriptText().rfind("sho other\r\n"), transcript.size());
    EXPECT_TRUE(user.done()) << user.pending();
}

TEST_F(QuenwickProgram, NewConnectsAfreshAndClearsTheTranscript) {
    startNetwork();
    enter("sho this");
    // COM1 has to exist before New is chosen, as startNetwork() sets up only the agent's side.
    attachSerial();
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).check(kxwin::connection_selection_ids::IDC_SERIAL).ok();
    user.dialog(quenwick::IDD_CONNECT_SERIAL).select(kxwin::connect_serial_ids::IDC_BAUD, "19200").ok();
    ASSERT_TRUE(qframe()->userCommand(ui::ID_FILE_NEW));
    EXPECT_EQ(qframe()->text(), "Quenwick for COM1, Serial Connection");
    EXPECT_EQ(qframe()->m_session->GetType(), kxwin::ConnectionType::Serial);
    // The rate picked in the dialog has to reach the new session.
    EXPECT_EQ(qframe()->m_session->GetBaudRate(), 19200);
    EXPECT_EQ(view()->TranscriptText(), "");
    EXPECT_EQ(transcriptShown(), "");
}

TEST_F(QuenwickProgram, CancelInConnectSerialEndsTheProgramEvenWithAConnection) {
    startNetwork();
    enter("sho this");
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).check(kxwin::connection_selection_ids::IDC_SERIAL).ok();
    user.dialog(quenwick::IDD_CONNECT_SERIAL).cancel();
    // Unlike a cancel in Connect Network, which keeps the old connection, this one exits from
    // inside the command. exitCodeOf() takes that exit and gives its code, so the test itself goes
    // on.
    EXPECT_EQ(kxtest::exitCodeOf([&] { EXPECT_TRUE(qframe()->userCommand(ui::ID_FILE_NEW)); }), 0);
}

// Detect lists every subsystem the agent names, whatever its model; a host without an
// agent list gives the names request's error.
TEST_F(QuenwickProgram, DetectOffersEverySubsystem) {
    agent.subsystems = {{"lab"}, {"far"}};
    agent.subsystems[0].model = "KXB37";
    agent.subsystems[1].model = "KXM";
    startAgent();
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .then([](ui::Dialog& d) {
            ui::ComboBox& names = d.combo(kxwin::connect_network_ids::IDC_SUBSYSTEM);
            // ASSERT_EQ returns from this lambda only, not from the test. It keeps the two
            // itemText() calls below from reading entries that are not there.
            ASSERT_EQ(names.count(), 2);
            EXPECT_EQ(names.itemText(0).rfind("lab,KXB37", 0), 0u) << names.itemText(0);
            EXPECT_EQ(names.itemText(1).rfind("far,KXM", 0), 0u) << names.itemText(1);
        })
        .pick(kxwin::connect_network_ids::IDC_SUBSYSTEM, 1)
        .ok();
    ASSERT_TRUE(start({})) << ui::Transcript::text();
    EXPECT_EQ(qframe()->text(), "Quenwick for localhost, far");
    // The list entry reads "far,KXM" and more, but the session is named by the part before the
    // first comma.
    EXPECT_EQ(qframe()->m_session->GetSubsystemName(), "far");
}

// ---- automation ----

TEST_F(QuenwickProgram, AutomationConnectsBeforeTheCallReturns) {
    startAgent();
    kxwin::CAppletDoc* doc = openForAutomation();
    ASSERT_NE(doc, nullptr);
    // The subsystem argument is cut at its first comma, so "lab,KXB37,x" connects to "lab". The
    // title given here replaces the caption the program would build from host and subsystem.
    EXPECT_TRUE(doc->SetupCommunications(2, "localhost", "lab,KXB37,x", "Manager's title", "", "9600", 0, 0, 0, 2));
    // Nothing pumped: the connection is there already, logged in at view level, no scan.
    ASSERT_NE(qframe()->m_session, nullptr);
    EXPECT_EQ(qframe()->m_session->GetAccessLevel(), 1);
    EXPECT_EQ(qframe()->m_session->GetSubsystemName(), "lab");
    EXPECT_EQ(qframe()->text(), "Manager's title");
    EXPECT_TRUE(qframe()->isVisible());
    EXPECT_TRUE(kxtest::commandTexts(*pair).empty());
    // The count is taken after the connection's own requests. SetViewStatus() must accept both
    // strings and, even once the waiting messages are pumped, cause no further request.
    const auto requests = agent.requests().size();
    EXPECT_TRUE(doc->SetViewStatus("10000002000"));
    EXPECT_TRUE(doc->SetViewStatus(""));
    pump();
    EXPECT_EQ(agent.requests().size(), requests);
    EXPECT_TRUE(kxtest::commandTexts(*pair).empty());
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
}

TEST_F(QuenwickProgram, AutomationWithTypeMinusOneAsksFirst) {
    attachSerial();
    kxwin::CAppletDoc* doc = openForAutomation();
    ASSERT_NE(doc, nullptr);
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).check(kxwin::connection_selection_ids::IDC_SERIAL).ok();
    user.dialog(quenwick::IDD_CONNECT_SERIAL).ok();
    // A first argument of -1 leaves the choice to the dialogs, while 2 goes to the agent and 0 to
    // the serial line in the neighbouring tests. The dialogs are scripted beforehand because they
    // are answered within this call. The caller's title still wins over the one for COM1.
    EXPECT_TRUE(doc->SetupCommunications(-1, "", "", "Manager's title", "", "", 0, 0, 0, 0));
    EXPECT_TRUE(user.done()) << user.pending();
    ASSERT_NE(qframe()->m_session, nullptr);
    EXPECT_EQ(qframe()->m_session->GetConnectionName(), "COM1");
    EXPECT_EQ(qframe()->text(), "Manager's title");
}

// Active in place, command 32803 runs the firmware update over the main frame's connection,
// and nothing while there is none.
TEST_F(QuenwickProgram, InPlaceTheFirmwareUpdateRunsOverTheConnection) {
    attachSerial();
    kxwin::CAppletDoc* doc = openForAutomation();
    ASSERT_NE(doc, nullptr);
    platform::ole::EmbeddingSite site(*doc);
    ui::FrameWindow container;
    container.setText("Manager");
    ui::InPlaceFrame* inPlace = site.activateInPlace(container);
    // The cast shows that the document supplied the terminal's own kind of in-place frame.
    ASSERT_NE(dynamic_cast<quenwick::CInPlaceFrame*>(inPlace), nullptr);
    // The command counts as handled even with no connection, so its result says nothing about an
    // update; the empty list of dialogs below is the proof that none was opened.
    ASSERT_TRUE(inPlace->userCommand(quenwick::ID_UPDATE_FIRMWARE));
    EXPECT_TRUE(ui::Transcript::of(ui::EffectKind::Dialog).empty()) << ui::Transcript::text();

    EXPECT_TRUE(doc->SetupCommunications(0, "COM1", "", "Manager's title", "", "9600", 0, 0, 0, 0));
    ASSERT_NE(qframe()->m_session, nullptr);
    // The controller's serial number in the dialog shows that the command now works with the pair
    // behind COM1.
    user.dialog(quenwick::IDD_CODE_LOAD).expect(kxwin::code_load_ids::IDC_THIS_SERIAL, "ZG71200012").cancel();
    ASSERT_TRUE(inPlace->userCommand(quenwick::ID_UPDATE_FIRMWARE));
    EXPECT_TRUE(user.done()) << user.pending();
    // Locals are destroyed in reverse order, container before site, so the in-place state is ended
    // while both still exist.
    site.deactivate();
}

// Help, and F1 in Connection Selection and Connect Network, open the terminal's own help
// file in the install folder with the contents; F1 in a dialog gives it the help window.
TEST_F(QuenwickProgram, HelpAndF1InTheConnectionDialogsOpenTheTerminalsContents) {
    startAgent();
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).help().ok();
    user.dialog(kxwin::IDD_CONNECT_NETWORK)
        .help()
        .set(kxwin::connect_network_ids::IDC_HOST, "localhost")
        .click(kxwin::connect_network_ids::IDC_DETECT)
        .ok();
    ASSERT_TRUE(start({})) << ui::Transcript::text();
    ASSERT_TRUE(qframe()->userCommand(ui::ID_HELP_FINDER));
    ASSERT_TRUE(qframe()->userKey("F1"));
    const auto helps = ui::Transcript::of(ui::EffectKind::Help);
    ASSERT_EQ(helps.size(), 4u) << ui::Transcript::text();
    // One entry for each help in the order they were asked for: F1 in the two dialogs, then the
    // Help command and F1 in the frame. A 0 marks the frame, which is recognised by its caption
    // instead of a dialog id.
    const std::vector<int> owners = {kxwin::IDD_CONNECTION_SELECTION, kxwin::IDD_CONNECT_NETWORK, 0, 0};
    for (std::size_t i = 0; i < helps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(helps[i].file, installFolder + "/brcli.hlp");
        EXPECT_EQ(helps[i].a, static_cast<int>(ui::HELP_FINDER));
        if (owners[i]) EXPECT_EQ(helps[i].ownerId, owners[i]);
        else EXPECT_EQ(helps[i].owner, qframe()->text());
    }
    EXPECT_TRUE(boxes().empty()) << ui::Transcript::text();
}

// Without the server key the dialog owns the registry box (stop icon), and the bare name
// opens.
TEST_F(QuenwickProgram, F1WithoutTheServerKeyShowsTheBoxOverTheDialog) {
    kxwin::CAppletDoc* doc = openForAutomation();
    ASSERT_NE(doc, nullptr);
    platform::registry::Key root;
    ASSERT_EQ(platform::registry::Key::open(platform::registry::Root::classesRoot, "", root), 0);
    // The key is removed only after the program has been opened, so just the help lookup meets its
    // absence. 0 is success; if the delete failed, the box expected below would have no cause to
    // appear.
    ASSERT_EQ(root.deleteSubkeyTree("QuillaneWindow.CLI.2"), 0);
    user.dialog(kxwin::IDD_CONNECTION_SELECTION).help().cancel();
    user.box(ui::IDOK, "Registry does not contain key: \n\nHKEY_CLASSES_ROOT\\QuillaneWindow.CLI.2\\protocol\\"
                       "StdFileEditing\\server.");
    // Clearing here makes the last box and the count of one help belong to the call below alone.
    ui::Transcript::clear();
    // The cancel may end the program, so the call runs inside exitCodeOf(); neither the exit code
    // nor the call's result is checked here.
    kxtest::exitCodeOf([&] { static_cast<void>(doc->SetupCommunications(-1, "", "", "", "", "", 0, 0, 0, 0)); });
    EXPECT_TRUE(user.done()) << user.pending();
    const auto box = ui::Transcript::lastBox();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->title, "Registry Error");
    EXPECT_EQ(box->style, ui::MB_OK | ui::MB_ICONERROR);
    EXPECT_EQ(box->ownerId, kxwin::IDD_CONNECTION_SELECTION);
    const auto helps = ui::Transcript::of(ui::EffectKind::Help);
    ASSERT_EQ(helps.size(), 1u);
    // With the key present the path is the install folder plus "/brcli.hlp". Without it the folder
    // part is empty and only the slash and the name remain, yet help is still opened after the
    // box.
    EXPECT_EQ(helps[0].file, "/brcli.hlp");
    EXPECT_EQ(helps[0].ownerId, kxwin::IDD_CONNECTION_SELECTION);
}

}  // namespace
