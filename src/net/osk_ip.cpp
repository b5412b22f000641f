#include "osk_ip.h"

#include <arpa/inet.h>

#include <array>
#include <cstring>
#include <string_view>

#include "ip_text.h"
#include "msgutil/osk_msg_util.h"

namespace {

// Prefix tests on the 16 address bytes, shared by the public tests and Set.
using Bytes = const unsigned char*;

// ::1
bool IsLoopback(Bytes b) {
    static constexpr unsigned char kLoopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return std::memcmp(b, kLoopback, sizeof kLoopback) == 0;
}

// ff00::/8
bool IsMulticast(Bytes b) {
    return b[0] == 0xFF;
}

// fe80::/10
bool IsLinkLocal(Bytes b) {
    return b[0] == 0xFE && (b[1] & 0xC0) == 0x80;
}

// fec0::/10
bool IsSiteLocal(Bytes b) {
    return b[0] == 0xFE && (b[1] & 0xC0) == 0xC0;
}

// ::ffff:0:0/96
bool IsV4Mapped(Bytes b) {
    static constexpr unsigned char kPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::memcmp(b, kPrefix, sizeof kPrefix) == 0;
}

// Interface id 0000:5efe or 0000:5eff.
bool IsIsatap(Bytes b) {
    return b[8] == 0 && b[9] == 0 && b[10] == 0x5E && (b[11] == 0xFE || b[11] == 0xFF);
}

// 2002::/16 (RFC 3056)
bool Is6to4(Bytes b) {
    return b[0] == 0x20 && b[1] == 0x02;
}

// 2001::/32 (RFC 4380)
bool IsTeredo(Bytes b) {
    return b[0] == 0x20 && b[1] == 0x01 && b[2] == 0 && b[3] == 0;
}

// The tunnel kind and class of IPv6 address bytes: the first test that
// holds decides.
inline COskIP::IPv6TunnelType TunnelTypeOf(Bytes b) {
    if (IsIsatap(b)) {
        return COskIP::TUNNEL_ISATAP;
    }
    if (Is6to4(b)) {
        return COskIP::TUNNEL_6TO4;
    }
    if (IsTeredo(b)) {
        return COskIP::TUNNEL_TEREDO;
    }
    if (IsV4Mapped(b)) {
        return COskIP::TUNNEL_V4_IN_V6;
    }
    return COskIP::TUNNEL_NONE;
}

inline COskIP::IPv6AddressClass AddrClassOf(Bytes b) {
    if (IsLinkLocal(b)) {
        return COskIP::ADDR_CLASS_LINK_LOCAL;
    }
    if (IsSiteLocal(b)) {
        return COskIP::ADDR_CLASS_SITE_LOCAL;
    }
    return COskIP::ADDR_CLASS_OTHER;
}

// Dotted IPv4 text starts with one to three digits and a '.'; IPv6 text never
// has a '.' before its first ':'. So only the parser that could accept the
// text is asked.
bool LooksDotted(const std::string& text) {
    constexpr std::size_t kShortest = 7;  // "0.0.0.0"
    if (text.size() < kShortest || text[0] < '0' || text[0] > '9') {
        return false;
    }
    return text[1] == '.' || text[2] == '.' || text[3] == '.';
}

}  // namespace

COskIP::COskIP(const std::string& text) {
    Set(text);
}

void COskIP::Set(const std::string& text) {
    std::memset(m_ucAddr, 0, sizeof m_ucAddr);
    m_eIPType = IP_TYPE_INVALID;
    m_eTunnelType = TUNNEL_NONE;
    m_eAddrClass = ADDR_CLASS_NONE;

    if (LooksDotted(text)) {
        if (commdb::ParseIPv4Text(text, m_ucAddr)) {
            m_eIPType = IP_TYPE_V4;
        }
        return;
    }
    if (commdb::ParseIPv6Text(text, m_ucAddr)) {
        m_eIPType = IP_TYPE_V6;
        m_eTunnelType = TunnelTypeOf(m_ucAddr);
        m_eAddrClass = AddrClassOf(m_ucAddr);
    }
}

COskIP& COskIP::operator++() {
    if (IsValid()) {
        for (int i = AddressLength() - 1; i >= 0; --i) {
            if (++m_ucAddr[i] != 0) {
                break;
            }
        }
    }
    return *this;
}

COskIP& COskIP::operator--() {
    if (IsValid()) {
        for (int i = AddressLength() - 1; i >= 0; --i) {
            if (m_ucAddr[i]-- != 0) {
                break;
            }
        }
    }
    return *this;
}

const COskIP COskIP::operator++(int) {
    const COskIP old = *this;
    ++*this;
    return old;
}

const COskIP COskIP::operator--(int) {
    const COskIP old = *this;
    --*this;
    return old;
}

int COskIP::CompareBytes(const COskIP& other) const {
    return std::memcmp(m_ucAddr, other.m_ucAddr, static_cast<std::size_t>(AddressLength()));
}

bool COskIP::operator>(const COskIP& other) const {
    if (!IsValid()) {
        return false;
    }
    if (!other.IsValid()) {
        return true;
    }
    if (m_eIPType != other.m_eIPType) {
        return m_eIPType > other.m_eIPType;
    }
    return CompareBytes(other) > 0;
}

