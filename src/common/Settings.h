#pragma once

#include <string>

#include "XorHexCipher.h"

// Deployment values, fixed by the build (cmake/Settings.cmake). An environment variable of the
// same name overrides each one at run time; the stored addresses are then given in plain text
// and enciphered here, so that callers always decipher them the same way.
namespace lumio::settings {

std::string SiteHost();      // LUMIO_SITE_HOST: the product's web site
std::string AppHost();       // LUMIO_APP_HOST: the product's application site
std::string PortalHost();    // LUMIO_PORTAL_HOST: the video portal
std::string PlayPageHost();  // LUMIO_PLAYPAGE_HOST: the portal's play pages
std::string SearchHost();    // LUMIO_SEARCH_HOST: the file-sharing search site

// Cipher text of the stored addresses.
std::string StoredSiteAddress();   // LUMIO_SITE_URL
std::string StoredMirror1();       // LUMIO_MIRROR1_URL
std::string StoredMirror2();       // LUMIO_MIRROR2_URL
std::string StoredManifestPath();  // LUMIO_MANIFEST_PATH

CipherKeyBytes CipherKey();  // LUMIO_CIPHER_KEY, 16 hexadecimal digits
std::string InstanceGuid();  // LUMIO_INSTANCE_GUID
int AnsiCodePage();          // LUMIO_ANSI_CODEPAGE

}  // namespace lumio::settings
