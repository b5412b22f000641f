// Address texts read straight into bytes. They accept exactly the texts that
// the C library's inet_pton accepts for AF_INET and AF_INET6 (dotted-decimal
// octets without leading zeros; IPv6 groups of one to four hexadecimal
// digits, at most one "::" standing for at least one zero group, and an
// optional dotted IPv4 tail), and nothing holding a NUL.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace commdb {

// Both parsers read the text up to its terminating NUL, which stops every run
// of digits, so that only the ends of runs need a bounds test: a run that
// stops short of the end stopped at some other character.
namespace ip_text {

// 0-9 for a decimal digit, more for any other byte.
inline unsigned DecimalValue(char c) {
    return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0';
}

// The octet at p, p moved past it; false on no digit, a leading zero, a
// fourth digit or a value above 255.
inline bool ReadOctet(const char*& p, unsigned& out) {
    unsigned value = DecimalValue(p[0]);
    if (value > 9) {
        return false;
    }
    unsigned digit = DecimalValue(p[1]);
    if (digit > 9) {
        p += 1;
    } else {
        if (value == 0) {
            return false;  // a leading zero
        }
        value = value * 10 + digit;
        digit = DecimalValue(p[2]);
        if (digit > 9) {
            p += 2;
        } else {
            value = value * 10 + digit;
            if (value > 255 || DecimalValue(p[3]) <= 9) {
                return false;
            }
            p += 3;
        }
    }
    out = value;
    return true;
}

// The dotted octets from p, which must run exactly to end, as a number with
// the first octet in its top byte.
inline bool ReadDotted(const char* p, const char* end, std::uint32_t& out) {
    unsigned octets[4];
    if (!ReadOctet(p, octets[0]) || *p++ != '.' || !ReadOctet(p, octets[1]) || *p++ != '.' ||
        !ReadOctet(p, octets[2]) || *p++ != '.' || !ReadOctet(p, octets[3]) || p != end) {
        return false;
    }
    out = octets[0] << 24 | octets[1] << 16 | octets[2] << 8 | octets[3];
    return true;
}

}  // namespace ip_text

// True with the four address bytes in out, most significant first; false,
// out untouched, otherwise. Inline, so that a caller's common case makes no
// call.
inline bool ParseIPv4Text(const std::string& text, unsigned char out[4]) {
    std::uint32_t address = 0;
    if (!ip_text::ReadDotted(text.c_str(), text.c_str() + text.size(), address)) {
        return false;
    }
    const std::uint32_t big_endian = __builtin_bswap32(address);
    std::memcpy(out, &big_endian, sizeof big_endian);
    return true;
}

// True with the sixteen address bytes in out; false, out untouched, otherwise.
bool ParseIPv6Text(const std::string& text, unsigned char out[16]);

}  // namespace commdb
