// Text helpers of the message-utility library: address conversions and
// trimming. Every function is reentrant and keeps no state.
#pragma once

#include <netinet/in.h>

#include <list>
#include <string>

// Dotted IPv4 text to a 32-bit address in network byte order. Returns 1 and
// writes addr only for a complete dotted-decimal address ("10.1.2.3"); any
// other text, an embedded NUL included, returns 0 and leaves addr alone.
int OskCvtIPV4Dot2Ul(const std::string& text, unsigned int& addr);

// IPv6 text (any form inet_pton accepts, "::ffff:1.2.3.4" included) to its 16
// bytes. Returns 1 on success; 0, addr untouched, otherwise. A zone id
// ("fe80::1%eth0") is not part of an address and is refused.
int OskCvtIPV6Colon2Addr(const std::string& text, in6_addr& addr);

// A 32-bit address in network byte order to dotted-decimal text, the form
// inet_ntop writes. Returns 1.
int OskCvtIPV4Ul2Dot(unsigned int addr, std::string& text);

// 16 address bytes to the full colon text: eight lower-case hexadecimal groups
// without leading zeros, a zero group written "0" and nothing compressed.
// Returns 1.
int OskCvtIPV6Addr2Colon(const in6_addr& addr, std::string& text);

// Removes leading and trailing white space from a NUL-terminated buffer in
// place and returns it; a null pointer is returned as it is.
char* OskTrimString(char* text);
// The same for leading white space only.
char* OskTrimStringL(char* text);

// The values as decimal text with sep between two of them; "" for no value.
void OskCvtListToString(const std::list<int>& values, std::string& out, char sep);
// The whole-number pieces of text between separators, in order, into out
// (cleared first). A piece that is empty or not wholly a number in int range
// ("x", "1x") is left out.
void OskCvtStringToList(const std::string& text, std::list<int>& out, char sep);
