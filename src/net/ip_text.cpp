#include "ip_text.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr unsigned char kNotHex = 0xFF;

// 0-15 for each hexadecimal digit, kNotHex for every other byte.
struct HexTable {
    constexpr HexTable() : value() {
        for (int c = 0; c < 256; ++c) {
            value[c] = kNotHex;
        }
        for (int d = 0; d < 10; ++d) {
            value['0' + d] = static_cast<unsigned char>(d);
        }
        for (int d = 0; d < 6; ++d) {
            value['a' + d] = value['A' + d] = static_cast<unsigned char>(10 + d);
        }
    }
    unsigned char value[256];
};
constexpr HexTable kHex;

inline unsigned HexValue(char c) {
    return kHex.value[static_cast<unsigned char>(c)];
}

}  // namespace

namespace commdb {

// Flattened, so that the dotted tail is read without calls.
[[gnu::flatten]] bool ParseIPv6Text(const std::string& text, unsigned char out[16]) {
    // Six full groups and a dotted tail; this also keeps bits far from
    // overflowing.
    constexpr std::size_t kLongest = 6 * 5 + 15;
    if (text.size() > kLongest) {
        return false;
    }
    const char* p = text.c_str();
    const char* const end = p + text.size();
    // The groups go into a 128-bit number as they are read, so that the
    // address is written with two stores at the end; the groups before a
    // "::" are put aside in head.
    __extension__ using Bits = unsigned __int128;
    Bits acc = 0;
    int bits = 0;  // of all groups so far
    Bits head = 0;
    int head_bits = -1;  // -1: no "::"
    if (*p == ':') {
        if (p[1] != ':') {
            return false;
        }
        head_bits = 0;
        p += 2;
    }
    while (p != end) {
        const char* token = p;
        unsigned value = HexValue(p[0]);
        if (value == kNotHex) {
            return false;
        }
        unsigned digit = HexValue(p[1]);
        if (digit == kNotHex) {
            p += 1;
        } else {
            value = (value << 4) | digit;
            digit = HexValue(p[2]);
            if (digit == kNotHex) {
                p += 2;
            } else {
                value = (value << 4) | digit;
                digit = HexValue(p[3]);
                if (digit == kNotHex) {
                    p += 3;
                } else {
                    value = (value << 4) | digit;
                    if (HexValue(p[4]) != kNotHex) {
                        return false;
                    }
                    p += 4;
                }
            }
        }
        const char next = *p;
        if (next == ':') {
            // A ninth group is not refused here: bits then ends above 128.
            acc = (acc << 16) | value;
            bits += 16;
            ++p;
            if (*p == ':') {
                if (head_bits >= 0) {
                    return false;
                }
                head = acc;
                head_bits = bits;
                acc = 0;
                ++p;
            } else if (p == end) {
                return false;  // a trailing single ':'
            }
            continue;
        }
        if (next == '.') {
            // A dotted tail: the rest of the text from this token on.
            std::uint32_t v4 = 0;
            if (bits + 32 > 128 || !ip_text::ReadDotted(token, end, v4)) {
                return false;
            }
            acc = (acc << 32) | v4;
            bits += 32;
            break;
        }
        if (p != end) {
            return false;
        }
        acc = (acc << 16) | value;
        bits += 16;
        break;
    }
    Bits address = acc;
    if (head_bits >= 0) {
        if (bits >= 128) {
            return false;  // "::" must stand for at least one group
        }
        if (head_bits > 0) {
            address |= head << (128 - head_bits);
        }
    } else if (bits != 128) {
        return false;
    }
    const std::uint64_t high = __builtin_bswap64(static_cast<std::uint64_t>(address >> 64));
    const std::uint64_t low = __builtin_bswap64(static_cast<std::uint64_t>(address));
    std::memcpy(out, &high, sizeof high);
    std::memcpy(out + 8, &low, sizeof low);
    return true;
}

}  // namespace commdb
