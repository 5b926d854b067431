// The texts a window program exchanges with the host agent over one TCP connection: requests
// of "|"-separated fields, replies ended by "<EoM>" and a line feed, the login greeting and
// the client's answer to it.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/agent/agent_protocol.h"

namespace kxwin {

struct AgentMessage {
    static constexpr std::string_view kEndMarker = kxproto::kEndMarker;
    // The agent reads each request with one receive of this size; anything past it would be
    // read as a request of its own.
    static constexpr size_t kMaxRequest = kxproto::kRequestMax;

    enum Code : int {
        kListSubsystems = kxproto::kListSubsystems,
        kStatusWord = kxproto::kStatusWord,
        kCliCommand = kxproto::kCliCommand,
        kObtainLock = kxproto::kObtainLock,
        kReleaseLock = kxproto::kReleaseLock,
    };

    // The room each request's reply starts with; a reply grows past it up to
    // platform::replyBound() and is never cut.
    static constexpr size_t kCommandReplyBuffer = 175000;
    static constexpr size_t kSmallReplyBuffer = 30000;
    static constexpr size_t kPieceBuffer = 1024;

    // The request text "code|subsystem|argument", or nothing when a field could shift the
    // fields or split the request: `why` then says what was refused. The subsystem name may
    // hold no "|", carriage return or line feed; the argument no "|", and line ends only as
    // its final characters (a line end inside it would hand the controller a second
    // command). A request longer than kMaxRequest is refused as well.
    static std::optional<std::string> Request(int code, std::string_view subsystem,
                                              std::string_view argument, std::string* why);

    // Whether a reply is complete: it holds the end marker anywhere, or (the list and login
    // replies) after at least one other character.
    static bool HoldsEndMarker(std::string_view text);
    static bool HoldsEndMarkerAfterText(std::string_view text);

    // The greeting "GENERAL: <level> <challenge>": false when the text is not in that form
    // (a challenge must be above 0).
    static bool ParseGreeting(std::string_view text, int& level, unsigned& challenge);

    // The answer to the greeting: at a level below 2 the level and five blanks; at level 2 the
    // level, a blank, the passkey, a blank and a line feed.
    static std::string LoginAnswer(int level, std::string_view passkey);

    // The entries of a 102 reply ("<count> name,model,product,firmware,device ..."), each as
    // "name,model,product,firmware,device" with empty parts left out. Nothing past the end
    // marker, and never more entries than the text holds.
    static std::vector<std::string> ParseSubsystemList(std::string_view reply);
};

}  // namespace kxwin
