// A consumer of the installed library: for each device id on the command
// line, the device's name and management address through the facade, and the
// address as a COskIP value. The database is the one COMMDB_CONFIG names.
//
//   consumer DEVID...
#include <cstdlib>
#include <iostream>
#include <string>

#include "osk_commdb_engine.h"
#include "osk_ip.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: consumer DEVID...\n";
        return 2;
    }
    COskCommDBEngine* db = COskCommDBEngine::Instance("Consumer");
    int status = 0;  // 1 once any lookup fails
    for (int i = 1; i < argc; ++i) {
        const unsigned int devid = static_cast<unsigned int>(std::strtoul(argv[i], nullptr, 10));
        std::cout << "device " << devid << ": ";
        std::string name;
        const int found = db->GetDevName(devid, name);
        if (found <= 0) {
            std::cout << (found == 0 ? "no such device" : "error " + std::to_string(found)) << '\n';
            status = found < 0 ? 1 : status;
            continue;
        }
        std::cout << name;
        std::string text;
        const int has_ip = db->GetDevIPByDevID(devid, text);
        const COskIP ip(text);
        if (has_ip > 0 && !ip.IsValid()) {
            std::cout << ", address \"" << text << "\" unreadable";
        } else if (has_ip > 0) {
            COskIP next = ip;
            ++next;
            std::cout << ", " << (ip.Type() == COskIP::IP_TYPE_V6 ? "IPv6 " : "IPv4 ")
                      << ip.ToString() << ", next address " << next.ToString();
        } else if (has_ip < 0) {
            std::cout << ", address lookup error " << has_ip;
            status = 1;
        }
        std::cout << '\n';
    }
    COskCommDBEngine::Destroy();
    return status;
}
