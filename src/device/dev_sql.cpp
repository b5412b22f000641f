#include "device/dev_sql.h"

#include <limits>

#include "zem/zem_utility.h"

namespace commdb::device {

const char kTypeJoinCondition[] =
    "b.subtype = c.DevTypeID and b.attrid = 31 and convert(int, b.value) = c.DevVersionID";

std::string TypeJoinFrom(COskCommDBInternal& engine) {
    return FormatSql(" from %s b, %s c where ", engine.GetFullName("tbl_ResAttr").c_str(),
                     engine.GetFullName("tbl_DevType").c_str());
}

std::string WithText(const std::string& head, const std::string& text, const std::string& tail) {
    return head + ZEMUtility::FiltSql(text, ZEMUtility::ESC_NORMAL) + tail;
}

void SplitPieces(const std::string& text, char separator, std::list<std::string>& pieces) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            return;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

Texts Named(const std::string& member) {
    return {member + "() failure!", member + "() error! "};
}

int ReadValuesByDevice(COskCommDBInternal& engine, LeaseForm form, const std::string& sql,
                       const OnFailure& on_failure, const char* exception_text,
                       const std::set<unsigned int>& wanted,
                       std::map<unsigned int, std::string>& out) {
    CommDBFrame frame(engine);
    return frame.Run(form, exception_text, [&](RWDBConnection& conn) {
        out.clear();
        return commdb::device::StatusOnException(frame, exception_text, [&](RWDBResult& result) {
            const int rc = frame.ReadRows(
                conn, sql, on_failure, COMMDB_HERE,
                [&](RWDBReader& reader) {
                    unsigned int id = 0;
                    RWCString value;
                    reader >> id >> value;
                    if (wanted.empty() || wanted.count(id) != 0) {
                        out.emplace(id, value.std());
                    }
                },
                std::numeric_limits<std::size_t>::max(), &result);
            if (rc < 0) {
                out.clear();
                return rc;
            }
            return static_cast<int>(out.size());
        });
    });
}

}  // namespace commdb::device
