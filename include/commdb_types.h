// Result codes and the small records shared by the facade and the engine.
#pragma once

#include <map>
#include <memory>
#include <string>

// Result codes of the query members: 0 or more is success (a row or element
// count, or 1/0 for single-row lookups).
enum : int {
    DBRC_FAILURE = -1,        // not initialised, no connection, exception, failed direct query
    DBRC_DB_ERROR = -2,       // a statement, bulk reader, bulk insert or temp-table step failed
    DBRC_BAD_ARGUMENT = -11,  // missing connection, empty SQL or list, failed id conversion
    DBRC_NO_MEMORY = -12,     // an allocation failed
    DBRC_NOT_FOUND = -18,     // the asked-for submap, container, parent path or resource is absent
};

// A resource named by number and type instead of by DN.
struct _ResIdentifier {
    int iNumber = 0;
    int iMainType = 0;
    int iSubType = 0;
};

// Key-id maps of the access-management API, by NE type id.
using NeTypeKeyIDMap = std::map<int, std::map<std::string, std::string>>;

// A text that any thread may read while another replaces it: a reader gets
// the whole old or the whole new value. Assigning publishes a new copy;
// copies already handed out stay valid.
class CPublishedText {
  public:
    CPublishedText(const char* text) : value_(std::make_shared<const std::string>(text)) {}
    CPublishedText(const CPublishedText&) = delete;
    CPublishedText& operator=(const CPublishedText&) = delete;

    CPublishedText& operator=(const std::string& text) {
        std::atomic_store(&value_, std::make_shared<const std::string>(text));
        return *this;
    }
    std::string str() const { return *std::atomic_load(&value_); }
    operator std::string() const { return str(); }

  private:
    std::shared_ptr<const std::string> value_;  // replaced only through atomic_store
};
