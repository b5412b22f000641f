// Device searches: device ids by type, daemon process, address, attribute
// value, a fragment of an address text, or an id range.
#include <limits>
#include <list>
#include <string>

#include "device/dev_sql.h"
#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"

using commdb::FormatSql;
using commdb::LeaseForm;
using commdb::SqlInt;
using commdb::device::kAttrVersion;
using commdb::device::kDevice;
using commdb::device::ListFill;
using commdb::device::ReadList;
using commdb::device::Texts;
using commdb::device::WithText;

namespace {

// Values of the attrid column in tbl_ResAttr. They go into the SQL as numbers, so they must match
// the ids under which the rows were stored.
constexpr int kAttrIP = 1;
constexpr int kAttrPort = 5;
constexpr int kAttrMAC = 20;
// 2147483647, the last id that reads the same as signed and unsigned. GetDevIDsInRange splits its
// range here.
constexpr unsigned int kSignedMax = static_cast<unsigned int>(std::numeric_limits<int>::max());

// Takes the next column of the current row, so a select that feeds it must put the id where the
// reader stands, here as the sole column.
unsigned int TakeId(RWDBReader& reader) {
    unsigned int id = 0;
    reader >> id;
    return id;
}

// Common path of the searches that fill a list of ids. The statement comes as a callable, which
// leaves it to ReadList when to build it; the callables capture the caller's arguments by
// reference and hold good only during this call. Unless told otherwise it asks for kReplace; the
// two fuzzy searches pass kAppend.
template <class Sql>
int ReadIds(COskCommDBInternal& engine, Texts texts, Sql&& sql, std::list<unsigned int>& devids,
            ListFill fill = commdb::device::kReplace) {
    return ReadList(engine, texts, sql, fill, devids, TakeId);
}

// "select distinct b.devid" of the devices whose catalogue row names procID.
std::string DevicesOfDaemon(COskCommDBInternal& engine, unsigned short procID) {
    // The three pieces must fit as plain text: the from part has to begin with a blank and supply
    // the aliases b and c, and the join condition has to open the where clause, since the last
    // piece starts with "and".
    return "select distinct b.devid" + commdb::device::TypeJoinFrom(engine) +
           commdb::device::kTypeJoinCondition + FormatSql(" and c.DaemonProcID = %d", procID);
}

// The devices whose attribute attrID equals value.
std::string ByValueSql(COskCommDBInternal& engine, int attrID, const std::string& value) {
    // The value is joined on by WithText instead of going through FormatSql, so a percent sign in
    // it is never read as a format. The quote opened in the first piece is closed in the last.
    return WithText(FormatSql("select distinct devid from %s where maintype = %d and value = '",
                              engine.GetFullName("tbl_ResAttr"), kDevice),
                    value, FormatSql("' and attrid = %d", attrID));
}

// The device ids whose attribute attrID is like '%text%'.
std::string FuzzySql(COskCommDBInternal& engine, std::string_view select, const std::string& text,
                     int attrID) {
    // FormatSql turns each doubled percent sign into one, so the text "3f" with attrID 20 ends as:
    // value like '%3f%' and attrid = 20. The caller supplies the select words and so decides
    // whether repeated ids are dropped.
    return WithText(FormatSql("%s from %s where maintype = %d and value like '%%", select,
                              engine.GetFullName("tbl_ResAttr"), kDevice),
                    text, FormatSql("%%' and attrid = %d", attrID));
}

}  // namespace

int COskCommDBInternal::GetDevIDByAttrValue(int attrID, const std::string& value,
                                            std::list<unsigned int>& devids) {
    return ReadIds(
        *this, {"GetDevIDByAttrValue() failure!", "GetDevIDByAttrValue() error! "},
        [&] { return ByValueSql(*this, attrID, value); }, devids);
}

