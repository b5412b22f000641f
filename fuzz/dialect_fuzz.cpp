// The T-SQL translator on arbitrary text: it must not crash, a refusal gives
// no text, and a translation translates to itself and keeps every quote (but
// where a LIKE is rewritten, which writes its pattern and escape anew).
// Inputs whose first byte is odd are read as token choices, so that the
// fuzzer reaches the translated forms without having to guess their spelling.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "rwdb/dialect.h"

namespace {

constexpr std::string_view kTokens[] = {
    "convert", "CONVERT",  "(",    ")",      "int",      ",",        "'",
    "''",      "\"",       "#",    "##",     "..",       ".",        "create",
    "table",   "TABLE",    "in",   "IN",     " ",        "\t",       "\n",
    ";",       "--",       "/*",   "*/",     "nvarchar", "NVARCHAR", "x",
    "zemdb",   "7",        "$",    "@",      "\\",       "\xC3\xA9", "temp",
    "drop",    "index",    "on",   "E",      "$$",       "$t$",      "[",
    "]",       "`",        "\r",   ":",      "if",       "exists",   std::string_view("\0", 1),
    "like",    "LIKE",     "not",  "escape", "%",        "_",        "^",
    "-",       "'[a-c]%'", "case", "end",    "||",       "!",        "'[[]'",
};

std::string FromTokens(const uint8_t* data, size_t size) {
    std::string text;
    for (size_t i = 1; i < size; ++i) {
        text += kTokens[data[i] % std::size(kTokens)];
    }
    return text;
}

bool HasLike(std::string_view text) {
    for (size_t i = 0; i + 4 <= text.size(); ++i) {
        if ((text[i] | 0x20) == 'l' && (text[i + 1] | 0x20) == 'i' && (text[i + 2] | 0x20) == 'k' &&
            (text[i + 3] | 0x20) == 'e') {
            return true;
        }
    }
    return false;
}

void Check(std::string_view tsql) {
    for (rwdb::Dialect dialect : {rwdb::Dialect::kSqlite, rwdb::Dialect::kPostgres}) {
        const rwdb::Translation once = rwdb::TranslateSql(tsql, dialect);
        if (!once.error.empty()) {
            if (!once.sql.empty()) {
                __builtin_trap();
            }
            continue;
        }
        if (!HasLike(tsql) && std::count(once.sql.begin(), once.sql.end(), '\'') !=
                                  std::count(tsql.begin(), tsql.end(), '\'')) {
            __builtin_trap();
        }
        const rwdb::Translation twice = rwdb::TranslateSql(once.sql, dialect);
        if (!twice.error.empty() || twice.sql != once.sql) {
            __builtin_trap();
        }
        rwdb::TranslateTableName(tsql, dialect);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0 && (data[0] & 1) != 0) {
        Check(FromTokens(data, size));
    } else {
        Check(std::string_view(reinterpret_cast<const char*>(data), size));
    }
    return 0;
}
