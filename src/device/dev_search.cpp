// Device searches: device ids by type, daemon process, address, attribute
// value, a fragment of an address text, or an id range.
#include <cstddef>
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
using commdb::device::Named;
using commdb::device::ReadList;
using commdb::device::Texts;
using commdb::device::WithText;

namespace {

constexpr int kAttrIP = 1;
constexpr int kAttrPort = 5;
constexpr int kAttrMAC = 20;
constexpr unsigned int kSignedMax = static_cast<unsigned int>(std::numeric_limits<int>::max());

unsigned int TakeId(RWDBReader& reader) {
    unsigned int id = 0;
    reader >> id;
    return id;
}

int ReadIds(COskCommDBInternal& engine, const Texts& texts, const std::string& sql,
            std::list<unsigned int>& devids, ListFill fill = commdb::device::kReplace) {
    return ReadList(engine, texts, sql, fill, devids, TakeId);
}

// "select distinct b.devid" of the devices whose catalogue row names procID.
std::string DevicesOfDaemon(COskCommDBInternal& engine, unsigned short procID) {
    return "select distinct b.devid" + commdb::device::TypeJoinFrom(engine) +
           commdb::device::kTypeJoinCondition + FormatSql(" and c.DaemonProcID = %d", procID);
}

// The device ids whose attribute attrID is like '%text%'.
std::string FuzzySql(COskCommDBInternal& engine, const char* select, const std::string& text,
                     int attrID) {
    return WithText(FormatSql("%s from %s where maintype = %d and value like '%%", select,
                              engine.GetFullName("tbl_ResAttr").c_str(), kDevice),
                    text, FormatSql("%%' and attrid = %d", attrID));
}

}  // namespace

int COskCommDBInternal::GetDevIDByAttrValue(int attrID, const std::string& value,
                                            std::list<unsigned int>& devids) {
    const std::string sql =
        WithText(FormatSql("select distinct devid from %s where maintype = %d and value = '",
                           GetFullName("tbl_ResAttr").c_str(), kDevice),
                 value, FormatSql("' and attrid = %d", attrID));
    return ReadIds(*this, Named("GetDevIDByAttrValue"), sql, devids);
}

int COskCommDBInternal::GetDevIDByDevIPEx(const std::string& ip, std::list<unsigned int>& devids) {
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
    if (!devids.empty()) {
        devid = devids.front();
    }
    return rc;
}

int COskCommDBInternal::GetDevIDByDevTypeID(unsigned short typeID, unsigned short versionID,
                                            std::list<unsigned int>& devids) {
    // The version is compared as text: a stored "07" is not version 7.
    const std::string sql = FormatSql(
        "select distinct devid from %s where maintype = %d and subtype = %d and attrid = %d and "
        "value = '%d'",
        GetFullName("tbl_ResAttr").c_str(), kDevice, typeID, kAttrVersion, versionID);
    return ReadIds(*this, Named("GetDevIDByDevTypeID"), sql, devids);
}

int COskCommDBInternal::GetDevIDByDevTypeID(unsigned short typeID,
                                            std::list<unsigned int>& devids) {
    const std::string table = GetFullName("tbl_Resource");
    const std::string sql =
        typeID == 0 ? FormatSql("select devid from %s where maintype = %d ", table.c_str(), kDevice)
                    : FormatSql("select devid from %s where maintype = %d and subtype = %d",
                                table.c_str(), kDevice, typeID);
    return ReadIds(*this, {"GetDevIDByDevTypeID(() failure!", "GetDevIDByDevTypeID() error! "}, sql,
                   devids);
}

int COskCommDBInternal::GetDevIDByDaemonProcID(unsigned short procID,
                                               std::list<unsigned int>& devids) {
    return ReadIds(*this, Named("GetDevIDByDaemonProcID"), DevicesOfDaemon(*this, procID), devids);
}

