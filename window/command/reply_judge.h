// The one judge of a controller's reply to a command: answered or not, and whether the answer
// is the controller's refusal. Each caller keeps its own boxes and what it does with a verdict.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kxwin {

enum class ReplyVerdict {
    kAccepted,  // present, not empty and no refusal by the rule
    kNoReply,   // missing or empty: the connection's last error tells why
    kRefused,   // the reply holds the controller's error
};

// What in a present reply counts as the controller's error: any of `words` anywhere (as
// written), and with `controllerForms` the forms the controller writes a refusal in ("Error
// nnnn:" anywhere, or a line that begins with "Error" or "error").
struct ReplyErrorRule {
    std::array<std::string_view, 2> words{};
    bool controllerForms = false;
};

namespace reply_rules {
// The look-up object's check, which the views, pages and dialogs take: the word anywhere.
inline constexpr ReplyErrorRule kErrorWord{{"Error", "error"}, false};
// The composer's answered judgement reads a refusal only in the controller's own forms: its
// commands' replies may hold the word in another sense (a name, a status or counter line)
// and are still answers.
inline constexpr ReplyErrorRule kControllerError{{}, true};
}  // namespace reply_rules

[[nodiscard]] ReplyVerdict JudgeCommandReply(std::string_view reply, const ReplyErrorRule& rule);
[[nodiscard]] ReplyVerdict JudgeCommandReply(const std::optional<std::string>& reply,
                                             const ReplyErrorRule& rule);

}  // namespace kxwin
