#include "rwdb/dialect.h"

#include <cstddef>
#include <cstring>

#include "lex.h"

namespace rwdb {
namespace {

using lex::EqualsNoCase;
using lex::IsAlpha;
using lex::IsDigit;
using lex::IsIdentChar;
using lex::IsIdentStart;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// Lexes T-SQL the way the backend will lex the translation: every quoted run
// and comment ends where the backend ends it, so that nothing is rewritten
// inside what the backend reads as a literal or a comment.
class Translator {
  public:
    Translator(std::string_view in, Dialect dialect)
        : in_(in), pg_(dialect == Dialect::kPostgres), dialect_(dialect) {
        out_.sql.reserve(in.size() + 16);
    }

    Translation Run() {
        // Both drivers take C strings: the text would end at the NUL.
        if (std::memchr(in_.data(), '\0', in_.size()) != nullptr) {
            out_.error = "a NUL byte in the statement text";
        }
        while (pos_ < in_.size() && out_.error.empty()) {
            Step();
        }
        if (!out_.error.empty()) {
            out_.sql.clear();
            out_.created_temp.clear();
            out_.dropped_temp.clear();
        }
        return std::move(out_);
    }

  private:
    // The input holds no NUL, so '\0' marks the end.
    char At(size_t i) const { return i < in_.size() ? in_[i] : '\0'; }
    // The same for a position that may be before the start (npos).
    char In(size_t i) const { return i == std::string_view::npos ? '\0' : At(i); }

    // T-SQL name characters: '#' continues a name, and on SQLite '@' starts
    // one (its variables); PostgreSQL reads both as operators.
    bool IsNameStart(char c) const { return IsIdentStart(c) || (!pg_ && c == '@'); }
    bool IsNameChar(char c) const { return IsIdentChar(c) || (!pg_ && (c == '@' || c == '#')); }
    // The end of the name or number run from i. On PostgreSQL '$' continues
    // an identifier only: after a digit it starts a dollar quote or a
    // parameter.
    size_t NameEnd(size_t i) const {
        const bool dollar = !pg_ || IsIdentStart(At(i));
        while (i < in_.size() && IsNameChar(in_[i]) && (dollar || in_[i] != '$')) {
            ++i;
        }
        return i;
    }

    bool IsCommentStart(size_t i) const {
        return (At(i) == '-' && At(i + 1) == '-') || (At(i) == '/' && At(i + 1) == '*');
    }
    // The end of the comment at i; an unterminated one runs to the end.
    size_t CommentEnd(size_t i) const {
        if (At(i) == '-') {
            // PostgreSQL also ends a line comment at CR.
            while (i < in_.size() && in_[i] != '\n' && !(pg_ && in_[i] == '\r')) {
                ++i;
            }
            return i;
        }
        // PostgreSQL nests block comments; SQLite ends one at the first "*/".
        int depth = 1;
        for (i += 2; i < in_.size(); ++i) {
            if (in_[i] == '*' && At(i + 1) == '/') {
                if (--depth == 0) {
                    return i + 2;
                }
                ++i;
            } else if (pg_ && in_[i] == '/' && At(i + 1) == '*') {
                ++depth;
                ++i;
            }
        }
        return in_.size();
    }
    // Past blanks and comments.
    size_t SkipBlank(size_t i) const {
        for (;;) {
            if (IsSpace(At(i))) {
                ++i;
            } else if (IsCommentStart(i)) {
                i = CommentEnd(i);
            } else {
                return i;
            }
        }
    }

