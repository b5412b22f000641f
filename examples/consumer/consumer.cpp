// A consumer of the installed library: for each device id on the command
// line, the device's name and management address through the facade, and the
// address as a COskIP value; then a zone record through the members that take
// the ASN.1 record and the CORBA string. The database is the one COMMDB_CONFIG
// names. With --unseal, the clear text of a stored secret instead.
//
//   consumer DEVID...
//   consumer --unseal STORED
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "asn1/commdb.h"
#include "corba/string_manager.h"
#include "osk_commdb_engine.h"
#include "osk_ip.h"
#include "zem/zem_utility.h"

namespace {

// CET as an ASN.1 zone record, its zone string, and the zone read back.
int PrintZoneString(COskCommDBEngine& db) {
    SNACC::AsnEmsIfZoneInfo record;
    record.gmtOffset = 60;
    record.zoneName = new SNACC::AsnOcts("CET");  // the record owns it
    const TAO::String_Manager_T<char> text = db.MakeZone2String(record);
    if (text.in() == nullptr) {
        std::cout << "zone string: none\n";
        return 1;
    }
    const CZoneInfo zone = db.MakeString2Zone(text);
    std::cout << "zone string of CET: \"" << text.in() << "\", read back: " << zone.m_strZoneName
              << " UTC+" << zone.m_nGMTOffset << " min\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--unseal") == 0) {
        std::string clear;
        if (ZEMUtility::DecryptPasswdEx(argv[2], clear) != 0) {
            std::cerr << "consumer: the stored text does not open with the configured key\n";
            return 1;
        }
        std::cout << clear << '\n';
        return 0;
    }
    if (argc < 2) {
        std::cerr << "usage: consumer DEVID... | consumer --unseal STORED\n";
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
    if (PrintZoneString(*db) != 0) {
        status = 1;
    }
    COskCommDBEngine::Destroy();
    return status;
}
