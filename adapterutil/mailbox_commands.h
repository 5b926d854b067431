// What the adapter utility asks of an adapter's firmware: the mailbox commands, the adapter
// type, the reset and ready wait, the flash and RAM load lists and the wake-up parameters
// that choose the images the adapter starts with.
//
// Commands answer 0 or an error code whose upper 16 bits name the class (kErr...). A failed
// mailbox command answers kErrMailbox and is kept as the last mailbox error.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "adapterutil/adapter_access.h"

namespace qnutil {

constexpr std::uint32_t kErrMailbox = 0xFFFF0000;
constexpr std::uint32_t kErrResetWrite = 0xFFFD0000;
constexpr std::uint32_t kErrSlimWrite = 0xFFFB0000;
constexpr std::uint32_t kErrFileOpen = 0xFFFA0000;
constexpr std::uint32_t kErrFileShort = 0xFFF90000;
constexpr std::uint32_t kErrFileRead = 0xFFF90001;
constexpr std::uint32_t kErrFileEnd = 0xFFF90002;
constexpr std::uint32_t kErrFileLong = 0xFFF90003;
constexpr std::uint32_t kErrLoadAddress = 0xFFF90004;
constexpr std::uint32_t kErrChecksum = 0xFFF80000;
constexpr std::uint32_t kErrIncompatible = 0xFFF70001;
constexpr std::uint32_t kErrNoFlash = 0xFFF60000;
constexpr std::uint32_t kErrRegion = 0xFFF30000;
constexpr std::uint32_t kErrUnknownType = 0xFFF20000;
constexpr std::uint32_t kErrNoSlot = 0xFFF10000;

// The mailbox status of a command the firmware had no room for.
constexpr std::uint16_t kStatusFlashFull = 241;

// The command code and status of the last failed mailbox command (the status IssueMbox
// answered; 0xFFFF when the request itself failed).
struct MailboxError {
    std::uint16_t command = 0;
    std::uint16_t status = 0;
};
MailboxError LastMailboxError();
// Issues a built command: 0, or kErrMailbox with the last mailbox error kept; `status` gets
// what IssueMbox answered.
std::uint32_t IssueCommand(int n, Mailbox& mb, std::uint32_t in, std::uint32_t out, int* status = nullptr);

constexpr std::uint32_t kFlashListHead = 1948;
constexpr std::uint32_t kRamListHead = 1940;
constexpr std::uint32_t kAdapterTypeWordAddress = 0x0080001C;
constexpr std::uint32_t kErrorWordOffset = 164;
constexpr std::size_t kLoadListEntries = 10;
constexpr std::size_t kDescriptionChars = 24;

struct LoadListEntry {
    std::uint32_t next = 0;
    std::uint32_t previous = 0;
    std::uint32_t start = 0;
    std::uint32_t length = 0;
    std::array<std::uint32_t, 2> progId{};
    std::array<char, kDescriptionChars + 1> description{};
    std::string descriptionText() const { return description.data(); }
};
struct LoadList {
    std::uint32_t count = 0;
    std::array<LoadListEntry, kLoadListEntries> entries{};
};

// Configuration region 4: the program ids the adapter starts with.
constexpr std::size_t kWakeupBytes = 60;
struct WakeupParams {
    std::array<std::uint32_t, kWakeupBytes / 4> words{};
};
// The first word of the slot of a program type in WakeupParams::words; -1 for none.
int WakeupSlot(std::uint32_t programType);

inline std::uint32_t ProgramType(std::uint32_t progIdWord0) { return progIdWord0 >> 24; }
inline std::uint32_t FamilyCode(std::uint32_t progIdWord0) { return (progIdWord0 >> 16) & 0xFF; }
inline bool IsFreeSpace(std::uint32_t progIdWord0) { return progIdWord0 == 0 || progIdWord0 == 0xFFFFFFFF; }

std::uint32_t ReadNodeConfig(int n, Mailbox& mbox);
std::uint32_t ReadStatusCounters(int n, std::array<std::uint8_t, 48>& out, bool clear);
std::uint32_t ReadRevision(int n, Mailbox& mbox);
std::uint32_t ReadLinkStatus(int n, std::array<std::uint8_t, 40>& out);
// count words from the adapter's memory at `address`; at most kMaxMemoryWords.
constexpr std::uint32_t kMaxMemoryWords = 27;
std::uint32_t ReadAdapterMemory(int n, std::uint32_t* dst, std::uint32_t address, std::uint32_t count);
// Copies no more than `dstBytes` (nor what the mailbox holds), whatever the adapter counts.
std::uint32_t ReadConfigRegion(int n, std::uint8_t* dst, std::size_t dstBytes, std::uint32_t region,
                               std::uint32_t count, std::uint32_t offset, std::uint32_t& length);
std::uint32_t WriteConfigRegion(int n, const std::uint8_t* src, std::uint32_t region, std::uint32_t length,
                                std::uint32_t value);
std::uint32_t ReadWakeupParams(int n, WakeupParams& params);
std::uint32_t WriteWakeupParams(int n, const WakeupParams& params);
std::uint32_t ReadIeeeAddress(int n, std::array<std::uint32_t, 2>& words);
std::uint32_t SetIeeeAddress(int n, const std::array<std::uint32_t, 2>& words);
std::uint32_t DeleteImage(int n, const std::array<std::uint32_t, 2>& progId);

std::uint32_t GetAdapterType(int n);
std::uint32_t ResetAdapter(int n);
// The adapter's error word after the wait; callers go on whatever it holds.
std::uint32_t WaitAdapterReady(int n);
// 0, 1 for an empty list, or a read's error code.
std::uint32_t ReadFlashLoadList(int n, LoadList& list);
std::uint32_t ReadRamLoadList(int n, LoadList& list);
std::uint32_t DeleteImagesOfType(int n, std::uint32_t type);
std::uint32_t ActivateImage(int n, const std::array<std::uint32_t, 2>& progId);
std::uint32_t DisableBootBios(int n);
std::uint32_t IsActiveImage(int n, const std::array<std::uint32_t, 2>& progId);
std::string ProgramTypeName(std::uint32_t progIdWord0);
std::string FormatRevision(std::uint32_t word);

}  // namespace qnutil
