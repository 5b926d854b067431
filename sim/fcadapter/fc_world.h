// The Fibre Channel world behind an emulated adapter: a loop or a fabric, the remote ports
// on it with their names, and the FCP targets among them with LUNs of block storage. Read
// from a small text file (see parseWorld) or built in: a loop with two disk targets.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fcsim {

struct FcLun {
    std::uint32_t blocks = 2048;  // of 512 bytes
    std::vector<std::uint8_t> data;  // filled on first use: each block begins with its name
};

struct FcRemotePort {
    std::uint32_t address = 0;  // loop address, or port identifier on a fabric
    std::uint64_t portName = 0;
    std::uint64_t nodeName = 0;
    bool target = true;  // answers PRLI as an FCP target
    bool flatLuns = false;  // REPORT LUNS lists its LUNs in flat addressing (0x40 ...)
    std::string vendor = "QUILLANE";
    std::string product = "FC DISK";
    std::vector<FcLun> luns{FcLun{}};
};

struct FcWorld {
    bool fabric = false;
    std::uint32_t ownAddress = 0x01;  // loop address, or the identifier the fabric assigns
    bool loopMapListed = true;        // false: READ_LA64 returns an empty loop map
    std::optional<std::pair<std::uint8_t, std::uint8_t>> gidReject;  // reason, explanation
    std::vector<FcRemotePort> ports;
};

FcWorld defaultWorld();

// The text form, one statement a line ('#' starts a comment):
//   topology loop|fabric
//   own-address HEX
//   loop-map listed|empty
//   gid-reject REASON EXPLANATION
//   port ADDRESS [wwpn HEX] [wwnn HEX] [initiator] [flat-luns] [luns N] [blocks N] [vendor TEXT]
//        [product TEXT]
// nullopt with a message naming the line for anything else.
[[nodiscard]] std::optional<FcWorld> parseWorld(const std::string& text, std::string& error);
[[nodiscard]] std::optional<FcWorld> readWorldFile(const std::string& path, std::string& error);

}  // namespace fcsim
