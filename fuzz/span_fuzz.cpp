// The span format: the first eight bytes are the span, the rest the pattern.
// Text without '%' is copied as it stands, and every output character comes
// from the pattern or from a number, so the output is bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "norv_time.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::int64_t value = 0;
    const std::size_t n = size < sizeof value ? size : sizeof value;
    std::memcpy(&value, data, n);
    // Cut at the first NUL, as the pattern is a C string.
    const std::string pattern(reinterpret_cast<const char*>(data + n),
                              strnlen(reinterpret_cast<const char*>(data + n), size - n));

    const CNorvTimeSpan span(value);
    const std::string text = span.Format(pattern.c_str());
    // "%D" is the longest replacement: 2 pattern characters for up to 20.
    if (text.size() > pattern.size() * 10) {
        std::abort();
    }
    if (pattern.find('%') == std::string::npos && text != pattern) {
        std::abort();
    }
    if (span.GetDays() * 86400 + span.GetHours() * 3600 + span.GetMinutes() * 60 +
            span.GetSeconds() !=
        value) {
        std::abort();
    }
    return 0;
}
