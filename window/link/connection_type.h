// How a window program reaches its subsystem. The numbers are those the manager program passes
// through automation and the connection dialog's radio buttons give.
#pragma once

namespace kxwin {

enum class ConnectionType : int {
    Ask = -1,  // not chosen yet: the connection dialogs ask
    Serial = 0,
    Scsi = 1,
    Agent = 2,
};

// The type of an outside number; anything unknown asks.
constexpr ConnectionType ConnectionTypeOf(long number) {
    return number >= 0 && number <= 2 ? static_cast<ConnectionType>(number) : ConnectionType::Ask;
}

}  // namespace kxwin
