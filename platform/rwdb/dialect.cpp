#include "rwdb/dialect.h"

#include <cstddef>
#include <cstring>

namespace rwdb {
namespace {

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHigh(char c) {
    return static_cast<unsigned char>(c) >= 0x80;
}
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}
// Where both backends start and continue an identifier (bytes of UTF-8
// sequences count as letters).
bool IsIdentStart(char c) {
    return IsAlpha(c) || c == '_' || IsHigh(c);
}
bool IsIdentChar(char c) {
    return IsIdentStart(c) || IsDigit(c) || c == '$';
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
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
)sql";

const char* PostgresSessionSetup() {
    return kPostgresSessionSetup;
}

std::string_view ConvertIntFunction(Dialect dialect) {
    // pg_temp functions are only found when qualified.
    return dialect == Dialect::kPostgres ? "pg_temp.commdb_toint" : "commdb_toint";
}

}  // namespace rwdb
