// The socket error texts of the older generation's main frame. They are the KXB59 program's
// texts word for word, but for the explanation of 10093, whose apostrophe is the Windows code
// page's right single quotation mark (byte 0x92) and whose sentence runs to its end.
#include <vector>

#include "window/classic/classic_profile.h"
#include "window/kxb59/kxb59_profile.h"

namespace classic {

const kxwin::SocketErrorTexts& classicSocketErrors() {
    static const std::vector<kxwin::SocketErrorRow> rows = [] {
        const kxwin::SocketErrorTexts& later = kxb59::kxb59SocketErrors();
        std::vector<kxwin::SocketErrorRow> r(later.rows.begin(), later.rows.end());
        for (kxwin::SocketErrorRow& row : r)
            if (row.error == 10093) row.explanation = "Either the application hasn\x92t called WSAStartup or WSAStartup failed.";
        return r;
    }();
    static const kxwin::SocketErrorTexts texts{rows, kxb59::kxb59SocketErrors().hostRows};
    return texts;
}

}  // namespace classic
