// Device zones from tbl_ne and date-times moved between UTC and a zone's
// local time. All calendar work is the 64-bit civil-time core: no mktime,
// and the host's zone never takes part.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "corba/string_manager.h"
#include "osk_commdb_internal.h"
#include "timezone/civil_time.h"
#include "timezone/zone_string.h"
#include "tmapi/query_frame.h"
#include "zem/zem_utility.h"

using commdb::LeaseForm;

namespace {

constexpr const char* kTempDevTable = "#tmpDevID";

std::string Quoted(const std::string& text) {
    return "'" + ZEMUtility::FiltSql(text, ZEMUtility::ESC_NORMAL) + "'";
}

// Seconds of the two offsets' difference, wrapping instead of overflowing.
std::int64_t OffsetSeconds(long from, long to) {
    const auto difference = static_cast<std::uint64_t>(to) - static_cast<std::uint64_t>(from);
    return static_cast<std::int64_t>(difference * 60u);
}

// The scratch record both conversions start from: 1900-01-01 00:00:00, weekday
// 0, iIsDst -1.
_NORVSDateTime Scratch() {
    return {1900, 1, 1, 0, 0, 0, 0, 0, -1};
}

// Why a device has no zone, from GetZoneInfo's result (not above 0).
const char* NoZoneReason(int rows) {
    return rows < 0 ? "DataBase Error" : "DataBase No Record";
}

}  // namespace

int COskCommDBInternal::GetZoneInfo(unsigned int devID, CZoneInfo& zone) {
    CommDBFrame frame(*this);
    return frame.Run(LeaseForm::kPlain, "GetZoneInfo() error! ", [&](RWDBConnection& conn) {
        std::string fdn;
        if (AdpDevID2FDN(devID, fdn) != 0) {
            frame.Log("GetZoneInfo:AdpDevID2FDN() failure!");
            return static_cast<int>(DBRC_FAILURE);
        }
        const std::string sql =
            "select timezone from  " + GetFullName("tbl_ne") + " where dn = " + Quoted(fdn);
        const commdb::OnFailure on_failure("GetZoneInfo() failure!", true, false, 3, true);
        return frame.ReadRows(conn, sql, on_failure, COMMDB_HERE, [&](RWDBReader& reader) {
            RWCString text;
            reader >> text;
            zone = commdb::ReadZoneString(m_objDebugKit, text.data());
        });
    });
}

int COskCommDBInternal::GetZoneInfo(const std::list<unsigned int>& devIDs,
                                    std::map<unsigned int, CZoneInfo>& zones) {
    CommDBFrame frame(*this);
    return frame.Run(LeaseForm::kPlain, "GetZoneInfo() error! ", [&](RWDBConnection& conn) {
        const std::size_t n = devIDs.size();
        std::list<std::string> fdns;
        for (const unsigned int id : devIDs) {
            std::string fdn;
            if (AdpDevID2FDN(id, fdn) != 0) {
                m_objDebugKit.RunLog(3, "GetZoneInfo:AdpDevID2FDN(%d) failure!",
                                     commdb::SqlInt(id));
                continue;
            }
            fdns.push_back(std::move(fdn));
        }
        if (n == 1 && fdns.empty()) {
            return 0;  // nothing to select
        }
        // The id table goes on every path once its fill was attempted.
        struct TempTable {
            COskCommDBInternal* engine;
            RWDBConnection& conn;
            ~TempTable() {
                if (engine != nullptr) {
                    CommDBFrame(*engine).CatchAll("GetZoneInfo() error! ",
                                                  commdb::ExceptionLog::kRunLog, [&] {
                                                      engine->DropTempTable(conn, kTempDevTable);
                                                      return 0;
                                                  });
                }
            }
        } temp{n > 1 ? this : nullptr, conn};

        std::string condition;
        if (n > 1) {
            const int rc = BulkInsertToTbl(&conn, kTempDevTable, fdns);
            if (rc < 0) {
                m_objDebugKit.RunLog(3, "GetZoneInfo:BulkInsertToTbl failure(%d).", rc);
                return static_cast<int>(DBRC_FAILURE);
            }
            condition = std::string(" select dn from ") + kTempDevTable;
        } else if (n == 1) {
            condition = Quoted(fdns.front());
        }
        std::string sql = "select  dn, timezone from  " + GetFullName("tbl_ne") + " ";
        if (n >= 1) {
            sql += " where dn in ( " + condition + " ) ";
        }
        // Devices share a handful of zone texts: each is read once per call.
        std::unordered_map<std::string, CZoneInfo> read_texts;
        RWCString dn;  // the rows' buffers, reused
        RWCString text;
        // The rows in arrival order, put into zones in id order afterwards:
        // inserting ids in the server's order walks the whole tree for each.
        std::vector<std::pair<unsigned int, const CZoneInfo*>> found;
        const int rows = frame.ReadRows(
            conn, sql, "GetZoneInfo() failure!", COMMDB_HERE, [&](RWDBReader& reader) {
                reader >> dn >> text;
                unsigned int id = 0;
                if (AdpFDN2DevID(dn.std(), id) != 0) {
                    m_objDebugKit.RunLog(3, "GetZoneInfo:AdpFDN2DevID(%s) failure, row skipped!",
                                         dn.data());
                    return;
                }
                // Looked up without a copy of the text; texts that differ only
                // after a NUL read as one zone under either key.
                auto known = read_texts.find(text.std());
                if (known == read_texts.end()) {
                    known =
                        read_texts
                            .emplace(text.std(), commdb::ReadZoneString(m_objDebugKit, text.data()))
                            .first;
                }
                found.emplace_back(id, &known->second);
            });
        // Stable, so that the first row of an id still wins.
        std::stable_sort(found.begin(), found.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [id, zone] : found) {
            zones.emplace_hint(zones.end(), id, *zone);
        }
        return rows;
    });
}

