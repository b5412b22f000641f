// SNMP parameters per device (tbl_devsnmppara), with the stored secrets turned
// into clear text for the caller and the SNMPv3 identifiers decoded.
#include <vector>

#include "msgutil/osk_msg_util.h"
#include "osk_commdb_internal.h"
#include "snmp_support.h"
#include "tmapi/query_frame.h"
#include "zem/zem_utility.h"

using commdb::BulkRows;
using commdb::Column;
using commdb::LeaseForm;
using commdb::OnScopeExit;

namespace {

// A '#' table belongs to the connection that made it, so filling, reading and dropping it must all
// use the same leased connection.
const char kSnmpParaTable[] = "#GDevSNMPPara";
// Rows of this version have their identifiers decoded and columns 17 and 19 decrypted; for other
// versions those fields are emptied.
constexpr int kSnmpV3 = 3;

// Column positions (0-based) of tbl_devsnmppara.
enum : std::size_t {
    kDn = 0,
    kVersion = 1,
    // The numbers in these names count from 1 and the values from 0: kCol3 is position 2. The log
    // messages of Decrypt use the number counted from 1.
    kCol3 = 2,
    kCol4 = 3,
    kCol5 = 4,
    kCol8 = 7,
    kCol13 = 12,
    kContextName = 13,
    kContextID = 14,
    kCol16 = 15,
    kCol17 = 16,
    kCol18 = 17,
    kCol19 = 18,
    kCol20 = 19,
    kEngineID = 20,
};

// Works on a NUL-terminated copy, and the result is copied into a string before that buffer goes
// out of scope. A null result gives an empty string, and text behind an embedded NUL is lost.
std::string TrimLeft(const std::string& text) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    const char* trimmed = OskTrimStringL(buffer.data());
    return trimmed == nullptr ? std::string() : std::string(trimmed);
}

// One of the three stored SNMPv3 identifiers of a row into its field.
void DecodeId(COskCommDBInternal& engine, CommDBFrame& frame, const std::string& stored,
              const char* field, const std::string& dn, std::string& bytes) {
    // An empty identifier is logged but still goes through the decoder below. Neither message
    // stops the row: the device is still reported with its other fields.
    if (stored.empty()) {
        frame.Log(std::string("GetDevSNMPPara() ") + field + " lenth is error! ");
    }
    if (!commdb::DecodeStoredId(engine, stored, bytes)) {
        frame.Kit().RunLog(3, "GetDevSNMPPara: the stored %s of %s is refused.", field, dn.c_str());
    }
}

// A stored secret of a row into its field; a failure leaves the field empty.
void Decrypt(CommDBFrame& frame, const std::string& stored, int column, const std::string& dn,
             std::string& clear) {
    // The message names the column and the device, never the stored text. The caller goes on with
    // the remaining fields, so one unreadable secret does not cost the whole record.
    if (ZEMUtility::DecryptPasswdEx(stored, clear) != 0) {
        frame.Kit().RunLog(3, "GetDevSNMPPara: the stored secret in column %d of %s is unreadable.",
                           column, dn.c_str());
    }
}

// Every field but the device id, from one row.
void FillRecord(COskCommDBInternal& engine, CommDBFrame& frame, const BulkRows& rows,
                std::size_t row, const std::string& dn, stDevSNMPPara& record) {
    // Read first, because it decides below how the identifiers and two of the secrets are handled.
    // The record is reused from row to row, so each field has to be set in both branches.
    record.iVersion = rows.Int(kVersion, row);
    record.iCol5 = rows.Int(kCol5, row);
    // Columns 6 and 7 have no names of their own and are reached from kCol5, as 9 to 12 are from
    // kCol8. kCol8 + 4 is position 11, the last before kCol13.
    record.iCol6 = rows.Int(kCol5 + 1, row);
    record.iCol7 = rows.Int(kCol5 + 2, row);
    record.usCol8 = commdb::Cut16(rows.Int(kCol8, row));
    record.usCol9 = commdb::Cut16(rows.Int(kCol8 + 1, row));
    record.usCol10 = commdb::Cut16(rows.Int(kCol8 + 2, row));
    record.usCol11 = commdb::Cut16(rows.Int(kCol8 + 3, row));
    record.usCol12 = commdb::Cut16(rows.Int(kCol8 + 4, row));
    record.strCol13 = rows.Text(kCol13, row);
    Decrypt(frame, rows.Text(kCol3, row), 3, dn, record.strCol3);
    Decrypt(frame, rows.Text(kCol4, row), 4, dn, record.strCol4);
    if (record.iVersion == kSnmpV3) {
        DecodeId(engine, frame, rows.Text(kContextName, row), "strContextName", dn,
                 record.strContextName);
        DecodeId(engine, frame, rows.Text(kContextID, row), "strContextID", dn,
                 record.strContextID);
        DecodeId(engine, frame, rows.Text(kEngineID, row), "strEngineID", dn, record.strEngineID);
        Decrypt(frame, rows.Text(kCol17, row), 17, dn, record.strCol17);
        Decrypt(frame, rows.Text(kCol19, row), 19, dn, record.strCol19);
    } else {
        // Emptied explicitly, since the reused record could otherwise show the values of an
        // earlier SNMPv3 row under this device.
        record.strContextName.clear();
        record.strContextID.clear();
        record.strEngineID.clear();
        ZEMUtility::ResetString(record.strCol17, record.strCol19);
    }
    record.usCol16 = commdb::Cut16(rows.Int(kCol16, row));
    record.usCol18 = commdb::Cut16(rows.Int(kCol18, row));
    record.strCol20 = TrimLeft(rows.Text(kCol20, row));
}

