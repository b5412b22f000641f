// Translation of the engine's T-SQL for a backend. Pure functions: no state,
// no database; safe from any thread.
//
// Outside literals, quoted names and comments, each lexed as the backend lexes
// it ('' doubling everywhere; PostgreSQL: E'..' with backslash escapes,
// $tag$..$tag$, nested /* */, "--" ending at LF or CR; SQLite: [name],
// `name`, $name(..) variables):
//   db..table            -> db.table (attached database / schema)
//   #name                -> "#name" (a session temp table, same spelling everywhere)
//   create table #name   -> create temp table "#name"
//   create index ix on db..t -> SQLite: create index db.ix on t (PostgreSQL: db.t)
//   NVARCHAR(n)          -> varchar(n)
//   convert(int, x)      -> an int when x is text of optional blanks, an optional sign
//                           and digits within int32, optional blanks, or a number
//                           whose value truncated toward zero is within int32;
//                           else NULL, whatever the type of x
//   in ( )               -> refused (error), as a T-SQL server refuses it
//   in ( /* */ )         -> refused too: only comments inside
//   a second statement   -> refused: one statement per call (a trailing ';' is fine)
//   a NUL byte anywhere  -> refused: the drivers would end the text there
//   x [not] like p [escape e] -> T-SQL's LIKE on both backends: '%', '_', [abc],
//                           [a-f], [^a] ('[' unclosed is itself), no escape
//                           character unless e names one, case and bytes as '='.
//                           A literal p without a class stays a LIKE (PostgreSQL:
//                           with ESCAPE '' when e is not given), so an index
//                           serves it; so does one whose classes each hold one
//                           plain character, rewritten with ESCAPE '\' (the form
//                           of escaped values); SQLite: any other p becomes MATCH, the
//                           kit's function; PostgreSQL: the operator ~ (!~) with the regular
//                           expression of a literal p, or of any other p through
//                           the kit's session function.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace rwdb {

enum class Dialect { kSqlite, kPostgres };

struct Translation {
    std::string sql;
    std::string error;  // non-empty: the statement is refused and sql is unusable
    // The temp table ("\"#name\"", translated) that the statement creates
    // with "create table #name" or drops with "drop table [if exists] #name";
    // else empty.
    std::string created_temp;
    std::string dropped_temp;
};

Translation TranslateSql(std::string_view tsql, Dialect dialect);

// A table name as a statement would use it ("zemdb..t" -> "zemdb.t",
// "#x" -> "\"#x\""); other names unchanged.
std::string TranslateTableName(std::string_view name, Dialect dialect);

// The function convert(int, x) becomes, per backend (the kit defines it on
// every connection).
std::string_view ConvertIntFunction(Dialect dialect);

// T-SQL LIKE (the rules above): whether text matches pattern, and the
// PostgreSQL regular expression that matches the same texts. escape is empty
// (none) or one character.
bool LikeMatches(std::string_view pattern, std::string_view text, std::string_view escape);
// The same pattern read once, for many texts.
class LikePattern {
  public:
    LikePattern(std::string_view pattern, std::string_view escape);
    ~LikePattern();
    LikePattern(const LikePattern&) = delete;
    LikePattern& operator=(const LikePattern&) = delete;
    bool Matches(std::string_view text) const;

  private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};
std::string LikeToRegex(std::string_view pattern, std::string_view escape);
// Whether the pattern holds a class (or ends in its escape character): what
// the backends' own LIKE cannot do.
bool LikeHasClass(std::string_view pattern, std::string_view escape);
// The same pattern for a LIKE with ESCAPE '\' when its classes are all of one
// plain character ([%], [_], [[], [a]), as escaped values write them; false
// for any other class.
bool LikeWithEscape(std::string_view pattern, std::string& out);

// The SQLite function behind MATCH that the kit registers on its connections.
constexpr const char kSqliteLikeFunction[] = "match";

// What the kit runs on every new or reset PostgreSQL session (the functions
// ConvertIntFunction names among them), so that a raw libpq connection in a
// benchmark or test can run the same.
const char* PostgresSessionSetup();

}  // namespace rwdb
