// Reaches the engine's private helpers from tests.
#pragma once

#include "osk_commdb_internal.h"

// Gives tests static pass-throughs that take the engine by reference and call one of its members
// with the arguments as given, so results and output parameters are the engine's own. Where a
// called member is private, C++ allows the call only while the engine's class names this struct as
// a friend, so its name and namespace matter.
struct CommDBInternalTestAccess {
    static void TraceNotInitialised(COskCommDBInternal& e) { e.TraceNotInitialised(); }
    static std::string FiltSql(COskCommDBInternal& e, const std::string& text, bool like) {
        return e.FiltSql(text, like);
    }
    static int AppendIntBySql(COskCommDBInternal& e, RWDBConnection* conn, const RWCString& sql,
                              std::list<int>& out) {
        return e.AppendIntBySql(conn, sql, out);
    }
    static void ConvertKeyIDToAdp(COskCommDBInternal& e, const NeTypeKeyIDMap& source,
                                  SAdpKeyIDMap& out) {
        e.ConvertKeyIDToAdp(source, out);
    }
    static bool IsParentDN(COskCommDBInternal& e, const std::string& parent,
                           const std::string& child) {
        return e.IsParentDN(parent, child);
    }
    // Takes the list by value and moves that copy on, so the caller's list is unchanged whatever
    // the engine does with it.
    static int CvtIntToString(COskCommDBInternal& e, std::list<unsigned int> values,
                              std::string& out, char sep) {
        return e.CvtIntToString(std::move(values), out, sep);
    }
    // This and FillIdentifiers reach two overloads of BulkInsertToTbl, told apart by the type of
    // values.
    static int FillMap(COskCommDBInternal& e, const RWDBConnection* conn, const RWCString& table,
                       const std::map<std::string, std::string>& values) {
        return e.BulkInsertToTbl(conn, table, values);
    }
    static int FillIdentifiers(COskCommDBInternal& e, const RWDBConnection* conn,
                               const RWCString& table, const std::list<_ResIdentifier>& values) {
        return e.BulkInsertToTbl(conn, table, values);
    }
    static void OskCvtStringTostringList(COskCommDBInternal& e, const std::string& text,
                                         std::list<std::string>& pieces, char separator) {
        e.OskCvtStringTostringList(text, pieces, separator);
    }
    static void DropTempTable(COskCommDBInternal& e, const RWDBConnection& conn,
                              const RWCString& table) {
        e.DropTempTable(conn, table);
    }
};
