// The lock interface the connection object holds its mutex through.
#pragma once

namespace kxwin {

class CLockable {
public:
    virtual ~CLockable() = default;
    virtual bool Lock() = 0;
    virtual bool Unlock() = 0;
    virtual bool TryLock() = 0;
};

}  // namespace kxwin
