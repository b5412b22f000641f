/*
 * Two helpers without shared state: one formats an exception text with its source position, the
 * other scans an id list piece by piece.
 */
#include "res_support.h"

#include <cctype>

namespace commdb {

std::string ExceptionText(const char* text, SourcePos pos) noexcept {
    try {
        return FormatSql("%s %s : %d", std::string_view(text), std::string_view(pos.file),
                         pos.line);
    } catch (...) {
        // An empty string needs no memory, so this return keeps the noexcept promise.
        return std::string();
    }
}

bool IsIdListText(const std::string& text) {
    std::size_t at = 0;
    const auto blanks = [&] {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
            ++at;
        }
    };
    for (;;) {
        blanks();
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
            ++at;
        }
        const std::size_t digits = at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) != 0) {
            ++at;
        }
        // A piece without digits ends here, so "", "-", "1,,2" and "1," are all refused.
        if (at == digits) {
            return false;
        }
        blanks();
        if (at == text.size()) {
            return true;
        }
        if (text[at++] != ',') {
            return false;
        }
    }
}

}  // namespace commdb
