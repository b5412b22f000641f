// Device lookups by device id: one SELECT each against the access-management
// database; single-row members read only the first row.
#include <string>

#include <ace/Time_Value.h>

#include "device/dev_sql.h"
#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"
#include "win/win_compat.h"
#include "zem/zem_utility.h"

using commdb::FormatSql;
using commdb::LeaseForm;
using commdb::SqlInt;

namespace {

using commdb::device::FirstRow;
using commdb::device::kAttrVersion;
using commdb::device::kDevice;
using commdb::device::ReadValuesByDevice;
using commdb::device::Texts;
// These are values of the attrid column in tbl_ResAttr, which holds one attribute of a device per
// row. The value column is text, so the members that return a number from it convert it
// themselves.
constexpr int kAttrIP = 1;
constexpr int kAttrMAC = 20;
constexpr int kAttrDetailVersion = 83;
// This counts the first try as well: at most three statements are sent, not one plus three
// repeats.
constexpr int kAttempts = 3;

// A device's catalogue row, found through its version attribute.
std::string TypeJoinTail(COskCommDBInternal& engine, unsigned int devid) {
    // The callers put a select list directly in front of this text, so the blank before "from" has
    // to come from TypeJoinFrom. The device conditions stand between the join's opening and its
    // closing condition, and the trailing "and" ties the two together.
    return commdb::device::TypeJoinFrom(engine) +
           FormatSql("b.devid = %d and b.maintype = %d and ", SqlInt(devid), kDevice) +
           commdb::device::kTypeJoinCondition;
}

// One text column into out.
template <class Sql>
int FirstText(COskCommDBInternal& engine, Texts texts, Sql&& sql, std::string& out) {
    // out is assigned inside the row callback, so a lookup that finds no row or fails before
    // reading one leaves the caller's text as it was. The callers pass the SQL as a callable,
    // which lets FirstRow build the text inside its own error handling.
    return FirstRow(engine, texts, sql, [&](RWDBReader& reader) {
        RWCString value;
        reader >> value;
        out = value.std();
    });
}

// Up to three attempts, 500 ms apart, each on a fresh lease kept through the
// pause. attempt(conn, frame) gives the attempt's result; a negative one is a
// failure (already logged by the attempt). An exception ends the attempt with
// the member's exception text; a failed allocation ends the member at once.
template <class Attempt>
int WithRetries(COskCommDBInternal& engine, const char* exception_text, Attempt&& attempt) {
    CommDBFrame frame(engine);
    // An engine that is not ready is refused before the loop, so no time goes into pauses that
    // could not help.
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    // 0 seconds plus 500000 microseconds is 500 milliseconds, the unit that Sleep takes.
    const unsigned long pause_ms = static_cast<unsigned long>(ACE_Time_Value(0, 500000).msec());
    for (int tries = 0; tries < kAttempts; ++tries) {
        // The pointer starts as null in each round, so a lease that could not be had is recognised
        // below and counts as a failed attempt.
        RWDBConnection* conn = nullptr;
        // Two layers of CatchAll are needed. This outer one covers exceptions from taking or
        // returning the lease. The inner one turns an exception of the attempt into a result while
        // guard is still alive; without it the exception would unwind past guard and skip the
        // pause.
        const int result = frame.CatchAll(exception_text, commdb::ExceptionLog::kRunLog, [&] {
            GuardConn guard(conn, engine.GetDBConnMgr(), true);
            const int rc = conn == nullptr
                               ? static_cast<int>(DBRC_FAILURE)
                               : frame.CatchAll(exception_text, commdb::ExceptionLog::kRunLog,
                                                [&] { return attempt(*conn, frame); });
            // The test does not look at the round number, so the third failure pauses too: a call
            // whose three attempts all fail this way spends 1500 ms here. An allocation failure
            // gets no pause because it is not tried again.
            if (rc < 0 && rc != DBRC_NO_MEMORY) {
                Sleep(pause_ms);  // the lease is kept through the pause
            }
            return rc;
        });
        // Zero rows is an answer and not a failure, so an unknown device ends the loop on the
        // first attempt.
        if (result >= 0 || result == DBRC_NO_MEMORY) {
            return result;
        }
    }
    return DBRC_FAILURE;
}

}  // namespace

// Returns 1 when a row was read, 0 when the device is unknown and a negative code on failure. The
// maintype condition keeps out rows that are not devices. SqlInt writes the id as the signed
// number the column holds: 4294967295 becomes -1.
int COskCommDBInternal::GetDevName(unsigned int devid, std::string& name) {
    return FirstText(
        *this, {"GetDevName() failure!", "GetDevName() error! "},
        [&] {
            return FormatSql("select label from %s where devid = %d and maintype = %d",
                             GetFullName("tbl_Resource"), SqlInt(devid), kDevice);
        },
        name);
}

