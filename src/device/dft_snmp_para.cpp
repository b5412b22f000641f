// Default SNMP parameter profiles (tbl_dftsnmppara) as ASN.1 records, with the
// stored secrets turned into clear text for the caller.
#include "asn1/commdb.h"
#include "osk_commdb_internal.h"
#include "snmp_support.h"
#include "tmapi/query_frame.h"
#include "zem/zem_utility.h"

using commdb::LeaseForm;
using commdb::SecretCopy;
using SNACC::AsnSnmpPara;

namespace {

// Runs one query over the default profile table and turns the rows that match the caller's keys
// into ASN.1 records. Each row passes through a ProfileRow, the key filter and ProfileFiller into
// a single working record, which is copied to the caller's list and then wiped before the next
// row. Version 3 rows take a different path for context name and context id than the others. A bad
// secret or id is logged and the row stays in the result, whereas a failed read or an exception
// empties the list.
constexpr int kSnmpV3 = 3;

// One row of tbl_dftsnmppara as read, in column order.
struct ProfileRow {
    RWCString name;
    int version = 0;
    RWCString col3, col4;
    int col5 = 0, col6 = 0, col7 = 0, col8 = 0, col9 = 0, col10 = 0, col11 = 0, col12 = 0;
    RWCString col13, context_name, context_id;
    int col16 = 0;
    RWCString col17;
    int col18 = 0;
    RWCString col19;

    // The statement is a select * and each >> takes the next column, so this chain has to keep the
    // table's column order; swapping two reads of the same type would move values into the wrong
    // members without an error.
    void Read(RWDBReader& reader) {
        reader >> name >> version >> col3 >> col4 >> col5 >> col6 >> col7 >> col8 >> col9 >>
            col10 >> col11 >> col12 >> col13 >> context_name >> context_id >> col16 >> col17 >>
            col18 >> col19;
    }
};

// An empty key list lets each row through. Otherwise one matching key is enough, so a row is taken
// once even if two keys fit it. Names compare byte for byte, and -1 accepts any version: {lab-v3,
// -1} takes versions 1 and 3, {lab-v3, 3} just the latter.
bool Wanted(const std::list<_DftSnmpParaKey>& keys, const ProfileRow& row) {
    if (keys.empty()) {
        return true;
    }
    for (const _DftSnmpParaKey& key : keys) {
        if (key.strProfileName == row.name.std() &&
            (key.iVersion == -1 || key.iVersion == row.version)) {
            return true;
        }
    }
    return false;
}

// Sets an octet string from text: the text up to its first zero byte.
void SetText(SNACC::AsnOcts& octets, const std::string& text) {
    octets = text.c_str();
}

class ProfileFiller {
  public:
    ProfileFiller(COskCommDBInternal& engine, CommDBFrame& frame)
        : engine_(engine), frame_(frame) {}

    // Needs profile.snmpPara to be set already. It writes a member for each of the 19 columns, so
    // a reused record doesn't carry column values over from the previous profile.
    void Fill(const ProfileRow& row, SNACC::AsnDefaultSnmpPara& profile) {
        SetText(profile.profileName, row.name.std());
        AsnSnmpPara& para = *profile.snmpPara;
        para.version = row.version;
        Secret(row.col3, 3, row, para.col3, false);
        Secret(row.col4, 4, row, para.col4, false);
        para.col5 = row.col5;
        para.col6 = row.col6;
        para.col7 = row.col7;
        para.col8 = row.col8;
        para.col9 = row.col9;
        para.col10 = row.col10;
        para.col11 = row.col11;
        para.col12 = row.col12;
        SetText(para.col13, row.col13.std());
        Context(row, row.context_name.std(), "GetDevSNMPPara() strContextName lenth is error! ",
                "context name", para.contextName);
        Context(row, row.context_id.std(), "GetDevSNMPPara() szContextID lenth is error! ",
                "context id", para.contextID);
        para.col16 = row.col16;
        Secret(row.col17, 17, row, para.col17, true);
        para.col18 = row.col18;
        Secret(row.col19, 19, row, para.col19, true);
    }