    // The end of a run quoted by `close` that opens at i (a doubled close
    // stays inside; with `backslash`, so does any escaped byte). An
    // unterminated run goes to the end and the backend reports it.
    size_t QuotedEnd(size_t i, char close, bool backslash = false) const {
        for (++i; i < in_.size(); ++i) {
            if (backslash && in_[i] == '\\') {
                ++i;
            } else if (in_[i] == close) {
                if (At(i + 1) != close || close == ']') {
                    return i + 1;
                }
                ++i;
            }
        }
        return in_.size();
    }
    // PostgreSQL: the end of the $tag$...$tag$ string at i, or npos when the
    // '$' there opens none.
    size_t DollarQuoteEnd(size_t i) const {
        size_t j = i + 1;
        if (IsIdentStart(At(j))) {
            while (IsIdentChar(At(j)) && At(j) != '$') {
                ++j;
            }
        }
        if (At(j) != '$') {
            return std::string_view::npos;
        }
        const std::string_view tag = in_.substr(i, j + 1 - i);
        const size_t close = in_.find(tag, j + 1);
        return close == std::string_view::npos ? in_.size() : close + tag.size();
    }
    // SQLite: the end of the variable at i ($name, @name, :name), including
    // the forms name::name and name(...) that SQLite reads as one token.
    size_t VariableEnd(size_t i) const {
        size_t j = i + 1;
        for (;;) {
            if (IsIdentChar(At(j))) {
                ++j;
            } else if (At(j) == ':' && At(j + 1) == ':') {
                j += 2;
            } else if (At(j) == '(' && j > i + 1) {
                while (j < in_.size() && !IsSpace(in_[j]) && in_[j] != ')') {
                    ++j;
                }
                return At(j) == ')' ? j + 1 : j;
            } else {
                return j;
            }
        }
    }

    void Copy(size_t end) {
        out_.sql.append(in_.substr(pos_, end - pos_));
        pos_ = end;
    }

    void Step() {
        const char c = in_[pos_];
        if (IsCommentStart(pos_)) {
            Copy(CommentEnd(pos_));
        } else if (IsSpace(c)) {
            Copy(pos_ + 1);
        } else if (ended_) {
            out_.error = "one statement per call: text follows ';'";
        } else if (c == ';') {
            ended_ = true;
            Copy(pos_ + 1);
        } else if (c == '\'' || c == '"') {
            Copy(QuotedEnd(pos_, c));
        } else if (!pg_ && c == '[') {
            Copy(QuotedEnd(pos_, ']'));
        } else if (!pg_ && c == '`') {
            Copy(QuotedEnd(pos_, '`'));
        } else if (c == '#') {
            TempName();
        } else if (pg_ && c == '$') {
            Dollar();
        } else if (!pg_ && (c == '$' || c == ':' || (c == '@' && IsIdentChar(At(pos_ + 1))))) {
            Copy(VariableEnd(pos_));
        } else if (IsNameStart(c)) {
            Word();
        } else if (IsDigit(c)) {
            // Numbers are copied whole, so that a word is only ever
            // recognised at its start.
            Copy(NameEnd(pos_));
        } else {
            Copy(pos_ + 1);
        }
    }

    void Dollar() {
        const size_t quoted = DollarQuoteEnd(pos_);
        if (quoted != std::string_view::npos) {
            Copy(quoted);
            return;
        }
        size_t end = pos_ + 1;  // $n, a parameter
        while (IsDigit(At(end))) {
            ++end;
        }
        Copy(end);
    }

    // The end of the "#name" or "##name" at i.
    size_t TempNameEnd(size_t i) const {
        i += At(i + 1) == '#' ? 2 : 1;
        while (i < in_.size() && (IsNameChar(in_[i]) || in_[i] == '$')) {
            ++i;
        }
        return i;
    }
    // The quoted form of the temp table name at i.
    std::string TempNameAt(size_t i) const {
        return '"' + std::string(in_.substr(i, TempNameEnd(i) - i)) + '"';
    }

    // "#name" -> "\"#name\"": quoted, so the backend reads it as the
    // translator does.
    void TempName() {
        const size_t end = TempNameEnd(pos_);
        if (end == pos_ + 1) {
            Copy(end);
            return;
        }
        if (!out_.sql.empty() && out_.sql.back() == '"') {
            out_.sql += ' ';  // "a""#b" would read as one name
        }
        out_.sql += TempNameAt(pos_);
        pos_ = end;
    }

