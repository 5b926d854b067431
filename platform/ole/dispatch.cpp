/*
 * Looks up a member by dispatch id, checks the flags and argument count, converts the arguments to
 * the declared types and calls the stored function. The method and property calls fill the table
 * that Invoke reads, and DispatchDriver passes a caller's request to whichever object is attached.
 */
#include "platform/ole/dispatch.h"
#include "platform/base/ascii_text.h"

#include <cctype>

namespace platform::ole {

using platform::iequals;

// A dispid used before is replaced, whether it was a method or a property. propertyType stays
// Empty, which is how Invoke tells a method.
DispatchMap& DispatchMap::method(int dispid, std::string name, std::vector<Type> params, Handler fn) {
    Member m;
    m.name = std::move(name);
    m.params = std::move(params);
    m.fn = std::move(fn);
    members_[dispid] = std::move(m);
    return *this;
}

DispatchMap& DispatchMap::property(int dispid, std::string name, Type type, std::function<Variant()> get,
                                   std::function<void(const Variant&)> put) {
    Member m;
    m.name = std::move(name);
    m.propertyType = type;
    m.get = std::move(get);
    m.put = std::move(put);
    members_[dispid] = std::move(m);
    return *this;
}

int DispatchMap::idOfName(const std::string& name) const {
    // Goes in order of id, so of two equal names the lowest id wins.
    for (const auto& [id, m] : members_)
        if (iequals(m.name, name)) return id;
    return -1;
}

Result DispatchMap::Invoke(int dispid, unsigned flags, std::vector<Variant>& args, Variant* result) {
    auto it = members_.find(dispid);
    if (it == members_.end()) return DISP_E_MEMBERNOTFOUND;
    Member& m = it->second;
    if (m.propertyType != Type::Empty) {
        // Put is tested first: flags 0x6 (get and put) store a value.
        if (flags & kPropertyPut) {
            if (!m.put) return DISP_E_MEMBERNOTFOUND;
            if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
            Variant v;
            if (!args[0].convertTo(m.propertyType, v)) return DISP_E_TYPEMISMATCH;
            m.put(v);
            return S_OK;
        }
        if (!(flags & kPropertyGet) || !m.get) return DISP_E_MEMBERNOTFOUND;
        if (!args.empty()) return DISP_E_BADPARAMCOUNT;
        if (result) *result = m.get();
        return S_OK;
    }
    if (!(flags & kMethod)) return DISP_E_MEMBERNOTFOUND;
    if (args.size() != m.params.size()) return DISP_E_BADPARAMCOUNT;
    // Converted copies; a text by reference is handed on as the caller's own.
    std::vector<Variant> converted(args.size());
    // Sized once and never grown, because the converted arguments point into it; the handler's
    // changes to such a temporary do not reach the caller.
    std::vector<std::string> temps(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Type want = m.params[i];
        if (want == Type::TextRef) {
            if (args[i].type() == Type::TextRef && args[i].ref()) {
                converted[i] = args[i];
            } else {
                Variant t;
                if (!args[i].convertTo(Type::Text, t)) return DISP_E_TYPEMISMATCH;
                temps[i] = t.text();
                converted[i] = Variant::byRef(&temps[i]);
            }
        } else if (!args[i].convertTo(want, converted[i])) {
            return DISP_E_TYPEMISMATCH;
        }
    }
    // Reached only when every argument converted, so a mismatch never leaves a handler half run.
    Args a(converted);
    Variant r = m.fn(a);
    if (result) *result = std::move(r);
    return S_OK;
}

DispatchDriver::Outcome DispatchDriver::invoke(int dispid, unsigned flags, std::vector<Variant> args) {
    Outcome o;
    if (!d_) {
        o.result = E_NOINTERFACE;
        return o;
    }
    o.result = d_->Invoke(dispid, flags, args, &o.value);
    return o;
}

}  // namespace platform::ole
