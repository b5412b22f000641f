#include "rwdb/dialect.h"

#include <cstddef>

namespace rwdb {
namespace {

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
// T-SQL name characters; bytes of UTF-8 sequences count as letters.
bool IsNameStart(char c) {
    return IsAlpha(c) || c == '_' || c == '@' || static_cast<unsigned char>(c) >= 0x80;
}
bool IsNameChar(char c) {
    return IsNameStart(c) || IsDigit(c) || c == '$' || c == '#';
}
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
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

class Translator {
  public:
    Translator(std::string_view in, Dialect dialect) : in_(in), dialect_(dialect) {
        out_.sql.reserve(in.size() + 16);
    }

    Translation Run() {
        while (pos_ < in_.size() && out_.error.empty()) {
            Step();
        }
        if (!out_.error.empty()) {
            out_.sql.clear();
        }
        return std::move(out_);
    }

  private:
    char At(size_t i) const { return i < in_.size() ? in_[i] : '\0'; }
    size_t SkipSpace(size_t i) const {
        while (i < in_.size() && IsSpace(in_[i])) {
            ++i;
        }
        return i;
    }
    size_t NameEnd(size_t i) const {
        while (i < in_.size() && IsNameChar(in_[i])) {
            ++i;
        }
        return i;
    }
    void Copy(size_t end) {
        out_.sql.append(in_.substr(pos_, end - pos_));
        pos_ = end;
    }
    // End of a quoted run that starts at pos_ (doubled quotes stay inside); an
    // unterminated one runs to the end and the backend reports it.
    size_t QuotedEnd(char quote) const {
        size_t i = pos_ + 1;
        while (i < in_.size()) {
            if (in_[i] == quote) {
                if (At(i + 1) != quote) {
                    return i + 1;
                }
                ++i;
            }
            ++i;
        }
        return in_.size();
    }
    size_t CommentEnd() const {
        if (in_[pos_] == '-') {
            size_t eol = in_.find('\n', pos_);
            return eol == std::string_view::npos ? in_.size() : eol;
        }
        size_t close = in_.find("*/", pos_ + 2);
        return close == std::string_view::npos ? in_.size() : close + 2;
    }

    void Step() {
        const char c = in_[pos_];
        if ((c == '-' && At(pos_ + 1) == '-') || (c == '/' && At(pos_ + 1) == '*')) {
            Copy(CommentEnd());
        } else if (IsSpace(c)) {
            Copy(pos_ + 1);
        } else if (ended_) {
            out_.error = "one statement per call: text follows ';'";
        } else if (c == ';') {
            ended_ = true;
            Copy(pos_ + 1);
        } else if (c == '\'' || c == '"') {
            Copy(QuotedEnd(c));
        } else if (c == '#') {
            TempName();
        } else if (IsNameStart(c)) {
            Word();
        } else if (IsDigit(c) || c == '$') {
            // Numbers and the tails of names are copied whole, so that a word
            // is only ever recognised at its start.
            Copy(NameEnd(pos_));
        } else {
            Copy(pos_ + 1);
        }
    }

    // "#name" (or "##name") -> "\"#name\"".
    void TempName() {
        const size_t end = NameEnd(pos_);
        if (end == pos_ + 1) {
            Copy(end);
            return;
        }
        if (!out_.sql.empty() && out_.sql.back() == '"') {
            out_.sql += ' ';  // "a""#b" would read as one name
        }
        out_.sql += '"';
        Copy(end);
        out_.sql += '"';
    }

    void Word() {
        const size_t end = NameEnd(pos_);
        const std::string_view word = in_.substr(pos_, end - pos_);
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
            if (EqualsNoCase(word, "create") && CreatesTempTable(end)) {
                Copy(end);
                out_.sql += " temp";
                return;
            }
            if (EqualsNoCase(word, "create") && dialect_ == Dialect::kSqlite &&
                QualifiedIndex(end)) {
                return;
            }
        }
        Copy(end);
    }

    // convert ( int , x ) -> f( x ): the rest, x and the closing parenthesis,
    // is translated as usual.
    bool ConvertInt(size_t after_word) {
        size_t i = SkipSpace(after_word);
        if (At(i) != '(') {
            return false;
        }
        i = SkipSpace(i + 1);
        const size_t type_end = NameEnd(i);
        if (!EqualsNoCase(in_.substr(i, type_end - i), "int")) {
            return false;
        }
        i = SkipSpace(type_end);
        if (At(i) != ',') {
            return false;
        }
        out_.sql += ConvertIntFunction(dialect_);
        out_.sql += '(';
        pos_ = i + 1;
        return true;
    }

    bool EmptyList(size_t after_word) const {
        const size_t open = SkipSpace(after_word);
        return At(open) == '(' && At(SkipSpace(open + 1)) == ')';
    }

    bool CreatesTempTable(size_t after_word) const {
        const size_t table = SkipSpace(after_word);
        const size_t table_end = NameEnd(table);
        if (table == after_word || !EqualsNoCase(in_.substr(table, table_end - table), "table")) {
            return false;
        }
        const size_t name = SkipSpace(table_end);
        return name > table_end && At(name) == '#';
    }

    // SQLite names the database on the index, not on its table:
    // create [unique] index ix on db..t(c) -> create [unique] index db.ix on t(c).
    bool QualifiedIndex(size_t after_word) {
        size_t i = SkipSpace(after_word);
        size_t word_end = NameEnd(i);
        if (EqualsNoCase(in_.substr(i, word_end - i), "unique")) {
            i = SkipSpace(word_end);
            word_end = NameEnd(i);
        }
        if (!EqualsNoCase(in_.substr(i, word_end - i), "index")) {
            return false;
        }
        const size_t index_begin = SkipSpace(word_end);
        const size_t index_end = NameEnd(index_begin);
        const size_t on = SkipSpace(index_end);
        const size_t on_end = NameEnd(on);
        const size_t db = SkipSpace(on_end);
        const size_t db_end = NameEnd(db);
        const size_t table_end = NameEnd(db_end + 2);
        if (index_begin == word_end || index_end == index_begin || on == index_end ||
            !IsNameStart(At(index_begin)) || !EqualsNoCase(in_.substr(on, on_end - on), "on") ||
            db == on_end || db_end == db || !IsNameStart(At(db)) || At(db_end) != '.' ||
            At(db_end + 1) != '.' || !IsNameStart(At(db_end + 2))) {
            return false;
        }
        out_.sql += in_.substr(pos_, index_begin - pos_);
        out_.sql += in_.substr(db, db_end - db);
        out_.sql += '.';
        out_.sql += in_.substr(index_begin, db - index_begin);
        out_.sql += in_.substr(db_end + 2, table_end - db_end - 2);
        pos_ = table_end;
        return true;
    }

    std::string_view in_;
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

std::string_view ConvertIntFunction(Dialect dialect) {
    // pg_temp functions are only found when qualified.
    return dialect == Dialect::kPostgres ? "pg_temp.commdb_toint" : "commdb_toint";
}

}  // namespace rwdb