    void Word() {
        const size_t end = NameEnd(pos_);
        const std::string_view word = in_.substr(pos_, end - pos_);
        if (pg_ && At(end) == '\'' && EqualsNoCase(word, "e")) {
            // E'...': PostgreSQL's escape string, where a backslash escapes.
            Copy(QuotedEnd(end, '\'', true));
            return;
        }
        // Part of a dotted name (t.in, nvarchar.x): a name, never a keyword.
        const bool dotted = (pos_ > 0 && in_[pos_ - 1] == '.') || At(end) == '.';
        const char next = At(end + 2);
        if (At(end) == '.' && At(end + 1) == '.' &&
            (IsNameStart(next) || next == '"' || next == '#')) {
            // db..table: the database is an attached file or a schema.
            Copy(end + 1);
            pos_ = end + 2;
            return;
        }
        if (!dotted) {
            if (EqualsNoCase(word, "nvarchar")) {
                out_.sql += "varchar";
                pos_ = end;
                return;
            }
            if (EqualsNoCase(word, "convert") && ConvertInt(end)) {
                return;
            }
            if (pg_ && EqualsNoCase(word, "not")) {
                const size_t like = SkipBlank(end);
                const size_t like_end = NameEnd(like);
                if (EqualsNoCase(in_.substr(like, like_end - like), "like") &&
                    At(like_end) != '.' && Like(like, like_end, true)) {
                    return;
                }
            }
            if (EqualsNoCase(word, "like") && Like(pos_, end, false)) {
                return;
            }
            if (EqualsNoCase(word, "in") && EmptyList(end)) {
                out_.error = "an empty IN list is not allowed: in ( )";
                return;
            }
            if (EqualsNoCase(word, "create")) {
                const size_t name = TableNameAfter(end, false);
                if (name != std::string_view::npos) {
                    out_.created_temp = TempNameAt(name);
                    Copy(end);
                    out_.sql += " temp";
                    return;
                }
            }
            if (EqualsNoCase(word, "create") && !pg_ && QualifiedIndex(end)) {
                return;
            }
            if (EqualsNoCase(word, "drop")) {
                const size_t name = TableNameAfter(end, true);
                if (name != std::string_view::npos) {
                    out_.dropped_temp = TempNameAt(name);
                }
            }
        }
        Copy(end);
    }

    // convert ( int , x ) -> f( x ): the rest, x and the closing parenthesis,
    // is translated as usual.
    bool ConvertInt(size_t after_word) {
        size_t i = SkipBlank(after_word);
        if (At(i) != '(') {
            return false;
        }
        i = SkipBlank(i + 1);
        const size_t type_end = NameEnd(i);
        if (!EqualsNoCase(in_.substr(i, type_end - i), "int")) {
            return false;
        }
        i = SkipBlank(type_end);
        if (At(i) != ',') {
            return false;
        }
        out_.sql += ConvertIntFunction(dialect_);
        out_.sql += '(';
        pos_ = i + 1;
        return true;
    }

    // x [not] like p [escape e], with pos_ at "not" (negated) or at "like";
    // false leaves it to be copied as it stands (see dialect.h).
    bool Like(size_t like_begin, size_t like_end, bool negated) {
        const size_t pattern = SkipBlank(like_end);
        const size_t pattern_end = OperandEnd(pattern);
        if (pattern_end == pattern) {
            return false;
        }
        const bool literal = LiteralEnd(pattern) == pattern_end;
        size_t end = pattern_end;
        size_t escape = 0;
        size_t escape_end = 0;
        const size_t word = SkipBlank(pattern_end);
        const size_t word_end = NameEnd(word);
        const bool has_escape =
            EqualsNoCase(in_.substr(word, word_end - word), "escape") && At(word_end) != '.';
        if (has_escape) {
            escape = SkipBlank(word_end);
            escape_end = OperandEnd(escape);
            if (escape_end == escape) {
                return false;
            }
            end = escape_end;
        }
        const std::string value = literal ? Unquoted(pattern, pattern_end) : std::string();
        const bool escape_literal = has_escape && LiteralEnd(escape) == escape_end;
        const std::string escape_value =
            escape_literal ? Unquoted(escape, escape_end) : std::string();
        const bool known =
            literal && (!has_escape || (escape_literal && CharacterCount(escape_value) <= 1));
        if (known && !LikeHasClass(value, escape_value)) {
            // The plain LIKE: an index can serve it.
            if (negated || !pg_ || has_escape) {
                return false;
            }
            Copy(pattern_end);
            out_.sql += " ESCAPE ''";
            return true;
        }
        std::string escaped;
        if (literal && !has_escape && LikeWithEscape(value, escaped)) {
            if (negated) {
                return false;
            }
            Copy(like_end);
            out_.sql += " '" + Quoted(escaped) + "' escape '\\'";
            pos_ = pattern_end;
            return true;
        }
        if (!pg_) {
            if (negated) {
                return false;
            }
            out_.sql.append(in_.substr(pos_, like_begin - pos_));
            out_.sql += kSqliteLikeFunction;
            pos_ = like_end;
            return true;
        }
        // Spelled out: a name, so that nothing before reads it as part of an
        // operand, and never an operator a search path could shadow.
        out_.sql += negated ? "OPERATOR(pg_catalog.!~)" : "OPERATOR(pg_catalog.~)";
        if (known) {
            out_.sql += " '" + LikeToRegex(value, escape_value) + "'";
        } else {
            // A subquery: evaluated once unless the pattern depends on the row.
            out_.sql += " (SELECT pg_temp.commdb_like_regex((" + Translated(pattern, pattern_end) +
                        "), " + (has_escape ? "(" + Translated(escape, escape_end) + ")" : "''") +
                        "))";
        }
        pos_ = end;
        return true;
    }

