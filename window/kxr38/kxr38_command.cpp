/*
 * Chooses between two spellings of a recreated unit's cache switches by firmware level.
 */
#include "window/kxr38/kxr38_command.h"

#include "platform/base/ascii_text.h"

namespace kxr38 {

std::string CCliCommand::FileUnitCacheSwitches(const kxwin::CUnitRecord& unit) const {
    if (!FirmwareAfterV85()) return kxwin::CCliCommand::FileUnitCacheSwitches(unit);
    // The comparison ignores case; a value other than "enable", an empty one included, gives
    // nowriteback_cache.
    const bool writeback = platform::iequals(unit.Get("Unit_Writeback_Cache"), "enable");
    return std::string(writeback ? " writeback_cache" : " nowriteback_cache") +
           "  MAX_READ_CACHED_TRANSFER_SIZE=" + MappedValue(unit, Fields().unitReadCacheTransfer) +
           " MAX_WRITE_CACHED_TRANSFER_SIZE=" + MappedValue(unit, Fields().unitWriteCacheTransfer);
}

}  // namespace kxr38
