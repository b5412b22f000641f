// Translation of the engine's T-SQL for a backend. Pure functions: no state,
// no database; safe from any thread.
//
// Outside '...' literals (with '' doubling), "quoted" names and comments:
//   db..table            -> db.table (attached database / schema)
//   #name                -> "#name" (a session temp table, same spelling everywhere)
//   create table #name   -> create temp table "#name"
//   create index ix on db..t -> SQLite: create index db.ix on t (PostgreSQL: db.t)
//   NVARCHAR(n)          -> varchar(n)
//   convert(int, x)      -> an int when x is optional blanks, an optional sign and
//                           digits within int32, optional blanks; else NULL
//   in ( )               -> refused (error), as a T-SQL server refuses it
//   a second statement   -> refused: one statement per call (a trailing ';' is fine)
#pragma once

#include <string>
#include <string_view>

namespace rwdb {

enum class Dialect { kSqlite, kPostgres };

struct Translation {
    std::string sql;
    std::string error;  // non-empty: the statement is refused and sql is unusable
};

Translation TranslateSql(std::string_view tsql, Dialect dialect);

// A table name as a statement would use it ("zemdb..t" -> "zemdb.t",
// "#x" -> "\"#x\""); other names unchanged.
std::string TranslateTableName(std::string_view name, Dialect dialect);

// The function convert(int, x) becomes, per backend (the kit defines it on
// every connection).
std::string_view ConvertIntFunction(Dialect dialect);

}  // namespace rwdb
