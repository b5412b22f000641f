// atoi without its undefined overflow: leading blanks, an optional sign, then
// the digits up to the first other character; 0 without digits. Values past
// the int range saturate.
#pragma once

#include <climits>
#include <cstdint>
#include <string_view>

namespace commdb {

inline int LeadingInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > std::int64_t{INT_MAX} + 1) {
            value = std::int64_t{INT_MAX} + 1;
        }
    }
    if (negative) {
        value = -value;
    }
    return static_cast<int>(value > INT_MAX ? INT_MAX : value);
}

}  // namespace commdb
