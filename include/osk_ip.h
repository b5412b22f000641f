// One IPv4 or IPv6 address value. A plain value: no shared state, no logging,
// nothing thrown; text that is no address gives an invalid value.
#pragma once

#include <cstdint>
#include <string>

class COskIP {
  public:
    enum IPType : std::int32_t { IP_TYPE_INVALID = 0, IP_TYPE_V4 = 1, IP_TYPE_V6 = 2 };
    enum IPv6TunnelType : std::int32_t {
        TUNNEL_NONE = 0,
        TUNNEL_6TO4 = 1,
        TUNNEL_ISATAP = 3,
        TUNNEL_TEREDO = 4,
        TUNNEL_V4_IN_V6 = 5,
    };
    enum IPv6AddressClass : std::int32_t {
        ADDR_CLASS_NONE = 0,
        ADDR_CLASS_LINK_LOCAL = 1,
        ADDR_CLASS_SITE_LOCAL = 2,
        ADDR_CLASS_OTHER = 3,
    };

    // Dotted IPv4 or IPv6 text; "0", as any text that is not a complete
    // address (zone ids included), gives an invalid value.
    explicit COskIP(const std::string& text = "0");

    void Set(const std::string& text);

    bool IsValid() const { return m_eIPType != IP_TYPE_INVALID; }
    IPType Type() const { return m_eIPType; }
    IPv6TunnelType GetIPv6TunnelType() const { return m_eTunnelType; }
    IPv6AddressClass GetIPv6AddrClass() const { return m_eAddrClass; }

    // Step the address by one with carry or borrow across its 4 or 16 bytes;
    // the address space wraps around. An invalid value stays as it is. The
    // tunnel kind and class are kept.
    COskIP& operator++();
    COskIP& operator--();
    const COskIP operator++(int);
    const COskIP operator--(int);

    // Values of one kind compare by bytes. Across kinds only < and > answer
    // (IPv6 above IPv4, any valid value above an invalid one); ==, !=, <= and
    // >= are then false, except that two invalid values are ==.
    bool operator>(const COskIP& other) const;
    bool operator<(const COskIP& other) const;
    bool operator==(const COskIP& other) const;
    bool operator!=(const COskIP& other) const;
    bool operator>=(const COskIP& other) const;
    bool operator<=(const COskIP& other) const;

    // Full text: dotted IPv4, or eight hexadecimal IPv6 groups; "" when invalid.
    std::string ToString() const;
    // IPv6 with the first run of two or more zero groups written "::".
    std::string ToPackString() const;

    // This value with its bytes AND-ed with the mask's when both are valid and
    // of one kind; otherwise this value unchanged.
    COskIP operator&(const COskIP& mask) const;

    // IPv6 classification, 1 or 0; an IPv4 or invalid value gives 0.
    int IsIPv6LoopBackAddr() const;
    int IsIPv6MulticastAddr() const;
    int IsIPv6LinkLocalAddr() const;
    int IsIPv6SiteLocalAddr() const;
    int IPv6AddrIPv4Maped() const;

  private:
    int IsIPv6ISATAPTunnel() const;
    int IsIPv6to4Tunnel() const;
    int IsIPv6TerodoTunnel() const;
    IPv6TunnelType ParseIPv6TunnelType() const;
    IPv6AddressClass ParseIPv6AddrClassType() const;

    // Bytes that take part in arithmetic, comparison and masking.
    int AddressLength() const { return m_eIPType == IP_TYPE_V4 ? 4 : 16; }
    bool IsV6() const { return m_eIPType == IP_TYPE_V6; }
    int CompareBytes(const COskIP& other) const;

    unsigned char m_ucAddr[16] = {};  // network order; IPv4 in bytes 0-3
    IPType m_eIPType = IP_TYPE_INVALID;
    IPv6TunnelType m_eTunnelType = TUNNEL_NONE;
    IPv6AddressClass m_eAddrClass = ADDR_CLASS_NONE;
};
