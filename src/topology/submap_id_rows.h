// Statements whose one int column is an ObjID, read as submap ids.
#pragma once

#include <list>
#include <string>

#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"

namespace commdb::topo {

// Appends "S" + each row's value to ids. A failed statement is logged with
// failure_text by the frame's pattern (tested on the result's status), then
// with Error when error_too, and gives DBRC_FAILURE with ids empty.
int ReadSubmapIds(COskCommDBInternal& engine, CommDBFrame& frame, RWDBConnection& conn,
                  const std::string& sql, const char* failure_text, bool error_too,
                  std::list<std::string>& ids);

}  // namespace commdb::topo
