// Splitting a file of T-SQL statements (schemas, seed data) into the single
// statements executeSql takes.
#pragma once

#include <string>
#include <vector>

namespace rwdb {

// The statements of a script: split at ';' outside '...' literals, with "--"
// comments (outside literals) dropped and leading blanks trimmed; empty
// statements are left out. Inline, so that programs that reach the kit only
// through the shared library can use it too.
inline std::vector<std::string> SplitScript(const std::string& script) {
    std::vector<std::string> statements;
    std::string current;
    auto flush = [&] {
        const size_t begin = current.find_first_not_of(" \t\r\n");
        if (begin != std::string::npos) {
            statements.push_back(current.substr(begin));
        }
        current.clear();
    };
    for (size_t i = 0; i < script.size(); ++i) {
        const char c = script[i];
        if (c == '\'') {
            const size_t close = script.find('\'', i + 1);
            const size_t end = close == std::string::npos ? script.size() : close + 1;
            current.append(script, i, end - i);
            i = end - 1;  // a doubled quote is two adjacent literals: same text
        } else if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            const size_t eol = script.find('\n', i);
            i = eol == std::string::npos ? script.size() : eol;
            current += '\n';
        } else if (c == ';') {
            flush();
        } else {
            current += c;
        }
    }
    flush();
    return statements;
}

}  // namespace rwdb
