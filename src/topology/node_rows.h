// V_TSNode rows into NodeStruct and SubmapStruct records: the row rules every
// node reader shares, and the bulk-read loop they run them in.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"
#include "topo_struct.h"

namespace commdb::topo {

// The V_TSNode columns the readers select.
enum class Col {
    ObjID,
    ParentID,
    ProductFDN,
    ViewID,
    TopoClassID,
    TypeID,
    Category,
    Label,
    IconFile,
    BackGroundFile,
    IPAddr,
    PosX,
    PosY,
    Memo,
    ExInfo,
    Alias,
    Origin,
    ParentFDN,
    ParentTopoClassID,
    kCount
};

// The kind of the V_TSNode column that name spells in any case; nullopt for a
// name that spells none.
std::optional<Column> ViewColumnKind(const std::string& name);

// The columns of one select list ("select a, b, c [from ...]"): where each
// stands and which kind of buffer it takes. Made once per statement form, so
// that rows look columns up by position.
class SelectList {
  public:
    // Throws std::logic_error for a name outside Col.
    explicit SelectList(const std::string& select_text);
    const std::vector<Column>& Kinds() const { return kinds_; }
    // Position of a column; the list must hold it.
    std::size_t operator[](Col column) const {
        return positions_[static_cast<std::size_t>(column)];
    }
    bool Has(Col column) const { return present_[static_cast<std::size_t>(column)]; }

  private:
    std::vector<Column> kinds_;
    std::size_t positions_[static_cast<std::size_t>(Col::kCount)] = {};
    bool present_[static_cast<std::size_t>(Col::kCount)] = {};
};

// How one reader reports a failed run and a failed read.
struct ReadFailure {
    // Logs a failed run, given the statement and the run's result.
    std::function<void(const std::string& sql, int rc)> log_run;
    // Logged at level 3 before the status when the reader fails; nullptr: status only.
    const char* reader_text;
    // A failed run gives the run's own negative result (else always -2).
    bool keep_run_code;
};

}  // namespace commdb::topo

// Friend of the engine: the row rules need its adapters and GetContainerID.
class TopoRows {
  public:
    using Row = std::function<void(const commdb::BulkRows& rows, std::size_t row)>;

    // Runs sql on conn and hands every row to row(). 0 on success; a negative
    // code, logged as `failure` says, when the run, the reader or a fetch fails.
    static int Read(COskCommDBInternal& engine, RWDBConnection& conn, const std::string& sql,
                    const commdb::topo::SelectList& columns,
                    const commdb::topo::ReadFailure& failure, const Row& row);
    // The same for a select list of other tables, given by its column kinds.
    static int Read(COskCommDBInternal& engine, RWDBConnection& conn, const std::string& sql,
                    const std::vector<commdb::Column>& kinds,
                    const commdb::topo::ReadFailure& failure, const Row& row);

    // A node record by the row rules; "Origin" is not set here.
    static NodeStruct Node(COskCommDBInternal& engine, const commdb::BulkRows& rows,
                           std::size_t row, const commdb::topo::SelectList& columns);
    // The same into a default-made record where it stands (a list's new last
    // element), so that long reads move no record.
    static void FillNode(COskCommDBInternal& engine, const commdb::BulkRows& rows, std::size_t row,
                         const commdb::topo::SelectList& columns, NodeStruct& node);
    // A submap record as the object-id reader fills it (usAppProcID only when
    // the list selects ExInfo).
    static SubmapStruct Submap(COskCommDBInternal& engine, const commdb::BulkRows& rows,
                               std::size_t row, const commdb::topo::SelectList& columns);
    // The same into a default-made record where it stands.
    static void FillSubmap(COskCommDBInternal& engine, const commdb::BulkRows& rows,
                           std::size_t row, const commdb::topo::SelectList& columns,
                           SubmapStruct& submap);
};
