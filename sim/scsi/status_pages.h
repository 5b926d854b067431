// The status mode pages an emulated controller reports, as ControllerBackend::statusPage
// returns them: from the page code byte on. Positions below are those of the MODE
// SENSE(10) data with header and block descriptor, where page byte k is position 16 + k.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sim::scsi {

// A zeroed page of the length the agent reads for codes 0x29, 0x2A, 0x2B, 0x2C, 0x3A,
// 0x3B, 0x3C, 0x3D; nullopt for other codes.
std::optional<std::vector<std::uint8_t>> statusPageTemplate(std::uint8_t pageCode);

// Puts text blank-padded into `width` bytes at MODE SENSE(10) position `position`.
void putPageText(std::vector<std::uint8_t>& page, std::size_t position, std::size_t width,
                 std::string_view text);
void putPageByte(std::vector<std::uint8_t>& page, std::size_t position, std::uint8_t value);

// Page 0x2A: disk slot states by port (1-6, index 0-5) and target (0-15) in rows of 15 bytes
// from position 18 (0 good, 1 spare/other good, 3 failed, ...).
std::vector<std::uint8_t> diskStatePage(const std::array<std::array<std::uint8_t, 16>, 6>& states);
// Page 0x2C: this controller's serial at 18-27, the other's at 46-55.
std::vector<std::uint8_t> controllerSerialPage(std::string_view thisSerial,
                                               std::string_view otherSerial);
// Page 0x3D of a classic cabinet monitor: position 18 bit 0 (a cabinet), bit 1 while the
// other controller is not running; power, fan, temperature and external bits clear.
std::vector<std::uint8_t> classicCabinetPage(bool otherDown);
// Page 0x2B: the access device state at position 18 (0 good).
std::vector<std::uint8_t> accessStatePage(std::uint8_t state);

}  // namespace sim::scsi
