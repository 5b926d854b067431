// The host side of the controller's SCSI interface as the window programs and the agent
// drive it, for the emulator's tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scsi/scsi_device.h"

namespace kxtest {

std::string describe(const platform::ScsiResult& r);

struct Inquiry {
    platform::ScsiResult result;
    std::vector<std::uint8_t> data;
    std::string vendor() const;
    std::string product() const;
    std::string revision() const;
    std::string serial() const;
    std::string otherSerial() const;
};
Inquiry inquiry(platform::ScsiDevice& d);
platform::ScsiResult testUnitReady(platform::ScsiDevice& d);

// MODE SENSE(6) without block descriptors (window programs): the page from its code byte.
platform::ScsiResult modeSense6(platform::ScsiDevice& d, std::uint8_t page, std::vector<std::uint8_t>& out);
platform::ScsiResult modeSelect6(platform::ScsiDevice& d, const std::vector<std::uint8_t>& page);
// MODE SENSE(10) with block descriptor (agent): the whole mode data, page at 16.
platform::ScsiResult modeSense10(platform::ScsiDevice& d, std::uint8_t page, std::vector<std::uint8_t>& out);
platform::ScsiResult modeSelect10(platform::ScsiDevice& d, std::vector<std::uint8_t> data);

// The lock page 0x20 written as the window programs do: flag, address, pid, time, counter.
platform::ScsiResult writeLock6(platform::ScsiDevice& d, bool take, std::uint32_t ip, std::uint32_t pid,
                                std::uint32_t counter);

// A CLI command over page 0x80 as a window program sends it (text with its carriage return,
// padded with line feeds) and reads it (272-byte pages, pauses honoured). Sets `pieces`.
// An empty optional on a failed request, whose result lands in `failure`.
struct CliOutcome {
    bool ok = false;
    std::string reply;
    int pieces = 0;
    int emptyPieces = 0;
    platform::ScsiResult failure;
    std::string serialSeen;  // agent form: the serial INQUIRY reported after a change
};
CliOutcome windowCli(platform::ScsiDevice& d, const std::string& commandWithCr);
// As the agent: blank padding to a page length that is a multiple of 8, 264-byte pages,
// INQUIRY after every piece; a changed serial number ends the reply as a failure.
CliOutcome agentCli(platform::ScsiDevice& d, const std::string& command);

platform::ScsiResult writeBuffer(platform::ScsiDevice& d, std::uint32_t offset,
                                 const std::vector<std::uint8_t>& piece);
// The whole image in pieces, then the zero-length activation; the first failure.
platform::ScsiResult loadImage(platform::ScsiDevice& d, const std::vector<std::uint8_t>& image,
                               std::size_t pieceSize);

}  // namespace kxtest
