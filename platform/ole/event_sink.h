// The events of outside controls: a window that hosts such controls keeps a table from
// (control id, event id) to a handler, as the programs' event sink maps do; a control fires
// its events at its parent window.
#pragma once
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "platform/ole/variant.h"

namespace platform::ole {

class EventSink {
public:
    virtual ~EventSink() = default;
    using Handler = std::function<void(std::vector<Variant>& args)>;

    void onEvent(int controlId, int eventId, Handler fn) { table_[{controlId, eventId}] = std::move(fn); }
    template <class D>
    void onEvent(int controlId, int eventId, void (D::*fn)(std::vector<Variant>&)) {
        table_[{controlId, eventId}] = [this, fn](std::vector<Variant>& a) { (static_cast<D*>(this)->*fn)(a); };
    }
    // false when the window takes no such event.
    bool fireEvent(int controlId, int eventId, std::vector<Variant>& args) {
        auto it = table_.find({controlId, eventId});
        if (it == table_.end()) return false;
        auto fn = it->second;
        fn(args);
        return true;
    }

private:
    std::map<std::pair<int, int>, Handler> table_;
};

}  // namespace platform::ole
