// Placeholder bodies until the backends land.
#include "rwdb/dialect.h"
#include "rwdb/fault.h"
#include "rwdb/rwdb.h"

namespace {
// Shared by every status() below, so each handle reports kInvalidUsage with the same text, however
// it was made.
RWDBStatus NotYet() {
    return RWDBStatus(RWDBStatus::kInvalidUsage, "rwdb: not implemented yet");
}
}  // namespace

// Neither opens anything nor calls the callback. The caller learns of it from the returned handle,
// whose isValid() is false and whose status() is kInvalidUsage.
RWDBDatabase RWDBManager::database(const RWCString&, const RWCString&, const RWCString&,
                                   const RWCString&, const RWCString&,
                                   const RWDBDatabaseCallback&) {
    return RWDBDatabase();
}

RWDBDatabase::RWDBDatabase() = default;
RWDBDatabase::RWDBDatabase(std::shared_ptr<rwdb::detail::DatabaseImpl> impl)
    : impl_(std::move(impl)) {}
// Does not look at impl_, so a handle built from a non-null impl reports false as well.
bool RWDBDatabase::isValid() const {
    return false;
}
RWDBStatus RWDBDatabase::status() const {
    return NotYet();
}
// Returning an empty handle rather than failing here lets a chain such as
// db.connection().executeSql(text).status() run to its end, where the caller gets kInvalidUsage.
RWDBConnection RWDBDatabase::connection() const {
    return RWDBConnection();
}
RWDBTable RWDBDatabase::table(const RWCString&) const {
    return RWDBTable();
}

RWDBConnection::RWDBConnection() = default;
RWDBConnection::RWDBConnection(std::shared_ptr<rwdb::detail::ConnectionImpl> impl)
    : impl_(std::move(impl)) {}
bool RWDBConnection::isValid() const {
    return false;
}
RWDBStatus RWDBConnection::status() const {
    return NotYet();
}
// The text is not run. A caller that ignores the result's status() gets no other sign of that.
RWDBResult RWDBConnection::executeSql(const RWCString&) const {
    return RWDBResult();
}
RWDBDatabase RWDBConnection::database() const {
    return RWDBDatabase();
}
bool RWDBConnection::IsAlive() const {
    return false;
}
// Agrees with IsAlive(): both stay false, so a caller that retries until either is true needs a
// bound of its own.
bool RWDBConnection::Reconnect() {
    return false;
}

RWDBResult::RWDBResult() = default;
RWDBResult::RWDBResult(std::shared_ptr<rwdb::detail::ResultState> state)
    : state_(std::move(state)) {}
RWDBStatus RWDBResult::status() const {
    return NotYet();
}
RWDBTable RWDBResult::table() const {
    return RWDBTable();
}

RWDBTable::RWDBTable() = default;
RWDBTable::RWDBTable(std::shared_ptr<rwdb::detail::TableState> state) : state_(std::move(state)) {}
bool RWDBTable::isValid() const {
    return false;
}
RWDBStatus RWDBTable::status() const {
    return NotYet();
}
RWCString RWDBTable::name() const {
    return RWCString();
}
// The size argument has no effect. The reader returned yields no row, and its status() tells this
// apart from an empty table.
RWDBReader RWDBTable::reader(size_t) const {
    return RWDBReader();
}
RWDBReader RWDBTable::reader(const RWDBConnection&, size_t) const {
    return RWDBReader();
}
RWDBBulkReader RWDBTable::bulkReader(const RWDBConnection&) const {
    return RWDBBulkReader();
}
RWDBBulkInserter RWDBTable::bulkInserter(const RWDBConnection&) const {
    return RWDBBulkInserter();
}

RWDBReader::RWDBReader() = default;
RWDBReader::RWDBReader(std::shared_ptr<rwdb::detail::ReaderState> state)
    : state_(std::move(state)) {}
RWDBStatus RWDBReader::status() const {
    return NotYet();
}
// Null ends a loop of the form while (reader()) before its first pass, so the extraction operators
// are not reached from there.
void* RWDBReader::operator()() {
    return nullptr;
}
// Leaves the argument as it was, as the other overloads do, so a caller must initialise its
// variables. Returning *this keeps chained extractions working.
RWDBReader& RWDBReader::operator>>(int&) {
    return *this;
}
RWDBReader& RWDBReader::operator>>(unsigned int&) {
    return *this;
}
RWDBReader& RWDBReader::operator>>(unsigned short&) {
    return *this;
}
RWDBReader& RWDBReader::operator>>(RWCString&) {
    return *this;
}
RWDBReader& RWDBReader::operator>>(std::string&) {
    return *this;
}

RWDBBulkReader::RWDBBulkReader() = default;
RWDBBulkReader::RWDBBulkReader(std::shared_ptr<rwdb::detail::BulkReaderState> state)
    : state_(std::move(state)) {}
// Keeps no reference to the buffer, so this call puts no demand on the buffer's lifetime.
RWDBBulkReader& RWDBBulkReader::operator<<(RWDBTBuffer<int>&) {
    return *this;
}
RWDBBulkReader& RWDBBulkReader::operator<<(RWDBTBuffer<RWCString>&) {
    return *this;
}
bool RWDBBulkReader::isValid() const {
    return false;
}
RWDBStatus RWDBBulkReader::status() const {
    return NotYet();
}
// Zero ends a loop that runs while rows arrive; the bound buffers are not written.
size_t RWDBBulkReader::operator()() {
    return 0;
}

RWDBBulkInserter::RWDBBulkInserter() = default;
RWDBBulkInserter::RWDBBulkInserter(std::shared_ptr<rwdb::detail::BulkInserterState> state)
    : state_(std::move(state)) {}
RWDBBulkInserter& RWDBBulkInserter::operator<<(RWDBTBuffer<int>&) {
    return *this;
}
RWDBBulkInserter& RWDBBulkInserter::operator<<(RWDBTBuffer<RWCString>&) {
    return *this;
}
bool RWDBBulkInserter::isValid() const {
    return false;
}
RWDBStatus RWDBBulkInserter::status() const {
    return NotYet();
}
// No rows are written whatever count is passed; the result's status() says so.
RWDBResult RWDBBulkInserter::execute(size_t) {
    return RWDBResult();
}

namespace rwdb {
// The text comes back unchanged for every dialect. It is copied, so the result does not depend on
// the storage behind the view.
Translation TranslateSql(std::string_view tsql, Dialect) {
    return {std::string(tsql), {}};
}
std::string TranslateTableName(std::string_view name, Dialect) {
    return std::string(name);
}
// The view refers to a string literal, which lives as long as the program, so callers may keep it.
std::string_view ConvertIntFunction(Dialect) {
    return "commdb_toint";
}
namespace fault {
// These hooks keep no state, so setting one has no effect on later calls and Reset() has nothing
// to undo.
void FailOpen(bool) {}
void FailStatement(int) {}
void FailFetch(int) {}
void FailBulkInsert(bool) {}
void Reset() {}
}  // namespace fault
}  // namespace rwdb