// Takes the type from tbl_Resource, so it also answers for a device that has no version attribute.
// It goes through WithRetries, unlike the overload below, and may therefore block for the pauses.
int COskCommDBInternal::GetDevTypeIDByDevID(unsigned int devid, unsigned short& typeID) {
    return WithRetries(
        *this, "GetDevTypeIDByDevID() error! ", [&](RWDBConnection& conn, CommDBFrame& frame) {
            const std::string sql =
                FormatSql("select subtype devtypeid from %s where devid = %d and maintype = %d",
                          GetFullName("tbl_Resource"), SqlInt(devid), kDevice);
            // The row count is the attempt's result: 1 or 0 ends the retries and a negative code
            // starts the next attempt. typeID is written by the row callback, so it keeps its old
            // value when there is no row.
            return frame.ReadRows(
                conn, sql, "GetDevTypeIDByDevID() failure!", COMMDB_HERE,
                [&](RWDBReader& reader) { reader >> typeID; }, 1);
        });
}

// Takes both numbers from the version row in tbl_ResAttr. A device without that row gives 0 and
// leaves both outputs alone, even if tbl_Resource knows its type.
int COskCommDBInternal::GetDevTypeIDByDevID(unsigned int devid, unsigned short& typeID,
                                            unsigned short& versionID) {
    return FirstRow(
        *this, {"GetDevTypeIDByDevID() failure!", "GetDevTypeIDByDevID() error! "},
        [&] {
            return FormatSql(
                "select subtype, value from %s where devid = %d and maintype = %d and attrid = %d",
                GetFullName("tbl_ResAttr"), SqlInt(devid), kDevice, kAttrVersion);
        },
        [&](RWDBReader& reader) {
            RWCString value;
            reader >> typeID >> value;
            // The version is stored as text. Text that does not start with a number gives 0, so
            // "v2" is reported as version 0 and not as an error.
            versionID = static_cast<unsigned short>(commdb::Atoi(value.data()));
        });
}

int COskCommDBInternal::GetDevIPByDevID(unsigned int devid, std::string& ip) {
    return WithRetries(
        *this, "GetDevIPByDevID() error! ", [&](RWDBConnection& conn, CommDBFrame& frame) {
            // The attempt is wrapped once more inside the retry loop. The wrapper supplies the
            // result object and the same object goes to ReadRows, so the wrapper can still refer
            // to it after an exception in the read.
            return commdb::device::StatusOnException(
                frame, "GetDevIPByDevID() error! ", [&](RWDBResult& result) {
                    const std::string sql = FormatSql(
                        "select value as ipaddr from %s where attrid = %d and devid = %d and "
                        "maintype = %d",
                        GetFullName("tbl_ResAttr"), kAttrIP, SqlInt(devid), kDevice);
                    return frame.ReadRows(
                        conn, sql, commdb::OnFailure("GetDevIPByDevID() failure!", false),
                        COMMDB_HERE,
                        [&](RWDBReader& reader) {
                            RWCString value;
                            reader >> value;
                            ip = value.std();
                        },
                        1, &result);
                });
        });
}

// The address is returned exactly as stored, with no check of its form. A device without this
// attribute gives 0 and leaves mac alone.
int COskCommDBInternal::GetDevMACByDevID(unsigned int devid, std::string& mac) {
    return FirstText(
        *this, {"GetDevMACByDevID() failure!", "GetDevMACByDevID() error! "},
        [&] {
            return FormatSql(
                "select distinct value as macaddr from %s where devid = %d and maintype = %d "
                "and attrid = %d",
                GetFullName("tbl_ResAttr"), SqlInt(devid), kDevice, kAttrMAC);
        },
        mac);
}

// Reads the same attribute as the overload of GetDevTypeIDByDevID with two outputs, but keeps the
// full int. A stored number beyond the int range saturates, so 99999999999 gives 2147483647.
int COskCommDBInternal::GetDevVersionID(unsigned int devid, int& versionID) {
    return FirstRow(
        *this, {"GetDevVersionID() failure!", "GetDevVersionID() error! "},
        [&] {
            return FormatSql(
                "select value devversionid from %s where devid = %d and maintype = %d and "
                "attrid = %d",
                GetFullName("tbl_ResAttr"), SqlInt(devid), kDevice, kAttrVersion);
        },
        [&](RWDBReader& reader) {
            RWCString value;
            reader >> value;
            versionID = commdb::Atoi(value.data());
        });
}