int COskCommDBInternal::GetDevIDandStatusByDaemonProcID(unsigned short procID,
                                                        std::list<DevStatus>& devs) {
    // Without the outer parentheses T-SQL allows: SQLite refuses a statement
    // that starts with one, and the rows are the same.
    return ReadList(*this, Named("GetDevIDandStatusByDaemonProcID"), DevicesOfDaemon(*this, procID),
                    commdb::device::kReplace, devs, [](RWDBReader& reader) {
                        DevStatus status;
                        status.ulDevID = TakeId(reader);
                        return status;
                    });
}

int COskCommDBInternal::GetDevIDByDevMAC(const std::string& mac, unsigned int& devid) {
    const Texts texts = Named("GetDevIDByDevMAC");
    const std::string sql =
        WithText(FormatSql("select distinct devid from %s where maintype = %d and value = '",
                           GetFullName("tbl_ResAttr").c_str(), kDevice),
                 mac, FormatSql("' and attrid = %d", kAttrMAC));
    CommDBFrame frame(*this);
    return frame.Run(LeaseForm::kFlagged, texts.error.c_str(), [&](RWDBConnection& conn) {
        return frame.ReadRows(
            conn, sql, texts.failure.c_str(), COMMDB_HERE,
            [&](RWDBReader& reader) { reader >> devid; }, 1);
    });
}

int COskCommDBInternal::GetDevIDByDevIPAndPort(const std::string& ip, unsigned int port,
                                               unsigned int& devid) {
    const std::string table = GetFullName("tbl_ResAttr");
    const std::string sql = WithText(
        FormatSql("select distinct devid from %s where  maintype = %d and value = '%d' and "
                  "attrid = %d and devid in (select distinct devid from %s where maintype = %d "
                  "and value = '",
                  table.c_str(), kDevice, static_cast<int>(port), kAttrPort, table.c_str(),
                  kDevice),
        ip, FormatSql("' and attrid = %d )", kAttrIP));
    CommDBFrame frame(*this);
    return frame.Run(LeaseForm::kPlain, "GetDevIDByDevIPAndPort() error! ",
                     [&](RWDBConnection& conn) {
                         return commdb::device::StatusOnException(
                             frame, "GetDevIDByDevIPAndPort() error! ", [&](RWDBResult& result) {
                                 return frame.ReadRows(
                                     conn, sql, commdb::OnFailure(nullptr), COMMDB_HERE,
                                     [&](RWDBReader& reader) { reader >> devid; }, 1, &result);
                             });
                     });
}

int COskCommDBInternal::GetDevIDByDevMACFuzzy(const std::string& text,
                                              std::list<unsigned int>& devids) {
    return ReadIds(*this, Named("GetDevIDByDevMACFuzzy"),
                   FuzzySql(*this, "select distinct devid", text, kAttrMAC), devids,
                   commdb::device::kAppend);
}

int COskCommDBInternal::GetDevIDByDevIPFuzzy(const std::string& text,
                                             std::list<unsigned int>& devids) {
    return ReadIds(*this, Named("GetDevIDByDevIPFuzzy"),
                   FuzzySql(*this, "select devid", text, kAttrIP), devids, commdb::device::kAppend);
}

int COskCommDBInternal::GetDevIDsInRange(unsigned int first, unsigned int last,
                                         std::list<unsigned int>& devids) {
    const std::string table = GetFullName("tbl_Resource");
    std::string sql;
    if (first > last) {
        // Nothing lies in the range; between on the signed forms could still match.
        sql = FormatSql("select distinct devid from %s where 1 = 0", table.c_str());
    } else if (first <= kSignedMax && last > kSignedMax) {
        // Ids from 2^31 on are stored negative: the range is two signed ranges.
        sql = FormatSql(
            "select distinct devid from %s where devid between %d and %d or devid between %d "
            "and %d",
            table.c_str(), SqlInt(first), SqlInt(kSignedMax), SqlInt(kSignedMax + 1), SqlInt(last));
    } else {
        sql = FormatSql("select distinct devid from %s where devid between %d and %d",
                        table.c_str(), SqlInt(first), SqlInt(last));
    }
    return ReadIds(*this, Named("GetDevIDsInRange"), sql, devids);
}
