// The entries of the older generation's SCSI Setup: every fixed drive of the host, in letter
// order, as "%s   %s" (the drive and its colon, then the first 21 characters of the inquiry
// text of the device behind it). A drive whose device cannot be opened or does not answer
// is listed all the same, with what the inquiry gave.
#pragma once

#include <string>
#include <vector>

namespace classic {

std::vector<std::string> ListFixedDrives();

}  // namespace classic
