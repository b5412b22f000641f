// GetDevSNMPPara for 10 000 SNMPv3 devices through the facade against the raw
// driver doing the same work with the backend's own SQL: the FDN table filled
// in one batch, the same select, the same four secretbox opens and three
// identifier decodings per row. SQLite and (when COMMDB_TEST_PG_* is set)
// PostgreSQL; items are decrypted secrets.
#include <benchmark/benchmark.h>

#include <libpq-fe.h>
#include <sodium.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_backend.h"
#include "osk_commdb_engine.h"
#include "rwdb/dialect.h"
#include "settings/scoped_config.h"
#include "snmp/snmp_string.h"
#include "test_schema/test_schema.h"
#include "zem/key_file.h"
#include "zem/zem_utility.h"

namespace {

using commdb::bench::Fixture;
using commdb::bench::HavePostgres;

// Must stay a multiple of 500: FillParameters sends its rows only when id % 500 is 0, so 10000
// devices go out in 20 inserts and a remainder would never be stored.
constexpr int kDevices = 10000;
// FillParameters seals this many values per row, but FillRecord opens four columns by hand, so the
// two must change together.
constexpr int kSecretsPerRow = 4;
constexpr std::size_t kDecodeBuffer = 765;
// Written in the T-SQL dialect and passed through Sql() before a raw driver sees it. The copy
// command and the AnalyzeAsTheKit calls spell the table name themselves, so a rename has to reach
// them too.
const char kCreate[] = "create table #GDevSNMPPara(dn varchar(255))";
const char kSelect[] =
    " select * from  zemdb..tbl_devsnmppara where dn in (  select dn  from #GDevSNMPPara ) ";
const char kDrop[] = "drop table if exists #GDevSNMPPara";

// The prefix is seven characters long and FillRecord skips exactly seven to get the id back, so
// Fdn(42) gives "NM1/NE=42" and is read as 42.
std::string Fdn(int id) {
    return "NM1/NE=" + std::to_string(id);
}

// The key the rows are sealed with, made by the benchmark for the run.
struct Key {
    commdb_test::TempDir dir;
    std::string file;
    std::vector<unsigned char> bytes;
};

// The first call writes the key file and reads its bytes back; an empty file name marks that this
// has not happened yet. Later calls return the same static object, which lets RowWork keep a
// reference to its bytes.
Key& TheKey() {
    static Key key;
    if (key.file.empty()) {
        key.file = commdb_test::WriteKeyFile(key.dir.File("bench.key"));
        std::ifstream in(key.file, std::ios::binary);
        key.bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    return key;
}

// Does no escaping, so the text must not contain a single quote.
std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

void FillParameters(Fixture& f) {
    commdb::test::LoadSchema(*f.db);
    // A deployment looks parameters up by dn.
    if (f.db->backend() == "sqlite") {
        // SQLite does not accept a database name on the table in "create index ... on", so the
        // index is made by opening zemdb.db directly, where the table needs no qualifier.
        sqlite3* raw = nullptr;
        sqlite3_open((f.db->info().serviceName + "/zemdb.db").c_str(), &raw);
        sqlite3_exec(raw, "create index tbl_devsnmppara_dn on tbl_devsnmppara(dn)", nullptr,
                     nullptr, nullptr);
        sqlite3_close(raw);
    } else {
        f.db->Exec("create index tbl_devsnmppara_dn on zemdb..tbl_devsnmppara (dn)");
    }
    // The key has to be configured and applied before the first EncryptPasswdEx below, because the
    // raw baselines open the rows with TheKey().bytes and every open would fail under another key.
    f.config->Json()["norv"]["zem"]["secret"]["keyFile"] = TheKey().file;
    f.config->Apply();  // the key the rows are sealed with
    std::string encoded_name;
    std::string encoded_id;
    std::string encoded_engine;
    ZEMUtility::EncodeString("bench-context", encoded_name);
    // The explicit length is needed because the second byte is zero; without it the string would
    // end after one byte.
    ZEMUtility::EncodeString(std::string("\x80\x00\x1f", 3), encoded_id);
    std::string insert;
    for (int id = 1; id <= kDevices; ++id) {
        std::string sealed[kSecretsPerRow];
        for (int i = 0; i < kSecretsPerRow; ++i) {
            ZEMUtility::EncryptPasswdEx("secret-" + std::to_string(i) + "-" + std::to_string(id),
                                        sealed[i]);
        }
        ZEMUtility::EncodeString("\x80\x00\x1f\x88" + std::to_string(id), encoded_engine);
        // The values are positional, with no column list, so their order must match both the table
        // and the indexes in FillRecord: the sealed values land in columns 2, 3, 16 and 18, the
        // encoded ones in 13, 14 and 20. The leading blank in ' aes' gives FillRecord something to
        // trim.
        insert += std::string(insert.empty() ? "" : ",") + "(" + Quoted(Fdn(id)) + ", 3, " +
                  Quoted(sealed[0]) + ", " + Quoted(sealed[1]) +
                  ", 1, 2, 3, 4, 5, 6, 7, 8, 'sha', " + Quoted(encoded_name) + ", " +
                  Quoted(encoded_id) + ", 16, " + Quoted(sealed[2]) + ", 18, " + Quoted(sealed[3]) +
                  ", ' aes', " + Quoted(encoded_engine) + ")";
        // Clearing the text also restarts the comma logic, which leaves out the comma only when
        // the text is empty.
        if (id % 500 == 0) {
            f.db->Exec("insert into zemdb..tbl_devsnmppara values " + insert);
            insert.clear();
        }
    }
}

Fixture& Backend(const std::string& name) {
    return commdb::bench::Backend(name, FillParameters);
}

// The baselines call this ahead of their timed loops, so translating the SQL is not part of their
// measured time.
std::string Sql(const char* tsql, rwdb::Dialect dialect) {
    return rwdb::TranslateSql(tsql, dialect).sql;
}

std::list<unsigned int> AllIds() {
    std::list<unsigned int> ids;
    for (int id = 1; id <= kDevices; ++id) {
        ids.push_back(static_cast<unsigned int>(id));
    }
    return ids;
}

// The work the raw baselines do per row, as the library does it.
class RowWork {
  public:
    // Only a reference is kept, so the key must outlive this object. It must hold at least
    // crypto_secretbox_KEYBYTES bytes, since crypto_secretbox_open_easy takes no key length.
    explicit RowWork(const std::vector<unsigned char>& key) : key_(key) {}

    // Turns base64 text into nonce, MAC and ciphertext, then into the clear text. Text that is not
    // base64, is too short or fails authentication leaves clear as ResetString leaves it and is
    // not counted in opened_.
    void Open(const std::string& text, std::string& clear) {
        const char* stored = text.data();
        const std::size_t length = text.size();
        ZEMUtility::ResetString(clear);
        // An upper bound on the decoded size, in a member buffer whose capacity is reused from row
        // to row. A 10-byte secret makes a box of 24 + 16 + 10 = 50 bytes, or 68 base64
        // characters, for which 68 / 4 * 3 + 3 reserves 54.
        box_.resize(length / 4 * 3 + 3);
        std::size_t box_length = 0;
        if (sodium_base642bin(box_.data(), box_.size(), stored, length, nullptr, &box_length,
                              nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
            box_length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
            return;
        }
        // libsodium writes straight into the string, so it must have its final size first. The
        // length check above keeps this subtraction from wrapping; a box of just nonce and MAC
        // gives size 0.
        clear.resize(box_length - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES);
        if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()),
                                       box_.data() + crypto_secretbox_NONCEBYTES,
                                       box_length - crypto_secretbox_NONCEBYTES, box_.data(),
                                       key_.data()) != 0) {
            ZEMUtility::ResetString(clear);
        } else {
            ++opened_;
        }
    }
    // Works in two stages: decodeString yields hex text in a local buffer, and that is converted
    // to bytes. A negative result leaves bytes empty.
    void Decode(const std::string& text, std::string& bytes) {
        const char* stored = text.data();
        const std::size_t length = text.size();
        char decoded[kDecodeBuffer] = {};
        const int n = decodeString(reinterpret_cast<const unsigned char*>(stored), length, decoded,
                                   sizeof decoded);
        bytes.clear();
        if (n >= 0) {
            ZEMUtility::ConvertHexStringToString(std::string(decoded, static_cast<std::size_t>(n)),
                                                 bytes);
        }
    }
    long opened() const { return opened_; }