// The series comes from the catalogue, so the device needs both a version attribute and a
// catalogue row that matches its type and version. If either is missing the result is 0 and
// seriesID is not written.
int COskCommDBInternal::GetDevSeriesID(unsigned int devid, int& seriesID) {
    return FirstRow(
        *this, {"GetDevSeriesID() failure!", "GetDevSeriesID() error! "},
        [&] { return "select distinct DevSeriesID" + TypeJoinTail(*this, devid); },
        [&](RWDBReader& reader) { reader >> seriesID; });
}

int COskCommDBInternal::GetDevSeriesName(unsigned int devid, std::string& name) {
    return FirstText(
        *this, {"GetDevSeriesName() failure!", "GetDevSeriesName() error! "},
        [&] { return "select distinct DevSeriesName" + TypeJoinTail(*this, devid); }, name);
}

// The join compares versions more strictly than GetDevVersionID converts them. With the stored
// text "v2", GetDevVersionID reports 0, yet this lookup finds no row even if the catalogue has
// version 0 for the type.
int COskCommDBInternal::GetDevVersionName(unsigned int devid, std::string& name) {
    return FirstText(
        *this, {"GetDevVersionName() failure!", "GetDevVersionName() error! "},
        [&] { return "select DevVersionName" + TypeJoinTail(*this, devid); }, name);
}

int COskCommDBInternal::GetDevTypeName(unsigned int devid, std::string& name) {
    return FirstText(
        *this, {"GetDevTypeName() failure!", "GetDevTypeName() error! "},
        [&] { return "select DevTypeName" + TypeJoinTail(*this, devid); }, name);
}

int COskCommDBInternal::GetDevProtocol(unsigned int devid, unsigned short& protocol) {
    return WithRetries(
        *this, "GetDevProtocol() error! ", [&](RWDBConnection& conn, CommDBFrame& frame) {
            const int rows = frame.ReadRows(
                conn, "select Protocol" + TypeJoinTail(*this, devid), "GetDevProtocol() failure!",
                COMMDB_HERE, [&](RWDBReader& reader) { reader >> protocol; }, 1);
            // Unlike the other single-device lookups, this one writes its output when nothing was
            // found. On a failure rows is negative, so protocol keeps the caller's value.
            if (rows == 0) {
                protocol = 0;
            }
            return rows;
        });
}

// Asks the catalogue directly by type and version, with no device involved. When the pair is not
// in the catalogue the result is 0 and both names stay as they were.
int COskCommDBInternal::GetDevTypeAndVersionName(unsigned short typeID, unsigned short versionID,
                                                 std::string& typeName, std::string& versionName) {
    return FirstRow(
        *this, {"GetDevTypeAndVersionName() failure!", "GetDevTypeAndVersionName() error! "},
        [&] {
            return FormatSql(
                "select DevTypeName, DevVersionName from %s where DevTypeID = %d and "
                "DevVersionID = %d",
                GetFullName("tbl_DevType"), typeID, versionID);
        },
        [&](RWDBReader& reader) {
            // Both columns are read into locals before either output changes, so an exception from
            // the reader cannot leave a new type name beside an old version name.
            RWCString type_name;
            RWCString version_name;
            reader >> type_name >> version_name;
            typeName = type_name.std();
            versionName = version_name.std();
        });
}

// The SQL reads this attribute for all devices, and the ids are passed on as a set for
// ReadValuesByDevice to filter by. An empty list therefore means no filter and returns every
// device that has an address. The result is the number of devices found, not the number asked for.
int COskCommDBInternal::GetDevIPByDevID(const std::list<unsigned int>& devids,
                                        std::map<unsigned int, std::string>& ips) {
    return ReadValuesByDevice(
        *this, LeaseForm::kFlagged,
        [&](std::set<unsigned int>& wanted) {
            // The set is filled by the same callable that builds the SQL, so ReadValuesByDevice
            // must call it before it filters any row.
            CopyListContent2Set(devids, wanted);
            return FormatSql(
                "select distinct devid, value as ipaddr from %s where attrid = %d and "
                "maintype = %d",
                GetFullName("tbl_ResAttr"), kAttrIP, kDevice);
        },
        commdb::OnFailure("GetDevIPByDevID() failure!", false), "GetDevIPByDevID() error! ", ips);
}

