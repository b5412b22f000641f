// Reading a secret from a file that only its owner may read: the database
// password file and the stored-secret key file are checked the same way.
#ifndef COMMDB_SYSCONFIG_OWNER_ONLY_FILE_H
#define COMMDB_SYSCONFIG_OWNER_ONLY_FILE_H

#include <cstddef>
#include <limits>
#include <string>

namespace NORVcommon {

// Reads the whole file into content when it is a regular file owned by the
// effective user with no group or other permission bits, of at most max_bytes
// bytes. The checks run on the opened file, so the file tested is the file read.
// On failure content is empty (any bytes read are wiped) and why says why,
// without the content.
bool ReadOwnerOnlyFile(const std::string& path, std::string& content, std::string& why,
                       std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

}  // namespace NORVcommon

#endif  // COMMDB_SYSCONFIG_OWNER_ONLY_FILE_H
