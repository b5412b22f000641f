// A lease hands out the session in the kit's state, whatever the last lease
// left on it.
#include <gtest/gtest.h>

#include "dbengine/osk_db_engine.h"
#include "testkit/backend.h"

namespace {

std::string Value(const RWDBConnection& conn, const std::string& sql) {
    RWDBReader reader = conn.executeSql(sql).table().reader();
    RWCString value;
    if (reader()) {
        reader >> value;
    }
    EXPECT_TRUE(reader.status().isValid()) << reader.status().message() << " in: " << sql;
    return value.std();
}

TEST(LeaseSession, NextLeaseFindsNoTransactionTempTableOrChangedSetting) {
    if (commdb::test::SkipUnlessBackendAvailable()) {
        GTEST_SKIP() << "backend not available";
    }
    auto db = commdb::test::TestDatabase::Create();
    db->Exec("create table zemdb..t (v int)");
    const bool postgres = db->backend() == "postgresql";
    // With one connection allowed, the second lease has to be served from the same slot that the
    // first one left dirty.
    COskDBConnMgr pool(db->Open(), 1, std::chrono::milliseconds(5000));
    {
        RWDBConnection* conn = nullptr;
        GuardConn lease(conn, &pool);
        ASSERT_NE(conn, nullptr);
        // A member whose drop never came, then caller SQL.
        ASSERT_TRUE(conn->executeSql("create table #ids(id int)").status().isValid());
        ASSERT_TRUE(conn->executeSql("begin").status().isValid());
        // The row sits in a transaction that is not committed, so the count of 0 below shows it
        // was rolled back before the next lease.
        ASSERT_TRUE(conn->executeSql("insert into zemdb..t values (1)").status().isValid());
        if (postgres) {
            conn->executeSql("set client_encoding = 'LATIN1'");
        }
    }
    RWDBConnection* conn = nullptr;
    GuardConn lease(conn, &pool);
    ASSERT_NE(conn, nullptr);
    // Fails if the earlier #ids survived, since the name would still be taken.
    EXPECT_TRUE(conn->executeSql("create table #ids(id int)").status().isValid());
    EXPECT_EQ(Value(*conn, "select count(*) from zemdb..t"), "0");
    // These two bytes are one character in UTF-8 but two in LATIN1, so a length of 1 shows that
    // the changed client encoding did not carry over.
    EXPECT_EQ(Value(*conn, "select length('\xC3\xA9')"), "1");
    EXPECT_EQ(pool.OpenConnections(), 1u);
}

}  // namespace
