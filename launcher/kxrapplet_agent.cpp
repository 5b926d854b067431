#include "launcher/kxrapplet_agent.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/net/net.h"
#include "platform/ui/app.h"
#include "protocol/agent/agent_protocol.h"
#include "window/session/agent_message.h"

namespace kxrapplet {

namespace net = platform::net;

namespace {

constexpr int kReceiveBuffer = 1024;
constexpr int kSendBuffer = 16;
// The access level asked for (view only) and the number that stands where a level 2
// client's passkey would: level 0 never checks it. The launcher ends its login line and each
// request with a blank and the end marker, where the window programs end theirs with nothing.
const std::string kMarkEnd = std::string(" ") + std::string(kxproto::kEndMarker);
const std::string kLoginLine = "0 123" + kMarkEnd;

// A request of the exchange: no subsystem, the end marker for its argument.
std::optional<std::string> request(int code) { return kxwin::AgentMessage::Request(code, {}, kMarkEnd, nullptr); }

constexpr std::array<WindowProgram, 3> kWindowPrograms{{
    {"KXR59", "QuillaneWindow.KXR.3", "SOFTWARE\\Classes\\QuillaneWindow.KXR.3\\protocol\\StdFileEditing\\Server"},
    {"KXR59V85", "QuillaneWindow.KXR59V85.1",
     "SOFTWARE\\Classes\\QuillaneWindow.KXR59V85.1\\protocol\\StdFileEditing\\Server"},
    {"KXR38", "QuillaneWindow.KXR38.1", "SOFTWARE\\Classes\\QuillaneWindow.KXR38.1\\protocol\\StdFileEditing\\Server"},
}};

// One exchange's socket, closed however the exchange ends.
class Connection {
public:
    ~Connection() {
        if (s_ != net::kInvalidSocket) net::closeSocket(s_);
    }
    bool open(const net::IpAddress& address) {
        s_ = net::openSocket(net::SocketKind::stream);
        if (s_ == net::kInvalidSocket || !net::setBufferSizes(s_, kReceiveBuffer, kSendBuffer)) return false;
        const auto service = net::findService("vnagent");
        return service && net::connectSocket(s_, address, service->port);
    }
    // The whole text in one go.
    bool send(const std::string& text) {
        return net::sendAll(s_, text.data(), text.size()) == static_cast<long>(text.size());
    }
    // One reply, read in pieces of at most 255 bytes until it ends in its end marker (a line
    // feed left ahead of it by the previous reply is dropped). False when the agent
    // closed, a read failed, or the reply passed the bound without its end marker.
    bool reply(std::string& text) {
        text.clear();
        for (;;) {
            char piece[kReadPiece];
            const long n = net::receiveSome(s_, piece, sizeof piece);
            if (n <= 0) return false;
            text.append(piece, static_cast<std::size_t>(n));
            const std::size_t first = text.find_first_not_of("\r\n ");
            if (first == std::string::npos) {
                text.clear();
                continue;
            }
            if (first > 0) text.erase(0, first);
            // The marker ends the reply (a text inside it may quote one).
            const std::size_t last = text.find_last_not_of("\r\n");
            const std::size_t marker = kxproto::kEndMarker.size();
            if (last != std::string::npos && last + 1 >= marker &&
                text.compare(last + 1 - marker, marker, kxproto::kEndMarker) == 0) {
                text.resize(last + 1);
                return true;
            }
            if (text.size() > kReplyBound) return false;
        }
    }

private:
    net::Socket s_ = net::kInvalidSocket;
};

std::string cut(std::string field) {
    if (field.size() > kMaxFieldLength) field.resize(kMaxFieldLength);
    return field;
}

}  // namespace

std::vector<SubsystemEntry> ParseSubsystemList(const std::string& reply) {
    std::vector<SubsystemEntry> entries;
    const std::size_t blank = reply.find(' ');
    long count = std::strtol(reply.substr(0, blank).c_str(), nullptr, 10);
    if (count > kMaxSubsystems || count < 0) count = kMaxSubsystems;
    std::size_t at = blank == std::string::npos ? reply.size() : blank + 1;
    // The next field up to `separator` (the rest of the text when it has none); "None" once
    // the text has run out.
    auto next = [&](char separator) {
        if (at >= reply.size()) return std::string("None");
        std::size_t end = reply.find(separator, at);
        if (end == std::string::npos) end = reply.size();
        std::string field = reply.substr(at, end - at);
        at = end + 1;
        return field;
    };
    for (long i = 0; i < count; ++i) {
        SubsystemEntry e;
        e.name = cut(next(','));
        e.type = cut(next(','));
        next(',');
        next(',');
        next(' ');
        entries.push_back(std::move(e));
    }
    return entries;
}

std::string HostToAsk(const std::string& host) {
    if (!host.empty()) return host;
    return net::localHostName().value_or(std::string());
}

std::string GetSubsystemType(const std::string& host, const std::string& subsystem) {
    const std::string name = HostToAsk(host);
    std::optional<net::IpAddress> address;
    int lookUpError = 0;
    if (auto entry = net::lookUpHostByName(name); entry && !entry->addresses.empty())
        address = entry->addresses.front();
    else {
        lookUpError = net::lastSocketError();
        address = net::IpAddress::parse(name);
    }
    if (!address) {
        // The launcher ends without a box; the person who typed the name learns why.
        const std::string why = net::socketErrorText(lookUpError);
        std::fprintf(stderr, "KXRApplet: the host \"%s\" cannot be found%s%s\n", name.c_str(), why.empty() ? "" : ": ",
                     why.c_str());
        platform::ui::endProgram(1);
        return {};
    }

    Connection agent;
    if (!agent.open(*address)) return {};
    std::string text;
    if (!agent.reply(text) || text.find("GENERAL") == std::string::npos) return {};
    if (!agent.send(kLoginLine) || !agent.reply(text)) return {};
    // The last reply is the subsystem list.
    for (int code : {kxproto::kVersion, kxproto::kHostIdentity, kxproto::kListSubsystems}) {
        const auto line = request(code);
        if (!line || !agent.send(*line) || !agent.reply(text)) return {};
    }
    for (const SubsystemEntry& e : ParseSubsystemList(text))
        if (e.name == subsystem) return e.type;
    return {};
}

std::optional<WindowProgram> WindowProgramOf(const std::string& type) {
    for (const WindowProgram& p : kWindowPrograms)
        if (type == p.type) return p;
    return std::nullopt;
}

std::string NotLocatedText(const std::string& host, const std::string& subsystem, const std::string& type) {
    const std::string where = "\"" + subsystem + "\" on " + (host.empty() ? "this host" : host) + ": ";
    return std::string(kNotLocated) + "\n" + where +
           (type.empty() ? "the agent there gave no type for it (no agent answered, or it does not serve the subsystem)"
                         : "its type \"" + type + "\" has no window program");
}

}  // namespace kxrapplet
