/*
 * Builds SQL text for the device searches and cuts separated text into pieces; nothing here runs a
 * statement.
 */
#include "device/dev_sql.h"

#include "zem/zem_utility.h"

namespace commdb::device {

const char kTypeJoinCondition[] =
    "b.subtype = c.DevTypeID and b.attrid = 31 and convert(int, b.value) = c.DevVersionID";

std::string TypeJoinFrom(COskCommDBInternal& engine) {
    return FormatSql(" from %s b, %s c where ", engine.GetFullName("tbl_ResAttr"),
                     engine.GetFullName("tbl_DevType"));
}

// Only text is escaped; head and tail go in as they are and must supply the quotes around it.
std::string WithText(const std::string& head, const std::string& text, const std::string& tail) {
    return head + ZEMUtility::FiltSql(text, ZEMUtility::ESC_NORMAL) + tail;
}

void SplitPieces(const std::string& text, char separator, std::list<std::string>& pieces) {
    std::size_t start = 0;
    // With ',' the text "a,,b," gives "a", "" and "b": after "b" start is 5, the size, so the loop
    // ends.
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

}  // namespace commdb::device
