// Address text: COskIP and its parsers accept exactly what inet_pton accepts
// (and nothing with an embedded NUL), with the same bytes; every valid value
// prints full and packed texts that parse back to it, and stepping up then
// down returns to it.
#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ip_text.h"
#include "msgutil/osk_msg_util.h"
#include "osk_ip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const COskIP ip(text);

    unsigned char buf[16];
    const bool has_nul = std::memchr(data, 0, size) != nullptr;
    const bool v4 = !has_nul && inet_pton(AF_INET, text.c_str(), buf) == 1;
    const bool v6 = !has_nul && !v4 && inet_pton(AF_INET6, text.c_str(), buf) == 1;
    const COskIP::IPType want =
        v4 ? COskIP::IP_TYPE_V4 : (v6 ? COskIP::IP_TYPE_V6 : COskIP::IP_TYPE_INVALID);
    if (ip.Type() != want) {
        std::abort();
    }
    unsigned char bytes4[4];
    unsigned char bytes6[16];
    unsigned char reference[16];
    const bool pton_v4 = !has_nul && inet_pton(AF_INET, text.c_str(), reference) == 1;
    if (commdb::ParseIPv4Text(text, bytes4) != pton_v4 ||
        (pton_v4 && std::memcmp(bytes4, reference, 4) != 0)) {
        std::abort();
    }
    const bool pton_v6 = !has_nul && inet_pton(AF_INET6, text.c_str(), reference) == 1;
    if (commdb::ParseIPv6Text(text, bytes6) != pton_v6 ||
        (pton_v6 && std::memcmp(bytes6, reference, 16) != 0)) {
        std::abort();
    }
    if (!ip.IsValid()) {
        if (!ip.ToString().empty() || !ip.ToPackString().empty() || !(ip == COskIP())) {
            std::abort();
        }
    } else {
        if (!(COskIP(ip.ToString()) == ip) || !(COskIP(ip.ToPackString()) == ip)) {
            std::abort();
        }
        COskIP stepped = ip;
        ++stepped;
        --stepped;
        if (!(stepped == ip) || ip != ip || !(ip <= ip) || !(ip >= ip) || ip < ip || ip > ip) {
            std::abort();
        }
    }

    std::vector<char> trimmed(text.begin(), text.end());
    trimmed.push_back('\0');
    OskTrimString(trimmed.data());
    return 0;
}
