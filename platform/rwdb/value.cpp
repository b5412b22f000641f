/*
 * Reads integers from text by a lenient and a strict rule, and overwrites strings before they are
 * emptied. The lenient reader takes the digits it finds and ignores the rest; the strict one
 * accepts only a whole int32 with optional blanks around it.
 */
#include <cctype>

#include "backend.h"

namespace rwdb::detail {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

int64_t LeadingInteger(const char* text, size_t length) {
    size_t i = 0;
    while (i < length && std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Unsigned arithmetic wraps instead of overflowing.
    uint64_t magnitude = 0;
    // Stops at the first non-digit: "12ab" gives 12, and "abc" gives 0.
    for (; i < length && IsDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    return static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
}

bool StrictInt32(const char* text, size_t length, int32_t& value) {
    size_t i = 0;
    while (i < length && IsBlank(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t digits_begin = i;
    int64_t magnitude = 0;
    for (; i < length && IsDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Lets 2147483648 through because "-2147483648" is valid; the check after the sign refuses
        // it when positive. Testing at each digit also keeps magnitude from overflowing on long
        // input.
        if (magnitude > 2147483648LL) {
            return false;
        }
    }
    // Refuses empty or blank text and a lone sign. Every refusal leaves value untouched.
    if (i == digits_begin) {
        return false;
    }
    while (i < length && IsBlank(text[i])) {
        ++i;
    }
    if (i != length) {
        return false;
    }
    const int64_t signed_value = negative ? -magnitude : magnitude;
    if (signed_value > 2147483647LL) {
        return false;
    }
    value = static_cast<int32_t>(signed_value);
    return true;
}

void Wipe(std::string& secret) {
    // Volatile stores are not dropped as dead before the buffer is freed.
    volatile char* bytes = secret.data();
    for (size_t i = 0; i < secret.size(); ++i) {
        bytes[i] = '\0';
    }
    secret.clear();
}

}  // namespace rwdb::detail