int COskCommDBInternal::GetDevIDByDevIPEx(const std::string& ip, std::list<unsigned int>& devids) {
    // When the frame is not ready the search ends here and devids keeps its former content.
    if (!CommDBFrame(*this).Ready()) {
        return DBRC_FAILURE;
    }
    return GetDevIDByAttrValue(kAttrIP, ip, devids);
}

int COskCommDBInternal::GetDevIDByDevIP(const std::string& ip, unsigned int& devid) {
    if (!CommDBFrame(*this).Ready()) {
        return DBRC_FAILURE;
    }
    std::list<unsigned int> devids;
    const int rc = GetDevIDByAttrValue(kAttrIP, ip, devids);
    // devid is written only when an id was found, so a caller must set it beforehand to recognise
    // a miss. The statement has no order by: if several devices share the address, which one comes
    // first is up to the database.
    if (!devids.empty()) {
        devid = devids.front();
    }
    return rc;
}

int COskCommDBInternal::GetDevIDByDevTypeID(unsigned short typeID, unsigned short versionID,
                                            std::list<unsigned int>& devids) {
    // The version is compared as text: a stored "07" is not version 7.
    return ReadIds(
        *this, {"GetDevIDByDevTypeID() failure!", "GetDevIDByDevTypeID() error! "},
        [&] {
            // Type 0 has no special meaning here: it is compared like any other subtype, unlike in
            // the overload without a version.
            return FormatSql(
                "select distinct devid from %s where maintype = %d and subtype = %d and attrid = "
                "%d and value = '%d'",
                GetFullName("tbl_ResAttr"), kDevice, typeID, kAttrVersion, versionID);
        },
        devids);
}

int COskCommDBInternal::GetDevIDByDevTypeID(unsigned short typeID,
                                            std::list<unsigned int>& devids) {
    return ReadIds(
        *this, {"GetDevIDByDevTypeID(() failure!", "GetDevIDByDevTypeID() error! "},
        [&] {
            const std::string table = GetFullName("tbl_Resource");
            // Type 0 stands for every type: the subtype condition is dropped and all rows of the
            // device maintype match.
            return typeID == 0
                       ? FormatSql("select devid from %s where maintype = %d ", table, kDevice)
                       : FormatSql(
                             "select devid from %s where maintype = %d and "
                             "subtype = %d",
                             table, kDevice, typeID);
        },
        devids);
}

int COskCommDBInternal::GetDevIDByDaemonProcID(unsigned short procID,
                                               std::list<unsigned int>& devids) {
    return ReadIds(
        *this, {"GetDevIDByDaemonProcID() failure!", "GetDevIDByDaemonProcID() error! "},
        [&] { return DevicesOfDaemon(*this, procID); }, devids);
}

// Runs the same statement as GetDevIDByDaemonProcID. It selects one column, so the row callback
// may take just one value.
int COskCommDBInternal::GetDevIDandStatusByDaemonProcID(unsigned short procID,
                                                        std::list<DevStatus>& devs) {
    // Without the outer parentheses T-SQL allows: SQLite refuses a statement
    // that starts with one, and the rows are the same.
    return ReadList(
        *this,
        {"GetDevIDandStatusByDaemonProcID() failure!", "GetDevIDandStatusByDaemonProcID() error! "},
        [&] { return DevicesOfDaemon(*this, procID); }, commdb::device::kReplace, devs,
        [](RWDBReader& reader) {
            DevStatus status;
            status.ulDevID = TakeId(reader);
            return status;
        });
}

// devid is assigned only from within the row callback; with no matching row it keeps the caller's
// value.
int COskCommDBInternal::GetDevIDByDevMAC(const std::string& mac, unsigned int& devid) {
    return commdb::device::FirstRow(
        *this, {"GetDevIDByDevMAC() failure!", "GetDevIDByDevMAC() error! "},
        [&] { return ByValueSql(*this, kAttrMAC, mac); },
        [&](RWDBReader& reader) { reader >> devid; });
}