    static size_t CharacterCount(std::string_view text) {
        size_t count = 0;
        for (const char c : text) {
            count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        }
        return count;
    }

    // The end of the plain '...' literal at i, or npos (none, or unterminated).
    size_t LiteralEnd(size_t i) const {
        if (At(i) != '\'') {
            return std::string_view::npos;
        }
        for (++i; i < in_.size(); ++i) {
            if (in_[i] == '\'') {
                if (At(i + 1) != '\'') {
                    return i + 1;
                }
                ++i;
            }
        }
        return std::string_view::npos;
    }
    static std::string Quoted(std::string_view value) {
        std::string out;
        for (const char c : value) {
            out += c;
            if (c == '\'') {
                out += c;
            }
        }
        return out;
    }
    std::string Unquoted(size_t begin, size_t end) const {
        std::string value;
        for (size_t i = begin + 1; i + 1 < end; ++i) {
            value += in_[i];
            if (in_[i] == '\'') {
                ++i;
            }
        }
        return value;
    }
    // [begin, end) translated on its own (an operand holds no statement end
    // and no create or drop of its own).
    std::string Translated(size_t begin, size_t end) {
        Translation part = Translator(in_.substr(begin, end - begin), dialect_).Run();
        if (!part.error.empty()) {
            out_.error = std::move(part.error);
        }
        return std::move(part.sql);
    }