bool COskIP::operator<(const COskIP& other) const {
    if (!IsValid() || !other.IsValid()) {
        return false;
    }
    if (m_eIPType != other.m_eIPType) {
        return m_eIPType < other.m_eIPType;
    }
    return CompareBytes(other) < 0;
}

bool COskIP::operator==(const COskIP& other) const {
    if (!IsValid() || !other.IsValid()) {
        return !IsValid() && !other.IsValid();
    }
    return m_eIPType == other.m_eIPType && CompareBytes(other) == 0;
}

// The remaining three answer only for two valid values of one kind.
bool COskIP::operator!=(const COskIP& other) const {
    return IsValid() && m_eIPType == other.m_eIPType && CompareBytes(other) != 0;
}

bool COskIP::operator>=(const COskIP& other) const {
    return IsValid() && m_eIPType == other.m_eIPType && CompareBytes(other) >= 0;
}

bool COskIP::operator<=(const COskIP& other) const {
    return IsValid() && m_eIPType == other.m_eIPType && CompareBytes(other) <= 0;
}

std::string COskIP::ToString() const {
    std::string text;
    if (m_eIPType == IP_TYPE_V4) {
        const std::uint32_t host = (std::uint32_t{m_ucAddr[0]} << 24) |
                                   (std::uint32_t{m_ucAddr[1]} << 16) |
                                   (std::uint32_t{m_ucAddr[2]} << 8) | m_ucAddr[3];
        if (OskCvtIPV4Ul2Dot(htonl(host), text) == 0) {
            text.clear();
        }
    } else if (IsV6()) {
        in6_addr v6{};
        std::memcpy(v6.s6_addr, m_ucAddr, sizeof m_ucAddr);
        if (OskCvtIPV6Addr2Colon(v6, text) == 0) {
            text.clear();
        }
    }
    return text;
}

std::string COskIP::ToPackString() const {
    if (!IsV6()) {
        return ToString();
    }
    // Packs the eight groups that ToString writes (hex without leading zeros,
    // a zero group as "0") straight from the bytes: the first run of two or
    // more zero groups, not the longest, becomes "::".
    std::uint32_t groups[8];
    for (int i = 0; i < 8; ++i) {
        groups[i] = (std::uint32_t{m_ucAddr[2 * i]} << 8) | m_ucAddr[2 * i + 1];
    }
    int run_begin = 8;
    int run_end = 8;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && groups[j] == 0) {
            ++j;
        }
        if (j - i >= 2) {
            run_begin = i;
            run_end = j;
            break;
        }
        i = j > i ? j : i + 1;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    char buf[8 * 5];
    char* out = buf;
    for (int i = 0; i < 8; ++i) {
        if (i == run_begin) {
            *out++ = ':';
            *out++ = ':';
            i = run_end - 1;
            continue;
        }
        if (out != buf && out[-1] != ':') {
            *out++ = ':';
        }
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const std::uint32_t digit = (groups[i] >> shift) & 0xFu;
            if (digit != 0 || started || shift == 0) {
                *out++ = kHex[digit];
                started = true;
            }
        }
    }
    return std::string(buf, static_cast<std::size_t>(out - buf));
}

COskIP COskIP::operator&(const COskIP& mask) const {
    COskIP result = *this;
    if (IsValid() && m_eIPType == mask.m_eIPType) {
        for (int i = 0; i < AddressLength(); ++i) {
            result.m_ucAddr[i] &= mask.m_ucAddr[i];
        }
    }
    return result;
}

int COskIP::IsIPv6LoopBackAddr() const {
    return IsV6() && IsLoopback(m_ucAddr) ? 1 : 0;
}

int COskIP::IsIPv6MulticastAddr() const {
    return IsV6() && IsMulticast(m_ucAddr) ? 1 : 0;
}

int COskIP::IsIPv6LinkLocalAddr() const {
    return IsV6() && IsLinkLocal(m_ucAddr) ? 1 : 0;
}

int COskIP::IsIPv6SiteLocalAddr() const {
    return IsV6() && IsSiteLocal(m_ucAddr) ? 1 : 0;
}

int COskIP::IPv6AddrIPv4Maped() const {
    return IsV6() && IsV4Mapped(m_ucAddr) ? 1 : 0;
}

int COskIP::IsIPv6ISATAPTunnel() const {
    return IsIsatap(m_ucAddr) ? 1 : 0;
}

int COskIP::IsIPv6to4Tunnel() const {
    return Is6to4(m_ucAddr) ? 1 : 0;
}

int COskIP::IsIPv6TerodoTunnel() const {
    return IsTeredo(m_ucAddr) ? 1 : 0;
}

COskIP::IPv6TunnelType COskIP::ParseIPv6TunnelType() const {
    return IsV6() ? TunnelTypeOf(m_ucAddr) : TUNNEL_NONE;
}

COskIP::IPv6AddressClass COskIP::ParseIPv6AddrClassType() const {
    return IsV6() ? AddrClassOf(m_ucAddr) : ADDR_CLASS_NONE;
}