int COskCommDBInternal::GetDevIDByDevIPAndPort(const std::string& ip, unsigned int port,
                                               unsigned int& devid) {
    CommDBFrame frame(*this);
    const char* const error = "GetDevIDByDevIPAndPort() error! ";
    return frame.Run(LeaseForm::kPlain, error, [&](RWDBConnection& conn) {
        return commdb::device::StatusOnException(frame, error, [&](RWDBResult& result) {
            const std::string table = GetFullName("tbl_ResAttr");
            // A row of tbl_ResAttr holds one attribute, so no single row can match both port and
            // address. The inner select finds the devices with the address, the outer one keeps
            // those that also have the port, compared as text: 8000 becomes '8000'. The last piece
            // closes both the quote and the bracket.
            const std::string sql = WithText(
                FormatSql("select distinct devid from %s where  maintype = %d and value = '%d' "
                          "and attrid = %d and devid in (select distinct devid from %s where "
                          "maintype = %d and value = '",
                          table, kDevice, static_cast<int>(port), kAttrPort, table, kDevice),
                ip, FormatSql("' and attrid = %d )", kAttrIP));
            // The SQL and the status only: this member logs no failure text.
            return frame.ReadRows(
                conn, sql, commdb::OnFailure(nullptr), COMMDB_HERE,
                [&](RWDBReader& reader) { reader >> devid; }, 1, &result);
        });
    });
}

int COskCommDBInternal::GetDevIDByDevMACFuzzy(const std::string& text,
                                              std::list<unsigned int>& devids) {
    return ReadIds(
        *this, {"GetDevIDByDevMACFuzzy() failure!", "GetDevIDByDevMACFuzzy() error! "},
        [&] { return FuzzySql(*this, "select distinct devid", text, kAttrMAC); }, devids,
        commdb::device::kAppend);
}

// Selects without distinct, unlike the MAC search, so a device with two matching address rows is
// listed twice.
int COskCommDBInternal::GetDevIDByDevIPFuzzy(const std::string& text,
                                             std::list<unsigned int>& devids) {
    return ReadIds(
        *this, {"GetDevIDByDevIPFuzzy() failure!", "GetDevIDByDevIPFuzzy() error! "},
        [&] { return FuzzySql(*this, "select devid", text, kAttrIP); }, devids,
        commdb::device::kAppend);
}

// Both ends belong to the range. There is no maintype condition, so the ids of all rows in
// tbl_Resource count.
int COskCommDBInternal::GetDevIDsInRange(unsigned int first, unsigned int last,
                                         std::list<unsigned int>& devids) {
    return ReadIds(
        *this, {"GetDevIDsInRange() failure!", "GetDevIDsInRange() error! "},
        [&] {
            const std::string table = GetFullName("tbl_Resource");
            // Must come before the last return: first 2147483648 and last 5 would become between
            // -2147483648 and 5 and match ids outside the request.
            if (first > last) {
                // Nothing lies in the range; between on the signed forms could still match.
                return FormatSql("select distinct devid from %s where 1 = 0", table);
            }
            // For 2147483640 to 2147483650 the parts are 2147483640 to 2147483647 and -2147483648
            // to -2147483646. A single between would have its lower bound above its upper one and
            // find nothing. A further "and" condition would need brackets around the "or".
            if (first <= kSignedMax && last > kSignedMax) {
                // Ids from 2^31 on are stored negative: the range is two signed ranges.
                return FormatSql(
                    "select distinct devid from %s where devid between %d and %d or devid "
                    "between %d and %d",
                    table, SqlInt(first), SqlInt(kSignedMax), SqlInt(kSignedMax + 1), SqlInt(last));
            }
            // Both ends now lie in the same half, where the signed forms keep their order:
            // 3000000000 and 3000000005 become -1294967296 and -1294967291.
            return FormatSql("select distinct devid from %s where devid between %d and %d", table,
                             SqlInt(first), SqlInt(last));
        },
        devids);
}
