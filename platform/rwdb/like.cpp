// T-SQL LIKE patterns, read once into tokens: the SQLite function that matches
// them and the PostgreSQL regular expression that means the same. The rules
// here are the ones PostgresSessionSetup's commdb_like_regex repeats in
// plpgsql, character for character; the kit's conformance table runs both.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rwdb/dialect.h"

namespace rwdb {
namespace {

// A byte that starts no valid UTF-8 sequence reads as a character of its own,
// outside Unicode, so that it only ever equals itself.
constexpr uint32_t kStrayByte = 0x110000;

// The character at byte i of text into cp; returns the byte after it.
size_t Decode(std::string_view text, size_t i, uint32_t& cp) {
    const uint32_t b = static_cast<unsigned char>(text[i]);
    const size_t length = b < 0x80           ? 1
                          : (b >> 5) == 0x6  ? 2
                          : (b >> 4) == 0xE  ? 3
                          : (b >> 3) == 0x1E ? 4
                                             : 0;
    uint32_t value = length == 1   ? b
                     : length == 2 ? b & 0x1Fu
                     : length == 3 ? b & 0x0Fu
                                   : b & 0x07u;
    for (size_t k = 1; k < length; ++k) {
        const uint32_t next = i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
        if ((next & 0xC0) != 0x80) {
            cp = kStrayByte + b;
            return i + 1;
        }
        value = (value << 6) | (next & 0x3Fu);
    }
    if (length == 0) {
        cp = kStrayByte + b;
        return i + 1;
    }
    cp = value;
    return i + length;
}

std::vector<uint32_t> Characters(std::string_view text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        i = Decode(text, i, cp);
        out.push_back(cp);
    }
    return out;
}

struct Range {
    uint32_t low;
    uint32_t high;
};

struct Token {
    enum Kind { kAny, kOne, kChar, kClass, kNever };

    explicit Token(Kind k, uint32_t c = 0) : kind(k), ch(c) {}

    Kind kind;
    uint32_t ch;
    bool negated = false;
    std::vector<Range> ranges;  // kClass: empty matches nothing (negated: anything)

    bool Matches(uint32_t c) const {
        switch (kind) {
            case kOne:
                return true;
            case kChar:
                return c == ch;
            case kClass: {
                bool in = false;
                for (const Range& r : ranges) {
                    in = in || (c >= r.low && c <= r.high);
                }
                return in != negated;
            }
            default:
                return false;
        }
    }
};

// '%' any run, '_' one character, [abc] [a-f] [^a] a class that ends at its
// first ']' ([] matches nothing, [^] any character); a '[' without a closing
// ']' is itself; with an escape character, it makes the next character plain
// (inside a class too), and a pattern that ends in it matches nothing.
std::vector<Token> Tokens(std::string_view pattern_text, std::string_view escape_text) {
    const std::vector<uint32_t> p = Characters(pattern_text);
    const std::vector<uint32_t> e = Characters(escape_text);
    const bool has_escape = !e.empty();
    const uint32_t esc = has_escape ? e[0] : 0;
    const size_t n = p.size();
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < n) {
        const uint32_t c = p[i];
        if (has_escape && c == esc) {
            if (i + 1 == n) {
                tokens.emplace_back(Token::kNever);
                return tokens;
            }
            tokens.emplace_back(Token::kChar, p[i + 1]);
            i += 2;
        } else if (c == '%') {
            if (tokens.empty() || tokens.back().kind != Token::kAny) {
                tokens.emplace_back(Token::kAny);
            }
            ++i;
        } else if (c == '_') {
            tokens.emplace_back(Token::kOne);
            ++i;
        } else if (c == '[') {
            size_t first = i + 1;
            const bool negated = first < n && p[first] == '^';
            if (negated) {
                ++first;
            }
            size_t close = first;
            while (close < n && p[close] != ']') {
                close += has_escape && p[close] == esc ? 2 : 1;
            }
            if (close >= n) {
                tokens.emplace_back(Token::kChar, c);
                ++i;
                continue;
            }
            Token cls(Token::kClass);
            cls.negated = negated;
            size_t j = first;
            auto member = [&] {
                if (has_escape && p[j] == esc) {
                    j += 2;
                    return p[j - 1];
                }
                return p[j++];
            };
            while (j < close) {
                const uint32_t low = member();
                if (j + 1 < close && p[j] == '-') {
                    ++j;
                    const uint32_t high = member();
                    if (low <= high) {
                        cls.ranges.push_back({low, high});
                    }
                } else {
                    cls.ranges.push_back({low, low});
                }
            }
            tokens.push_back(std::move(cls));
            i = close + 1;
        } else {
            tokens.emplace_back(Token::kChar, c);
            ++i;
        }
    }
    return tokens;
}

