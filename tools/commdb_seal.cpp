// commdb-seal: the stored form of a secret (an SNMP community or key) for the
// management database, sealed under the key file that the configuration names
// ("/norv/zem/secret/keyFile"). The secret is read from the first line of
// standard input, so that it appears in no process list or shell history.
//
//   COMMDB_CONFIG=/etc/nms/commdb.json commdb-seal < secret.txt
#include <iostream>
#include <string>

#include "zem/zem_utility.h"

int main(int argc, char** /*argv*/) {
    if (argc != 1) {
        std::cerr << "usage: commdb-seal < secret   (the key file comes from $COMMDB_CONFIG)\n";
        return 2;
    }
    std::string clear;
    std::getline(std::cin, clear);
    std::string stored;
    const int rc = ZEMUtility::EncryptPasswdEx(clear, stored);
    ZEMUtility::ResetString(clear);
    if (rc != 0) {
        std::cerr << "commdb-seal: no usable key; see the library's log\n";
        return 1;
    }
    std::cout << stored << '\n';
    return 0;
}
