/*
 * Builds, converts, prints and compares a tagged value: type_ decides which storage field counts,
 * and the factories leave the others at their defaults. The two by-reference kinds hold a bare
 * pointer into the caller's storage, so the target must outlive the variant and its copies.
 * convertTo() reads its source through asLong() and text(), which follow that pointer at the time
 * of the call; that is how a reference becomes a plain value.
 */
#include "platform/ole/variant.h"

#include <cerrno>
#include <cstdlib>

namespace platform::ole {

const char* typeName(Variant::Type t) {
    switch (t) {
    case Variant::Type::Empty: return "empty";
    case Variant::Type::Long: return "long";
    case Variant::Type::Bool: return "bool";
    case Variant::Type::Text: return "text";
    case Variant::Type::TextRef: return "text by reference";
    case Variant::Type::Bytes: return "bytes";
    case Variant::Type::LongRef: return "long by reference";
    }
    return "?";
}

Variant Variant::byRef(std::int32_t* number) {
    Variant v;
    v.type_ = Type::LongRef;
    v.nref_ = number;
    return v;
}

Variant Variant::ofBool(bool b) {
    Variant v;
    v.type_ = Type::Bool;
    v.n_ = b ? 1 : 0;
    return v;
}

Variant Variant::byRef(std::string* text) {
    Variant v;
    v.type_ = Type::TextRef;
    v.ref_ = text;
    return v;
}

Variant Variant::ofBytes(std::vector<std::uint8_t> bytes) {
    Variant v;
    v.type_ = Type::Bytes;
    v.bytes_ = std::move(bytes);
    return v;
}

// For a TextRef the result refers to the caller's own string, so it changes when that does. The
// static empty string gives a null TextRef something to refer to.
const std::string& Variant::text() const {
    static const std::string empty;
    if (type_ == Type::TextRef) return ref_ ? *ref_ : empty;
    return s_;
}

// Every false return leaves out untouched. Asking for the type already held copies the variant as
// it is, so a copied reference shares its target.
bool Variant::convertTo(Type t, Variant& out) const {
    if (t == type_) {
        out = *this;
        return true;
    }
    switch (t) {
    case Type::Long:
    case Type::Bool: {
        std::int32_t n;
        if (type_ == Type::Long || type_ == Type::Bool || type_ == Type::LongRef) {
            n = asLong();
        } else if (type_ == Type::Text || type_ == Type::TextRef) {
            const std::string& s = text();
            char* end = nullptr;
            errno = 0;
            const long v = std::strtol(s.c_str(), &end, 10);
            // The empty test is needed because strtol leaves end on the terminator there, as it
            // does after a full parse. "12x" stops at x and fails; where long has 64 bits,
            // "3000000000" parses and is refused by the INT32_MAX bound.
            if (s.empty() || !end || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return false;
            n = static_cast<std::int32_t>(v);
        } else {
            return false;
        }
        out = t == Type::Bool ? ofBool(n != 0) : Variant(n);
        return true;
    }
    case Type::Text:
        // True is held as 1 but written "-1"; converted back to Bool that text gives -1, which is
        // non-zero and so true again.
        if (type_ == Type::Text || type_ == Type::TextRef) out = Variant(text());
        else if (type_ == Type::Long || type_ == Type::LongRef) out = Variant(std::to_string(asLong()));
        else if (type_ == Type::Bool) out = Variant(std::string(n_ ? "-1" : "0"));
        else return false;
        return true;
    default:
        return false;
    }
}

std::string Variant::describe() const {
    switch (type_) {
    case Type::Empty: return "empty";
    case Type::Long: return "long " + std::to_string(n_);
    case Type::Bool: return n_ ? "true" : "false";
    case Type::Text: return "\"" + s_ + "\"";
    case Type::TextRef: return "ref \"" + text() + "\"";
    case Type::Bytes: return "bytes " + std::to_string(bytes_.size());
    case Type::LongRef: return "ref long " + std::to_string(asLong());
    }
    return "?";
}

bool Variant::operator==(const Variant& o) const {
    // A Long 5 and a LongRef to 5 differ by type; two references are equal when their targets'
    // contents are, whatever the addresses.
    if (type_ != o.type_) return false;
    switch (type_) {
    case Type::Empty: return true;
    case Type::Long:
    case Type::Bool: return n_ == o.n_;
    case Type::Text:
    case Type::TextRef: return text() == o.text();
    case Type::Bytes: return bytes_ == o.bytes_;
    case Type::LongRef: return asLong() == o.asLong();
    }
    return false;
}

}  // namespace platform::ole
