// Built by a test only: a C string handed to FormatSql must not compile, since
// its text would end at the first NUL byte.
#include <string>

#include "query_frame.h"

std::string FormatSqlProbe(const std::string& text) {
#ifdef COMMDB_PROBE_C_STRING
    return commdb::FormatSql("select iid from t where dn = '%s'", text.c_str());
#else
    return commdb::FormatSql("select iid from t where dn = '%s'", text);
#endif
}