    // One token at i: its end, and what it is.
    enum class Kind { kNone, kOperator, kName, kOperand };
    size_t TokenEnd(size_t i, Kind& kind) const {
        const char c = in_[i];
        kind = Kind::kOperand;
        if (c == '\'' || c == '"') {
            return QuotedEnd(i, c);
        }
        if (!pg_ && (c == '[' || c == '`')) {
            return QuotedEnd(i, c == '[' ? ']' : '`');
        }
        if (pg_ && c == '$') {
            const size_t quoted = DollarQuoteEnd(i);
            size_t end = i + 1;
            while (quoted == std::string_view::npos && IsDigit(At(end))) {
                ++end;
            }
            return quoted != std::string_view::npos ? quoted : end;
        }
        if (!pg_ && (c == '$' || c == ':' || (c == '@' && IsIdentChar(At(i + 1))))) {
            return VariableEnd(i);
        }
        if (c == '#' && TempNameEnd(i) > i + 1) {
            return TempNameEnd(i);
        }
        if (IsNameStart(c)) {
            const size_t end = NameEnd(i);
            if (pg_ && At(end) == '\'' && EqualsNoCase(in_.substr(i, end - i), "e")) {
                return QuotedEnd(end, '\'', true);
            }
            kind = Kind::kName;
            return end;
        }
        if (IsDigit(c)) {
            return NameEnd(i);
        }
        kind = Kind::kOperator;
        return i + 1;
    }
    // The end of the last token of the operand that starts at i: the pattern
    // or the escape of a LIKE. It stops at a ';', and outside parentheses
    // before a comparison, ',' or ')', and before a second operand in a row (AND,
    // ESCAPE, an alias, ...); CASE ... END counts as one operand.
    size_t OperandEnd(size_t i) const {
        size_t end = i;
        int depth = 0;
        Kind last = Kind::kNone;
        for (size_t at = SkipBlank(i); at < in_.size(); at = SkipBlank(end)) {
            const char c = in_[at];
            if (c == ';' && depth > 0) {
                return i;
            }
            if (c == ';' || (depth == 0 && (c == ')' || c == ',' || c == '=' || c == '<' ||
                                            c == '>' || c == '!'))) {
                return end;
            }
            if (c == '(') {
                if (depth == 0 && last == Kind::kOperand) {
                    return end;
                }
                ++depth;
                last = Kind::kOperator;
                end = at + 1;
                continue;
            }
            if (c == ')') {
                --depth;
                last = Kind::kOperand;
                end = at + 1;
                continue;
            }
            Kind kind = Kind::kNone;
            size_t token_end = TokenEnd(at, kind);
            if (depth == 0 && kind != Kind::kOperator) {
                // Part of a dotted name, a word is a name (as in Word).
                const bool dotted = In(at - 1) == '.' || At(token_end) == '.';
                if (last == Kind::kName || last == Kind::kOperand ||
                    (kind == Kind::kName && !dotted &&
                     IsClauseWord(in_.substr(at, token_end - at)))) {
                    return end;
                }
                if (kind == Kind::kName && EqualsNoCase(in_.substr(at, token_end - at), "case")) {
                    token_end = CaseEnd(token_end);
                    if (token_end == std::string_view::npos) {
                        return i;  // no END: no operand to rewrite
                    }
                    kind = Kind::kOperand;
                }
            }
            last = kind;
            end = token_end;
        }
        return depth == 0 ? end : i;  // an unclosed '(': no operand to rewrite
    }
    // Words that end an operand wherever they stand (with the operators a LIKE
    // is rewritten into).
    static bool IsClauseWord(std::string_view word) {
        for (const char* clause :
             {"and", "or", "not", "escape", "like", "is", "in", "between", "then", "when", "else",
              "end", "from", "where", "select", "match", "glob", "regexp", "operator"}) {
            if (EqualsNoCase(word, clause)) {
                return true;
            }
        }
        return false;
    }
    // The end of the END that closes the CASE whose word ends at i; npos when
    // none does before the statement ends.
    size_t CaseEnd(size_t i) const {
        int open = 1;
        int depth = 0;  // parentheses inside the CASE must close inside it
        while (open > 0) {
            const size_t at = SkipBlank(i);
            if (at >= in_.size() || in_[at] == ';' || (in_[at] == ')' && depth == 0)) {
                return std::string_view::npos;
            }
            Kind kind = Kind::kNone;
            i = TokenEnd(at, kind);
            depth += in_[at] == '(' ? 1 : in_[at] == ')' ? -1 : 0;
            if (kind == Kind::kName && depth == 0) {
                const std::string_view word = in_.substr(at, i - at);
                open += EqualsNoCase(word, "case") ? 1 : EqualsNoCase(word, "end") ? -1 : 0;
            }
        }
        return i;
    }

    // "( )" with only blanks or comments inside.
    bool EmptyList(size_t after_word) const {
        const size_t open = SkipBlank(after_word);
        return At(open) == '(' && At(SkipBlank(open + 1)) == ')';
    }

