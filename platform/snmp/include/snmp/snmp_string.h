// The SNMP library's text encoding of stored SNMPv3 identifiers: each byte of
// the text is written as two letters, 'A' plus its high nibble, then 'A' plus
// its low nibble, so that any byte string is stored as plain letters.
#ifndef COMMDB_SNMP_SNMP_STRING_H
#define COMMDB_SNMP_SNMP_STRING_H

#include <cstddef>
#include <string>

// The encoded form of in[0..in_length): 2 * in_length letters.
std::string encodeString(const unsigned char* in, std::size_t in_length);

// Decodes in[0..in_length) into out, followed by a terminating zero, and
// returns the decoded length. Writes nothing beyond out[out_size - 1]: a text
// whose decoded form and zero would not fit, of odd length or holding anything
// but the letters 'A' to 'P' is refused with -1 and out[0] set to zero (when
// out_size > 0). An empty text decodes to the empty text.
int decodeString(const unsigned char* in, std::size_t in_length, char* out, std::size_t out_size);

#endif  // COMMDB_SNMP_SNMP_STRING_H
