// The files the software-load tests hand the code-load dialogs: an image that carries its
// revision, written under the test's scratch folder.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "sim/scsi/controller_backend.h"
#include "tests/support/test_support.h"

namespace kxtest {

inline std::string firmwareImage(const std::string& revision, std::size_t size) {
    auto b = sim::scsi::makeFirmwareImage(revision, size);
    return std::string(b.begin(), b.end());
}

inline std::string codeLoadFile(const std::string& name, const std::string& bytes) {
    const std::string path = platform::joinPath(scratchFolder("codeload"), name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// A copy of `file` named `name` under folders made for it, its path exactly 1,023 characters
// long: the most of the file edit a load takes as the path.
inline std::string copyUnder1023CharacterPath(const std::string& file, const std::string& name) {
    constexpr std::size_t kLength = 1023;
    std::string folder = scratchFolder("long");
    const std::size_t folderSize = kLength - name.size() - 1;
    while (folder.size() < folderSize) {
        const std::size_t left = folderSize - folder.size();
        folder = platform::joinPath(folder, std::string(left <= 201 ? left - 1 : std::min<std::size_t>(200, left - 3), 'd'));
        std::filesystem::create_directory(folder);
    }
    const std::string path = platform::joinPath(folder, name);
    std::filesystem::copy_file(file, path, std::filesystem::copy_options::overwrite_existing);
    return path;
}

// What the user types into the file edit of a program that takes its first line, at most
// 1,023 characters of it, and the file the load must then open (`file` and a copy of it
// under a 1,023-character path).
struct TypedPath {
    std::string typed, opened;
};
inline std::vector<TypedPath> firstLinePaths(const std::string& file, const std::string& name) {
    const std::string longest = copyUnder1023CharacterPath(file, name);
    return {{file + "\r\nC:other.img", file}, {file + "\nother.img", file}, {longest + "x", longest}};
}

}  // namespace kxtest
