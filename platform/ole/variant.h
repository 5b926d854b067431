// The values that cross a dispatch interface: 32-bit numbers, booleans, texts, texts passed by
// reference (the callee may change them), and byte arrays.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform::ole {

class Variant {
public:
    enum class Type { Empty, Long, Bool, Text, TextRef, Bytes, LongRef };

    Variant() = default;
    Variant(std::int32_t n) : type_(Type::Long), n_(n) {}
    Variant(std::string s) : type_(Type::Text), s_(std::move(s)) {}
    Variant(const char* s) : type_(Type::Text), s_(s ? s : "") {}
    static Variant ofBool(bool b);
    // The callee sees and may change *text; the caller keeps ownership.
    static Variant byRef(std::string* text);
    static Variant ofBytes(std::vector<std::uint8_t> bytes);
    // A number by reference (events of controls in the same process, such as a key code).
    static Variant byRef(std::int32_t* number);

    Type type() const { return type_; }
    bool isEmpty() const { return type_ == Type::Empty; }
    std::int32_t asLong() const { return type_ == Type::LongRef ? (nref_ ? *nref_ : 0) : n_; }
    bool asBool() const { return n_ != 0; }
    // The text of a Text or TextRef value.
    const std::string& text() const;
    std::string* ref() const { return ref_; }
    std::int32_t* numberRef() const { return nref_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

    // The value as another type, as the platform converts: numbers and texts both ways,
    // booleans to numbers, a text by reference to its text. false when it cannot be.
    [[nodiscard]] bool convertTo(Type t, Variant& out) const;
    // "long 5", "text \"x\"", "ref \"x\"", "bytes 12", "empty".
    std::string describe() const;
    bool operator==(const Variant& o) const;

private:
    Type type_ = Type::Empty;
    std::int32_t n_ = 0;
    std::string s_;
    std::string* ref_ = nullptr;
    std::int32_t* nref_ = nullptr;
    std::vector<std::uint8_t> bytes_;
};

const char* typeName(Variant::Type t);

}  // namespace platform::ole
