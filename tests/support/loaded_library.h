// A shared library of this tree opened the way other programs open it, and its exports
// found by name.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace kxtest {

class LoadedLibrary {
public:
    // The built library (such as "agent/harnock/libharnock.so"); fails the test when it
    // cannot be loaded.
    void openLibrary(const std::string& relative) {
        handle_ = dlopen(builtProgram(relative).c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
    }
    // An export by its name; fails the test when the library lacks it.
    template <class F>
    void get(F& f, const char* name) {
        f = reinterpret_cast<F>(dlsym(handle_, name));
        ASSERT_NE(f, nullptr) << name;
    }

private:
    void* handle_ = nullptr;
};

}  // namespace kxtest