  private:
    const std::vector<unsigned char>& key_;
    std::vector<unsigned char> box_;
    long opened_ = 0;
};

// One row of texts (NULL as "") and ints into a record.
template <class Text, class Int>
void FillRecord(RowWork& work, Text&& text, Int&& integer, stDevSNMPPara& r) {
    const std::string dn = text(0);
    r.ulDevID = static_cast<unsigned int>(std::strtoul(dn.c_str() + 7, nullptr, 10));
    r.iVersion = integer(1);
    work.Open(text(2), r.strCol3);
    work.Open(text(3), r.strCol4);
    r.iCol5 = integer(4);
    r.iCol6 = integer(5);
    r.iCol7 = integer(6);
    r.usCol8 = static_cast<unsigned short>(integer(7));
    r.usCol9 = static_cast<unsigned short>(integer(8));
    r.usCol10 = static_cast<unsigned short>(integer(9));
    r.usCol11 = static_cast<unsigned short>(integer(10));
    r.usCol12 = static_cast<unsigned short>(integer(11));
    r.strCol13 = text(12);
    work.Decode(text(13), r.strContextName);
    work.Decode(text(14), r.strContextID);
    work.Decode(text(20), r.strEngineID);
    r.usCol16 = static_cast<unsigned short>(integer(15));
    work.Open(text(16), r.strCol17);
    r.usCol18 = static_cast<unsigned short>(integer(17));
    work.Open(text(18), r.strCol19);
    const std::string col20 = text(19);
    // For an empty or blank value find_first_not_of returns npos, which would make substr throw;
    // the min turns it into the size and the result is empty. For " aes" the position is 1 and
    // "aes" remains.
    r.strCol20 = col20.substr(std::min(col20.find_first_not_of(" \t\r\n"), col20.size()));
}

