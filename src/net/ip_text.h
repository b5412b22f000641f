// Address texts read straight into bytes. They accept exactly the texts that
// the C library's inet_pton accepts for AF_INET and AF_INET6 (dotted-decimal
// octets without leading zeros; IPv6 groups of one to four hexadecimal
// digits, at most one "::" standing for at least one zero group, and an
// optional dotted IPv4 tail), and nothing holding a NUL.
#pragma once

#include <string>

namespace commdb {

// True with the four address bytes in out, most significant first; false,
// out untouched, otherwise.
bool ParseIPv4Text(const std::string& text, unsigned char out[4]);
// True with the sixteen address bytes in out; false, out untouched, otherwise.
bool ParseIPv6Text(const std::string& text, unsigned char out[16]);

}  // namespace commdb
