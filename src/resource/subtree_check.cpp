// Subtree consistency checks: a caller's DNs of one resource subtree against
// the rows of tbl_Resource.
#include <set>
#include <string>

#include "osk_commdb_internal.h"
#include "res_support.h"
#include "tmapi/query_frame.h"
#include "zem/zem_utility.h"

using commdb::Column;
using commdb::LeaseForm;

namespace {

constexpr int kCheckFailed = -4;
constexpr int kDiffer = 1;  // inside the first form, until it becomes -1
const char kReadFailed[] = "Read TBL_RESOURCE failed in CheckResource!";
const char kCheckError[] = "CheckResource() error!";

// The root itself or anything below it; wildcards in the root match literally.
std::string SubtreeCondition(COskCommDBInternal& engine, const std::string& root) {
    // The root is filtered twice because the equality and the LIKE need different escaping. The
    // separator before the percent sign keeps siblings out: with a comma as separator, NE=100
    // gives like 'NE=100,%', which takes NE=100,shelf=1 but not NE=1000.
    return " where dn = '" + ZEMUtility::FiltSql(root, ZEMUtility::ESC_NORMAL) + "' or dn like '" +
           ZEMUtility::FiltSql(root, ZEMUtility::ESC_LIKE) + engine.GetNEDNSeparator() + "%' " +
           ZEMUtility::getEscapeString();
}

// Every dn of the subtree, in delivery order, handed to take(dn).
template <class Take>
int ReadSubtree(CommDBFrame& frame, RWDBConnection& conn, const std::string& sql, Take&& take) {
    // Rows reach take() one by one as they are read, so after a negative result the caller's
    // container may hold part of the subtree and must not be compared.
    return frame.BulkRead(
        conn, sql, {Column::kText},
        [&](int) {
            frame.Log(kReadFailed);
            frame.Kit().RunLog(3, "%s", sql.c_str());
        },
        kReadFailed, COMMDB_HERE,
        [&](const commdb::BulkRows& rows, std::size_t i) { take(rows.Text(0, i)); });
}

}  // namespace

int COskCommDBInternal::CheckResource(const std::string& dn, const std::list<std::string>& dns) {
    CommDBFrame frame(*this);
    const int rc = commdb::RunMember(
        *this, frame, LeaseForm::kFlagged, {kCheckFailed, kCheckFailed, kCheckFailed}, kCheckError,
        commdb::ExceptionLog::kRunLog, [&](RWDBConnection& conn) {
            const std::string sql =
                "select dn from " + GetFullName("tbl_Resource") + SubtreeCondition(*this, dn);
            std::set<std::string> in_table;
            const int read = ReadSubtree(frame, conn, sql,
                                         [&](std::string row) { in_table.insert(std::move(row)); });
            if (read < 0) {
                return kCheckFailed;
            }
            // As sets, order and repeats in dns don't count, and an empty list matches a root
            // without rows. A DN outside the subtree can't be in in_table and so makes the result
            // differ.
            const std::set<std::string> in_list(dns.begin(), dns.end());
            return in_list == in_table ? 0 : kDiffer;
        });
    // Only a difference is translated; 0 and kCheckFailed pass through unchanged.
    return rc == kDiffer ? DBRC_FAILURE : rc;
}

// Plain byte order: a prefix comes before the longer string. The merge below needs both of its
// inputs in this order.
int COskCommDBInternal::ResDNCmp(const std::string& a, const std::string& b) {
    if (a == b) {
        return 0;
    }
    return a < b ? -1 : 1;
}

void COskCommDBInternal::SpanCurrentSubTree(std::list<std::string>::const_iterator& cur,
                                            const std::list<std::string>::const_iterator& end) {
    if (cur == end) {
        return;
    }
    const std::string root = *cur;
    // The first test compares root with itself, so IsParentDN must accept a DN as its own parent;
    // otherwise cur would stay put and the loops in CheckResource would never end.
    while (cur != end && IsParentDN(root, *cur)) {
        ++cur;
    }
}

int COskCommDBInternal::CheckResource(const std::list<std::string>& dns,
                                      std::list<std::string>& onlyInList,
                                      std::list<std::string>& onlyInTable) {
    onlyInList.clear();
    onlyInTable.clear();
    CommDBFrame frame(*this);
    // front() below needs an element, so an empty list is an error here, unlike in the first form.
    if (!frame.Ready() || dns.empty()) {
        return DBRC_DB_ERROR;
    }
    const int rc = commdb::RunMember(
        *this, frame, LeaseForm::kFlagged, {DBRC_DB_ERROR, DBRC_DB_ERROR, DBRC_DB_ERROR},
        kCheckError, commdb::ExceptionLog::kRunLog, [&](RWDBConnection& conn) {
            // The first element serves as the root, so dns must begin with the top of the subtree
            // and be sorted like the rows.
            const std::string sql = "select dn from " + GetFullName("tbl_Resource") +
                                    SubtreeCondition(*this, dns.front()) + " order by dn";
            std::list<std::string> in_table;
            if (ReadSubtree(frame, conn, sql,
                            [&](std::string row) { in_table.push_back(std::move(row)); }) < 0) {
                return static_cast<int>(DBRC_DB_ERROR);
            }
            auto a = dns.cbegin();
            auto b = in_table.cbegin();
            const auto a_end = dns.cend();
            const auto b_end = in_table.cend();
            // In two sorted sequences the smaller DN has no partner on the other side, so it is
            // reported and its subtree skipped on its own side. Descendants of it on the other
            // side are not skipped and get reported there.
            while (a != a_end && b != b_end) {
                const int c = ResDNCmp(*a, *b);
                if (c == 0) {
                    ++a;
                    ++b;
                } else if (c > 0) {
                    onlyInTable.push_back(*b);
                    SpanCurrentSubTree(b, b_end);
                } else {
                    onlyInList.push_back(*a);
                    SpanCurrentSubTree(a, a_end);
                }
            }
            // Whatever is left on one side has no partner; stepping by subtree names only the
            // roots here too.
            for (; a != a_end; SpanCurrentSubTree(a, a_end)) {
                onlyInList.push_back(*a);
            }
            for (; b != b_end; SpanCurrentSubTree(b, b_end)) {
                onlyInTable.push_back(*b);
            }
            return onlyInList.empty() && onlyInTable.empty() ? 0 : static_cast<int>(DBRC_FAILURE);
        });
    // DBRC_FAILURE means that a difference was found, so it keeps the lists; only codes below it
    // clear them.
    if (rc < DBRC_FAILURE) {
        // Empty on every failure path, an exception half way included.
        onlyInList.clear();
        onlyInTable.clear();
    }
    return rc;
}
