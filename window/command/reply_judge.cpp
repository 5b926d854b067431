/*
 * Sorts a reply into missing, refused or accepted. Emptiness is tested first, then the rule's
 * words, then the controller's own error forms, and the first hit decides.
 */
#include "window/command/reply_judge.h"

namespace kxwin {

namespace {

bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

bool holdsControllerError(std::string_view reply) {
    for (std::size_t at = 0; (at = reply.find("rror", at)) != std::string_view::npos; ++at) {
        if (at == 0 || (reply[at - 1] != 'E' && reply[at - 1] != 'e')) continue;
        std::size_t i = at + 4;
        while (i < reply.size() && reply[i] == ' ') ++i;
        std::size_t digits = i;
        while (digits < reply.size() && isDigitChar(reply[digits])) ++digits;
        // "Error 12: x" counts wherever it stands, since its digits end at a colon; "error 12
        // found" has to pass the line test below.
        if (digits > i && digits < reply.size() && reply[digits] == ':') return true;
        // Only spaces or tabs may stand before the word on its line: "  Error" counts, "Media
        // error" does not.
        std::size_t lineStart = at - 1;
        while (lineStart > 0 && reply[lineStart - 1] != '\n' && reply[lineStart - 1] != '\r') --lineStart;
        bool onlyBlanks = true;
        for (std::size_t k = lineStart; k < at - 1; ++k)
            if (reply[k] != ' ' && reply[k] != '\t') onlyBlanks = false;
        if (onlyBlanks) return true;
    }
    return false;
}

}  // namespace

ReplyVerdict JudgeCommandReply(std::string_view reply, const ReplyErrorRule& rule) {
    if (reply.empty()) return ReplyVerdict::kNoReply;
    // An unfilled slot has to be skipped, since an empty word is found at position 0 of any reply
    // and would refuse it.
    for (std::string_view word : rule.words)
        if (!word.empty() && reply.find(word) != std::string_view::npos) return ReplyVerdict::kRefused;
    if (rule.controllerForms && holdsControllerError(reply)) return ReplyVerdict::kRefused;
    return ReplyVerdict::kAccepted;
}

ReplyVerdict JudgeCommandReply(const std::optional<std::string>& reply, const ReplyErrorRule& rule) {
    return reply ? JudgeCommandReply(std::string_view(*reply), rule) : ReplyVerdict::kNoReply;
}

}  // namespace kxwin
