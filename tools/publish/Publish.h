#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "UpdateManifest.h"

namespace lumio::publish {

class PublishError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PublishOptions {
    std::string installDir;    // the installation to publish (UTF-8)
    std::string mirrorUrl;     // the mirror's address, the start of every archive address
    std::string outDir;        // the mirror's tree on disk
    std::string manifestPath;  // below outDir and the mirror, '/' as separator
    std::string archiveDir = "update/files";  // below outDir and the mirror
    int defaultMode = 2;
    std::map<std::string, int> fileModes;  // relative path ('/' separator) -> check mode
    std::set<std::string> excluded;        // relative paths left out
};

// The regular files below dir, as relative paths with '/' separators, sorted.
std::vector<std::string> ListInstallFiles(const std::string& dir);

// The address of a file below the mirror: the mirror address (a '/' added when missing) and the
// relative path, percent-encoded except for letters, digits, "-._~" and "/".
std::string MirrorAddress(const std::string& mirrorUrl, const std::string& relative);

// Writes one archive per listed file below outDir/archiveDir, then the enciphered manifest at
// outDir/manifestPath (beside and renamed into place, so that a mirror never serves a manifest
// whose archives are not there yet). Returns the records written. Throws PublishError for a file
// that a record cannot describe: a name with "|" or with characters the ANSI code page lacks,
// or a size beyond the signed 32-bit range of the record; and for anything that cannot be written.
std::vector<loading::ManifestRecord> Publish(const PublishOptions& options);

}  // namespace lumio::publish
