// Replies as they come off a line: other line ends, a prompt or none, noise before the reply,
// a reply cut short, and the same reply parsed again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "window/kxr59/kxr59_tables.h"
#include "tests/window/model/model_test_support.h"
#include "window/model/fuzz/fuzz_entries.h"

using namespace kxwin;

namespace {

// Base names of the fixture files for the two scans. scanRewritten() adds ".txt" before comparing.
const std::vector<std::string_view> kScans = {"dual", "single"};

using Rewrite = std::string (*)(std::string_view op, std::string_view text);

// Runs a full scan over the fixtures named `name`, each reply rewritten first.
CSubsystemModel scanRewritten(std::string_view name, Rewrite rewrite) {
    // One parser takes all replies of the scan, so the result is a single model built up in the
    // order that fuzz::operations() lists them.
    CCliReplyParser p{kxwin::kxr59Layouts()};
    for (const auto& op : fuzz::operations()) {
        for (const auto& [file, text] : kxtest::fixturesOf(op.name)) {
            if (file != std::string(name) + ".txt") continue;
            // The rewrite also receives the operation name, so it can treat replies differently.
            // The rewritten text is kept in a local string that lives through the parse call.
            std::string reply = rewrite(op.name, text);
            const std::string_view n = op.name;
            // An operation that matches no branch is skipped without a failure. A newly added
            // operation needs its own branch here, or its reply never reaches the compared model.
            if (n == "sho_this") p.ParseShowController("this", reply);
            else if (n == "sho_other") p.ParseShowController("other", reply);
            else if (n == "release_version") p.ParseReleaseVersion(reply);
            else if (n == "sho_connection") p.ParseShowConnection(reply);
            else if (n == "sho_device") p.ParseShowDevice(reply);
            else if (n == "sho_stor") p.ParseShowStorage(reply);
            else if (n == "sho_unit") p.ParseShowUnit(reply);
            else if (n == "show_remote") p.ParseShowRemote(reply);
            else if (n == "show_association") p.ParseShowAssociation(reply);
        }
    }
    return p.Model();
}

// The unchanged reply, used as the baseline for the other rewrites.
std::string asIs(std::string_view, std::string_view text) { return std::string(text); }

// Without the prompt line that ends the dual replies.
std::string withoutPrompt(std::string_view, std::string_view text) {
    std::string t(text);
    const std::string prompt = "KXR59_TOP>\n";
    // The match includes the line end, so a reply with no such last line comes back unchanged.
    if (t.ends_with(prompt)) t.resize(t.size() - prompt.size());
    return t;
}

// Works on its own copy, so the caller's model keeps its prompts. A controller slot can be empty
// and is tested before use.
CSubsystemModel withoutPrompts(CSubsystemModel m) {
    for (auto& c : m.controllers) {
        if (c) c->Set("Controller_Prompt", "");
    }
    return m;
}

// "Host_Access" keeps a blank for each line-end byte of the reply (saved files hold it as
// read); its hosts are the same whatever the line ends.
CSubsystemModel withAccessWords(CSubsystemModel m) {
    // Rebuilds the field with one blank between words and none at the ends: "A  B " becomes "A B".
    // A CR LF pair leaves two blanks where LF leaves one, so both forms come out equal. The result
    // is collected apart and stored after the loop, because rest views the text being replaced.
    for (CUnitRecord& u : m.units) {
        std::string words;
        std::string_view rest = u.Get("Host_Access");
        while (!rest.empty()) {
            const std::size_t start = rest.find_first_not_of(' ');
            // Nothing but blanks is left, so there is no further word.
            if (start == std::string_view::npos) break;
            rest.remove_prefix(start);
            // The last word has no blank after it. find() then gives npos, and min() turns that
            // into the remaining length.
            const std::size_t end = std::min(rest.find(' '), rest.size());
            words += (words.empty() ? "" : " ") + std::string(rest.substr(0, end));
            rest.remove_prefix(end);
        }
        u.Set("Host_Access", words);
    }
    return m;
}

TEST(ReplyRobustness, CrLfAndLfGiveTheSameModel) {
    for (std::string_view name : kScans) {
        const CSubsystemModel lf = scanRewritten(name, asIs);
        const CSubsystemModel crlf =
            scanRewritten(name, [](std::string_view, std::string_view t) { return kxtest::withCrLf(t); });
        // "Host_Access" is the one field that is normalised. A carriage return left in any other
        // compared field would make the models differ.
        EXPECT_TRUE(withAccessWords(crlf) == withAccessWords(lf))
            << name << "\n" << kxtest::modelText(crlf) << "\n" << kxtest::modelText(lf);
    }
}

TEST(ReplyRobustness, ATrailingPromptChangesOnlyThePromptField) {
    const CSubsystemModel with = scanRewritten("dual", asIs);
    // Makes sure the fixture really carries a prompt. Without one, the comparison with the
    // shortened replies would prove nothing.
    ASSERT_EQ(with.ThisController()->Get("Controller_Prompt"), "KXR59_TOP");
    const CSubsystemModel without = scanRewritten("dual", withoutPrompt);
    EXPECT_EQ(without.ThisController()->Get("Controller_Prompt"), "");
    // Blanking the prompt in the full model removes the one expected difference, so any other
    // field that depends on the prompt line would show up here.
    EXPECT_TRUE(without == withoutPrompts(with)) << kxtest::modelText(without);
    // A prompt that the reply ends on, without a line end.
    const CSubsystemModel bare = scanRewritten("dual", [](std::string_view op, std::string_view t) {
        // The old prompt line is taken off first so that the reply does not end on two prompts.
        // The new one ends in a blank instead of a line end and must still be recognised as
        // "KXR59_TOP".
        return withoutPrompt(op, t) + "KXR59_TOP> ";
    });
    EXPECT_TRUE(bare == with) << kxtest::modelText(bare);
}

TEST(ReplyRobustness, NoiseBeforeTheReplyIsIgnored) {
    for (std::string_view name : kScans) {
        const CSubsystemModel plain = scanRewritten(name, asIs);
        // The noise mixes both line ends, control bytes and bytes above 0x7f. It closes with an
        // empty line, so the reply itself still starts on a line of its own.
        const CSubsystemModel noisy = scanRewritten(name, [](std::string_view, std::string_view t) {
            return "%CLI-I-BANNER, reply follows\r\n\x01\x7f\xfe odd bytes \x80\n\n" + std::string(t);
        });
        EXPECT_TRUE(noisy == plain) << name << "\n" << kxtest::modelText(noisy);
    }
}

TEST(ReplyRobustness, AReplyCutAnywhereParsesSafely) {
    for (const auto& op : fuzz::operations()) {
        for (const auto& [file, text] : kxtest::fixturesOf(op.name)) {
            // The bounds include both ends: cut 0 is an empty reply and cut == size() the complete
            // one.
            for (std::size_t cut = 0; cut <= text.size(); ++cut) {
                // checkReply() answers with an empty string when it finds nothing wrong, otherwise
                // with a text that the failure prints. The assertion is fatal, so the first bad
                // cut ends the test.
                const std::string wrong = fuzz::checkReply(op, std::string_view(text).substr(0, cut));
                ASSERT_EQ(wrong, "") << op.name << "/" << file << " cut at " << cut;
            }
        }
    }
}

// A reply cut at a line end keeps every record that it holds in full.
TEST(ReplyRobustness, AReplyCutShortKeepsTheRecordsItHoldsInFull) {
    // Function pointers let one loop serve four record types, which share the base CFieldRecord
    // but sit in differently typed vectors.
    struct Kind {
        std::string_view op;
        std::size_t (*count)(const CSubsystemModel&);
        const CFieldRecord& (*record)(const CSubsystemModel&, std::size_t);
    };
    // The record lambdas spell out their return type. Left to deduction they would return a record
    // by value and would not convert to the pointer type in Kind.
    const std::vector<Kind> kinds = {
        {"sho_device", [](const CSubsystemModel& m) { return m.devices.size(); },
         [](const CSubsystemModel& m, std::size_t i) -> const CFieldRecord& { return m.devices[i]; }},
        {"sho_unit", [](const CSubsystemModel& m) { return m.units.size(); },
         [](const CSubsystemModel& m, std::size_t i) -> const CFieldRecord& { return m.units[i]; }},
        {"sho_connection", [](const CSubsystemModel& m) { return m.hostConnections.size(); },
         [](const CSubsystemModel& m, std::size_t i) -> const CFieldRecord& { return m.hostConnections[i]; }},
        {"show_remote", [](const CSubsystemModel& m) { return m.remoteCopySets.size(); },
         [](const CSubsystemModel& m, std::size_t i) -> const CFieldRecord& { return m.remoteCopySets[i]; }},
    };
    // Starts from a new parser on each call, so a shortened reply cannot inherit records from a
    // longer one. The controller reply goes in first, and the reply under test is then read into a
    // model that already has this controller.
    auto parse = [](std::string_view op, std::string_view reply) {
        CCliReplyParser p{kxwin::kxr59Layouts()};
        p.ParseShowController("this", kxtest::fixture("sho_this", "dual"));
        if (op == "sho_device") p.ParseShowDevice(reply);
        if (op == "sho_unit") p.ParseShowUnit(reply);
        if (op == "sho_connection") p.ParseShowConnection(reply);
        if (op == "show_remote") p.ParseShowRemote(reply);
        return p.Model();
    };
    for (const Kind& k : kinds) {
        const std::string text = kxtest::fixture(k.op, "dual");
        const CSubsystemModel full = parse(k.op, text);
        // Steps from one line end to the next. Taking cut + 1 characters keeps the line end
        // itself, so no line is split.
        for (std::size_t cut = text.find('\n'); cut != std::string::npos; cut = text.find('\n', cut + 1)) {
            const CSubsystemModel part = parse(k.op, std::string_view(text).substr(0, cut + 1));
            const std::size_t n = k.count(part);
            // Fatal because the loop below uses the same index in both models and must not run
            // past the full one.
            ASSERT_LE(n, k.count(full)) << k.op << " cut at " << cut;
            // A set whose heading was read, but none of its lines, is a fresh record.
            for (std::size_t i = 0; i + 1 < n; ++i) {
                EXPECT_TRUE(k.record(part, i) == k.record(full, i)) << k.op << " record " << i << " cut at " << cut;
            }
        }
        // The whole reply and the whole reply less its prompt give the same records.
        EXPECT_TRUE(parse(k.op, withoutPrompt(k.op, text)) == full) << k.op;
    }
}

TEST(ReplyRobustness, AnIdentityLineCutShortIsReported) {
    const std::string text = kxtest::fixture("sho_this", "dual");
    const std::string identity = "KXR59 ZG03400123 Software V85R-0, Hardware E12";
    const std::size_t start = text.find(identity);
    ASSERT_NE(start, std::string::npos);
    // Grows the visible part of the identity line by one character per round, from nothing to the
    // whole line. The text before it is always complete.
    for (std::size_t len = 0; len <= identity.size(); ++len) {
        // A new parser and a new counter per length, so a warning from one round is not counted in
        // the next.
        CCliReplyParser p{kxwin::kxr59Layouts()};
        int warnings = 0;
        p.SetWarningHandler([&](const std::string& w) {
            EXPECT_EQ(w, "Invalid fields in Controller CLI Info");
            ++warnings;
        });
        const auto& c = p.ParseShowController("this", std::string_view(text).substr(0, start + len));
        // The identity line is the line holding "Hardware"; without the word after it, it
        // does not scan.
        const std::string_view seen = std::string_view(identity).substr(0, len);
        const std::size_t hw = seen.find("Hardware");
        // The 8 is the length of "Hardware". Cut right after that word, the rest is empty; with
        // "Hardware E" it is " E".
        const std::string_view after = hw == std::string_view::npos ? "" : seen.substr(hw + 8);
        const bool isIdentityLine = hw != std::string_view::npos;
        const bool scans = isIdentityLine && after.find_first_not_of(' ') != std::string_view::npos;
        // A line cut before "Hardware" is complete is not taken for the identity line and gives no
        // warning. "Hardware" alone or followed by a blank gives exactly one, and from "Hardware
        // E" on there is none.
        EXPECT_EQ(warnings, isIdentityLine && !scans ? 1 : 0) << seen;
        // substr(1) drops the blank before the word, so the value grows as "E", "E1", "E12". It is
        // evaluated just when a word is there, so it cannot run past the end of an empty rest.
        EXPECT_EQ(c.Get("Controller_Harware"), scans ? after.substr(1) : "") << seen;
        // "59" stands at the start of the line, yet it is not stored until the whole line scans:
        // the fields are filled together or not at all.
        EXPECT_EQ(c.Get("Controller_Family"), scans ? "59" : "") << seen;
    }
}

TEST(ReplyRobustness, ParsingAgainGivesTheSameModel) {
    CCliReplyParser fresh{kxwin::kxr59Layouts()};
    kxtest::scanFixtures(fresh, "dual");
    CCliReplyParser p{kxwin::kxr59Layouts()};
    kxtest::scanFixtures(p, "dual");
    // The single scan in between replaces the dual one with different content. Anything it leaves
    // behind, such as extra records or old field values, would make the last dual scan differ from
    // the fresh parser.
    kxtest::scanFixtures(p, "single");
    kxtest::scanFixtures(p, "dual");
    EXPECT_TRUE(p.Model() == fresh.Model()) << kxtest::modelText(p.Model());
}

TEST(ReplyRobustness, RemarksAboutTheOtherControllerDoNotPileUp) {
    // Three filler lines separate the identity line from two remarks about the other controller,
    // and an ordinary setting follows them.
    const std::string reply =
        "Controller:\n  KXR59 A Firmware V1, Hardware E1\n  x\n  y\n  z\n"
        "  Not configured for dual-redundancy\n  other controller missing\n  SCSI address 7\n";
    CCliReplyParser p{kxwin::kxr59Layouts()};
    p.ParseShowController("this", reply);
    // A copy, so the second parse of the same reply can be compared with the state after the
    // first.
    const CSubsystemModel once = p.Model();
    EXPECT_EQ(once.OtherController()->Get("Controller_Status"), "bad");
    // A single controller keeps the remark; the other record is only marked.
    EXPECT_EQ(once.OtherController()->Get("Controller_String"), "");
    // Of the two remark lines, the stored text is the second.
    EXPECT_EQ(once.ThisController()->Get("Controller_String"), "other controller missing");
    p.ParseShowController("this", reply);
    // Text appended a second time, or a record added again, would break this equality.
    EXPECT_TRUE(p.Model() == once) << kxtest::modelText(p.Model());
    // A fresh reply of the other side replaces the remarks with that side's own record.
    p.ParseShowController("other", reply);
    // This reply has no remark about the other side, so parsing it must leave the other
    // controller's own text and its "good" status as they are.
    p.ParseShowController("this", "Controller:\n  KXR59 A Firmware V1, Hardware E1\n");
    EXPECT_EQ(p.Model().OtherController()->Get("Controller_String"), "other controller missing");
    EXPECT_EQ(p.Model().OtherController()->Get("Controller_Status"), "good");
}

}  // namespace
