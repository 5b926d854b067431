// The system error numbers that the programs show and test (21 "not ready", 2 "file not
// found", ...), with the mapping from the errno values of the real calls underneath.
#pragma once
#include <cerrno>

namespace platform {

// Unscoped, so that the values pass as plain int, which systemErrorFromErrno returns. That mapping
// never yields 1, 21, 32, 170 or 997; code that needs one of these has to name it.
enum SystemError : int {
    kErrorSuccess = 0,
    kErrorInvalidFunction = 1,
    kErrorFileNotFound = 2,
    kErrorPathNotFound = 3,
    kErrorAccessDenied = 5,
    kErrorInvalidHandle = 6,
    kErrorNotEnoughMemory = 8,
    kErrorNotReady = 21,
    kErrorGenFailure = 31,
    kErrorSharingViolation = 32,
    kErrorInvalidParameter = 87,
    kErrorSemTimeout = 121,
    kErrorBusy = 170,
    kErrorOperationAborted = 995,
    kErrorIoPending = 997,
    kErrorIoDevice = 1117,
    kErrorDeviceNotConnected = 1167,
};

// Many errno values share one number, so the result cannot be turned back into an errno. The
// choice is not always the like-named one: EBUSY gives 5, not kErrorBusy. Anything unlisted
// becomes 31.
inline int systemErrorFromErrno(int e) {
    switch (e) {
        case 0: return kErrorSuccess;
        case ENOENT:
        case ENXIO:
        case ENODEV: return kErrorFileNotFound;
        case ENOTDIR: return kErrorPathNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
        case EBUSY:
        // On Linux EAGAIN has the same value, so adding a case for it would not compile.
        case EWOULDBLOCK: return kErrorAccessDenied;
        case EBADF: return kErrorInvalidHandle;
        case ENOMEM: return kErrorNotEnoughMemory;
        case EINVAL:
        case ENOTTY: return kErrorInvalidParameter;
        case ETIMEDOUT: return kErrorSemTimeout;
        case EIO: return kErrorIoDevice;
        case ECONNREFUSED:
        case ENOTCONN:
        case ECONNRESET:
        case EPIPE: return kErrorDeviceNotConnected;
        case ECANCELED:
        case EINTR: return kErrorOperationAborted;
        default: return kErrorGenFailure;
    }
}

}  // namespace platform
