// Firmware image files and their download into an adapter: program files the firmware
// places in flash itself, absolute images written to fixed flash addresses, and
// configuration files that replace one region. Image files hold big-endian words; the
// loader turns each 4-byte group round so the words reach the adapter in the host's order.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "adapterutil/mailbox_commands.h"

namespace qnutil {

using ShowText = std::function<void(const std::string&)>;
using ShowProgress = std::function<void(int)>;

constexpr std::uint32_t kAbsoluteImageMark = 0xE1A00000;
constexpr std::size_t kProgramHeaderBytes = 48;
constexpr std::size_t kAbsoluteHeaderBytes = 128;
constexpr std::uint32_t kChunkBytes = 128;
constexpr std::uint32_t kChunkSlimOffset = 256;
constexpr std::uint32_t kSectorBytes = 0x10000;

// 0 when the words (in host order) carry a right checksum.
std::uint32_t ImageChecksum(const std::uint32_t* words, std::size_t count);
// 2 when the text after the first "." of the path is "aif" or "AIF", else 1.
int ImageFileKind(const std::string& path);
// The bytes a configuration file of the region holds; 0 for a region it cannot be.
std::size_t ConfigRegionBytes(std::uint32_t region);

// Downloads an image file (path as the user gave it) into adapter n; 0 or an error code.
std::uint32_t LoadImage(int n, const std::string& path, const ShowText& showText = {},
                        const ShowProgress& showProgress = {});
std::uint32_t LoadProgramFile(int n, std::FILE* file, const ShowText& showText = {},
                              const ShowProgress& showProgress = {});
std::uint32_t LoadAbsoluteImage(int n, std::FILE* file, int kind, const ShowText& showText = {},
                                const ShowProgress& showProgress = {});
std::uint32_t DownloadConfigFile(int n, const std::string& path, std::uint32_t region);

// The message box text of a failed image download, and of a failed configuration download.
std::string ImageDownloadMessage(std::uint32_t result, const std::string& path);
std::string ConfigDownloadMessage(std::uint32_t result, const std::string& path);

}  // namespace qnutil
