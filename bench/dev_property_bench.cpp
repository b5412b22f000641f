// Device property records for 1 000, 10 000 and 100 000 devices (one node and
// seven attributes each): GetBaseDev with all three parts and
// GetDevPropertyEx, every device id in the list, through the facade against
// the raw driver (sqlite3, libpq) running the same statements with the same
// temp-table fills (one prepared INSERT in one transaction on SQLite, COPY on
// PostgreSQL) and keeping the same rows in a map. PostgreSQL runs when
// COMMDB_TEST_PG_* is set.
#include <benchmark/benchmark.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine_fixture/engine_fixture.h"
#include "osk_commdb_engine.h"
#include "raw_conn.h"
#include "rwdb/dialect.h"
#include "test_schema/test_schema.h"

namespace {

using commdb::bench::InsertRows;
using commdb::bench::RawConn;
using commdb::bench::RawRow;
using commdb::bench::TempInts;
using commdb::bench::TempTexts;
using commdb::test::TestDatabase;

// RawBaseDev lists the same seven ids in its attrid condition; an id added here must be added
// there too, or the raw side will not read it.
constexpr int kAttrIds[] = {1, 5, 10, 20, 31, 83, 162};

// Device 7 becomes "NM1/NE=7". Topology nodes and locations are stored under this name, while
// tbl_Resource holds the shorter "NE=7".
std::string Fdn(int id) {
    return "NM1/NE=" + std::to_string(id);
}

// The rows of a fixture of devices.
void Generate(TestDatabase& db, int devices) {
    const auto id = [](int i) { return std::to_string(i); };
    // iid and devid get the same number, so a device can be followed by either key through the
    // attribute rows.
    InsertRows(db,
               "insert into zemdb..tbl_Resource (dn, iid, devid, label, maintype, subtype) "
               "values ",
               devices, [&](int i) {
                   return "('NE=" + id(i) + "'," + id(i) + "," + id(i) + ",'device-" + id(i) +
                          "',1,101)";
               });
    // Device by device, as devices are discovered.
    constexpr int kAttrs = static_cast<int>(sizeof kAttrIds / sizeof kAttrIds[0]);
    InsertRows(db,
               "insert into zemdb..tbl_ResAttr (iid, devid, maintype, subtype, attrid, value) "
               "values ",
               devices * kAttrs, [&](int row) {
                   // Turns a row number counted from 1 into a device and an attribute. With seven
                   // attributes, row 7 is device 1 with the last id, 162, and row 8 is device 2
                   // with the first id, 1.
                   const int i = (row - 1) / kAttrs + 1;
                   const int attr = kAttrIds[(row - 1) % kAttrs];
                   // The value depends on both the attribute and the device: attribute 31 of
                   // device 205 gets 31 * 7 + 205 % 100 = 222.
                   return "(" + id(i) + "," + id(i) + ",1,101," + std::to_string(attr) + ",'" +
                          std::to_string(attr * 7 + i % 100) + "')";
               });
    // The map node that all device nodes hang under. Its TopoClassID of 1 is outside the 1000 to
    // 2000 range of the node query, so it is never returned as a device.
    db.Exec(
        "insert into topodb..TSNode (ObjID, ParentID, ProductFDN, ViewID, TopoClassID, TypeID, "
        "Category, Label) values (1, 1, 'NM1/SUB=1', 1, 1, 0, 0, 'map')");
    InsertRows(db,
               "insert into topodb..TSNode (ObjID, ParentID, ProductFDN, ViewID, TopoClassID, "
               "TypeID, Category, Label, IconFile, IPAddr, PosX, PosY, ExInfo) values ",
               devices, [&](int i) {
                   // ObjID 1 is taken by the map, so device i gets i + 1. Class 1001 falls inside
                   // the range the node query asks for.
                   return "(" + id(i + 1) + ",1,'" + Fdn(i) + "',1,1001,0,0,'device-" + id(i) +
                          "','router.ico','10.0.0.1',0,0,'RoleType 1 NodeType router ProcID 7')";
               });
    // Every location below names these two rows in its maintainer text '1,2', and the
    // GetDevPropertyEx check for two maintainers relies on that.
    db.Exec(
        "insert into zemdb..tbl_maintenanceinfo (id, name, dept, phoneno, email) values "
        "(1, 'alice', 'noc', '1', 'a@example.net'), (2, 'bob', 'field', '2', "
        "'b@example.net')");
    InsertRows(db,
               "insert into zemdb..tbl_locationinfo (dn, country, province, city, address, "
               "office, vendor, vendorphone, maintainer, createtime) values ",
               devices, [&](int i) {
                   return "('" + Fdn(i) +
                          "','C','P','City','A','O','V','T','1,2',"
                          "'2024-01-01 00:00:00')";
               });
}

// What the raw side keeps of a row: the same texts and numbers the records hold.
struct RawDevice {
    int type = 0;
    std::string name;
    std::map<int, std::string> attrs;
    // Whole rows as text, of more than one kind: RawBaseDev stores topology nodes here,
    // RawDevPropertyEx a location followed by its maintainers.
    std::vector<std::vector<std::string>> nodes;
};

// Fills two temp tables, one with ids and one with names, then runs three queries whose rows are
// merged by device id in one map. The result is the number of devices in that map.
std::size_t RawBaseDev(RawConn& raw, const std::list<unsigned int>& ids) {
    std::list<int> devids;
    std::list<std::string> fdns;
    for (const unsigned int id : ids) {
        devids.push_back(static_cast<int>(id));
        fdns.push_back(Fdn(static_cast<int>(id)));
    }
    // Both tables must be filled before the queries, which select from them instead of carrying
    // the ids in their text.
    TempInts(raw, "#GBaseDev", "DevID", devids);
    TempTexts(raw, "#ADPDevID", "ProductFDN", fdns);
    std::map<unsigned int, RawDevice> out;
    raw.Query(
        "select devid, subtype, label from zemdb..tbl_Resource where maintype = 1  and "
        "devid in (  select DevID from #GBaseDev ) ",
        [&](const RawRow& row) {
            // Indexing creates the record on first sight, so the three queries can add to a device
            // without depending on which of them saw it first.
            RawDevice& d = out[static_cast<unsigned int>(row.Int(0))];
            d.type = row.Int(1);
            d.name = row.Text(2);
        });
    raw.Query(
        "select devid, attrid, value from zemdb..tbl_ResAttr where attrid in "
        "(31,1,5,10,20,162,83) and maintype = 1 and devid in (  select DevID from "
        "#GBaseDev ) ",
        [&](const RawRow& row) {
            out[static_cast<unsigned int>(row.Int(0))].attrs[row.Int(1)] = row.Text(2);
        });
    // Used twice in the next statement: for nodes that are a listed device, and for nodes whose
    // parent is one. In the generated data every device sits under the map, so only the first
    // condition finds rows.
    const std::string fdn_cond = " select ProductFDN from #ADPDevID";
    raw.Query(
        "select ObjID, ParentID, ProductFDN, ViewID, TopoClassID, IconFile, Label, IPAddr, "
        "PosX, PosY, Memo, Category, ExInfo, TypeID, Alias, ParentFDN, ParentTopoClassID  "
        "from topodb..V_TSNode where TopoClassID > 1000 and TopoClassID < 2000  and "
        "(ProductFDN in ( " +
            fdn_cond +
            " ) or ParentID in (select ObjID from topodb..TSNode where "
            "ProductFDN in (" +
            fdn_cond + " )))",
        [&](const RawRow& row) {
            std::vector<std::string> node;
            // Seventeen is the number of columns in the select list above; the two have to stay in
            // step.
            for (int column = 0; column < 17; ++column) {
                node.push_back(row.Text(column));
            }
            // Column 2 is ProductFDN. This is a reference into node, so the id must be parsed
            // before node is moved away.
            const std::string& fdn = node[2];
            const auto devid = static_cast<unsigned int>(
                std::strtoul(fdn.c_str() + fdn.find("NE=") + 3, nullptr, 10));
            out[devid].nodes.push_back(std::move(node));
        });
    // The reader keeps one connection across its calls, and temp tables last as long as the
    // connection, so each call removes its own.
    raw.Exec("drop table if exists #GBaseDev");
    raw.Exec("drop table if exists #ADPDevID");
    return out.size();
}

// Works as a chain: device ids give the resource rows, these give the iids for the attributes and
// the names for the locations, and each location gives maintainer ids. Records are keyed by iid
// here, not by devid as in RawBaseDev.
std::size_t RawDevPropertyEx(RawConn& raw, const std::list<unsigned int>& ids) {
    std::list<int> devids;
    for (const unsigned int id : ids) {
        devids.push_back(static_cast<int>(id));
    }
    TempInts(raw, "#DIDGDPrEx", "DevID", devids);
    std::map<int, RawDevice> records;
    std::map<std::string, int> iid_by_fdn;
    std::list<int> iids;
    raw.Query(
        "select devid, iid, subtype, label from zemdb..tbl_Resource where maintype = 1 and "
        "devid in ( select DevID from #DIDGDPrEx )",
        [&](const RawRow& row) {
            const int iid = row.Int(1);
            iids.push_back(iid);
            // Location rows carry only a name, so this map is what leads from a location back to
            // its record.
            iid_by_fdn[Fdn(row.Int(0))] = iid;
            RawDevice& d = records[iid];
            d.type = row.Int(2);
            d.name = row.Text(3);
        });
    // Can only be filled now, since the iids come from the query above.
    TempInts(raw, "#IIDGDPrEx", "iid", iids);
    std::map<int, std::vector<std::string>> maintainers;
    // The table is read whole, without a condition, and before the locations, because the location
    // callback looks maintainers up by id.
    raw.Query("select id, name, dept, phoneno, email from  zemdb..tbl_maintenanceinfo",
              [&](const RawRow& row) {
                  maintainers[row.Int(0)] = {row.Text(1), row.Text(2), row.Text(3), row.Text(4)};
              });
    raw.Query(
        "select iid, attrid, value from zemdb..tbl_ResAttr where iid  in ( select iid from "
        "#IIDGDPrEx )",
        [&](const RawRow& row) {
            // Looked up with find so that an attribute row without a resource adds no empty record
            // to the count.
            const auto it = records.find(row.Int(0));
            if (it != records.end()) {
                it->second.attrs[row.Int(1)] = row.Text(2);
            }
        });
    std::list<std::string> fdns;
    // Taking the names from the map's keys gives each one once, in sorted order.
    for (const auto& entry : iid_by_fdn) {
        fdns.push_back(entry.first);
    }
    TempTexts(raw, "#FDNGDPrEx", "dn", fdns);
    raw.Query(
        "select dn, country, province, city, office, vendor, vendorphone, address, "
        "maintainer, createtime from zemdb..tbl_locationinfo where dn  in ( select dn from "
        "#FDNGDPrEx )",
        [&](const RawRow& row) {
            const auto by_fdn = iid_by_fdn.find(row.Text(0));
            if (by_fdn == iid_by_fdn.end()) {
                return;
            }
            RawDevice& d = records[by_fdn->second];
            std::vector<std::string> location;
            // Column 0, the name, has served its purpose above; the other nine columns are kept,
            // each one place lower than in the select list.
            for (int column = 1; column < 10; ++column) {
                location.push_back(row.Text(column));
            }
            // Index 7 is select column 8, the maintainer text. It is copied out because location
            // is moved on the next line.
            const std::string text = location[7];
            d.nodes.push_back(std::move(location));
            commdb::bench::ForEachListed(text, [&](int id) {
                const auto it = maintainers.find(id);
                // An id with no maintainer row is passed over. A generated location lists two
                // known ids, so its device ends with three entries in nodes: the location and two
                // maintainers.
                if (it != maintainers.end()) {
                    d.nodes.push_back(it->second);
                }
            });
        });
    raw.Exec("drop table if exists #DIDGDPrEx");
    raw.Exec("drop table if exists #IIDGDPrEx");
    raw.Exec("drop table if exists #FDNGDPrEx");
    // One record per iid, to be compared with the number of ids asked for.
    return records.size();
}

// ---- the benchmarks ----

// A reader of every id of one fixture: the number of records it made.
using Reader = std::function<int(const std::list<unsigned int>&)>;

void BM_GetBaseDev_Facade(benchmark::State& state, const std::string& backend) {
    // The outer lambda does the setup for one size and returns the reader; the reader holds just
    // the call under test and its result containers.
    commdb::bench::MeasureAll<unsigned int>(state, backend, [&](int devices) -> Reader {
        COskCommDBEngine* facade = commdb::bench::SizedFacade(backend, devices, Generate);
        return [facade](const std::list<unsigned int>& ids) {
            SLoadDevFieldDef all;
            // All three parts are requested, which matches the three queries of RawBaseDev.
            all.Resource = 1;
            all.ResAttr = 1;
            all.Node = 1;
            std::map<unsigned int, stDevProperty> out;
            const int rc = facade->GetBaseDev(all, ids, out);
            // The count is tested first, so begin() is not dereferenced on an empty map. A first
            // device without nodes turns the result into -1, so an incomplete answer is not
            // reported as a good count.
            return rc > 0 && !out.begin()->second.lstNode.empty() ? rc : -1;
        };
    });
}

void BM_GetBaseDev_Raw(benchmark::State& state, const std::string& backend) {
    commdb::bench::MeasureAll<unsigned int>(state, backend, [&](int devices) -> Reader {
        // Shared ownership keeps the connection open as long as the reader exists, and it lets the
        // lambda be copied, which std::function requires.
        std::shared_ptr<RawConn> raw = commdb::bench::SizedRaw(backend, devices, Generate);
        return [raw](const std::list<unsigned int>& ids) {
            return static_cast<int>(RawBaseDev(*raw, ids));
        };
    });
}

void BM_GetDevPropertyEx_Facade(benchmark::State& state, const std::string& backend) {
    commdb::bench::MeasureAll<unsigned int>(state, backend, [&](int devices) -> Reader {
        COskCommDBEngine* facade = commdb::bench::SizedFacade(backend, devices, Generate);
        return [facade](const std::list<unsigned int>& ids) {
            std::list<stDevPropertyEx> out;
            const int rc = facade->GetDevPropertyEx(ids, out);
            // The first record must hold both maintainers of '1,2'; otherwise the call counts as
            // failed. front() is reached only when rc is positive.
            return rc > 0 && out.front().lstMaintainInfo.size() == 2 ? rc : -1;
        };
    });
}

void BM_GetDevPropertyEx_Raw(benchmark::State& state, const std::string& backend) {
    commdb::bench::MeasureAll<unsigned int>(state, backend, [&](int devices) -> Reader {
        std::shared_ptr<RawConn> raw = commdb::bench::SizedRaw(backend, devices, Generate);
        // The reader builds and discards its whole map on each call, just as the facade reader
        // does with its list.
        return [raw](const std::list<unsigned int>& ids) {
            return static_cast<int>(RawDevPropertyEx(*raw, ids));
        };
    });
}

// Real time is reported because PostgreSQL does its share of the work in another process, whose
// CPU time is not counted here.
void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Facade and raw side by side, size by size.
BENCHMARK_CAPTURE(BM_GetBaseDev_Facade, sqlite, std::string("sqlite"))->Apply(Sizes);
BENCHMARK_CAPTURE(BM_GetBaseDev_Raw, sqlite, std::string("sqlite"))->Apply(Sizes);
BENCHMARK_CAPTURE(BM_GetDevPropertyEx_Facade, sqlite, std::string("sqlite"))->Apply(Sizes);
BENCHMARK_CAPTURE(BM_GetDevPropertyEx_Raw, sqlite, std::string("sqlite"))->Apply(Sizes);
// The PostgreSQL runs follow in the same order, facade before raw, so each pair can be read line
// by line.
BENCHMARK_CAPTURE(BM_GetBaseDev_Facade, postgresql, std::string("postgresql"))->Apply(Sizes);
BENCHMARK_CAPTURE(BM_GetBaseDev_Raw, postgresql, std::string("postgresql"))->Apply(Sizes);
BENCHMARK_CAPTURE(BM_GetDevPropertyEx_Facade, postgresql, std::string("postgresql"))->Apply(Sizes);
BENCHMARK_CAPTURE(BM_GetDevPropertyEx_Raw, postgresql, std::string("postgresql"))->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