// Runs sql and appends a record per device row to out. 0, or a negative code
// once the failure is logged.
int ReadParameterRows(COskCommDBInternal& engine, CommDBFrame& frame, RWDBConnection& conn,
                      const std::string& sql, std::list<stDevSNMPPara>& out) {
    const Column I = Column::kInt;
    const Column T = Column::kText;
    // One working record serves all rows. FillRecord sets every field but the device id, which the
    // row callback sets before it.
    stDevSNMPPara record;
    // The working record's clear secrets are wiped after each row and on every path out.
    OnScopeExit wipe([&] { commdb::WipeSecrets(record); });
    // One type per column in table order, 21 in all, matching positions 0 (kDn) to 20 (kEngineID).
    // A column added or moved in the table means changing this list and the enum together.
    return commdb::ReadBulkRows(
        engine, frame, conn, sql, {T, I, T, T, I, I, I, I, I, I, I, I, T, T, T, I, T, I, T, T, T},
        commdb::kBulkReaderError,
        [&](int code) {
            frame.Kit().RunLog(3, "GetDevSNMPPara():ExecuteSql failure(%d), sql = %s!!", code,
                               sql.c_str());
        },
        [&](const BulkRows& rows, std::size_t row) {
            const std::string dn = rows.Text(kDn, row);
            std::string node;
            engine.AdpFDN2NodeID(dn, node);
            // Rows whose name does not lead to a device node are passed over silently. A name that
            // does, but has no device id, is logged and skipped below. Neither ends the read.
            if (!engine.IsDevResDN(node)) {
                return;
            }
            if (engine.AdpFDN2DevID(dn, record.ulDevID) != 0) {
                frame.Kit().RunLog(3, "GetDevSNMPPara: the row of %s names no device, skipped.",
                                   dn.c_str());
                return;
            }
            FillRecord(engine, frame, rows, row, dn, record);
            // Made first, then assigned: whatever an exception leaves half
            // copied already belongs to out, which a failure wipes.
            out.emplace_back();
            out.back() = record;
            commdb::WipeSecrets(record);
        });
}

}  // namespace

