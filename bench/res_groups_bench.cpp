// GetAllResourceByDevID for 10 000 devices and BulkReadResInfoFromTblTmpIID
// for 10 000 iids, through the library against the raw driver (sqlite3,
// libpq) running the same statements with the same temp-table fill and
// building the same records; and the group map grown into a tree, for 10 000
// and 100 000 groups as one chain (the deepest tree) and as a wide one.
// PostgreSQL runs when COMMDB_TEST_PG_* is set.
#include <benchmark/benchmark.h>

#include <list>
#include <map>
#include <memory>
#include <string>

#include "asn1/commdb.h"
#include "bench_backend.h"
#include "osk_commdb_engine.h"
#include "osk_commdb_internal.h"
#include "osk_res_group.h"
#include "raw_conn.h"
#include "resource/res_groups_test_access.h"
#include "test_schema/test_schema.h"

namespace {

using commdb::bench::Fixture;
using commdb::bench::HavePostgres;
using commdb::bench::InsertRows;
using commdb::bench::PostgresRaw;
using commdb::bench::RawConn;
using commdb::bench::RawRow;
using commdb::bench::SqliteRaw;
using commdb::bench::TempInts;

constexpr int kCount = 10000;  // devices, and iids in tbl_Tmp_IID
// Three resources per device: the device, a board, a port.
constexpr int kResourcesPerDevice = 3;

std::string Id(int i) {
    return std::to_string(i);
}

// Devices 1..kCount, each with its board and port; every resource has an IP
// and a speed attribute, devices a location row and a maintainer list that
// cycles through "1,2", "2" and "-1". tbl_Tmp_IID holds the device iids.
void FillResources(Fixture& f) {
    commdb::test::TestDatabase& db = *f.db;
    commdb::test::LoadSchema(db);
    InsertRows(db,
               "insert into zemdb..tbl_Resource (dn, iid, devid, label, maintype, subtype, "
               "inumber) values ",
               kCount * kResourcesPerDevice, [](int row) {
                   // Row 5 gives device 2 and kind 1, so it becomes 'NE=2,shelf=1' with iid 5,
                   // maintype 2 and inumber 1. The device itself is the first row of its three,
                   // which puts the device iids at 1, 4, 7 and so on.
                   const int device = (row - 1) / kResourcesPerDevice + 1;
                   const int kind = (row - 1) % kResourcesPerDevice;
                   const std::string dn = "NE=" + Id(device) +
                                          (kind == 0   ? ""
                                           : kind == 1 ? ",shelf=1"
                                                       : ",port=1");
                   return "('" + dn + "'," + Id(row) + "," + Id(device) + ",'res-" + Id(row) +
                          "'," + Id(kind + 1) + ",10," + Id(kind) + ")";
               });
    InsertRows(
        db,
        "insert into zemdb..tbl_ResAttr (iid, devid, maintype, subtype, attrid, value, "
        "attrgid) values ",
        kCount * 3, [](int row) {
            // Here the 3 is the number of attributes per device, not of resources. All three rows
            // go to the iid of the device itself: rows 4 to 6 belong to device 2 and carry iid 4.
            const int device = (row - 1) / 3 + 1;
            const std::string iid = Id((device - 1) * kResourcesPerDevice + 1);
            const char* lists[] = {"'1,2'", "'2'", "'-1'"};
            switch (row % 3) {
                case 1:
                    return "(" + iid + "," + Id(device) + ",1,10,1,'10.0." + Id(device % 250) +
                           ".1',1)";
                case 2:
                    // Indexed by the remainder, device 1 gets '2', device 2 gets '-1' and device 3
                    // gets '1,2'.
                    return "(" + iid + "," + Id(device) + ",1,10,50," + lists[device % 3] + ",5)";
                default:
                    return "(" + iid + "," + Id(device) + ",1,10,99,'speed-" + Id(device) + "',9)";
            }
        });
    InsertRows(db,
               "insert into zemdb..tbl_locationinfo (dn, country, province, city, address) values ",
               kCount, [](int device) {
                   // The dn is that of the device resource with "NM1/" before it, the form in
                   // which RawRecords looks it up.
                   return "('NM1/NE=" + Id(device) + "','Land','North','City " + Id(device % 100) +
                          "','" + Id(device) + " Main St')";
               });
    db.Exec(
        "insert into zemdb..tbl_maintenanceinfo (id, name, dept, phoneno, email) values "
        "(1, 'alice', 'ops', '100', 'alice@example.org'), (2, 'bob', 'net', '200', "
        "'bob@example.org')");
    // The iids 1, 4, 7 up to 29998, one per device, so the bulk read is expected to return kCount
    // records.
    InsertRows(db, "insert into zemdb..tbl_Tmp_IID (id) values ", kCount,
               [](int device) { return "(" + Id((device - 1) * kResourcesPerDevice + 1) + ")"; });
    // A deployment keeps its work table and maintainers keyed.
    db.Exec("create index tbl_Tmp_IID_id on zemdb..tbl_Tmp_IID(id)");
    db.Exec("create index tbl_maintenanceinfo_id on zemdb..tbl_maintenanceinfo(id)");
    f.config->Json()["norv"]["commdb"]["pool"]["size"] = 2;
}

// Library and raw benchmarks pass the same name and the same fill function, so both read the same
// generated rows.
Fixture& Backend(const std::string& name) {
    return commdb::bench::Backend(name, FillResources);
}

// Any name other than "sqlite" opens PostgreSQL, so callers ask Skip first.
std::unique_ptr<RawConn> Raw(const std::string& backend) {
    if (backend == "sqlite") {
        return std::make_unique<SqliteRaw>(*Backend(backend).db);
    }
    return std::make_unique<PostgresRaw>(*Backend(backend).db);
}

// SkipWithError only marks the run and does not leave the benchmark function. The caller has to
// return on true, before it touches a backend that has no server.
bool Skip(benchmark::State& state, const std::string& backend) {
    if (backend == "postgresql" && !HavePostgres()) {
        state.SkipWithError("no PostgreSQL");
        return true;
    }
    return false;
}

// ---- resources by device ----

const char kByDevice[] =
    "select dn,maintype,subtype from  zemdb..tbl_Resource where devid in ( select DevID from  "
    "#tbl_Tmp_DevID)";

// The same 1 to kCount that FillResources uses as devid, so each id finds its three resources.
std::list<unsigned int> DeviceIds() {
    std::list<unsigned int> ids;
    for (int id = 1; id <= kCount; ++id) {
        ids.push_back(static_cast<unsigned int>(id));
    }
    return ids;
}

void BM_GetAllResourceByDevID_Facade(benchmark::State& state, const std::string& backend) {
    if (Skip(state, backend)) {
        return;
    }
    // Fetched before the loop, so setting up the backend is not part of the measured time.
    COskCommDBEngine* facade = commdb::bench::FacadeOn(backend, FillResources);
    std::list<unsigned int> ids = DeviceIds();
    for (auto _ : state) {
        std::list<ResourceInfo> out;
        // The return value is compared with the number of resources, 3 times 10 000, so a partial
        // read ends the benchmark instead of giving a flattering time.
        if (facade->GetAllResourceByDevID(ids, out) != kCount * kResourcesPerDevice) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    // Items are devices asked for, not resources returned; the raw counterpart counts the same
    // way, which keeps the two rates comparable.
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_GetAllResourceByDevID_Raw(benchmark::State& state, const std::string& backend) {
    if (Skip(state, backend)) {
        return;
    }
    std::unique_ptr<RawConn> raw = Raw(backend);
    const std::list<unsigned int> ids = DeviceIds();
    for (auto _ : state) {
        std::list<ResourceInfo> out;
        // The fill of the temp table belongs to the measured work, and so does the copy of the ids
        // into the list of int that TempInts is given here.
        TempInts(*raw, "#tbl_Tmp_DevID", "DevID", std::list<int>(ids.begin(), ids.end()));
        raw->Query(kByDevice, [&](const RawRow& row) {
            ResourceInfo info;
            info.strDN = row.Text(0);
            info.iMainType = row.Int(1);
            info.iSubType = row.Int(2);
            out.push_back(std::move(info));
        });
        // Dropped within the pass, so that the next one fills a new table under the same name.
        raw->Exec("drop table if exists #tbl_Tmp_DevID");
        if (out.size() != static_cast<std::size_t>(kCount * kResourcesPerDevice)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// ---- bulk ASN.1 records ----

const char kResources[] =
    "select  dn,iid,label,maintype,subtype,inumber from  zemdb..tbl_Resource  "
    "a,zemdb..tbl_Tmp_IID b where  a.iid =b.id";
const char kAttributes[] =
    "select iid,attrid,value,attrgid from zemdb..tbl_ResAttr a,zemdb..tbl_Tmp_IID b where  "
    "a.iid = b.id ";
// This query has no join with tbl_Tmp_IID: it reads the whole location table, and RawRecords
// discards the rows whose dn it does not know.
const char kLocations[] =
    "select a.dn, a.country, a.province, a.city, a.address from zemdb..tbl_locationinfo a ";
// Attribute 50 holds the maintainer ids as comma-separated text, which RawRecords puts into the IN
// clause of a further query.
const char kLists[] =
    "select b.iid,b.value from zemdb..tbl_ResAttr b, zemdb..tbl_Tmp_IID c where b.iid = c.id and "
    "b.attrid = 50 ";

void Set(SNACC::AsnOcts& octets, const std::string& text) {
    octets.Set(text.data(), text.size());
}

// Appends an empty attribute, fills id and value, and returns a reference to the list element so
// the caller can set attrgid. resAttrList must already be allocated.
SNACC::AsnResAttrTab& Attr(AsnResourceTabEx& r, int attrid, const std::string& value) {
    SNACC::AsnResAttrTab& attr =
        *r.resAttrList->insert(r.resAttrList->end(), SNACC::AsnResAttrTab());
    attr.attrid = attrid;
    Set(attr.value, value);
    return attr;
}

// The records the library builds, built the same way from the raw rows.
void RawRecords(RawConn& raw, std::list<AsnResourceTabEx>& out) {
    // Records are built in this list and found through by_iid. Iterators and addresses of
    // std::list elements stay valid while others are added, which both by_iid and the lists
    // further down depend on.
    std::list<AsnResourceTabEx> made;
    std::map<int, std::list<AsnResourceTabEx>::iterator> by_iid;
    std::map<std::string, int> by_fdn;
    raw.Query(kResources, [&](const RawRow& row) {
        const int iid = row.Int(1);
        // Only the first row of an iid makes a record; a repeated id in tbl_Tmp_IID would
        // otherwise produce it twice.
        if (by_iid.count(iid) != 0) {
            return;
        }
        AsnResourceTabEx& r = *made.emplace(made.end());
        // Both lists are allocated before anything is added, because Attr and the maintainer
        // callback dereference them without a check.
        r.resAttrList = new SNACC::AsnResourceTabExSeqOf;
        r.maintainList = new SNACC::AsnResourceTabExSeqOf1;
        const std::string dn = row.Text(0);
        Set(r.dn, dn);
        // The label comes first in the attribute list, as attribute 30 with group 0.
        Attr(r, 30, row.Text(2)).attrgid = 0;
        r.maintype = row.Int(3);
        r.subtype = row.Int(4);
        r.inumber = row.Int(5);
        by_iid.emplace(iid, std::prev(made.end()));
        // Only maintype 1 can have a location. The iid is already in by_iid at this point, so the
        // later at() finds it.
        if (row.Int(3) == 1) {
            by_fdn["NM1/" + dn] = iid;
        }
    });
    raw.Query(kAttributes, [&](const RawRow& row) {
        const auto found = by_iid.find(row.Int(0));
        if (found != by_iid.end()) {
            Attr(*found->second, row.Int(1), row.Text(2)).attrgid = row.Int(3);
        }
    });
    raw.Query(kLocations, [&](const RawRow& row) {
        const auto fdn = by_fdn.find(row.Text(0));
        if (fdn == by_fdn.end()) {
            return;
        }
        AsnResourceTabEx& r = *by_iid.at(fdn->second);
        // The four columns after the dn map to consecutive ids: country is 60, province 61, city
        // 62 and address 63. No group is set on these.
        for (int c = 0; c < 4; ++c) {
            Attr(r, 60 + c, row.Text(1 + c));
        }
    });
    // The lists are collected first and resolved after this query has ended, so that no query
    // starts inside the row callback of another one on the same connection.
    std::list<std::pair<AsnResourceTabEx*, std::string>> lists;
    raw.Query(kLists, [&](const RawRow& row) {
        const auto found = by_iid.find(row.Int(0));
        const std::string value = row.Text(1);
        // "-1" and an empty text name no maintainer; an empty text would also produce the invalid
        // clause "in ()". In the fixture 3333 devices have "-1", which leaves 6667 lists.
        if (found != by_iid.end() && value != "-1" && !value.empty()) {
            lists.emplace_back(&*found->second, value);
        }
    });
    // One query per record, so this loop sends by far the most statements of the function: 6667
    // after the four above.
    for (const auto& [record, ids] : lists) {
        raw.Query(
            "select id,name,dept,phoneno,email from zemdb..tbl_maintenanceinfo where id in (" +
                ids + ")",
            [&, r = record](const RawRow& row) {
                AsnDevMaintenanceInfo& m =
                    *r->maintainList->insert(r->maintainList->end(), AsnDevMaintenanceInfo());
                m.id = row.Int(0);
                Set(m.name, row.Text(1));
                Set(m.dept, row.Text(2));
                Set(m.phoneno, row.Text(3));
                Set(m.email, row.Text(4));
            });
    }
    // The map is walked in ascending iid, which fixes the output order whatever order the rows
    // came in. Splicing moves the list nodes, so no record is copied.
    for (const auto& entry : by_iid) {
        out.splice(out.end(), made, entry.second);
    }
}

void BM_BulkReadResInfoFromTblTmpIID_Library(benchmark::State& state, const std::string& backend) {
    if (Skip(state, backend)) {
        return;
    }
    // Called for its effect alone: the backend has to be set up before the internal engine is
    // used.
    commdb::bench::FacadeOn(backend, FillResources);
    COskCommDBInternal* engine =
        COskCommDBInternal::Instance(COskCommDBInternal::GetModuleName(), 3);
    for (auto _ : state) {
        std::list<AsnResourceTabEx> out;
        RWDBConnection* conn = nullptr;
        // The lease fills conn, which is why conn is tested only afterwards. Its scope is one
        // pass, so taking a connection and giving it back are measured too.
        GuardConn lease(conn, engine->GetDBConnMgr());
        // The null test comes first and keeps the read from running without a connection. A return
        // of 0 counts as success here, unlike GetAllResourceByDevID, which returns a count.
        if (conn == nullptr ||
            ResGroupsTestAccess::BulkReadResInfoFromTblTmpIID(*engine, conn, out) != 0 ||
            out.size() != static_cast<std::size_t>(kCount)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_BulkReadResInfoFromTblTmpIID_Raw(benchmark::State& state, const std::string& backend) {
    if (Skip(state, backend)) {
        return;
    }
    std::unique_ptr<RawConn> raw = Raw(backend);
    for (auto _ : state) {
        std::list<AsnResourceTabEx> out;
        // The queries, the building of the records and the destruction of out at the end of the
        // pass are all inside the measured time.
        RawRecords(*raw, out);
        if (out.size() != static_cast<std::size_t>(kCount)) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}

// ---- the group tree ----

// n groups as one chain (each the child of the one before) or as a wide
// tree (every group below group 1, in runs of 100 below a parent each).
std::map<int, _SResGroup> Groups(int n, bool chain) {
    std::map<int, _SResGroup> groups;
    for (int id = 1; id <= n; ++id) {
        _SResGroup& g = groups[id];
        g.iGroupID = id;
        // Group 1 is its own parent. In the wide form groups 2 to 101 get parent 1 and group 102
        // gets (102 - 2) / 100 + 1 = 2; in the chain group 102 gets 101. A parent always has a
        // lower id than its child, except for group 1.
        g.iParentID = id == 1 ? 1 : chain ? id - 1 : (id - 2) / 100 + 1;
        g.strName = "group-" + Id(id);
    }
    return groups;
}

void BM_ResGroupTree(benchmark::State& state, bool chain) {
    commdb::bench::FacadeOn("sqlite", FillResources);
    COskCommDBEngine* facade = COskCommDBEngine::Instance("Bench");
    COskCommDBInternal* engine =
        COskCommDBInternal::Instance(COskCommDBInternal::GetModuleName(), 3);
    const int n = static_cast<int>(state.range(0));
    const std::map<int, _SResGroup> groups = Groups(n, chain);
    for (auto _ : state) {
        state.PauseTiming();  // the caller's map, as AppendResGroupBySql leaves it
        // Each pass works on a fresh copy, so one pass never sees what the calls below did to the
        // map of the one before. Copying up to 100 000 groups is kept out of the time.
        std::map<int, _SResGroup> linked = groups;
        state.ResumeTiming();
        facade->MakeResGroupTree(linked);
        // Group 1 is the root in both shapes. The root object is made from its map entry after
        // MakeResGroupTree has run, and ConvertMapToTree then gets the whole map to build below
        // it.
        auto root = std::make_unique<COskResGroup>(linked.at(1));
        ResGroupsTestAccess::ConvertMapToTree(*engine, linked, *root);
        root.reset();  // the whole tree, deleted
    }
    // Gives the fit requested by Complexity(oN) its n, so the report shows how well the times at
    // 10 000 and 100 000 groups agree with linear growth.
    state.SetComplexityN(n);
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK_CAPTURE(BM_GetAllResourceByDevID_Facade, sqlite, std::string("sqlite"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetAllResourceByDevID_Raw, sqlite, std::string("sqlite"))
    ->Unit(benchmark::kMillisecond);
// Registered whether or not a server is configured; without one, Skip reports the case as an error
// when it runs.
BENCHMARK_CAPTURE(BM_GetAllResourceByDevID_Facade, postgresql, std::string("postgresql"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetAllResourceByDevID_Raw, postgresql, std::string("postgresql"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulkReadResInfoFromTblTmpIID_Library, sqlite, std::string("sqlite"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulkReadResInfoFromTblTmpIID_Raw, sqlite, std::string("sqlite"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulkReadResInfoFromTblTmpIID_Library, postgresql, std::string("postgresql"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BulkReadResInfoFromTblTmpIID_Raw, postgresql, std::string("postgresql"))
    ->Unit(benchmark::kMillisecond);
// The value after the name is passed as the chain parameter: true for the chain here, false for
// the wide tree below.
BENCHMARK_CAPTURE(BM_ResGroupTree, chain, true)
    ->Arg(10000)
    ->Arg(100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ResGroupTree, wide, false)
    ->Arg(10000)
    ->Arg(100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
