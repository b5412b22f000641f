/*
 * Fills a test database from SQL scripts in the directory compiled in as COMMDB_TEST_SCHEMA_DIR; a
 * script that cannot be read or a failing statement throws.
 */
#include "test_schema/test_schema.h"

namespace commdb::test {

std::string SchemaDir() {
    return COMMDB_TEST_SCHEMA_DIR;
}

void LoadSchema(TestDatabase& database) {
    database.ExecScript(SchemaDir() + "/zemdb.sql");
    database.ExecScript(SchemaDir() + "/topodb.sql");
}

void LoadSeed(TestDatabase& database) {
    database.ExecScript(SchemaDir() + "/seed.sql");
}

void LoadSeedFile(TestDatabase& database, const std::string& file_name) {
    database.ExecScript(SchemaDir() + "/" + file_name);
}

}  // namespace commdb::test