int COskCommDBInternal::GetAttrValueByDevID(const std::list<unsigned int>& devids, int attrID,
                                            std::map<unsigned int, std::string>& values) {
    return ReadValuesByDevice(
        *this, LeaseForm::kPlain,
        [&](std::set<unsigned int>& wanted) {
            std::string sql = FormatSql(
                "select b.devid, b.value from %s b where b.attrid\t= %d and b.maintype\t= %d ",
                GetFullName("tbl_ResAttr"), attrID, kDevice);
            // A single id is put into the SQL, so the server returns just that device's rows. An
            // empty or longer list reads the attribute for all devices and relies on the wanted
            // set, which keeps the statement short however many ids are given.
            if (devids.size() == 1) {
                std::string id;
                CvtIntToString(devids, id, ',');
                sql += " and b.devid in (" + ZEMUtility::FiltSql(id, ZEMUtility::ESC_NORMAL) + ")";
            }
            // This is done for a single id too, so the filter and the SQL agree in both cases.
            CopyListContent2Set(devids, wanted);
            return sql;
        },
        commdb::OnFailure("GetAttrValueByDevID failure in GetAttrValueByDevID!", false, true),
        "GetAttrValueByDevID error! ", values);
}

int COskCommDBInternal::GetDevDetailVersionByDevID(unsigned int devid, std::string& detail) {
    // This check comes before detail is cleared, so an engine that is not ready leaves the
    // caller's text alone. The temporary frame ends with the condition; the lookup below sets up
    // its own.
    if (!CommDBFrame(*this).Ready()) {
        return DBRC_FAILURE;
    }
    try {
        // From here on detail stays empty unless a value is found, so both a result of 0 and a
        // failed lookup return empty text.
        detail.clear();
        std::map<unsigned int, std::string> values;
        // The one-element list takes the branch of GetAttrValueByDevID that names the device in
        // the SQL.
        const int rc = GetAttrValueByDevID({devid}, kAttrDetailVersion, values);
        if (rc < 0) {
            // The lookup has already logged the SQL error under its own name; this line adds which
            // member and which device it was for.
            m_objDebugKit.RunLog(3,
                                 "GetDevDetailVersionByDevID:GetAttrValueByDevID(%d) failure(%d).",
                                 SqlInt(devid), rc);
            return rc;
        }
        const auto it = values.find(devid);
        if (it == values.end()) {
            return 0;
        }
        detail = it->second;
        return 1;
    } catch (const std::bad_alloc&) {
        // The only throw left here: the lookup catches everything else.
        return DBRC_NO_MEMORY;
    }
}

// Returns 0 whether or not a location exists, so callers have to test the list: it holds either
// four entries in the order country, province, city, address, or none.
int COskCommDBInternal::GetDevLocationByDevID(unsigned int devid,
                                              std::list<std::string>& location) {
    CommDBFrame frame(*this);
    return frame.Run(
        LeaseForm::kFlagged, "GetDevLocationByDevID() error! ", [&](RWDBConnection& conn) {
            location.clear();
            std::string fdn;
            // The location table is keyed by the full name and not by the device id, so the name
            // has to be resolved first. Without it there is nothing to query and the call fails.
            if (AdpDevID2FDN(devid, fdn) != 0) {
                frame.Log("GetDevLocationByDevID:AdpDevID2FDN() failure!");
                return static_cast<int>(DBRC_FAILURE);
            }
            // The full name can contain a quote, which would end the SQL literal early; FiltSql
            // doubles it, so N'M/NE=1 is sent as N''M/NE=1.
            const std::string sql = FormatSql(
                "select country,province,city,address from %s where dn = '%s'",
                GetFullName("tbl_locationinfo"), ZEMUtility::FiltSql(fdn, ZEMUtility::ESC_NORMAL));
            const int rows = frame.ReadRows(
                conn, sql, "GetDevLocationByDevID() failure!", COMMDB_HERE,
                [&](RWDBReader& reader) {
                    // The four reads follow the order of the select list, which also fixes the
                    // order of the entries. Changing one means changing the other.
                    for (int column = 0; column < 4; ++column) {
                        RWCString value;
                        reader >> value;
                        location.push_back(value.std());
                    }
                },
                1);
            // A read that fails part way through the row may already have added some columns, so
            // the list is emptied again.
            if (rows <= 0) {
                location.clear();
            }
            return rows < 0 ? rows : 0;
        });
}

// Adds to idSet without clearing it first, so ids already there remain. Duplicates in the list
// collapse into one entry.
void COskCommDBInternal::CopyListContent2Set(const std::list<unsigned int>& ids,
                                             std::set<unsigned int>& idSet) {
    idSet.insert(ids.begin(), ids.end());
}
