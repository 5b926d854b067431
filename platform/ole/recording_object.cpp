/*
 * Invoke stores a copy of each call under m_ and wakes waitForCalls, while calls() and
 * transcript() read from a snapshot, so new calls may arrive meanwhile.
 */
#include "platform/ole/recording_object.h"

#include "platform/base/sync.h"

namespace platform::ole {

std::string RecordingObject::Call::describe() const {
    std::string s = std::to_string(dispid) + "(";
    for (std::size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + args[i].describe();
    return s + ")";
}

Result RecordingObject::Invoke(int dispid, unsigned flags, std::vector<Variant>& args, Variant*) {
    Call c;
    c.dispid = dispid;
    c.flags = flags;
    // A text by reference points at the caller's string, which may change or go away after the
    // call, so its present text is stored instead.
    for (const Variant& a : args) c.args.push_back(a.type() == Variant::Type::TextRef ? Variant(a.text()) : a);
    {
        std::lock_guard lk(m_);
        calls_.push_back(std::move(c));
    }
    cv_.notify_all();
    return S_OK;
}

std::vector<RecordingObject::Call> RecordingObject::calls() const {
    std::lock_guard lk(m_);
    return calls_;
}

std::string RecordingObject::transcript() const {
    std::string r;
    for (const Call& c : calls()) r += c.describe() + "\n";
    return r;
}

bool RecordingObject::waitForCalls(std::size_t n, Millis timeout) {
    std::unique_lock lk(m_);
    return platform::waitOn(cv_, lk, timeout, [&] { return calls_.size() >= n; });
}

}  // namespace platform::ole
