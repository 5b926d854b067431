/*
 * Builds the requests and results that pass between callers and SCSI ports. The request builders
 * share one CDB copy and differ in direction and data span; they hold views of the caller's
 * buffers, which must outlive the request. The result builders each set just the fields of their
 * outcome and leave the rest at the defaults.
 */
#include "platform/scsi/scsi_types.h"

#include <algorithm>

namespace platform {

namespace {
// A list longer than the 16-byte array is cut to fit; bytes past cdbLength stay zero.
void fillCdb(ScsiRequest& r, std::initializer_list<std::uint8_t> cdb) {
    r.cdbLength = static_cast<std::uint8_t>(std::min<std::size_t>(cdb.size(), r.cdb.size()));
    std::copy_n(cdb.begin(), r.cdbLength, r.cdb.begin());
}
}  // namespace

ScsiRequest ScsiRequest::none(std::initializer_list<std::uint8_t> cdb) {
    ScsiRequest r;
    fillCdb(r, cdb);
    return r;
}

ScsiRequest ScsiRequest::in(std::initializer_list<std::uint8_t> cdb, std::span<std::uint8_t> data) {
    ScsiRequest r;
    fillCdb(r, cdb);
    r.direction = ScsiDirection::In;
    r.dataIn = data;
    return r;
}

ScsiRequest ScsiRequest::out(std::initializer_list<std::uint8_t> cdb,
                             std::span<const std::uint8_t> data) {
    ScsiRequest r;
    fillCdb(r, cdb);
    r.direction = ScsiDirection::Out;
    r.dataOut = data;
    return r;
}

std::vector<std::uint8_t> makeSense(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
    std::vector<std::uint8_t> s(18, 0);
    s[0] = 0x70;
    s[2] = key;
    // Additional length counts the bytes after byte 7: 8 + 10 = 18, the full size.
    s[7] = 10;
    s[12] = asc;
    s[13] = ascq;
    return s;
}

ScsiResult ScsiResult::refusedWith(int systemError) {
    // Status stays at its good default here, so good() has to test refused() first.
    ScsiResult r;
    r.systemError = systemError;
    return r;
}

ScsiResult ScsiResult::withStatus(std::uint8_t status) {
    ScsiResult r;
    r.status = status;
    return r;
}

ScsiResult ScsiResult::check(std::uint8_t key, std::uint8_t asc, std::uint8_t ascq) {
    ScsiResult r;
    r.status = kScsiCheckCondition;
    r.sense = makeSense(key, asc, ascq);
    return r;
}

ScsiResult ScsiResult::goodWith(std::size_t bytesMoved) {
    ScsiResult r;
    r.bytesMoved = bytesMoved;
    return r;
}

std::string scsiTextField(std::span<const std::uint8_t> data, std::size_t offset, std::size_t n) {
    std::string s;
    // Stops at the end of short data too; an offset past the end gives an empty string.
    for (std::size_t i = offset; i < offset + n && i < data.size() && data[i] != 0; ++i)
        s += static_cast<char>(data[i]);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' ||
                          s.back() == '\n'))
        s.pop_back();
    return s;
}

}  // namespace platform
