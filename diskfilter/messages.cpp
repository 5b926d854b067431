/*
 * Holds the event-log texts by message id and writes the driver's error-log entries. The text
 * table serves only as a lookup: WriteLogEntry puts the id, up to three strings and three dump
 * words into a fixed-size packet and never reads the table. The placeholders and "Dump Data" lines
 * of a text therefore have to agree with what the callers pass. allocateWithRetry sits on top of
 * this and turns a lasting shortage of pool memory into such an entry.
 */
#include "diskfilter/messages.h"

#include <cstring>

#include "diskfilter/kxxdisk.h"
#include "platform/kernel/services.h"

namespace kxxdisk {

// The table is built once, on the first call, and the returned reference stays good until program
// exit. The map is const, so ids are looked up with find() or at(); operator[] does not compile on
// it.
const std::map<std::uint32_t, std::string>& messageTable() {
    // Lines are separated and ended by a carriage return and line feed.
    static const std::map<std::uint32_t, std::string> table = [] {
        // Every line gets its own ending, the last one too: lines({"a", "b"}) gives "a\r\nb\r\n".
        auto lines = [](std::initializer_list<const char*> l) {
            std::string r;
            for (const char* s : l) r += std::string(s) + "\r\n";
            return r;
        };
        // The top two bits of an id are the severity in the usual Windows message layout: 0x04...
        // is success, 0x44... information, 0x84... warning and 0xC4... error. A new text needs an
        // id in the block of its severity.
        std::map<std::uint32_t, std::string> t;
        t[0x04000100] = lines({"TAVREL_SUCCESS_BASE"});
        t[0x44000200] = lines({"TAVREL_INFO_BASE"});
        t[0x44000201] = lines({"The Driver has been started successfully."});
        // Placeholders start at %2 because Windows fills %1 itself with the device name. So
        // string1 of WriteLogEntry appears as %2 and string2 as %3.
        t[0x44000202] = lines({"The Driver has attached a filter device to port %2."});
        t[0x44000203] = lines({"The Driver has detected that a previously failed path to Subsystem ID %2",
                               "has been restored.",
                               "Dump Data 0 contains the Physical Path Info < Port | Bus | Target | 0 >.",
                               "Dump Data 1 contains the Driver Status."});
        t[0x44000204] = lines({"The Driver has detected that a previously inaccessible controller ",
                               "to LUN ID %2 has been restored. "});
        t[0x44000205] = lines({"The Driver has detected and configured Subsystem ID %2.",
                               "No extended information in Dump Data."});
        t[0x44000206] = lines({"The Driver has detected and configured LUN ID %2.",
                               "No extended information in Dump Data."});
        t[0x44000207] = lines({"The Driver has detected that LUN ID %2 has no preferred path.",
                               "No extended information in Dump Data."});
        t[0x44000208] = lines({"The Driver has detected that LUN ID %2 has only a single path.",
                               "No extended information in Dump Data."});
        t[0x84000300] = lines({"TAVREL_WARNING_BASE"});
        t[0x84000301] = lines({"The Driver has detected excessive path transitions on LUN ID %2.",
                               "Failover/Failback disabled until next time quantum.",
                               "No extended information in Dump Data."});
        t[0x84000302] = lines({"The Driver has detected excessive path transition failures on LUN ID %2.",
                               "Failover/Failback disabled until next time quantum.",
                               "No extended information in Dump Data."});
        t[0x84000303] = lines({"The Driver has restored Failover/Failback operation to LUN ID %2.",
                               "No extended information in Dump Data."});
        t[0x84000304] = lines({"The Driver has changed access to LUN ID %2 to controller SN %3.",
                               "This was the result of information provided by the subsystem.",
                               "No extended information in Dump Data."});
        t[0x84000305] = lines({"The Driver has changed access to LUN ID %2 to controller SN %3.",
                               "This was the result persistent Not Ready status reported.",
                               "No extended information in Dump Data."});
        t[0x84000306] = lines({"The Driver has been started, but with initialization warnings.",
                               "Dump Data 0 contains the Driver Status."});
        t[0x84000307] = lines({"The Driver failed to configure LUN/PATH due to Inquiry command failure.",
                               "Dump Data 0 contains the Phys Path Info < Port | Bus | Target | 0 >."});
        // Copies the text assigned just above, so the order matters: operator[] on an id not yet
        // set would insert an empty string and copy that.
        t[0x84000308] = t[0x84000307];
        t[0x84000309] = lines({"The Driver failed to allocate a LUN_INFO structure.",
                               "Dump Data 0 contains the Phys Path Info < Port | Bus | Target | 0 >."});
        t[0x8400030A] = lines({"The Driver encountered a LUN whose value exceeds the current maximum.",
                               "Dump Data 0 contains the Phys Path Info < Port | Bus | Target | 0 >."});
        t[0x8400030B] = lines({"The Driver has encountered an I/O Error and will retry.",
                               "Dump Data 0 contains the Srb Status."});
        t[0x8400030C] = lines({"The Driver has detected more than eight paths to LUN ID %2."});
        t[0xC4000100] = lines({"FAILSAFE LOCKED: Missing local or remote mirrorset member."});
        t[0xC4000400] = lines({"TAVREL_ERROR_BASE"});
        t[0xC4000401] = lines({"The Driver has failed initialization.", "Dump Data 0 contains the Driver Status."});
        // HandlePathFailure supplies these values: the subsystem's identity text as %2, the failed
        // slot's physical path as dump word 0 and the tag as dump word 1. Changing the order there
        // makes this text wrong.
        t[0xC4000402] = lines({"The Driver has detected a path failure to Subsystem ID %2.",
                               "Dump Data 0 contains the Phys Path Info < Port | Bus | Target | 0 >.",
                               "Dump Data 1 contains the Driver Status."});
        t[0xC4000403] = lines({"The Driver has detected a path failure to LUN ID %2 during ownership change to ",
                               "controller SN %3.",
                               "Dump Data 0 contains the Phys Path Info < Port | Bus | Target | 0 >."});
        t[0xC4000404] = lines({"The Driver has detected a path failure to LUN ID %2. Automatic device",
                               "failover has been performed to controller SN %3.",
                               "Dump Data 0 contains Logical Path Info < Port | Bus | Target | LUN >.",
                               "Dump Data 1 contains the Driver Status."});
        t[0xC4000405] = lines({"The Driver has changed access to LUN ID %2 to controller SN %3.",
                               "This was the result of the subsystem reporting Unavailable status.",
                               "No extended information in Dump Data."});
        t[0xC4000406] = lines({"An attempted path/controller failover for LUN ID %2 to ",
                               "controller SN %3 was not successful. ", "This device may be inaccessible.",
                               "Dump Data 0 contains Physical Path Info < Port | Bus | Target | 0 >.",
                               "Dump Data 1 contains the Driver Status."});
        t[0xC4000407] = lines({"An attempted path/controller failback for LUN ID %2 to",
                               "controller SN %3 was not successful.", "The path/controller may still be inoperative.",
                               "Dump Data 0 contains Physical Path Info < Port | Bus | Target | 0 >.",
                               "Dump Data 1 contains the Driver Status."});
        t[0xC4000408] = lines({"The Driver has encountered a fatal memory allocation error.",
                               "Dump Data 0 contains the Driver Status."});
        t[0xC4000409] = lines({"The Driver has given up trying this I/O packet", "Dump Data 0 contains the Srb Status."});
        t[0xC400040A] = lines({"Error occurred while sending associated bus reset."});
        return t;
    }();
    return table;
}

void WriteLogEntry(kernel::DriverObject* driver, kernel::DeviceObject* device, std::uint32_t id,
                   const char16_t* string1, const char16_t* string2, const char16_t* string3,
                   std::uint32_t dump0, std::uint32_t dump1, std::uint32_t dump2) {
    // The entry is raised against one object only. Callers may pass both; the device then wins,
    // and the driver object is used when the device is null.
    kernel::ErrorLogPacket* p = kernel::allocateErrorLogEntry(device ? nullptr : driver, device, kLogPacketSize);
    if (!p) return;
    auto* bytes = reinterpret_cast<std::uint8_t*>(p);
    p->MajorFunctionCode = 0x0F;
    // Size in bytes of the three 32-bit words copied below; it has to stay equal to sizeof dump.
    p->DumpDataSize = 12;
    p->ErrorCode = id;
    p->FinalStatus = 0;
    p->StringOffset = kLogStringOffset;
    const std::uint32_t dump[3] = {dump0, dump1, dump2};
    std::memcpy(bytes + kernel::kErrorLogDumpOffset, dump, sizeof dump);
    std::size_t at = kLogStringOffset;
    // The strings share bytes 52 to 151 of the packet, which is room for 50 UTF-16 units with the
    // terminators counted.
    const std::size_t end = kLogStringOffset + kLogStringRoom;
    std::uint16_t count = 0;
    for (const char16_t* s : {string1, string2, string3}) {
        // The strings are positional, so the first null ends the list; a string3 behind a null
        // string2 is not written.
        if (!s) break;
        std::size_t n = 0;
        while (s[n]) ++n;
        const std::size_t bytesNeeded = (n + 1) * sizeof(char16_t);
        // A string that does not fit is dropped whole, together with those after it. A
        // 40-character string1 takes 82 bytes and moves at to 134; a 10-character string2 then
        // needs 22, would end at 156, past 152, and is left out with count still 1.
        if (at + bytesNeeded > end) break;
        std::memcpy(bytes + at, s, bytesNeeded);
        at += bytesNeeded;
        ++count;
    }
    p->NumberOfStrings = count;
    // Ends the string area with a zero unit. If the strings fill the area exactly, these two bytes
    // are already the last terminator, so no text is lost.
    bytes[kLogPacketSize - 2] = 0;
    bytes[kLogPacketSize - 1] = 0;
    kernel::writeErrorLogEntry(p);
}

void* allocateWithRetry(std::size_t size, std::uint32_t site, std::uint32_t tag, bool cacheAligned) {
    const kernel::PoolType type = cacheAligned ? kernel::PoolType::NonPagedCacheAligned : kernel::PoolType::NonPaged;
    // The attempts follow each other without a wait. A tag of 0 selects kPoolTag, and a block that
    // is returned is the caller's to free.
    for (int attempt = 0; attempt < kAllocationAttempts; ++attempt)
        if (void* p = kernel::allocatePool(type, size, tag ? tag : kPoolTag)) return p;
    // The site becomes dump word 0, where the text of this id promises the driver status.
    // WriteLogEntry gets its packet from a different allocator call, so a failure there cannot
    // lead back into this function.
    WriteLogEntry(driverState().Driver, nullptr, kMsgAllocationFailed, nullptr, nullptr, nullptr, site);
    return nullptr;
}

}  // namespace kxxdisk
