// "show remote full" and "show association full". Both cut their reply at line feeds.
#include <optional>
#include <string>

#include "window/model/cli_reply_parser.h"
#include "window/model/line_tools.h"

namespace kxwin {

using namespace lines;

namespace {

// Words are counted from 1. A heading of four words names no user, so "RC_UsedBy" reads "disable";
// with a fifth word, that word is stored.
void remoteHeading(CRemoteCopySetRecord& rc, std::string_view line) {
    Words w = words(line, 5);
    rc.Set("RC_Name", w(1));
    rc.Set("RC_Uses", w(4));
    rc.Set("RC_UsedBy", w.count >= 5 ? w(5) : std::string_view("disable"));
}

}  // namespace

// Counts places where the mark stands, not lines. ParseShowRemote makes one record for each place
// found and then moves to the next record once per heading line.
int CCliReplyParser::CountRemoteCopySets(std::string_view reply) {
    // This must come before the count: a reply saying there are no sets gives 0 even if "remote
    // copy" stands elsewhere in it.
    if (holds(reply, "No REMOTE_")) return 0;
    constexpr std::string_view kMark = "remote copy";
    int n = 0;
    for (std::size_t p = reply.find(kMark); p != std::string_view::npos;
         p = reply.find(kMark, p + kMark.size())) {
        ++n;
    }
    return n;
}

const std::vector<CRemoteCopySetRecord>& CCliReplyParser::ParseShowRemote(std::string_view reply) {
    auto& sets = model_.remoteCopySets;
    sets.clear();
    const int count = CountRemoteCopySets(reply);
    if (count == 0) return sets;
    // The records are all made before any line is read, so the vector does not grow while one of
    // them is being filled.
    sets.assign(static_cast<std::size_t>(count), model_.NewRemoteCopySet());

    LfLineReader reader(reply);
    std::string_view line;
    int index = -1;
    std::optional<std::string_view> heading;  // a heading that ended a run of target lines
    // A held heading is tested first because `reader.next` would otherwise overwrite `line` with
    // the line after it, and that set's heading would be lost.
    while (heading || reader.next(line)) {
        if (heading) {
            line = *heading;
            heading.reset();
        }
        if (holds(line, "remote copy")) {
            ++index;
            if (index < count) remoteHeading(sets[static_cast<std::size_t>(index)], line);
            continue;
        }
        // Lines ahead of the first heading belong to no set; index is still -1 there.
        if (index < 0 || index >= count) continue;
        CRemoteCopySetRecord& rc = sets[static_cast<std::size_t>(index)];
        if (holds(line, "Reported")) {
            rc.Set("RC_Lun_Id", words(line, 4)(4));
        } else if (holds(line, "OPERATION_MODE")) {
            rc.Set("RC_Operation_Mode", words(line, 3)(3));
        } else if (holds(line, "ERROR_MODE")) {
            rc.Set("RC_Error_Mode", words(line, 3)(3));
        } else if (holds(line, "FAILOVER_MODE")) {
            rc.Set("RC_Failover_Mode", words(line, 3)(3));
        } else if (holds(line, "OUTSTANDING_IOS")) {
            rc.Set("RC_Outstanding_IO", words(line, 3)(3));
        } else if (holds(line, "Initiator")) {
            std::string_view w = words(line, 2)(2);
            // Drops the first and last character, so "(AB)" becomes "AB". The size test keeps
            // size() - 2 from wrapping round for a word shorter than two characters.
            rc.Set("RC_Initiator", w.size() >= 2 ? w.substr(1, w.size() - 2) : std::string_view{});
        } else if (holds(line, "No targets")) {
            rc.ClearTargets();
        } else if (holds(line, "Target state:")) {
            // Target lines run to the next heading; a run that ends at the end marker or at
            // the end of the text is read once more as ordinary lines.
            const std::size_t resume = reader.position();
            std::vector<CRemoteCopyTarget> targets;
            std::string_view t;
            while (reader.next(t)) {
                if (holds(t, "remote copy")) {
                    heading = t;
                    break;
                }
                if (holds(t, "<EoM>")) break;
                Words w = words(t, 5);
                // The word count tells target lines from others: only three or five words make a
                // target, with the name first and the state third.
                if (w.count == 3 || w.count == 5) {
                    targets.push_back({{"", std::string(w(1))}, {"", std::string(w(3))}});
                }
            }
            rc.SetTargets(targets);
            // After a heading there is no going back, since the reader has passed it and `heading`
            // carries it on. Otherwise reading resumes just behind the "Target state:" line, so
            // the same line cannot start the run again.
            if (!heading) reader.seek(resume);
        }
    }
    return sets;
}

const std::map<std::string, CAssociationRecord>& CCliReplyParser::ParseShowAssociation(
    std::string_view reply) {
    auto& map = model_.associations;
    map.clear();
    // `filling_` points into the map, so it has to be dropped along with the records that clear()
    // destroys.
    filling_ = nullptr;

    LfLineReader reader(reply);
    std::string_view line;
    std::optional<std::string_view> pending;  // the line that ended a run of member lines
    while (pending || reader.next(line)) {
        if (pending) {
            line = *pending;
            pending.reset();
        }
        // This must precede the "association" test. A bare echo of the command also has three
        // words and would become an association named "show" with the member "full".
        if (holds(line, "show association full")) continue;
        if (holds(line, "No ASSOCIATIONS")) break;
        if (holds(line, "association")) {
            Words w = words(line, 3);
            // A heading with fewer than three words ends the parse; the associations read so far
            // stay.
            if (w.count < 3) break;
            CAssociationRecord rec = model_.NewAssociation();
            rec.Set(keys::kAssocName, w(1));
            rec.AddMember(w(3));
            // A repeated name replaces the earlier record. `filling_` is taken from the map entry
            // because `rec` has been moved from; std::map keeps entries in place on later inserts,
            // so the pointer holds.
            auto [it, inserted] = map.insert_or_assign(std::string(w(1)), std::move(rec));
            filling_ = &it->second;
            std::string_view member;
            // Until "Switches" or the end marker, the first word of each line is a member. The
            // ending line goes back to the outer loop, which still looks for switches in it.
            while (reader.next(member)) {
                if (holds(member, "Switches") || holds(member, "<EoM>")) {
                    pending = member;
                    break;
                }
                filling_->AddMember(words(member, 1)(1));
            }
            continue;
        }
        if (filling_ == nullptr) continue;
        Words w = words(line, 3);
        // "NOFAIL_ALL" contains "FAIL_ALL", so both forms come here and the first word decides.
        // The two branches below work the same way; for "LOG_UNIT = D1" the value is the third
        // word, "D1".
        if (holds(line, "FAIL_ALL")) {
            filling_->Set("Assoc_Fail_All", holds(w(1), "NOFAIL_ALL") ? "disable" : "enable");
        } else if (holds(line, "ORDER_ALL")) {
            filling_->Set("Assoc_Order_All", holds(w(1), "NOORDER") ? "disable" : "enable");
        } else if (holds(line, "LOG_UNIT")) {
            filling_->Set("Assoc_Log", holds(w(1), "NOLOG") ? std::string_view("disable") : w(3));
        }
    }
    return map;
}

}  // namespace kxwin
