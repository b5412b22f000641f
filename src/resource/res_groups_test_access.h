// Reaches this family's private engine members from tests and benchmarks.
#pragma once

#include <list>
#include <map>
#include <string>

#include "osk_commdb_internal.h"
#include "osk_res_group.h"

// Lets tests call private engine members: each static function hands its arguments on to the
// member of the same name, along with any result. The struct has no state, so the engine is named
// in each call. The engine class has to declare it a friend, which ties it to this name and to the
// global namespace.
struct ResGroupsTestAccess {
    static int ResDNCmp(COskCommDBInternal& e, const std::string& a, const std::string& b) {
        return e.ResDNCmp(a, b);
    }
    // cur is passed on by reference, so if the member moves it, the caller's iterator has moved
    // too.
    static void SpanCurrentSubTree(COskCommDBInternal& e,
                                   std::list<std::string>::const_iterator& cur,
                                   const std::list<std::string>::const_iterator& end) {
        e.SpanCurrentSubTree(cur, end);
    }
    static void ConvertMapToTree(COskCommDBInternal& e, const std::map<int, _SResGroup>& groups,
                                 COskResGroup& node) {
        e.ConvertMapToTree(groups, node);
    }
    static int BulkReadResInfoFromTblTmpIID(COskCommDBInternal& e, const RWDBConnection* conn,
                                            std::list<AsnResourceTabEx>& out) {
        return e.BulkReadResInfoFromTblTmpIID(conn, out);
    }
    static int GetResIIDsBySql(COskCommDBInternal& e, const std::string& sql, std::list<int>& out) {
        return e.GetResIIDsBySql(sql, out);
    }
    static int GetAllResourceByLstIID(COskCommDBInternal& e, std::list<int>& iids,
                                      std::list<AsnResourceTabEx>& out) {
        return e.GetAllResourceByLstIID(iids, out);
    }
    static int ProcessMaintainInfo(COskCommDBInternal& e, const std::string& sql,
                                   std::list<int>& iids) {
        return e.ProcessMaintainInfo(sql, iids);
    }
};