// Turns the ids into distinguished names, picks a form of the "where" clause by how many there
// are, and reads the rows into out. An empty ids list means every device. Gives the number of
// records, or a negative code with out wiped and empty. The records hold clear secrets, so the
// caller has to wipe them after use.
int COskCommDBInternal::GetDevSNMPPara(const std::list<unsigned int>& ids,
                                       std::list<stDevSNMPPara>& out) {
    CommDBFrame frame(*this);
    const char* const exception_text = "GetDevSNMPPara() exception! ";
    return frame.Run(LeaseForm::kFlagged, exception_text, [&](RWDBConnection& conn) {
        // What the caller held goes too, and no clear secret of it lingers.
        commdb::WipeAndClear(out);
        std::list<std::string> fdns;
        for (const unsigned int id : ids) {
            std::string fdn;
            if (AdpDevID2FDN(id, fdn) == 0) {
                fdns.push_back(fdn);
            } else {
                m_objDebugKit.RunLog(3, "GetDevSNMPPara: AdpDevID2FDN(%d) failure, id left out.",
                                     commdb::SqlInt(id));
            }
        }
        // Ids were given but none could be resolved. Without this return the condition below would
        // stay empty, and the statement would read the parameters of every device.
        if (!ids.empty() && fdns.empty()) {
            return 0;
        }
        // Two or more names go through the temporary table, a single one straight into the
        // statement as a literal.
        const bool with_table = fdns.size() > 1;
        // Catches inside the frame's own handling, so that an exception becomes a code here and
        // the wipe below still runs over records already read.
        const int rc = frame.CatchAll(exception_text, commdb::ExceptionLog::kRunLog, [&] {
            // Set up before the table is filled, so that the table is dropped on every way out: a
            // failed fill, a failed read, an exception or success. A table left behind would stay
            // on the pooled connection for its next user.
            OnScopeExit drop([&] {
                if (with_table) {
                    DropTempTable(conn, kSnmpParaTable);
                }
            });
            std::string condition;
            if (with_table) {
                const int filled = BulkInsertToTbl(&conn, kSnmpParaTable, fdns);
                if (filled < 0) {
                    m_objDebugKit.RunLog(3, "GetDevSNMPPara:BulkInsertIntToTbl failure(%d).",
                                         filled);
                    return static_cast<int>(DBRC_DB_ERROR);
                }
                condition = std::string(" select dn ") + " from " + kSnmpParaTable;
            } else if (fdns.size() == 1) {
                condition = "'" + ZEMUtility::FiltSql(fdns.front(), ZEMUtility::ESC_NORMAL) + "'";
            }
            // The columns are read by position, so "select *" ties this statement to the column
            // order of the table.
            std::string sql = " select * from  " + GetFullName("tbl_devsnmppara") + " ";
            if (!condition.empty()) {
                sql += "where dn in ( " + condition + " ) ";
            }
            return ReadParameterRows(*this, frame, conn, sql, out);
        });
        // A read that fails midway may already have appended records with clear secrets; they are
        // wiped, not just dropped.
        if (rc < 0) {
            commdb::WipeAndClear(out);
            return rc;
        }
        // Counts records, not ids asked for: unresolved ids, devices without a row and skipped
        // rows are not in it.
        return static_cast<int>(out.size());
    });
}

// Replaces out with the ids of the devices that have a row with one of the four listed versions. A
// row whose iVersion is NULL does not match the "in" list.
int COskCommDBInternal::GetAllSNMPDevID(std::list<unsigned int>& out) {
    CommDBFrame frame(*this);
    return frame.Run(LeaseForm::kFlagged, "GetAllSNMPDevID() error! ", [&](RWDBConnection& conn) {
        out.clear();
        const std::string sql =
            " select dn from  " + GetFullName("tbl_devsnmppara") + " where iVersion in (0,1,2,3) ";
        const int rows = frame.ReadRows(
            conn, sql, "GetAllSNMPDevID() failure!", COMMDB_HERE, [&](RWDBReader& reader) {
                RWCString dn;
                reader >> dn;
                unsigned int id = 0;
                if (AdpFDN2DevID(dn.std(), id) == 0) {
                    out.push_back(id);
                } else {
                    m_objDebugKit.RunLog(3,
                                         "GetAllSNMPDevID: the row of %s names no "
                                         "device, skipped.",
                                         dn.data());
                }
            });
        // The number of ids, which is below the number of rows when some were skipped: five rows
        // of which two name no device give 3.
        return rows < 0 ? rows : static_cast<int>(out.size());
    });
}

// Looks up devices by engine id. The column holds the encoded form, so the argument is encoded the
// same way and the database compares the two texts; nothing stored is decoded. Names found are
// appended to out.
int COskCommDBInternal::GetDNbyEngineID(const std::string& engineID,
                                        std::vector<std::string>& out) {
    CommDBFrame frame(*this);
    return frame.Run(LeaseForm::kPlain, "GetDNbyEngineID() error! ", [&](RWDBConnection& conn) {
        std::string encoded;
        ZEMUtility::EncodeString(engineID, encoded);
        // Escaping comes after encoding, because the encoded text is what stands between the
        // quotes.
        const std::string sql = "select dn from " + GetFullName("tbl_devsnmppara") +
                                " where szEngineID = '" +
                                ZEMUtility::FiltSql(encoded, ZEMUtility::ESC_NORMAL) + "'";
        const int rows = frame.ReadRows(conn, sql, "GetDNbyEngineID() failure!", COMMDB_HERE,
                                        [&](RWDBReader& reader) {
                                            RWCString dn;
                                            reader >> dn;
                                            out.push_back(dn.std());
                                        });
        return rows < 0 ? rows : static_cast<int>(out.size());
    });
}

int COskCommDBInternal::GetDevSSLPara(const std::list<unsigned int>&, std::list<stDevSSLPara>&) {
    return DBRC_FAILURE;
}