  private:
    // Columns 3 and 4 are decrypted, 17 and 19 converted; the clear temporary
    // is wiped as soon as the member holds its value.
    void Secret(const RWCString& stored, int column, const ProfileRow& row, SNACC::AsnOcts& member,
                bool convert) {
        SecretCopy clear;
        bool ok = true;
        if (convert) {
            clear.text() = ZEMUtility::CvtDyncToStaticPwd(stored.std(), &ok);
        } else {
            ok = ZEMUtility::DecryptPasswdEx(stored.std(), clear.text()) == 0;
        }
        // A failure is logged by column and profile name, without the value, and doesn't stop the
        // remaining columns from being filled.
        if (!ok) {
            frame_.Kit().RunLog(
                3, "GetDftSNMPPara: the stored secret in column %d of profile %s is unreadable.",
                column, row.name.data());
        }
        SetText(member, clear.text());
    }

    void Context(const ProfileRow& row, const std::string& stored, const char* empty_text,
                 const char* field, SNACC::AsnOcts& member) {
        std::string bytes;
        bool ok = true;
        // Version 3 ids keep their full length through Set, zero bytes included, while the others
        // go through SetText and end at the first zero byte: the decoded bytes 'A', 0, 'B' give 3
        // bytes for version 3 and just "A" otherwise.
        if (row.version == kSnmpV3) {
            if (stored.empty()) {
                frame_.Log(empty_text);
            }
            ok = commdb::DecodeStoredId(engine_, stored, bytes);
            member.Set(bytes.data(), bytes.size());
        } else {
            ok = commdb::HexToBytes(engine_, stored, bytes);
            SetText(member, bytes);
        }
        if (!ok) {
            frame_.Kit().RunLog(3, "GetDftSNMPPara: the stored %s of profile %s is refused.", field,
                                row.name.data());
        }
    }

    COskCommDBInternal& engine_;
    CommDBFrame& frame_;
};

}  // namespace

int COskCommDBInternal::GetDftSNMPPara(const std::list<_DftSnmpParaKey>& keys, int userID,
                                       std::list<AsnDefaultSnmpPara>& out) {
    CommDBFrame frame(*this);
    // Returns before out is touched, so the caller keeps its old list when the frame isn't ready.
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    // What the caller held goes too, and no clear secret of it lingers.
    commdb::WipeAndClear(*this, out);
    const char* const exception_text = "GetDftSNMPPara() error!";
    const int rc = frame.Run(LeaseForm::kPlain, exception_text, [&](RWDBConnection& conn) {
        return frame.CatchAll(exception_text, commdb::ExceptionLog::kError, [&] {
            std::string sql = "select * from  " + GetFullName("tbl_dftsnmppara");
            // User 0 gets the profiles of all users; user 5 gets "where iUserID =0 or iUserID =
            // 5", the shared ones plus its own.
            sql += userID == 0 ? " order by szProfileName "
                               : " where iUserID =0 or iUserID = " + INT2STR(userID) +
                                     " order by szProfileName";
            const std::string failure =
                commdb::FormatSql("GetDftSNMPPara:Query DB fail! SQL=%s", sql);
            AsnDefaultSnmpPara working;
            // The working set's clear secrets are wiped after each row and on every path out.
            commdb::OnScopeExit wipe([&] {
                // Still null when no row was wanted. The guard is declared after working, so it
                // runs while that record still exists.
                if (working.snmpPara != nullptr) {
                    commdb::WipeSecrets(*this, *working.snmpPara);
                }
            });
            ProfileFiller filler(*this, frame);
            const int rows =
                frame.ReadRows(conn, sql, commdb::OnFailure(failure.c_str(), false, true, 1),
                               COMMDB_HERE, [&](RWDBReader& reader) {
                                   ProfileRow row;
                                   row.Read(reader);
                                   if (!Wanted(keys, row)) {
                                       return;
                                   }
                                   if (working.snmpPara == nullptr) {
                                       working.snmpPara = new AsnSnmpPara;
                                   }
                                   filler.Fill(row, working);
                                   // Made first, then assigned: whatever an exception leaves
                                   // half copied already belongs to out, which a failure wipes.
                                   out.emplace_back();
                                   out.back() = working;
                                   commdb::WipeSecrets(*this, *working.snmpPara);
                               });
            // Counts the records kept, not the rows read: six rows of which one matches return 1.
            return rows < 0 ? rows : static_cast<int>(out.size());
        });
    });
    // Checked out here because rc can also stem from an exception, after some records were already
    // copied.
    if (rc < 0) {
        commdb::WipeAndClear(*this, out);
    }
    return rc;
}
