/*
 * Builds a description of a Fibre Channel loop or fabric, either from statement-per-line text or
 * as a fixed pair of targets. The file reader loads the whole text and hands it to the parser,
 * which starts from the struct defaults, applies the statements in order and gives up at the first
 * one it cannot take. Numbers pass through two helpers that answer nullopt instead of throwing.
 * Failure travels as nullopt plus a message in the caller's error string, which a successful parse
 * leaves untouched.
 */
#include "sim/fcadapter/fc_world.h"

#include <fstream>
#include <sstream>

namespace fcsim {

namespace {

// Eighteen characters are "0x" plus sixteen digits, the longest form a 64-bit value needs. Without
// the prefix, seventeen significant digits overflow, stoull throws, and the catch turns that into
// nullopt, as it does for text with no digits.
std::optional<std::uint64_t> hexNumber(const std::string& s, std::uint64_t max) {
    if (s.empty() || s.size() > 18) return std::nullopt;
    std::size_t used = 0;
    try {
        const unsigned long long v = std::stoull(s, &used, 16);
        // stoull stops quietly at the first character that is not hexadecimal: "E8zz" yields 0xE8
        // with two of four characters used, so the length comparison is what refuses it.
        if (used != s.size() || v > max) return std::nullopt;
        return v;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::uint64_t> decimalNumber(const std::string& s, std::uint64_t max) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 9)
        return std::nullopt;
    const std::uint64_t v = std::stoull(s);
    return v <= max ? std::optional(v) : std::nullopt;
}

}  // namespace

FcWorld defaultWorld() {
    FcWorld w;
    FcRemotePort a;
    a.address = 0xE8;
    a.portName = 0x21000020370A0001ull;
    a.nodeName = 0x20000020370A0001ull;
    // Copied before flatLuns is set, so b keeps the default false; one line later, both targets
    // would be flat.
    FcRemotePort b = a;
    a.flatLuns = true;  // the first target answers REPORT LUNS in flat addressing, the second not
    b.address = 0xE4;
    b.portName = 0x21000020370A0002ull;
    b.nodeName = 0x20000020370A0002ull;
    w.ports = {a, b};
    return w;
}

std::optional<FcWorld> parseWorld(const std::string& text, std::string& error) {
    FcWorld w;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    const auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(number) + ": " + what;
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> t;
        for (std::string s; words >> s;) t.push_back(s);
        if (t.empty()) continue;
        // The word count and allowed values belong to the condition, so "topology ring" falls
        // through to the final "cannot read" error.
        if (t[0] == "topology" && t.size() == 2 && (t[1] == "loop" || t[1] == "fabric")) {
            w.fabric = t[1] == "fabric";
        } else if (t[0] == "own-address" && t.size() == 2) {
            auto v = hexNumber(t[1], 0xFFFFFF);
            if (!v || *v == 0) return fail("own-address needs a hexadecimal address");
            w.ownAddress = static_cast<std::uint32_t>(*v);
        } else if (t[0] == "loop-map" && t.size() == 2 && (t[1] == "listed" || t[1] == "empty")) {
            w.loopMapListed = t[1] == "listed";
        } else if (t[0] == "gid-reject" && t.size() == 3) {
            auto r = hexNumber(t[1], 0xFF), e = hexNumber(t[2], 0xFF);
            if (!r || !e) return fail("gid-reject needs a reason and an explanation");
            w.gidReject = {{static_cast<std::uint8_t>(*r), static_cast<std::uint8_t>(*e)}};
        } else if (t[0] == "port" && t.size() >= 2) {
            auto address = hexNumber(t[1], 0xFFFFFF);
            if (!address || *address == 0) return fail("port needs a hexadecimal address");
            FcRemotePort p;
            p.address = static_cast<std::uint32_t>(*address);
            p.portName = 0x2100000000000000ull | p.address;
            p.nodeName = 0x2000000000000000ull | p.address;
            std::uint32_t luns = 1, blocks = 2048;
            // Switches use one word; other fields take the next word through ++i. In "port E4 luns
            // 2 initiator", "2" is consumed with "luns" and the loop resumes at "initiator".
            for (std::size_t i = 2; i < t.size(); ++i) {
                const std::string& k = t[i];
                if (k == "initiator") {
                    p.target = false;
                    continue;
                }
                if (k == "flat-luns") {
                    p.flatLuns = true;
                    continue;
                }
                if (i + 1 >= t.size()) return fail(k + " needs a value");
                const std::string& v = t[++i];
                if (k == "wwpn" || k == "wwnn") {
                    auto n = hexNumber(v, ~0ull);
                    if (!n) return fail(k + " needs a hexadecimal name");
                    (k == "wwpn" ? p.portName : p.nodeName) = *n;
                } else if (k == "luns") {
                    auto n = decimalNumber(v, 255);
                    if (!n || *n == 0) return fail("luns is 1 to 255");
                    luns = static_cast<std::uint32_t>(*n);
                } else if (k == "blocks") {
                    auto n = decimalNumber(v, 1u << 21);
                    if (!n || *n == 0) return fail("blocks is 1 to 2097152");
                    blocks = static_cast<std::uint32_t>(*n);
                } else if (k == "vendor" || k == "product") {
                    (k == "vendor" ? p.vendor : p.product) = v;
                } else {
                    return fail("unknown port field " + k);
                }
            }
            // Done after the field loop so that luns and blocks may come in either order; it
            // replaces the one default LUN.
            p.luns.assign(luns, FcLun{blocks, {}});
            for (const auto& o : w.ports)
                if (o.address == p.address) return fail("address taken twice");
            w.ports.push_back(std::move(p));
        } else {
            return fail("cannot read \"" + t[0] + "\"");
        }
    }
    return w;
}

std::optional<FcWorld> readWorldFile(const std::string& path, std::string& error) {
    std::ifstream f(path);
    if (!f) {
        error = "cannot open " + path;
        return std::nullopt;
    }
    std::stringstream s;
    s << f.rdbuf();
    auto w = parseWorld(s.str(), error);
    if (!w) error = path + ": " + error;
    return w;
}

}  // namespace fcsim
