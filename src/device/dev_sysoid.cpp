// sysObjectID lookups: the sysObjectIDs devices report (attribute 81), and the
// catalogue row whose comma-separated DevSysOID list claims a sysObjectID.
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <set>
#include <string>

#include "device/dev_sql.h"
#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"

using commdb::FormatSql;
using commdb::LeaseForm;
using commdb::SqlInt;
using commdb::device::kDevice;
using commdb::device::Texts;

namespace {

// Picks the sysObjectID rows out of tbl_ResAttr in the reads that start from devices; the lookups
// that start from a sysObjectID read tbl_DevType alone and don't use it.
constexpr int kAttrSysOID = 81;
// Both texts are shared by the two GetDevSysOID forms and GetDevSysOIDAndProcID, so a log line
// with one of them doesn't tell which of the three failed.
const char kSysOIDFailure[] = "GetDevSysOID failure in GetDevSysOID!";
const char kSysOIDError[] = "GetDevSysOID error! ";

// Compares whole pieces and trims nothing: in "1.5.1, 1.5.2" the second piece is " 1.5.2", which
// equals that text with its blank but not "1.5.2". An empty sysOID matches only a list with an
// empty piece, such as "a,,b".
bool ListsSysOID(const std::string& list, const std::string& sysOID) {
    std::list<std::string> pieces;
    commdb::device::SplitPieces(list, ',', pieces);
    for (const std::string& piece : pieces) {
        if (piece == sysOID) {
            return true;
        }
    }
    return false;
}

// The first row whose DevSysOID lists sysOID, whole and character for
// character, wins and ends the read: LIKE only prefilters (P.1 also finds rows
// listing P.12). take(reader) reads the row's own columns and returns what
// writes them to the outputs, which runs only for the winner of a read that
// succeeded. 1 with a winner, 0 without.
template <class Take>
int FirstListing(COskCommDBInternal& engine, Texts texts, std::string_view columns,
                 const std::string& sysOID, const char* tail, Take&& take) {
    CommDBFrame frame(engine);
    return frame.Run(LeaseForm::kFlagged, texts.error, [&](RWDBConnection& conn) {
        // The doubled percent sign leaves FormatSql as a single one, and tail closes the pattern,
        // so the condition ends as like '%...%' around sysOID. The caller's text goes in through
        // WithText and not as a FormatSql argument. DevSysOID must stay the last column, because
        // the row callback reads it after take has read its own.
        const std::string sql = commdb::device::WithText(
            FormatSql("select %s,DevSysOID from %s where DevSysOID like '%%", columns,
                      engine.GetFullName("tbl_DevType")),
            sysOID, tail);
        // Empty until a row wins, so it also serves as the flag for "no row found". It holds the
        // winning row's values by copy until the status of the read is known.
        std::function<void()> winner;
        const int rc =
            frame.ReadRows(conn, sql, texts.failure, COMMDB_HERE, [&](RWDBReader& reader) {
                // Runs for rows that are then rejected too: the reader hands out columns in select
                // order, so the row's own columns have to be taken before the list can be reached.
                auto write = take(reader);
                RWCString list;
                reader >> list;
                if (!ListsSysOID(list.std(), sysOID)) {
                    // True asks for the next row; the false further down ends the read.
                    return true;
                }
                winner = std::move(write);
                return false;
            });
        // Tested before winner, so a read that reports failure leaves the outputs as they were
        // even if a row had already matched.
        if (rc < 0) {
            return rc;
        }
        if (!winner) {
            return 0;
        }
        winner();
        // A fixed 1 and not rc: the caller learns whether a row was found, not how many were read.
        return 1;
    });
}

}  // namespace

// Appends to pieces and keeps what it held. Splits by the same helper as ListsSysOID, so "a,b,"
// adds a and b, "a,,b" adds an empty piece in the middle, and an empty text adds nothing.
void COskCommDBInternal::OskCvtStringTostringList(const std::string& text,
                                                  std::list<std::string>& pieces, char separator) {
    commdb::device::SplitPieces(text, separator, pieces);
}

// Returns 1 with a value, 0 when the device has none, negative on failure. sysOID is assigned only
// inside the row callback, so without a row it keeps its old content.
int COskCommDBInternal::GetDevSysOID(unsigned int devid, std::string& sysOID) {
    CommDBFrame frame(*this);
    return frame.Run(LeaseForm::kFlagged, kSysOIDError, [&](RWDBConnection& conn) {
        return commdb::device::StatusOnException(frame, kSysOIDError, [&](RWDBResult& result) {
            // SqlInt gives the signed form that %d and the column need: device 4294967295 is
            // looked up as -1.
            const std::string sql = FormatSql(
                "select  value from %s where attrid = %d and devid = %d and maintype = %d  ",
                GetFullName("tbl_ResAttr"), kAttrSysOID, SqlInt(devid), kDevice);
            // The limit of 1 stops after the first row. The read fills the result that
            // StatusOnException handed in, so both work on the same object.
            return frame.ReadRows(
                conn, sql, commdb::OnFailure(kSysOIDFailure, false), COMMDB_HERE,
                [&](RWDBReader& reader) {
                    RWCString value;
                    reader >> value;
                    sysOID = value.std();
                },
                1, &result);
        });
    });
}

