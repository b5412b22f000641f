// Character classes and keyword comparison shared by the translator and the
// SQLite backend's literal binder, so both read a statement the same way.
// ASCII only: they never depend on the process locale.
#pragma once

#include <cstddef>
#include <string_view>

namespace rwdb::lex {

inline bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
inline bool IsHigh(char c) {
    return static_cast<unsigned char>(c) >= 0x80;
}
// Where both backends start and continue an identifier (bytes of UTF-8
// sequences count as letters).
inline bool IsIdentStart(char c) {
    return IsAlpha(c) || c == '_' || IsHigh(c);
}
inline bool IsIdentChar(char c) {
    return IsIdentStart(c) || IsDigit(c) || c == '$';
}

inline char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
inline bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace rwdb::lex
