#pragma once

#include <stdexcept>
#include <string>

namespace lumio::publish {

class ZipWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes a ZIP archive that holds one file: the bytes of `sourcePath` under `entryName` (UTF-8,
// '/' as separator, marked as UTF-8 in the archive), deflated, with the file's modification time
// and Unix mode, so that an unpacked program stays executable. The archive appears whole or not
// at all. Throws ZipWriteError.
void WriteSingleFileZip(const std::string& zipPath, const std::string& sourcePath,
                        const std::string& entryName);

}  // namespace lumio::publish