// Reads the sysObjectIDs of all devices in one statement and leaves the choice by id to
// ReadValuesByDevice, so the length of devids doesn't change the SQL.
int COskCommDBInternal::GetDevSysOID(const std::list<unsigned int>& devids,
                                     std::map<unsigned int, std::string>& sysOIDs) {
    return commdb::device::ReadValuesByDevice(
        *this, LeaseForm::kFlagged,
        [&](std::set<unsigned int>& wanted) {
            // The builder also fills the set of ids to keep. An empty devids leaves it empty,
            // which selects every device.
            CopyListContent2Set(devids, wanted);
            return FormatSql(
                "select distinct b.devid, b.value from %s b where b.attrid = %d and "
                "b.maintype = %d ",
                GetFullName("tbl_ResAttr"), kAttrSysOID, kDevice);
        },
        commdb::OnFailure(kSysOIDFailure, false, true), kSysOIDError, sysOIDs);
}

// Returns the number of records, which can exceed the number of devices: a device whose text
// equals that of two catalogue rows of its type yields two records, one for each daemon process.
int COskCommDBInternal::GetDevSysOIDAndProcID(const std::list<unsigned int>& devids,
                                              std::list<DevSimInfo>& devs) {
    CommDBFrame frame(*this);
    return frame.Run(LeaseForm::kFlagged, kSysOIDError, [&](RWDBConnection& conn) {
        devs.clear();
        return commdb::device::StatusOnException(frame, kSysOIDError, [&](RWDBResult& result) {
            // The whole DevSysOID text must equal the device's sysObjectID: a row
            // that lists several joins only with a device that reports that list.
            const std::string sql = FormatSql(
                "select distinct b.devid, c.DaemonProcID, c.DevSysOID from %s b, %s c where "
                "b.attrid = %d  and b.maintype = %d and b.subtype = c.DevTypeID and b.value = "
                "c.DevSysOID",
                GetFullName("tbl_ResAttr"), GetFullName("tbl_DevType"), kAttrSysOID, kDevice);
            // The ids are matched here against a set and not in the statement, so a long list
            // can't make the SQL longer.
            std::set<unsigned int> wanted;
            CopyListContent2Set(devids, wanted);
            const int rc = frame.ReadRows(
                conn, sql, commdb::OnFailure(kSysOIDFailure, false), COMMDB_HERE,
                [&](RWDBReader& reader) {
                    DevSimInfo dev;
                    int proc = 0;
                    RWCString text;
                    reader >> dev.ulDevID >> proc >> text;
                    // An empty set means no restriction, not no devices.
                    if (wanted.empty() || wanted.count(dev.ulDevID) != 0) {
                        // Keeps the low 16 bits of the column: 61 stays 61, while 65597 would also
                        // come out as 61.
                        dev.usDaemonProcID = static_cast<unsigned short>(proc);
                        dev.strDevSysOID = text.std();
                        devs.push_back(dev);
                    }
                },
                std::numeric_limits<std::size_t>::max(), &result);
            // Rows read before the failure are dropped, so the caller doesn't take a partial list
            // for an answer.
            if (rc < 0) {
                devs.clear();
                return rc;
            }
            // The size and not rc, since rows of devices that weren't asked for were read as well.
            return static_cast<int>(devs.size());
        });
    });
}

// Returns 1 and sets procID, or 0 or a negative status with procID as it was.
int COskCommDBInternal::GetDaemonProcIDByDevSysOID(const std::string& sysOID,
                                                   unsigned short& procID) {
    return FirstListing(
        *this, {"GetDaemonProcIDByDevSysOID() failure!", "GetDaemonProcIDByDevSysOID() error! "},
        "DaemonProcID", sysOID, "%'  ", [&](RWDBReader& reader) {
            unsigned short proc = 0;
            reader >> proc;
            // Captures the output by reference but the value by copy: the local is gone by the
            // time FirstListing calls this.
            return [&procID, proc] { procID = proc; };
        });
}

int COskCommDBInternal::GetDevTypeNameByDevSysOID(const std::string& sysOID,
                                                  std::string& typeName) {
    return FirstListing(
        *this, {"GetDevTypeNameByDevSysOID() failure!", "GetDevTypeNameByDevSysOID() error! "},
        "DevTypeName", sysOID, "%'  ", [&](RWDBReader& reader) {
            std::string name;
            reader >> name;
            return [&typeName, name] { typeName = name; };
        });
}

// Both ids come from the same row and are written together, so a caller doesn't see the type of
// one row with the version of another. A stored version of 70000 arrives as 4464, that is 70000 -
// 65536.
int COskCommDBInternal::GetDevTypeIDByDevSysOID(const std::string& sysOID, unsigned short& typeID,
                                                unsigned short& versionID) {
    // The version id goes out cut to 16 bits, as the signature has it.
    return FirstListing(*this,
                        {"GetDevTypeIDByDevSysOID() failure!", "GetDevTypeIDByDevSysOID() error! "},
                        "DevTypeID,DevVersionID", sysOID, "%'  ", [&](RWDBReader& reader) {
                            unsigned short type = 0;
                            unsigned short version = 0;
                            reader >> type >> version;
                            return [&typeID, &versionID, type, version] {
                                typeID = type;
                                versionID = version;
                            };
                        });
}

// Logs the same texts as the form with a version, so the log doesn't tell the two apart.
int COskCommDBInternal::GetDevTypeIDByDevSysOID(const std::string& sysOID, unsigned short& typeID) {
    return FirstListing(*this,
                        {"GetDevTypeIDByDevSysOID() failure!", "GetDevTypeIDByDevSysOID() error! "},
                        "DevTypeID", sysOID, "%' ", [&](RWDBReader& reader) {
                            unsigned short type = 0;
                            reader >> type;
                            return [&typeID, type] { typeID = type; };
                        });
}
