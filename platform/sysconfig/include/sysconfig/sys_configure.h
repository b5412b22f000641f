// Database server information, from the settings at "/norv/common/dbserver/<dbName>".
//
// The entry is an object with the text keys "lib" ("sqlite" or "postgresql"),
// "serviceName", "dbInfo", "user" and "type" (absent ones read as ""), and at
// most one source of the password:
//   "passwordFile"  a regular file owned by the effective user with no group or
//                   other permission bits; its content less one trailing newline
//   "passwordEnv"   the name of an environment variable holding the password
// Neither gives the empty password. A "password" key (a password in clear in the
// configuration) is refused. No password is ever written to a log.
#ifndef COMMDB_SYSCONFIG_SYS_CONFIGURE_H
#define COMMDB_SYSCONFIG_SYS_CONFIGURE_H

#include <map>
#include <string>

namespace NORVcommon {

// Results of getDBServerInfoByDBName.
enum : int {
    kServerInfoFound = 0,
    kServerInfoMissing = 1,    // no entry for the name, or the settings are unavailable
    kServerInfoInvalid = 2,    // the entry is not an object, or a key has a wrong value
    kServerInfoNoPassword = 3  // the password source was refused or could not be read
};

class SysConfigure {
  public:
    // On success info holds exactly "serviceName", "dbInfo", "user", "password",
    // "type" and "lib"; on failure info is untouched and one line says why.
    // Safe from any thread.
    int getDBServerInfoByDBName(const std::string& dbName,
                                std::map<std::string, std::string>& info);
};

}  // namespace NORVcommon

#endif  // COMMDB_SYSCONFIG_SYS_CONFIGURE_H
