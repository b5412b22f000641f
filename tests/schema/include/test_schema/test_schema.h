// The schema of both test databases and the seed rows, loaded into a
// TestDatabase on either backend. The SQL lives in zemdb.sql, topodb.sql and
// seed.sql beside this library; seed.sql describes its devices at the top.
#pragma once

#include <string>

#include "testkit/backend.h"

namespace commdb::test {

// The directory holding the three .sql files.
std::string SchemaDir();

// Creates every table and view of zemdb and topodb. Throws std::runtime_error
// (from TestDatabase::Exec) when a statement fails.
void LoadSchema(TestDatabase& database);

// Inserts the seed rows; needs LoadSchema first. Throws as LoadSchema.
void LoadSeed(TestDatabase& database);

// Inserts the rows of one more seed file of this directory (a family's own
// fixture, "seed_<family>.sql"); needs LoadSchema first. Throws as LoadSchema.
void LoadSeedFile(TestDatabase& database, const std::string& file_name);

}  // namespace commdb::test