    // Where the "#name" of "create table #name" or "drop table [if exists]
    // #name" starts, or npos.
    size_t TableNameAfter(size_t after_word, bool if_exists) const {
        const size_t table = SkipBlank(after_word);
        const size_t table_end = NameEnd(table);
        if (table == after_word || !EqualsNoCase(in_.substr(table, table_end - table), "table")) {
            return std::string_view::npos;
        }
        size_t name = SkipBlank(table_end);
        if (if_exists) {
            const size_t if_end = NameEnd(name);
            const size_t exists = SkipBlank(if_end);
            const size_t exists_end = NameEnd(exists);
            if (EqualsNoCase(in_.substr(name, if_end - name), "if") &&
                EqualsNoCase(in_.substr(exists, exists_end - exists), "exists")) {
                name = SkipBlank(exists_end);
            }
        }
        return name > table_end && At(name) == '#' ? name : std::string_view::npos;
    }
    // SQLite names the database on the index, not on its table:
    // create [unique] index ix on db..t(c) -> create [unique] index db.ix on t(c).
    bool QualifiedIndex(size_t after_word) {
        size_t i = SkipBlank(after_word);
        size_t word_end = NameEnd(i);
        if (EqualsNoCase(in_.substr(i, word_end - i), "unique")) {
            i = SkipBlank(word_end);
            word_end = NameEnd(i);
        }
        if (!EqualsNoCase(in_.substr(i, word_end - i), "index")) {
            return false;
        }
        // Only the plain form the schema scripts write: identifiers, then "(".
        // Anything else is left to the general rewriting, which stays stable.
        const size_t index_begin = SkipBlank(word_end);
        const size_t index_end = PlainNameEnd(index_begin);
        const size_t on = SkipBlank(index_end);
        const size_t on_end = NameEnd(on);
        const size_t db = SkipBlank(on_end);
        const size_t db_end = PlainNameEnd(db);
        const size_t table = db_end + 2;
        const size_t table_end = PlainNameEnd(table);
        if (index_begin == word_end || index_end == index_begin || on == index_end ||
            !EqualsNoCase(in_.substr(on, on_end - on), "on") || db == on_end || db_end == db ||
            At(db_end) != '.' || At(db_end + 1) != '.' || table_end == table ||
            At(SkipBlank(table_end)) != '(' || IsRewrittenWord(index_begin, index_end) ||
            IsRewrittenWord(db, db_end) || IsRewrittenWord(table, table_end)) {
            return false;
        }
        out_.sql += in_.substr(pos_, index_begin - pos_);
        out_.sql += in_.substr(db, db_end - db);
        out_.sql += '.';
        out_.sql += in_.substr(index_begin, db - index_begin);
        pos_ = table;  // the table name itself is read as any dotted name
        return true;
    }
    // A word the general rewriting acts on: moving it next to a '.' (or away
    // from one) would change how a second translation reads it.
    bool IsRewrittenWord(size_t begin, size_t end) const {
        const std::string_view word = in_.substr(begin, end - begin);
        for (const char* rewritten : {"convert", "nvarchar", "in", "create", "drop", "table"}) {
            if (EqualsNoCase(word, rewritten)) {
                return true;
            }
        }
        return false;
    }
    // The end of a plain identifier (a letter or '_', then letters, digits and
    // '_') at i; i itself when there is none.
    size_t PlainNameEnd(size_t i) const {
        if (i >= in_.size() || !(IsAlpha(in_[i]) || in_[i] == '_')) {
            return i;
        }
        while (i < in_.size() && (IsAlpha(in_[i]) || IsDigit(in_[i]) || in_[i] == '_')) {
            ++i;
        }
        return i;
    }

