// The SNMP readers' fixture: a key of the test's own, the seed rows of
// seed_snmp.sql, and the rows holding stored secrets sealed with that key.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture/engine_fixture.h"
#include "osk_commdb_engine.h"
#include "osk_commdb_internal.h"
#include "settings/scoped_config.h"
#include "test_schema/test_schema.h"
#include "zem/key_file.h"
#include "zem/zem_utility.h"

namespace commdb::test {

// Every clear secret the tests store starts with this marker (long enough
// that no string keeps it inside itself).
inline const std::string kMarker = "M4rk'er \"quoted\" with blanks";

inline std::string Secret(const std::string& column) {
    return kMarker + "-" + column;
}

// The SNMPv3 identifiers of device 1 (byte strings with zero bytes).
inline const std::string kContextName("ctx\0name", 8);
inline const std::string kContextID("\x80\x00\x1f", 3);
inline const std::string kEngineID("\x80\x00\x1f\x88\x04\x00'q", 8);
inline const std::string kEngineID5("\x80\x00\x00\x05", 4);
inline const std::string kEngineID2("\x80\x00\x00\x02", 4);

class SnmpTest : public EngineTest {
  protected:
    static std::string Sealed(const std::string& clear) {
        std::string stored;
        EXPECT_EQ(ZEMUtility::EncryptPasswdEx(clear, stored), 0);
        return "'" + stored + "'";
    }
    static std::string Encoded(const std::string& bytes) {
        std::string encoded;
        ZEMUtility::EncodeString(bytes, encoded);
        return "'" + encoded + "'";
    }

    void Prepare(TestDatabase& database) override {
        LoadSchema(database);
        LoadSeedFile(database, "seed_snmp.sql");
        key_file_ = commdb_test::WriteKeyFile(dir_.File("snmp.key"));
        // Sealed with the test's key, which the library reads through the
        // settings (the previous test's configuration is gone: none to restore).
        unsetenv("COMMDB_CONFIG");
        commdb_test::ScopedConfig sealing(
            nlohmann::json{{"norv", {{"zem", {{"secret", {{"keyFile", key_file_}}}}}}}});
        const std::string device = "insert into zemdb..tbl_devsnmppara values ";
        database.Exec(device + "('NM1/NE=1', 3, " + Sealed(Secret("c3")) + ", " +
                      Sealed(Secret("c4")) + ", 5, -6, 7, 70008, 9, 10, 11, 65535, 'md5', " +
                      Encoded(kContextName) + ", " + Encoded(kContextID) + ", 65552, " +
                      Sealed(Secret("c17")) + ", 18, " + Sealed(Secret("c19")) +
                      ", '  \t left trimmed  ', " + Encoded(kEngineID) + ")");
        // SNMPv2c with values in every SNMPv3-only column: none of them is read.
        database.Exec(device + "('NM1/NE=2', 1, " + Sealed(Secret("v2-c3")) + ", " +
                      Sealed(Secret("v2-c4")) + ", 1, 2, 3, 4, 5, 6, 7, 8, 'v2', " +
                      Encoded(kContextName) + ", " + Encoded(kContextID) + ", 16, " +
                      Sealed(Secret("v2-c17")) + ", 18, " + Sealed(Secret("v2-c19")) + ", 'v2', " +
                      Encoded(kEngineID2) + ")");
        database.Exec(device + "('NM1/NE=4294967295', 0, " + Sealed(Secret("v1-c3")) +
                      ", NULL, 0, 0, 0, 0, 0, 0, 0, 0, NULL, NULL, NULL, 0, NULL, 0, NULL, NULL, "
                      "NULL)");
        // SNMPv3 without a context name.
        database.Exec(device + "('NM1/NE=5', 3, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0, NULL, NULL, " +
                      Encoded(kContextID) + ", 0, NULL, 0, NULL, NULL, " + Encoded(kEngineID5) +
                      ")");
        // Boxes that fail: truncated, tampered, and sealed with another key.
        const std::string box = Sealed(Secret("c3"));
        std::string tampered = Sealed(Secret("c4"));
        tampered[12] = tampered[12] == 'A' ? 'B' : 'A';
        std::string other_key;
        {
            commdb_test::ScopedConfig other(nlohmann::json{
                {"norv",
                 {{"zem",
                   {{"secret",
                     {{"keyFile", commdb_test::WriteKeyFile(dir_.File("other.key"))}}}}}}}});
            other_key = Sealed(Secret("c17"));
        }
        database.Exec(device + "('NM1/NE=21', 3, " + box.substr(0, box.size() - 6) + "', " +
                      tampered + ", 0, 0, 0, 0, 0, 0, 0, 0, NULL, NULL, NULL, 0, " + other_key +
                      ", 0, " + Sealed(Secret("c19")) + ", NULL, NULL)");

        const std::string profile = "insert into zemdb..tbl_dftsnmppara values ";
        database.Exec(profile + "('public-v2', 1, " + Sealed(Secret("p3")) + ", " +
                      Sealed(Secret("p4")) +
                      ", 161, 2, 3, 4, 5, 6, 7, 8, 'ro', NULL, NULL, 16, NULL, 0, NULL)");
        database.Exec(profile + "('lab-v3', 3, " + Sealed(Secret("l3")) + ", " +
                      Sealed(Secret("l4")) + ", 1, 2, 3, 4, 5, 6, 7, 8, 'sha', " +
                      Encoded(kContextName) + ", " + Encoded(kContextID) + ", 16, " +
                      Sealed(Secret("l17")) + ", 5, " + Sealed(Secret("l19")) + ")");
        database.Exec(profile + "('Zeta', 3, NULL, NULL, 0, 0, 0, 0, 0, 0, 0, 0, NULL, NULL, " +
                      Encoded(kContextID) + ", 0, NULL, 0, NULL)");
    }

    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // One pooled connection, so that a test sees what a member left on it.
        config_->Json()["norv"]["commdb"]["pool"]["size"] = 1;
        config_->Json()["norv"]["zem"]["secret"]["keyFile"] = key_file_;
        config_->Apply();
        db = COskCommDBEngine::Instance("SnmpTest");
        ASSERT_TRUE(COskCommDBEngine::InitCommDB("SnmpTest", 3));
    }

    // Whether the session table exists on the pool's only connection.
    bool TempTableExists(const std::string& table) {
        return commdb::test::TempTableExists(
            *COskCommDBInternal::Instance(COskCommDBInternal::GetModuleName(), 3), table);
    }

    commdb_test::TempDir dir_;
    std::string key_file_;
    COskCommDBEngine* db = nullptr;
};

}  // namespace commdb::test
