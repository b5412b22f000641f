/*
 * Converts IPv4 and IPv6 addresses between text and binary, trims C strings in place and turns
 * integer lists into separated text and back. Address parsing goes through inet_pton into a local,
 * and the caller's variable is assigned only once the checks have passed. Address formatting fills
 * a stack buffer and assigns the string in one step. The two trims share one scan for leading
 * white space.
 */
#include "msgutil/osk_msg_util.h"

#include <arpa/inet.h>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace {

// inet_pton reads a C string: text holding a NUL would be cut short and its
// prefix accepted, so such text is refused here.
bool HasEmbeddedNul(const std::string& text) {
    return std::memchr(text.data(), '\0', text.size()) != nullptr;
}

bool IsSpace(char c) {
    // A char above 0x7F may be negative, and isspace is undefined for negative values other than
    // EOF.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

int OskCvtIPV4Dot2Ul(const std::string& text, unsigned int& addr) {
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1 || HasEmbeddedNul(text)) {
        return 0;
    }
    addr = parsed.s_addr;
    return 1;
}

int OskCvtIPV6Colon2Addr(const std::string& text, in6_addr& addr) {
    in6_addr parsed{};
    if (inet_pton(AF_INET6, text.c_str(), &parsed) != 1 || HasEmbeddedNul(text)) {
        return 0;
    }
    addr = parsed;
    return 1;
}

int OskCvtIPV4Ul2Dot(unsigned int addr, std::string& text) {
    // Written by hand: glibc's inet_ntop formats through sprintf, several
    // times slower for the same text.
    const std::uint32_t host = ntohl(addr);
    char buf[INET_ADDRSTRLEN];
    char* out = buf;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const unsigned octet = (host >> shift) & 0xFFu;
        if (octet >= 100) {
            *out++ = static_cast<char>('0' + octet / 100);
        }
        // Tests the octet, not its tens digit: 105 has tens digit 0, which still has to be
        // written.
        if (octet >= 10) {
            *out++ = static_cast<char>('0' + octet / 10 % 10);
        }
        *out++ = static_cast<char>('0' + octet % 10);
        if (shift > 0) {
            *out++ = '.';
        }
    }
    text.assign(buf, static_cast<std::size_t>(out - buf));
    return 1;
}

int OskCvtIPV6Addr2Colon(const in6_addr& addr, std::string& text) {
    // inet_ntop always compresses, so the full form is written here.
    static constexpr char kHex[] = "0123456789abcdef";
    // Eight groups of four digits and seven colons need 39 of these 40 bytes.
    char buf[8 * 5];
    char* out = buf;
    for (int group = 0; group < 8; ++group) {
        const unsigned value =
            (static_cast<unsigned>(addr.s6_addr[2 * group]) << 8) | addr.s6_addr[2 * group + 1];
        if (group > 0) {
            *out++ = ':';
        }
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (value >> shift) & 0xFu;
            // Drops leading zeros only: 0x0201 gives "201" because started keeps the inner zero,
            // and shift == 0 lets a zero group print its single "0".
            if (digit != 0 || started || shift == 0) {
                *out++ = kHex[digit];
                started = true;
            }
        }
    }
    text.assign(buf, static_cast<std::size_t>(out - buf));
    return 1;
}

namespace {

// The first character of text that is not white space.
const char* SkipSpace(const char* text) {
    while (*text != '\0' && IsSpace(*text)) {
        ++text;
    }
    return text;
}

}  // namespace

char* OskTrimString(char* text) {
    if (text == nullptr) {
        return text;
    }
    const char* begin = SkipSpace(text);
    std::size_t length = std::strlen(begin);
    while (length > 0 && IsSpace(begin[length - 1])) {
        --length;
    }
    // The ranges overlap, so memcpy would not do. The NUL must follow the move: for "  abc"
    // text[3] still holds the 'b' to be moved.
    std::memmove(text, begin, length);
    text[length] = '\0';
    return text;
}

char* OskTrimStringL(char* text) {
    if (text == nullptr) {
        return text;
    }
    const char* begin = SkipSpace(text);
    std::memmove(text, begin, std::strlen(begin) + 1);
    return text;
}

void OskCvtListToString(const std::list<int>& values, std::string& out, char sep) {
    out.clear();
    for (const int value : values) {
        // Each value adds at least one digit, so out is empty only before the first.
        if (!out.empty()) {
            out += sep;
        }
        out += std::to_string(value);
    }
}

void OskCvtStringToList(const std::string& text, std::list<int>& out, char sep) {
    out.clear();
    std::size_t begin = 0;
    // With <= the empty piece after a final separator is visited too, and then dropped. The last
    // piece sets begin to size + 1, which ends the loop.
    while (begin <= text.size()) {
        std::size_t end = text.find(sep, begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        int value = 0;
        const char* first = text.data() + begin;
        const char* last = text.data() + end;
        const auto [stop, error] = std::from_chars(first, last, value);
        // from_chars accepts a minus but no plus sign or leading space. An out-of-range number
        // sets error, and "1x" leaves stop short of last.
        if (first != last && error == std::errc() && stop == last) {
            out.push_back(value);
        }
        begin = end + 1;
    }
}