void AppendUtf8(uint32_t c, std::string& out) {
    if (c >= kStrayByte) {
        out += static_cast<char>(c - kStrayByte);
    } else if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// One character as an ARE atom: letters and digits as they are, the rest of
// ASCII as \uXXXX (never special, never a quote), other characters in UTF-8.
void AppendRegexChar(uint32_t c, std::string& out) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80) {
        AppendUtf8(c, out);
    } else {
        static const char kHex[] = "0123456789abcdef";
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
}

// No text holds a NUL on PostgreSQL, so this atom never matches.
constexpr char kNeverAtom[] = "\\u0000";

}  // namespace

std::string LikeToRegex(std::string_view pattern, std::string_view escape) {
    std::vector<Token> tokens = Tokens(pattern, escape);
    // A leading or trailing '%' is the unanchored end: the regex engine's
    // cheapest form.
    const bool open_start = !tokens.empty() && tokens.front().kind == Token::kAny;
    const bool open_end = tokens.size() > 1 && tokens.back().kind == Token::kAny;
    if (open_end) {
        tokens.pop_back();
    }
    std::string out = open_start ? "" : "^";
    for (size_t i = open_start ? 1 : 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        switch (t.kind) {
            case Token::kAny:
                out += ".*";
                break;
            case Token::kOne:
                out += '.';
                break;
            case Token::kChar:
                AppendRegexChar(t.ch, out);
                break;
            case Token::kNever:
                out += kNeverAtom;
                break;
            case Token::kClass:
                if (t.ranges.empty()) {
                    out += t.negated ? "." : kNeverAtom;
                    break;
                }
                out += t.negated ? "[^" : "[";
                for (const Range& r : t.ranges) {
                    AppendRegexChar(r.low, out);
                    if (r.high != r.low) {
                        out += '-';
                        AppendRegexChar(r.high, out);
                    }
                }
                out += ']';
                break;
        }
    }
    return open_end || (open_start && tokens.size() == 1) ? out : out + "$";
}

bool LikeWithEscape(std::string_view pattern, std::string& out) {
    out.clear();
    for (const Token& t : Tokens(pattern, {})) {
        uint32_t c = t.ch;
        if (t.kind == Token::kAny || t.kind == Token::kOne) {
            out += t.kind == Token::kAny ? '%' : '_';
            continue;
        }
        if (t.kind == Token::kClass) {
            if (t.negated || t.ranges.size() != 1 || t.ranges[0].low != t.ranges[0].high) {
                return false;
            }
            c = t.ranges[0].low;
        }
        if (c == '%' || c == '_' || c == '\\' || c == '[') {
            out += '\\';
        }
        AppendUtf8(c, out);
    }
    return true;
}

bool LikeHasClass(std::string_view pattern, std::string_view escape) {
    for (const Token& t : Tokens(pattern, escape)) {
        if (t.kind == Token::kClass || t.kind == Token::kNever) {
            return true;
        }
    }
    return false;
}

struct LikePattern::Compiled {
    std::vector<Token> tokens;
};

LikePattern::LikePattern(std::string_view pattern, std::string_view escape)
    : compiled_(std::make_unique<Compiled>(Compiled{Tokens(pattern, escape)})) {}

LikePattern::~LikePattern() = default;

bool LikePattern::Matches(std::string_view text) const {
    const std::vector<Token>& tokens = compiled_->tokens;
    // The classic wildcard walk: on a mismatch, the last '%' takes one more
    // character. Every other token takes exactly one, so this is exact.
    size_t t = 0;  // byte offsets into text
    size_t p = 0;
    size_t star = SIZE_MAX;
    size_t mark = 0;
    while (t < text.size()) {
        uint32_t c = 0;
        const size_t next = Decode(text, t, c);
        if (p < tokens.size() && tokens[p].kind == Token::kAny) {
            star = p++;
            mark = t;
        } else if (p < tokens.size() && tokens[p].Matches(c)) {
            ++p;
            t = next;
        } else if (star != SIZE_MAX) {
            p = star + 1;
            uint32_t skipped = 0;
            mark = Decode(text, mark, skipped);
            t = mark;
        } else {
            return false;
        }
    }
    while (p < tokens.size() && tokens[p].kind == Token::kAny) {
        ++p;
    }
    return p == tokens.size();
}

bool LikeMatches(std::string_view pattern, std::string_view text, std::string_view escape) {
    return LikePattern(pattern, escape).Matches(text);
}

}  // namespace rwdb