long COskCommDBInternal::GetSecondValueBetweenTimeZone(long from, long to) {
    return static_cast<long>(OffsetSeconds(from, to));
}

bool COskCommDBInternal::GetDestStrcTime(const _NORVSDateTime& in, long source, long target,
                                         _NORVSDateTime& out) {
    return CommDBFrame(*this).Ready() && MoveWallClock(in, source, target, out);
}

namespace {

// The rest of MoveWallClock: any date, through the calendar. Out of line,
// so that the common move needs no stack frame.
[[gnu::noinline]] bool MoveByCalendar(exam::CDebugKit& kit, const _NORVSDateTime& in,
                                      std::int64_t shift, _NORVSDateTime& out) {
    const commdb::WallClock at(in);
    const std::int64_t t = at.Seconds();
    if (t < 0) {
        // The C library's calendar conversion is not relied on for dates
        // before 1970, so neither are they taken here.
        kit.RunLog(3,
                   "COskCommDBInternal::GetDestStrcTime:mktime error:theDay is "
                   "%04d-%02d-%02d %02d:%02d:%02d",
                   in.iYear, in.iMonth, in.iDay, in.iHour, in.iMinute, in.iSecond);
        return false;
    }
    std::int64_t moved_time = 0;
    if (__builtin_add_overflow(t, shift, &moved_time)) {
        moved_time = shift < 0 ? -1 : INT64_MAX;
    }
    if (moved_time < 0) {
        kit.RunLog("COskCommDBInternal::GetDestStrcTime , calendar time < 0", 3, "");
        return false;
    }
    _NORVSDateTime moved;
    if (moved_time == INT64_MAX || !commdb::WriteMoved(in, at, shift, moved)) {
        kit.RunLog(3, "COskCommDBInternal::GetDestStrcTime , gmtime_r error,calendar time = %lld ",
                   static_cast<long long>(moved_time));
        return false;
    }
    out.iYear = moved.iYear;
    out.iMonth = moved.iMonth;
    out.iDay = moved.iDay;
    out.iHour = moved.iHour;
    out.iMinute = moved.iMinute;
    out.iSecond = moved.iSecond;
    return true;
}

}  // namespace

