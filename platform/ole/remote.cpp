/*
 * Carries automation calls and verbs between a caller and an object at the other end of a local
 * connection. RemoteDispatch encodes a request, sends it and waits for the reply; serveCalls
 * receives it, runs it on the object through runIncomingCall and sends back a result, a value and
 * the changed texts. Requests start with 'I' for a call or 'V' for a verb, replies with 'R'. The
 * encode and decode functions must agree byte for byte, so a change to one side needs the same
 * change to the other.
 */
#include "platform/ole/remote.h"

#include <cstring>

#include "platform/ole/client_item.h"
#include "platform/ui/message_queue.h"

namespace platform::ole {

namespace {
// Guards the executor below, which may be replaced while calls are being served.
std::mutex g_execM;
CallExecutor& executor() {
    static CallExecutor e;
    return e;
}
// Lets direct calls run one at a time when no executor is set.
std::mutex g_directM;

// Highest byte first, whatever the machine's own order: 0x01020304 becomes the bytes 01 02 03 04.
void putU32(std::string& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}

// Reads a frame from front to back, checking the remaining length before each read. It refers to
// the frame's string and does not copy it, so the frame must outlive the reader. After a false the
// position may already have moved past a length, so the decoders give up on the whole frame.
struct Reader {
    const std::string& s;
    std::size_t at = 0;
    bool u8(std::uint8_t& v) {
        if (at + 1 > s.size()) return false;
        v = static_cast<std::uint8_t>(s[at++]);
        return true;
    }
    bool u32(std::uint32_t& v) {
        if (at + 4 > s.size()) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(s[at++]);
        return true;
    }
    bool bytes(std::string& out) {
        std::uint32_t n;
        if (!u32(n) || at + n > s.size()) return false;
        out.assign(s, at, n);
        at += n;
        return true;
    }
};

void putVariant(std::string& out, const Variant& v) {
    // A number by reference travels as its value; only texts come back changed.
    if (v.type() == Variant::Type::LongRef) {
        putVariant(out, Variant(v.asLong()));
        return;
    }
    // The enum's number itself is the tag byte, so both ends must be built with the same values
    // for Variant::Type.
    out += static_cast<char>(v.type());
    switch (v.type()) {
    case Variant::Type::LongRef: break;
    case Variant::Type::Empty: break;
    case Variant::Type::Long:
    case Variant::Type::Bool: putU32(out, static_cast<std::uint32_t>(v.asLong())); break;
    case Variant::Type::Text:
    case Variant::Type::TextRef:
        putU32(out, static_cast<std::uint32_t>(v.text().size()));
        out += v.text();
        break;
    case Variant::Type::Bytes:
        putU32(out, static_cast<std::uint32_t>(v.bytes().size()));
        out.append(v.bytes().begin(), v.bytes().end());
        break;
    }
}

// A text by reference arrives as its text; refStore keeps the callee's copy (its size fixed
// beforehand so the pointers stay put).
bool getVariant(Reader& r, Variant& v, std::string* refSlot) {
    std::uint8_t t;
    if (!r.u8(t)) return false;
    switch (static_cast<Variant::Type>(t)) {
    case Variant::Type::Empty: v = Variant(); return true;
    case Variant::Type::Long:
    case Variant::Type::Bool: {
        std::uint32_t n;
        if (!r.u32(n)) return false;
        v = static_cast<Variant::Type>(t) == Variant::Type::Bool ? Variant::ofBool(n != 0)
                                                                 : Variant(static_cast<std::int32_t>(n));
        return true;
    }
    case Variant::Type::Text: {
        std::string s;
        if (!r.bytes(s)) return false;
        v = Variant(std::move(s));
        return true;
    }
    case Variant::Type::TextRef: {
        std::string s;
        // Without a slot there is no string to point at, so the value is refused.
        if (!r.bytes(s) || !refSlot) return false;
        *refSlot = std::move(s);
        v = Variant::byRef(refSlot);
        return true;
    }
    case Variant::Type::Bytes: {
        std::string s;
        if (!r.bytes(s)) return false;
        v = Variant::ofBytes(std::vector<std::uint8_t>(s.begin(), s.end()));
        return true;
    }
    // Refused because putVariant sends such a number as a plain Long. A tag outside the enum falls
    // through to the false below.
    case Variant::Type::LongRef: return false;
    }
    return false;
}

// Checked in decodeCall before the vectors are sized, so a frame's count cannot ask for more than
// this. encodeCall does not check it: a call with 65 arguments is sent and then refused by the
// receiver.
constexpr std::uint32_t kMaxArgs = 64;
}  // namespace

bool initialize() {
    setCallExecutor([](const std::function<void()>& fn) { ui::MessageQueue::instance().invoke(fn); });
    return true;
}

void setCallExecutor(CallExecutor e) {
    std::lock_guard lk(g_execM);
    executor() = std::move(e);
}

// An executor must have finished fn before it returns, because serveCalls passes lambdas that
// write to its local variables and reads these right afterwards.
void runIncomingCall(const std::function<void()>& fn) {
    CallExecutor e;
    {
        // Copied under the lock and run outside it, so a long call does not hold up
        // setCallExecutor or other calls.
        std::lock_guard lk(g_execM);
        e = executor();
    }
    if (e) {
        e(fn);
        return;
    }
    // The mutex is not recursive, so fn must not come back to this path on the same thread.
    std::lock_guard lk(g_directM);
    fn();
}

// The frame is 'I', the dispid, the flags, the argument count and the arguments. One text argument
// "ab" makes 1 + 4 + 4 + 4 bytes and then a tag, a length and two characters: 20 in all.
std::string encodeCall(int dispid, unsigned flags, const std::vector<Variant>& args) {
    std::string out = "I";
    putU32(out, static_cast<std::uint32_t>(dispid));
    putU32(out, flags);
    putU32(out, static_cast<std::uint32_t>(args.size()));
    for (const Variant& v : args) putVariant(out, v);
    return out;
}

// Text references in args point into refStore, so it must live as long as args and not be resized.
// On false the outputs may be partly filled.
bool decodeCall(const std::string& frame, int& dispid, unsigned& flags, std::vector<Variant>& args,
                std::vector<std::string>& refStore) {
    Reader r{frame};
    std::uint8_t kind;
    std::uint32_t id, f, n;
    if (!r.u8(kind) || kind != 'I' || !r.u32(id) || !r.u32(f) || !r.u32(n) || n > kMaxArgs) return false;
    dispid = static_cast<int>(id);
    flags = f;
    refStore.assign(n, std::string());
    args.assign(n, Variant());
    for (std::uint32_t i = 0; i < n; ++i)
        if (!getVariant(r, args[i], &refStore[i])) return false;
    // Bytes left over mean that the frame was not understood as it was written, so it is refused.
    return r.at == frame.size();
}

// The texts follow the value in argument order and carry no index; decodeReply matches them to the
// caller's own references by that order.
std::string encodeReply(Result res, const Variant& value, const std::vector<Variant>& args) {
    std::string out = "R";
    putU32(out, static_cast<std::uint32_t>(res));
    putVariant(out, value);
    std::uint32_t refs = 0;
    for (const Variant& v : args) refs += v.type() == Variant::Type::TextRef ? 1 : 0;
    putU32(out, refs);
    for (const Variant& v : args)
        if (v.type() == Variant::Type::TextRef) {
            putU32(out, static_cast<std::uint32_t>(v.text().size()));
            out += v.text();
        }
    return out;
}

bool decodeReply(const std::string& frame, Result& res, Variant& value, std::vector<Variant>& args) {
    Reader r{frame};
    std::uint8_t kind;
    std::uint32_t code, refs;
    if (!r.u8(kind) || kind != 'R' || !r.u32(code)) return false;
    res = static_cast<Result>(code);
    std::string slot;
    // A text reference as the value would point at the local slot and dangle after the return, so
    // it is refused.
    if (!getVariant(r, value, &slot) || value.type() == Variant::Type::TextRef) return false;
    if (!r.u32(refs)) return false;
    // For arguments Long, TextRef, Text, TextRef the reply must hold exactly two texts, which go
    // to the second and the fourth. Texts already written stay changed if a later one cannot be
    // read.
    for (Variant& v : args) {
        if (v.type() != Variant::Type::TextRef) continue;
        if (refs == 0) return false;
        --refs;
        std::string s;
        if (!r.bytes(s)) return false;
        if (v.ref()) *v.ref() = std::move(s);
    }
    return refs == 0 && r.at == frame.size();
}

Result RemoteDispatch::Invoke(int dispid, unsigned flags, std::vector<Variant>& args, Variant* result) {
    // Held from the send to the reply, so that calls from several threads cannot take each other's
    // replies.
    std::lock_guard lk(m_);
    std::string reply;
    if (!conn_->send(encodeCall(dispid, flags, args)) || !conn_->receive(reply)) return RPC_E_DISCONNECTED;
    Result r;
    Variant value;
    // A reply that cannot be decoded is reported like a lost connection; otherwise the object's
    // own result code is returned.
    if (!decodeReply(reply, r, value, args)) return RPC_E_DISCONNECTED;
    if (result) *result = std::move(value);
    return r;
}

Result RemoteDispatch::DoVerb(int verb) {
    std::lock_guard lk(m_);
    std::string frame = "V", reply;
    putU32(frame, static_cast<std::uint32_t>(verb));
    if (!conn_->send(frame) || !conn_->receive(reply)) return RPC_E_DISCONNECTED;
    Result r;
    Variant value;
    // A verb has no arguments, so a reply that brings changed texts is refused.
    std::vector<Variant> none;
    if (!decodeReply(reply, r, value, none)) return RPC_E_DISCONNECTED;
    return r;
}

namespace {
// A verb frame: its verb, or false when the frame is none.
bool decodeVerb(const std::string& frame, int& verb) {
    Reader r{frame};
    std::uint8_t kind;
    std::uint32_t v;
    if (!r.u8(kind) || kind != 'V' || !r.u32(v) || r.at != frame.size()) return false;
    verb = static_cast<int>(v);
    return true;
}
}  // namespace

// Answers each frame with one reply before it receives the next, and ends when a receive or a send
// fails.
void serveCalls(ui::LocalConnection& c, const std::shared_ptr<Dispatch>& object) {
    std::string frame;
    while (c.receive(frame)) {
        if (int verb = 0; decodeVerb(frame, verb)) {
            // Stays the answer when the object is no VerbTarget.
            Result r = OLEOBJ_E_INVALIDVERB;
            try {
                runIncomingCall([&] {
                    if (auto* target = dynamic_cast<VerbTarget*>(object.get())) r = target->DoVerb(verb);
                });
            } catch (...) {
                r = E_FAIL;
            }
            if (!c.send(encodeReply(r, Variant(), {}))) return;
            continue;
        }
        int dispid = 0;
        unsigned flags = 0;
        std::vector<Variant> args;
        // Holds the strings behind the text references in args. The object changes them in place,
        // and encodeReply reads them through args, so they must last until the reply is built.
        std::vector<std::string> refs;
        // The answer to a frame that cannot be decoded; the object is then not called.
        Result r = DISP_E_TYPEMISMATCH;
        Variant value;
        if (decodeCall(frame, dispid, flags, args, refs)) {
            try {
                runIncomingCall([&] { r = object->Invoke(dispid, flags, args, &value); });
            } catch (...) {
                // Whatever ended the call (a program ending inside it ends on its own
                // thread), the caller hears of a failure.
                r = E_FAIL;
            }
        }
        if (!c.send(encodeReply(r, value, args))) return;
    }
}

}  // namespace platform::ole