// Items assume that every secret opened, 40000 per iteration, while opened is what the caller
// counted. In a raw baseline a decrypts/s below items/s therefore means that some opens failed.
void Finish(benchmark::State& state, long opened) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDevices * kSecretsPerRow);
    state.counters["decrypts/s"] =
        benchmark::Counter(static_cast<double>(opened), benchmark::Counter::kIsRate);
}

void BM_GetDevSNMPPara_Facade(benchmark::State& state, const std::string& backend) {
    if (backend == "postgresql" && !HavePostgres()) {
        state.SkipWithError("no PostgreSQL");
        return;
    }
    COskCommDBEngine* facade = commdb::bench::FacadeOn(backend, FillParameters);
    const std::list<unsigned int> ids = AllIds();
    long opened = 0;
    for (auto _ : state) {
        std::list<stDevSNMPPara> out;
        // The count is tested first, so back() is reached only when the call reported all devices.
        // A non-empty last secret shows that decryption worked as well as the read.
        if (facade->GetDevSNMPPara(ids, out) != kDevices || out.back().strCol19.empty()) {
            state.SkipWithError("read failed");
            break;
        }
        // Computed from the constants, whereas the raw baselines count each successful open.
        opened += kDevices * kSecretsPerRow;
        benchmark::DoNotOptimize(out);
    }
    Finish(state, opened);
}

