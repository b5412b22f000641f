// GetResByIID for 10 000 and 100 000 device resources with every attribute
// (three stored ones, the label, seven location values and two maintainers
// each), through the facade against the raw driver (sqlite3, libpq) running
// the same statements chunk by chunk with the same temp-table fills and
// filling the same records. PostgreSQL runs when COMMDB_TEST_PG_* is set.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine_fixture/engine_fixture.h"
#include "osk_commdb_engine.h"
#include "raw_conn.h"
#include "test_schema/test_schema.h"

namespace {

using commdb::bench::InsertRows;
using commdb::bench::RawConn;
using commdb::bench::RawRow;
using commdb::bench::TempInts;
using commdb::bench::TempTexts;
using commdb::test::TestDatabase;

constexpr std::size_t kChunk = 5000;  // iids per chunk of the read chain

// The rows of a fixture of resources.
void Generate(TestDatabase& db, int resources) {
    const auto id = [](int i) { return std::to_string(i); };
    InsertRows(db,
               "insert into zemdb..tbl_Resource (dn, iid, devid, label, maintype, subtype, "
               "inumber) values ",
               resources, [&](int i) {
                   // The iid and devid are the same number, so resource 7 is 'NE=7' with iid 7.
                   // Maintype 1 matters: RawAttributes looks up a location only for records of
                   // that type.
                   return "('NE=" + id(i) + "'," + id(i) + "," + id(i) + ",'device-" + id(i) +
                          "',1,101," + id(i) + ")";
               });
    // Resource by resource, as they are discovered.
    InsertRows(db,
               "insert into zemdb..tbl_ResAttr (iid, devid, maintype, subtype, attrid, value, "
               "attrgid) values ",
               resources * 3, [&](int row) {
                   // Rows count from 1: rows 1, 2 and 3 belong to resource 1, and row 4 starts
                   // resource 2. The remainder by 3 picks the attribute, so row 3 takes the
                   // default branch and stores attribute 99.
                   const int i = (row - 1) / 3 + 1;
                   switch (row % 3) {
                       case 1:
                           return "(" + id(i) + "," + id(i) + ",1,101,1,'10.0." + id(i % 250) +
                                  ".1',1)";
                       case 2:
                           // Both ids listed here must exist in tbl_maintenanceinfo, because the
                           // readers accept a result only if its first record has two maintainers.
                           return "(" + id(i) + "," + id(i) + ",1,101,50,'1,2',5)";
                       default:
                           return "(" + id(i) + "," + id(i) + ",1,101,99,'speed-" + id(i) + "',9)";
                   }
               });
    // RawAttributes fetches the definitions of 30 and of the seven location attributes with at(),
    // which throws if one of them is missing here.
    db.Exec(
        "insert into zemdb..tbl_ResAttrStatic (attrid, Col2, Col3, Col4, Col5, attrgid) values "
        "(1, 'ip', 0, 0, 0, 1), (30, 'label', 0, 0, 0, 3), (40, 'office', 0, 0, 0, 4), "
        "(50, 'maintainers', 0, 0, 0, 5), (51, 'name', 0, 0, 0, 5), (52, 'dept', 0, 0, 0, 5), "
        "(53, 'phone', 0, 0, 0, 5), (54, 'email', 0, 0, 0, 5), (60, 'country', 0, 0, 0, 4), "
        "(61, 'province', 0, 0, 0, 4), (62, 'city', 0, 0, 0, 4), (63, 'address', 0, 0, 0, 4), "
        "(70, 'vendor', 0, 0, 0, 4), (71, 'vendorphone', 0, 0, 0, 4), (99, 'speed', 0, 0, 0, 9)");
    db.Exec(
        "insert into zemdb..tbl_maintenanceinfo (id, name, dept, phoneno, email) values "
        "(1, 'alice', 'noc', '1', 'a@example.net'), (2, 'bob', 'field', '2', 'b@example.net')");
    InsertRows(db,
               "insert into zemdb..tbl_locationinfo (dn, country, province, city, address, "
               "office, vendor, vendorphone, maintainer, createtime) values ",
               resources, [&](int i) {
                   // The "NM1/" prefix is part of the key: the read chain puts it before the dn of
                   // the resource and compares the whole string.
                   return "('NM1/NE=" + id(i) +
                          "','C','P','City','A','O','V','T','1,2','2024-01-01 00:00:00')";
               });
}

// ---- the raw driver: the read chain's statements, chunk by chunk ----

using Records = std::map<int, _SResProperty>;

// These seven ids get their values from columns of tbl_locationinfo, not from rows of tbl_ResAttr.
// The set must match the column map in RawAttributes.
bool IsLocation(int id) {
    return id == 40 || (id >= 60 && id <= 63) || id == 70 || id == 71;
}

// The attributes of one chunk, every definition asked for.
void RawAttributes(RawConn& raw, const std::map<int, SResAttrStatic>& defs, Records& chunk) {
    // Builds the id list of the IN clause. Attributes 51 to 54 have no rows of their own and stand
    // for 50, so the fixture's definitions give "1,50,50,50,50,50,99"; the repeats do not change
    // what IN matches.
    std::string in;
    for (const auto& [attr, def] : defs) {
        if (attr != 30 && !IsLocation(attr)) {
            in += (in.empty() ? "" : ",") + std::to_string(attr >= 51 && attr <= 54 ? 50 : attr);
        }
    }
    raw.Query(
        "select distinct A.iid,A.attrid,A.value,A.attrgid from zemdb..tbl_ResAttr A, "
        "#ApdResAtt B where  A.iid = B.iid and A.attrid in (" +
            in + ")",
        [&](const RawRow& row) {
            // Values are added only to records already in the chunk; a row for another iid creates
            // nothing.
            const auto it = chunk.find(row.Int(0));
            if (it == chunk.end()) {
                return;
            }
            SResAttrValue value{row.Int(1), row.Text(2), row.Int(3)};
            // The maintainer list goes to the front so that the last loop of this function can
            // find it by looking at the first element alone.
            if (value.iAttrID == 50) {
                it->second.lstAttr.push_front(std::move(value));
            } else {
                it->second.lstAttr.push_back(std::move(value));
            }
        });
    const int label_group = defs.at(30).iAttrGID;
    std::map<std::string, int> iid_by_fdn;
    for (auto& [iid, record] : chunk) {
        // The label is stored with the resource itself, so it becomes an attribute without a
        // query. It is appended, which leaves a 50 at the front in place.
        record.lstAttr.push_back({30, record.strLabel, label_group});
        if (record.iMainType == 1) {
            iid_by_fdn["NM1/" + record.strDN] = iid;
        }
    }
    raw.Query(
        "select distinct A.dn, A.country, A.province,A.city, A.address, A.office, A.vendor, "
        "A.vendorphone from zemdb..tbl_locationinfo A, #FDNTbl B where A.dn = B.dn",
        [&](const RawRow& row) {
            // Location rows carry only the dn, so this map leads back from the prefixed dn to the
            // iid.
            const auto it = iid_by_fdn.find(row.Text(0));
            if (it == iid_by_fdn.end()) {
                return;
            }
            // Attribute id to column of the select above, where column 0 is the dn: 60 reads
            // column 1 (country) and 40 reads column 5 (office). Reordering the select means
            // changing these numbers.
            static const std::map<int, int> columns = {{40, 5}, {60, 1}, {61, 2}, {62, 3},
                                                       {63, 4}, {70, 6}, {71, 7}};
            _SResProperty& record = chunk[it->second];
            for (const auto& [attr, column] : columns) {
                record.lstAttr.push_back({attr, row.Text(column), defs.at(attr).iAttrGID});
            }
        });
    std::map<int, SMaintainInfo> known;
    // The whole maintainer table is read once per chunk and kept by id, so resolving the lists
    // below needs no further query.
    raw.Query("select * from  zemdb..tbl_maintenanceinfo", [&](const RawRow& row) {
        known.emplace(row.Int(0), SMaintainInfo{row.Int(0), row.Text(1), row.Text(2), row.Text(3),
                                                row.Text(4), ""});
    });
    for (auto& entry : chunk) {
        _SResProperty& record = entry.second;
        // A record without attribute 50 keeps an empty maintainer map.
        if (record.lstAttr.empty() || record.lstAttr.front().iAttrID != 50) {
            continue;
        }
        const std::string& text = record.lstAttr.front().strValue;
        commdb::bench::ForEachListed(text, [&](int id) {
            const auto it = known.find(id);
            // Ids without a row in the maintainer table are passed over, and an id listed twice is
            // entered once.
            if (it != known.end()) {
                record.mapMaintainInfo.emplace(it->first, it->second);
            }
        });
    }
}

// Reads one chunk into its own map and then moves it to out. #ApdResAtt and #FDNTbl have to stay
// until RawAttributes has run, since its queries join them; dropping them afterwards leaves the
// names free for the next chunk.
void RawChunk(RawConn& raw, const std::list<int>& iids, Records& out) {
    TempInts(raw, "#ApdResAtt", "iid", iids);
    TempInts(raw, "#IIDGDPrEx", "iid", iids);
    std::list<std::string> fdns;
    raw.Query("select dn from  zemdb..tbl_Resource where iid in ( select iid from #IIDGDPrEx) ",
              [&](const RawRow& row) { fdns.push_back("NM1/" + row.Text(0)); });
    raw.Exec("drop table if exists #IIDGDPrEx");
    TempTexts(raw, "#FDNTbl", "dn", fdns);
    std::map<int, SResAttrStatic> defs;
    raw.Query("select distinct * from zemdb..tbl_ResAttrStatic", [&](const RawRow& row) {
        defs.emplace(row.Int(0), SResAttrStatic{row.Int(0), row.Text(1), row.Int(2), row.Int(3),
                                                row.Int(4), row.Int(5)});
    });
    Records chunk;
    raw.Query("select distinct A.* from zemdb..tbl_Resource A,#ApdResAtt B where A.iid = B.iid ",
              [&](const RawRow& row) {
                  // The first row of an iid fills the record and later ones are ignored. The
                  // fields are taken by position from A.*, so they depend on the column order of
                  // tbl_Resource; position 2 is not used.
                  const auto [it, added] = chunk.try_emplace(row.Int(1));
                  if (added) {
                      _SResProperty& r = it->second;
                      r.strDN = row.Text(0);
                      r.iIID = row.Int(1);
                      r.strLabel = row.Text(3);
                      r.iMainType = row.Int(4);
                      r.iSubType = row.Int(5);
                      r.iNumber = row.Int(6);
                  }
              });
    RawAttributes(raw, defs, chunk);
    raw.Exec("drop table if exists #ApdResAtt");
    raw.Exec("drop table if exists #FDNTbl");
    for (auto& entry : chunk) {
        // If out already holds the iid, for example because it was listed in two chunks, the
        // earlier record stays.
        out.try_emplace(entry.first, std::move(entry.second));
    }
}

std::size_t RawResByIID(RawConn& raw, const std::list<int>& iids) {
    Records out;
    std::list<int> chunk;
    for (auto next = iids.begin(); next != iids.end();) {
        chunk.clear();
        // Takes up to kChunk ids, so 10 000 ids make two chunks and 100 000 make twenty; the last
        // chunk may be shorter.
        while (next != iids.end() && chunk.size() < kChunk) {
            chunk.push_back(*next++);
        }
        RawChunk(raw, chunk, out);
    }
    // The first record stands for the rest: two maintainers, and 11 attributes from three stored
    // ones, the label and seven location values. A mismatch returns 0 instead of the number of
    // records.
    return out.begin()->second.mapMaintainInfo.size() == 2 &&
                   out.begin()->second.lstAttr.size() == 11
               ? out.size()
               : 0;
}

// ---- the benchmarks ----

using Reader = std::function<int(const std::list<int>&)>;

void BM_GetResByIID_Facade(benchmark::State& state, const std::string& backend) {
    commdb::bench::MeasureAll<int>(state, backend, [&](int resources) -> Reader {
        COskCommDBEngine* facade = commdb::bench::SizedFacade(backend, resources, Generate);
        return [facade](const std::list<int>& iids) {
            Records out;
            const int rc = facade->GetResByIID(iids, {}, out, 1);
            // The same test as in RawResByIID, so both sides must deliver the same content. A
            // mismatch gives -1 in place of the count.
            return rc > 0 && out.begin()->second.mapMaintainInfo.size() == 2 &&
                           out.begin()->second.lstAttr.size() == 11
                       ? rc
                       : -1;
        };
    });
}

void BM_GetResByIID_Raw(benchmark::State& state, const std::string& backend) {
    commdb::bench::MeasureAll<int>(state, backend, [&](int resources) -> Reader {
        // Held by shared_ptr because std::function needs a callable it can copy, which a captured
        // unique_ptr would prevent. The reader's copy keeps the connection open.
        std::shared_ptr<RawConn> raw = commdb::bench::SizedRaw(backend, resources, Generate);
        return
            [raw](const std::list<int>& iids) { return static_cast<int>(RawResByIID(*raw, iids)); };
    });
}

// Wall-clock time is used because waiting for a database server costs this process no CPU time.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
}

// Facade and raw side by side, size by size.
BENCHMARK_CAPTURE(BM_GetResByIID_Facade, sqlite, std::string("sqlite"))->Apply(Sizes);
BENCHMARK_CAPTURE(BM_GetResByIID_Raw, sqlite, std::string("sqlite"))->Apply(Sizes);
BENCHMARK_CAPTURE(BM_GetResByIID_Facade, postgresql, std::string("postgresql"))->Apply(Sizes);
BENCHMARK_CAPTURE(BM_GetResByIID_Raw, postgresql, std::string("postgresql"))->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