bool COskCommDBInternal::MoveWallClock(const _NORVSDateTime& in, long source, long target,
                                       _NORVSDateTime& out) {
    // Most moves stay on a plain date from 1970 on, or reach the day before
    // or after it in the same month: no calendar work then. Offsets are whole
    // minutes, so the second stays.
    const auto month_index = static_cast<unsigned>(in.iMonth) - 1u;
    const auto minutes = static_cast<std::int64_t>(static_cast<std::uint64_t>(target) -
                                                   static_cast<std::uint64_t>(source));
    constexpr int kMinutesPerDay = 24 * 60;
    if (in.iYear >= 1970 && month_index < 12 && static_cast<unsigned>(in.iHour) < 24 &&
        static_cast<unsigned>(in.iMinute) < 60 && static_cast<unsigned>(in.iSecond) < 60 &&
        minutes > -kMinutesPerDay && minutes < kMinutesPerDay) {
        int minute_of_day = in.iHour * 60 + in.iMinute + static_cast<int>(minutes);
        const int day_step = minute_of_day < 0 ? -1 : minute_of_day >= kMinutesPerDay ? 1 : 0;
        minute_of_day -= day_step * kMinutesPerDay;
        const int day = in.iDay + day_step;
        const int length = commdb::kMonthLength[month_index];
        if (in.iDay >= 1 && in.iDay <= length && day >= 1 && day <= length) {
            out.iYear = in.iYear;
            out.iMonth = in.iMonth;
            out.iDay = day;
            const auto minute = static_cast<unsigned>(minute_of_day);  // 0..1439
            out.iHour = static_cast<int>(minute / 60);
            out.iMinute = static_cast<int>(minute % 60);
            out.iSecond = in.iSecond;
            return true;
        }
    }
    return MoveByCalendar(m_objDebugKit, in, OffsetSeconds(source, target), out);
}

bool COskCommDBInternal::UTCTimeToLocalTimeByZoneInfo(CZoneInfo& zone, _NORVSDateTime utc,
                                                      _NORVSDateTime& local) {
    if (!CommDBFrame(*this).Ready()) {
        return false;
    }
    _NORVSDateTime standard = Scratch();
    if (!MoveWallClock(utc, 0, zone.m_nGMTOffset, standard)) {
        m_objDebugKit.RunLog(
            "COskCommDBInternal::UTCTimeToLocalTimeByZoneInfo , GetDestStrcTime() failure !", 3,
            "");
        return false;
    }
    if (!zone.StandardTimeToLocalTime(standard, local)) {
        m_objDebugKit.RunLog(
            "COskCommDBInternal::UTCTimeToLocalTimeByZoneInfo , StandardTimeToLocalTime() "
            "failure !",
            3, "");
        return false;
    }
    return true;
}

bool COskCommDBInternal::LocalTimeToUTCTimeByZoneInfo(CZoneInfo& zone, _NORVSDateTime local,
                                                      _NORVSDateTime& utc) {
    if (!CommDBFrame(*this).Ready()) {
        return false;
    }
    _NORVSDateTime standard = Scratch();
    if (!zone.LocalTimeToStandardTime(local, standard)) {
        m_objDebugKit.RunLog(
            "COskCommDBInternal::LocalTimeToUTCTimeByZoneInfo , LocalTimeToStandardTime() "
            "failure !",
            3, "");
        return false;
    }
    if (!MoveWallClock(standard, zone.m_nGMTOffset, 0, utc)) {
        m_objDebugKit.RunLog(
            "COskCommDBInternal::LocalTimeToUTCTimeByZoneInfo , GetDestStrcTime() failure !", 3,
            "");
        return false;
    }
    return true;
}

bool COskCommDBInternal::UTCTimeToLocalTimeByDevID(unsigned int devID, _NORVSDateTime utc,
                                                   _NORVSDateTime& local) {
    if (!CommDBFrame(*this).Ready()) {
        return false;
    }
    CZoneInfo zone;
    const int rows = GetZoneInfo(devID, zone);
    if (rows > 0) {
        return UTCTimeToLocalTimeByZoneInfo(zone, utc, local);
    }
    m_objDebugKit.RunLog(3,
                         "COskCommDBInternal::LocalTimeToUTCTimeByDevID , GetZoneInfo() failure "
                         "Err = %s!",
                         NoZoneReason(rows));
    return false;
}

bool COskCommDBInternal::LocalTimeToUTCTimeByDevID(unsigned int devID, _NORVSDateTime local,
                                                   _NORVSDateTime& utc) {
    if (!CommDBFrame(*this).Ready()) {
        return false;
    }
    CZoneInfo zone;
    const int rows = GetZoneInfo(devID, zone);
    if (rows > 0) {
        return LocalTimeToUTCTimeByZoneInfo(zone, local, utc);
    }
    m_objDebugKit.RunLog(3,
                         "COskCommDBInternal::LocalTimeToUTCTimeByDevID , GetZoneInfo() failure "
                         "Err = (%s)!",
                         NoZoneReason(rows));
    return false;
}