void BM_GetDevSNMPPara_RawSqlite(benchmark::State& state) {
    Fixture& f = Backend("sqlite");
    sqlite3* raw = commdb::bench::RawSqlite(f);
    // Session tables in memory, as the kit keeps them.
    sqlite3_exec(raw, "PRAGMA temp_store=MEMORY", nullptr, nullptr, nullptr);
    const std::string create = Sql(kCreate, rwdb::Dialect::kSqlite);
    const std::string select = Sql(kSelect, rwdb::Dialect::kSqlite);
    const std::string drop = Sql(kDrop, rwdb::Dialect::kSqlite);
    const std::string insert = Sql("insert into #GDevSNMPPara values (?)", rwdb::Dialect::kSqlite);
    RowWork work(TheKey().bytes);
    for (auto _ : state) {
        std::list<stDevSNMPPara> out;
        sqlite3_exec(raw, drop.c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(raw, create.c_str(), nullptr, nullptr, nullptr);
        // One transaction around the inserts keeps SQLite from committing each row separately.
        sqlite3_exec(raw, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw, insert.c_str(), -1, &stmt, nullptr);
        for (int id = 1; id <= kDevices; ++id) {
            const std::string fdn = Fdn(id);
            // SQLITE_TRANSIENT makes SQLite take its own copy, because the binding survives
            // sqlite3_reset while fdn ends with each pass.
            sqlite3_bind_text(stmt, 1, fdn.c_str(), static_cast<int>(fdn.size()), SQLITE_TRANSIENT);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(raw, "commit", nullptr, nullptr, nullptr);
        // Runs before the select is prepared, so that the planner can use the statistics. The name
        // is in double quotes because # is not allowed in a bare identifier.
        commdb::bench::AnalyzeAsTheKit(raw, "\"#GDevSNMPPara\"");
        sqlite3_prepare_v2(raw, select.c_str(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            auto text = [&](int c) {
                // The pointer is valid only until the next step, so the text is copied out, and a
                // NULL column becomes an empty string.
                const auto* value = sqlite3_column_text(stmt, c);
                return value == nullptr ? std::string()
                                        : std::string(reinterpret_cast<const char*>(value));
            };
            auto integer = [&](int c) { return sqlite3_column_int(stmt, c); };
            out.emplace_back();
            FillRecord(work, text, integer, out.back());
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(raw, drop.c_str(), nullptr, nullptr, nullptr);
        if (out.size() != kDevices) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    sqlite3_close(raw);
    Finish(state, work.opened());
}

void BM_GetDevSNMPPara_RawPostgres(benchmark::State& state) {
    if (!HavePostgres()) {
        state.SkipWithError("no PostgreSQL");
        return;
    }
    Fixture& f = Backend("postgresql");
    PGconn* raw = commdb::bench::RawPostgres(f);
    const std::string create = Sql(kCreate, rwdb::Dialect::kPostgres);
    const std::string select = Sql(kSelect, rwdb::Dialect::kPostgres);
    const std::string drop = Sql(kDrop, rwdb::Dialect::kPostgres);
    // Unquoted, the name would be invalid because of the # and would also be folded to lower case.
    const std::string copy = "copy \"#GDevSNMPPara\" from stdin";
    RowWork work(TheKey().bytes);
    for (auto _ : state) {
        std::list<stDevSNMPPara> out;
        PQclear(PQexec(raw, drop.c_str()));
        PQclear(PQexec(raw, create.c_str()));
        PQclear(PQexec(raw, copy.c_str()));
        std::string data;
        for (int id = 1; id <= kDevices; ++id) {
            // Copy's text format takes one row per line. These names hold no tab, backslash or
            // newline, so they need no escaping.
            data += Fdn(id) + "\n";
        }
        PQputCopyData(raw, data.data(), static_cast<int>(data.size()));
        // A null message ends the copy normally, where a text would make it fail. PQgetResult then
        // collects the outcome of the copy.
        PQputCopyEnd(raw, nullptr);
        PQclear(PQgetResult(raw));
        commdb::bench::AnalyzeAsTheKit(raw, "\"#GDevSNMPPara\"", kDevices);
        // The last argument asks for results in text form, which the atoi and strtoul conversions
        // rely on.
        PGresult* result =
            PQexecParams(raw, select.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        const int rows = PQntuples(result);
        for (int row = 0; row < rows; ++row) {
            // PQgetvalue gives an empty string for NULL, so text columns read as "" and integers
            // as 0, the same as in the SQLite baseline.
            auto text = [&](int c) { return std::string(PQgetvalue(result, row, c)); };
            auto integer = [&](int c) { return std::atoi(PQgetvalue(result, row, c)); };
            out.emplace_back();
            FillRecord(work, text, integer, out.back());
        }
        PQclear(result);
        PQclear(PQexec(raw, drop.c_str()));
        // Also catches a failed select, since PQntuples is then 0 and no records are added.
        if (out.size() != kDevices) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    PQfinish(raw);
    Finish(state, work.opened());
}

// Registration order is run order, so each facade result is followed by the raw baseline for the
// same backend.
BENCHMARK_CAPTURE(BM_GetDevSNMPPara_Facade, sqlite, std::string("sqlite"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDevSNMPPara_RawSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetDevSNMPPara_Facade, postgresql, std::string("postgresql"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDevSNMPPara_RawPostgres)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