    std::string_view in_;
    bool pg_;
    Dialect dialect_;
    size_t pos_ = 0;
    bool ended_ = false;  // a ';' ended the statement: only blanks and comments may follow
    Translation out_;
};

}  // namespace

Translation TranslateSql(std::string_view tsql, Dialect dialect) {
    return Translator(tsql, dialect).Run();
}

std::string TranslateTableName(std::string_view name, Dialect dialect) {
    Translation t = TranslateSql(name, dialect);
    return t.error.empty() ? std::move(t.sql) : std::string(name);
}

// convert(int, x) is plpgsql so that the planner cannot fold a failing cast of
// a constant into the statement.
constexpr const char kPostgresSessionSetup[] = R"sql(
SET standard_conforming_strings = on;
CREATE FUNCTION pg_temp.commdb_toint(v text) RETURNS integer
LANGUAGE plpgsql IMMUTABLE STRICT AS $f$
DECLARE
  t text := btrim(v, E' \t\r\n');
BEGIN
  IF t !~ '^[+-]?[0-9]+$' OR length(ltrim(ltrim(t, '+-'), '0')) > 10 THEN
    RETURN NULL;
  END IF;
  IF t::bigint < -2147483648 OR t::bigint > 2147483647 THEN
    RETURN NULL;
  END IF;
  RETURN t::bigint::integer;
END
$f$;
-- Every other type: numbers truncate toward zero, the rest reads as text.
CREATE FUNCTION pg_temp.commdb_toint(v anyelement) RETURNS integer
LANGUAGE plpgsql IMMUTABLE STRICT AS $f$
DECLARE
  n numeric;
BEGIN
  IF pg_typeof(v) NOT IN ('smallint'::regtype, 'integer'::regtype, 'bigint'::regtype,
                          'numeric'::regtype, 'real'::regtype, 'double precision'::regtype) THEN
    RETURN pg_temp.commdb_toint(v::text);
  END IF;
  IF v::text IN ('NaN', 'Infinity', '-Infinity') THEN
    RETURN NULL;
  END IF;
  n := trunc(v::numeric);
  IF n < -2147483648 OR n > 2147483647 THEN
    RETURN NULL;
  END IF;
  RETURN n::integer;
END
$f$;
-- T-SQL LIKE for a pattern that is not a literal: the rules of LikeToRegex
-- (like.cpp), character for character.
CREATE FUNCTION pg_temp.commdb_like_atom(c text) RETURNS text
LANGUAGE sql IMMUTABLE STRICT AS $f$
  SELECT CASE WHEN c ~ '^[A-Za-z0-9]$' OR ascii(c) > 127 THEN c
              ELSE '\u' || lpad(to_hex(ascii(c)), 4, '0') END
$f$;
CREATE FUNCTION pg_temp.commdb_like_regex(p text, e text) RETURNS text
LANGUAGE plpgsql IMMUTABLE STRICT AS $f$
DECLARE
  n integer := length(p);
  i integer := 1;
  j integer;
  k integer;
  c text;
  lo text;
  hi text;
  neg boolean;
  members text;
  r text := '^';
BEGIN
  IF length(e) > 1 THEN
    RAISE EXCEPTION 'invalid escape string' USING ERRCODE = '22025';
  END IF;
  WHILE i <= n LOOP
    c := substr(p, i, 1);
    IF e <> '' AND c = e THEN
      IF i = n THEN
        RETURN r || '\u0000$';
      END IF;
      r := r || pg_temp.commdb_like_atom(substr(p, i + 1, 1));
      i := i + 2;
    ELSIF c = '%' THEN
      IF right(r, 2) <> '.*' THEN
        r := r || '.*';
      END IF;
      i := i + 1;
    ELSIF c = '_' THEN
      r := r || '.';
      i := i + 1;
    ELSIF c = '[' THEN
      j := i + 1;
      neg := j <= n AND substr(p, j, 1) = '^';
      IF neg THEN
        j := j + 1;
      END IF;
      k := j;
      WHILE k <= n AND substr(p, k, 1) <> ']' LOOP
        k := k + CASE WHEN e <> '' AND substr(p, k, 1) = e THEN 2 ELSE 1 END;
      END LOOP;
      IF k > n THEN
        r := r || pg_temp.commdb_like_atom(c);
        i := i + 1;
        CONTINUE;
      END IF;
      members := '';
      WHILE j < k LOOP
        IF e <> '' AND substr(p, j, 1) = e THEN
          lo := substr(p, j + 1, 1);
          j := j + 2;
        ELSE
          lo := substr(p, j, 1);
          j := j + 1;
        END IF;
        IF j + 1 < k AND substr(p, j, 1) = '-' THEN
          j := j + 1;
          IF e <> '' AND substr(p, j, 1) = e THEN
            hi := substr(p, j + 1, 1);
            j := j + 2;
          ELSE
            hi := substr(p, j, 1);
            j := j + 1;
          END IF;
          IF ascii(lo) <= ascii(hi) THEN
            members := members || pg_temp.commdb_like_atom(lo) || '-' ||
                       pg_temp.commdb_like_atom(hi);
          END IF;
        ELSE
          members := members || pg_temp.commdb_like_atom(lo);
        END IF;
      END LOOP;
      IF members = '' THEN
        r := r || CASE WHEN neg THEN '.' ELSE '\u0000' END;
      ELSE
        r := r || CASE WHEN neg THEN '[^' ELSE '[' END || members || ']';
      END IF;
      i := k + 1;
    ELSE
      r := r || pg_temp.commdb_like_atom(c);
      i := i + 1;
    END IF;
  END LOOP;
  RETURN r || '$';
END
$f$;
)sql";

const char* PostgresSessionSetup() {
    return kPostgresSessionSetup;
}

std::string_view ConvertIntFunction(Dialect dialect) {
    // pg_temp functions are only found when qualified.
    return dialect == Dialect::kPostgres ? "pg_temp.commdb_toint" : "commdb_toint";
}

}  // namespace rwdb
