/*
 * Converts raw bytes to two-letter text and back, with the high nibble first in both directions.
 */
#include "snmp/snmp_string.h"

namespace {

constexpr char kFirstLetter = 'A';
constexpr int kNibbles = 16;

// The nibble a letter stands for, or -1.
int Nibble(unsigned char letter) {
    // A character below 'A' gives a negative value, caught by the range test: the quote, 39, gives
    // 39 - 65 = -26.
    const int value = letter - kFirstLetter;
    return value >= 0 && value < kNibbles ? value : -1;
}

}  // namespace

std::string encodeString(const unsigned char* in, std::size_t in_length) {
    std::string out;
    out.reserve(2 * in_length);
    for (std::size_t i = 0; i < in_length; ++i) {
        // Byte 0x4b becomes 'A' + 4 = 'E', then 'A' + 11 = 'L'.
        out += static_cast<char>(kFirstLetter + (in[i] >> 4));
        out += static_cast<char>(kFirstLetter + (in[i] & 0x0f));
    }
    return out;
}

int decodeString(const unsigned char* in, std::size_t in_length, char* out, std::size_t out_size) {
    if (out_size == 0) {
        return -1;
    }
    out[0] = '\0';
    const std::size_t decoded = in_length / 2;
    // decoded == out_size is refused too, since the zero needs one more byte: 8 letters need an
    // out_size of 5.
    if (in_length % 2 != 0 || decoded >= out_size) {
        return -1;
    }
    for (std::size_t i = 0; i < decoded; ++i) {
        const int high = Nibble(in[2 * i]);
        const int low = Nibble(in[2 * i + 1]);
        if (high < 0 || low < 0) {
            // Bytes decoded before the bad letter may already stand in out, so its start is
            // cleared again.
            out[0] = '\0';
            return -1;
        }
        out[i] = static_cast<char>(high * kNibbles + low);
    }
    out[decoded] = '\0';
    return static_cast<int>(decoded);
}
