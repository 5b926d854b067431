// Dispatch interfaces: invoking a method or property by its dispatch id with typed arguments,
// the table that implements one for an object (its dispatch map), and the driver a caller
// holds to invoke an object in this process or in another.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ole/variant.h"

namespace platform::ole {

// Results, with the platform's numbers.
using Result = std::int32_t;
enum : Result {
    S_OK = 0,
    E_FAIL = static_cast<Result>(0x80004005),
    E_ACCESSDENIED = static_cast<Result>(0x80070005),
    E_NOINTERFACE = static_cast<Result>(0x80004002),
    DISP_E_MEMBERNOTFOUND = static_cast<Result>(0x80020003),
    DISP_E_TYPEMISMATCH = static_cast<Result>(0x80020005),
    DISP_E_BADPARAMCOUNT = static_cast<Result>(0x8002000E),
    MK_E_UNAVAILABLE = static_cast<Result>(0x800401E3),
    MK_E_INVALIDEXTENSION = static_cast<Result>(0x800401E6),
    STG_E_FILENOTFOUND = static_cast<Result>(0x80030002),
    CO_E_CLASSSTRING = static_cast<Result>(0x800401F3),
    REGDB_E_CLASSNOTREG = static_cast<Result>(0x80040154),
    CO_E_SERVER_EXEC_FAILURE = static_cast<Result>(0x80080005),
    RPC_E_DISCONNECTED = static_cast<Result>(0x80010108),
};
inline bool failed(Result r) { return r < 0; }

// How a member is invoked.
enum : unsigned { kMethod = 0x1, kPropertyGet = 0x2, kPropertyPut = 0x4 };

class Dispatch {
public:
    virtual ~Dispatch() = default;
    // Arguments in the order the member declares them (not the platform's reversed order).
    // A text passed by reference may come back changed.
    virtual Result Invoke(int dispid, unsigned flags, std::vector<Variant>& args, Variant* result) = 0;
};

// The arguments a member's handler gets, already converted to the declared types.
class Args {
public:
    explicit Args(std::vector<Variant>& values) : v_(values) {}
    std::size_t size() const { return v_.size(); }
    std::int32_t num(std::size_t i) const { return v_.at(i).asLong(); }
    const std::string& text(std::size_t i) const { return v_.at(i).text(); }
    // A text passed by reference, to be changed.
    std::string& ref(std::size_t i) const { return *v_.at(i).ref(); }
    const Variant& at(std::size_t i) const { return v_.at(i); }

private:
    std::vector<Variant>& v_;
};

// A dispatch interface made from a table: members by dispatch id, with their argument types.
class DispatchMap : public Dispatch {
public:
    using Handler = std::function<Variant(const Args&)>;
    using Type = Variant::Type;

    DispatchMap& method(int dispid, std::string name, std::vector<Type> params, Handler fn);
    // A property: the getter answers kPropertyGet, the setter (one argument) kPropertyPut.
    DispatchMap& property(int dispid, std::string name, Type type, std::function<Variant()> get,
                          std::function<void(const Variant&)> put);
    // The dispatch id of a member by name (letter case ignored), or -1.
    int idOfName(const std::string& name) const;

    Result Invoke(int dispid, unsigned flags, std::vector<Variant>& args, Variant* result) override;

private:
    struct Member {
        std::string name;
        std::vector<Type> params;
        Handler fn;
        Type propertyType = Type::Empty;
        std::function<Variant()> get;
        std::function<void(const Variant&)> put;
    };
    std::map<int, Member> members_;
};

// What a caller holds: an object's dispatch interface, in this process or a proxy to another.
class DispatchDriver {
public:
    DispatchDriver() = default;
    explicit DispatchDriver(std::shared_ptr<Dispatch> d) : d_(std::move(d)) {}
    void AttachDispatch(std::shared_ptr<Dispatch> d) { d_ = std::move(d); }
    void ReleaseDispatch() { d_.reset(); }
    bool isAttached() const { return d_ != nullptr; }
    Dispatch* dispatch() const { return d_.get(); }

    struct Outcome {
        Result result = E_FAIL;
        Variant value;
        bool ok() const { return !failed(result); }
    };
    Outcome invoke(int dispid, unsigned flags, std::vector<Variant> args);
    Outcome call(int dispid, std::vector<Variant> args) { return invoke(dispid, kMethod, std::move(args)); }
    Outcome get(int dispid) { return invoke(dispid, kPropertyGet, {}); }
    Outcome put(int dispid, Variant value) { return invoke(dispid, kPropertyPut, {std::move(value)}); }

private:
    std::shared_ptr<Dispatch> d_;
};

}  // namespace platform::ole
