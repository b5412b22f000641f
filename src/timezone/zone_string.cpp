// Zone strings: a device's zone as one line of text,
//   [name];GMT±HH:MM[;type;date;hh:mm:ss;type;date;hh:mm:ss;±HH:MM]
// written from the ASN.1 zone record and read into a CZoneInfo.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>

#include "asn1/commdb.h"
#include "corba/string_manager.h"
#include "osk_commdb_internal.h"
#include "timezone/leading_int.h"
#include "timezone/zone_string.h"
#include "tmapi/query_frame.h"

namespace {

using commdb::LeadingInt;

constexpr int kNotFound = -1;  // a position that was not found; as a length, "to the end"

// ---- writing

// HH:MM of a count of minutes that is not negative.
void WriteHourMinute(std::ostringstream& out, std::int64_t minutes) {
    const std::int64_t hours = minutes / 60;
    const std::int64_t rest = minutes % 60;
    out << (hours <= 9 ? "0" : "") << hours << (rest <= 9 ? ":0" : ":") << rest;
}

// ";" and a sign for an offset in minutes, then HH:MM of its absolute value.
void WriteOffset(std::ostringstream& out, const char* positive, const char* negative,
                 std::int64_t minutes) {
    out << ';' << (minutes >= 0 ? positive : negative);
    WriteHourMinute(out, minutes >= 0 ? minutes : -minutes);
}

void WriteRule(std::ostringstream& out, const SNACC::AsnEmsIfDSTRule& rule) {
    const int type = rule.ruleType;
    if (type == 0) {
        out << ";0;" << static_cast<int>(rule.month) << '/' << static_cast<int>(rule.day);
    } else if (type == 1 || type == 2) {
        out << ';' << type << ';' << static_cast<int>(rule.month) << '/'
            << static_cast<int>(rule.day) << '/' << static_cast<int>(rule.week) << '/'
            << static_cast<int>(rule.dayOfWeek);
    }
    const int hour = rule.hour;
    const int minute = rule.minute;
    const int second = rule.second;
    out << ';' << (hour <= 9 ? "0" : "") << hour << (minute <= 9 ? ":0" : ":") << minute
        << (second <= 9 ? ":0" : ":") << second;
}

// ---- reading

int Find(std::string_view text, std::string_view what) {
    const std::size_t at = text.find(what);
    return at == std::string_view::npos ? kNotFound : static_cast<int>(at);
}

// text from pos on, len characters or (kNotFound) to the end, clipped to text.
std::string_view Piece(std::string_view text, int pos, int len = kNotFound) {
    const auto from = std::min(static_cast<std::size_t>(std::max(pos, 0)), text.size());
    return len < 0 ? text.substr(from) : text.substr(from, static_cast<std::size_t>(len));
}

long Saturate(long value) {
    return std::clamp(value, static_cast<long>(INT_MIN), static_cast<long>(INT_MAX));
}

// The piece parsers on views of the text, logging through the engine's kit.
class ZoneTextReader {
  public:
    explicit ZoneTextReader(exam::CDebugKit& kit) : kit_(kit) {}

    bool Check(std::string_view text, int pos, int len) const {
        const auto length = static_cast<std::int64_t>(text.size());
        if (pos <= length && (len == -1 || (len <= length && std::int64_t{pos} + len <= length))) {
            return true;
        }
        LogCheckFailure(text, pos, len);
        return false;
    }

    // Pieces between ':' (empty ones skipped, as ZEMUtility::CvtString2List
    // splits); the first three are hour, minute and second.
    void HourMinute(std::string_view text, long& hour, long& minute, long& second) const {
        hour = minute = second = 0;
        std::string_view pieces[3];
        int count = 0;
        for (std::size_t begin = 0; begin <= text.size() && count < 3;) {
            std::size_t end = text.find(':', begin);
            if (end == std::string_view::npos) {
                end = text.size();
            }
            if (end > begin) {
                pieces[count++] = text.substr(begin, end - begin);
            }
            begin = end + 1;
        }
        if (count == 0) {
            kit_.RunLog(1, "GetHourMinFromTimeZone: time zone:%s, not find colon!",
                        std::string(text).c_str());
            return;
        }
        hour = LeadingInt(pieces[0]);
        minute = LeadingInt(pieces[1]);
        second = LeadingInt(pieces[2]);
        if (hour < 0 || pieces[0][0] == '-') {
            minute = -minute;
            second = -second;
        }
    }

    // hour * 60 + minute of a "H:M" text, kept inside the int range.
    int OffsetMinutes(std::string_view text) const {
        long hour = 0;
        long minute = 0;
        long second = 0;
        HourMinute(text, hour, minute, second);
        return static_cast<int>(Saturate(hour * 60 + minute));
    }

    int Date(std::string_view text, long& month, long& day) const {
        const int slash = Find(text, "/");
        if (slash == kNotFound) {
            kit_.RunLog(1, "NORVTZoneImpl::getDSTDate, starttime is :%s, not find colon!",
                        std::string(text).c_str());
            return -1;
        }
        month = LeadingInt(Piece(text, 0, slash));
        day = LeadingInt(Piece(text, slash + 1));
        if (month == 0 || day == 0) {
            kit_.RunLog(1, "NORVTZoneImpl::getDSTDate, starttime is :%s!",
                        std::string(text).c_str());
            return -1;
        }
        return 0;
    }

    // "M/D/W/DOW"; prefix names the member in the log texts.
    int WeekDate(std::string_view text, const char* prefix, long& month, long& day, long& week,
                 long& dayOfWeek) const {
        std::string_view parts[4];
        std::string_view rest = text;
        for (int i = 0; i < 3; ++i) {
            const int slash = Find(rest, "/");
            if (slash == kNotFound) {
                return Reject(prefix, "week", text);
            }
            parts[i] = Piece(rest, 0, slash);
            rest = Piece(rest, slash + 1);
        }
        parts[3] = rest;
        const long a = LeadingInt(parts[0]);
        const long b = LeadingInt(parts[1]);
        const long c = LeadingInt(parts[2]);
        const long d = LeadingInt(parts[3]);
        if (a < 1 || a > 12) {
            return Reject(prefix, "month", text);
        }
        if (b < 0 || b > 31) {
            return Reject(prefix, "day", text);
        }
        if (d < 1 || d > 7) {
            return Reject(prefix, "day of week ", text);
        }
        month = a;
        day = b;
        week = c;
        dayOfWeek = d;
        return 0;
    }

  private:
    // Out of line: the failure paths stay out of the parsing loops.
    [[gnu::noinline]] void LogCheckFailure(std::string_view text, int pos, int len) const {
        kit_.RunLog(1, "CheckSubString(%s) Failed! iPara1 = %d, iPara2=%d",
                    std::string(text).c_str(), pos, len);
    }

    [[gnu::noinline]] int Reject(const char* prefix, const char* what,
                                 std::string_view text) const {
        kit_.RunLog(1, "%s %s:%s error! not find enough slash", prefix, what,
                    std::string(text).c_str());
        return -1;
    }

    exam::CDebugKit& kit_;
};

constexpr const char* kWeekPrefix = "NORVTZoneImpl::getdstWeekParam";
constexpr const char* kDateWeekPrefix = "COskCommDBInternal::GetDSTDateWeekParam";

// The date fields the piece parsers write. One set serves both rules, so a
// date a parser rejects leaves what the previous date put there (0 for the
// start rule).
struct DateScratch {
    long month = 0;
    long day = 0;
    long week = 0;
    long day_of_week = 0;
};

// Reads one rule from the remainder R that starts at its date: the date up to
// the next ';', then the time up to the one after. Returns false when a check
// fails; q is the position of the ';' after the time in the final R (kNotFound
// when there is none).
bool ReadRule(const ZoneTextReader& reader, char type_char, DateScratch& d, std::string_view& rest,
              _NORVDaylightTimeRule& rule, int& q) {
    const int p = Find(rest, ";");
    if (!reader.Check(rest, 0, p)) {
        return false;
    }
    const std::string_view date = Piece(rest, 0, p);
    const int type = LeadingInt(std::string_view(&type_char, 1));
    switch (type) {
        case 0:
            reader.Date(date, d.month, d.day);
            break;
        case 1:
            reader.WeekDate(date, kWeekPrefix, d.month, d.day, d.week, d.day_of_week);
            break;
        case 2:
            reader.WeekDate(date, kDateWeekPrefix, d.month, d.day, d.week, d.day_of_week);
            break;
        default:
            break;
    }
    rule.iRuleType = type >= 0 && type <= 2 ? type : 0;
    if (type == 1 || type == 2) {
        rule.iWeek = static_cast<int>(d.week);
        rule.iDayOfWeek = static_cast<int>(d.day_of_week);
    }
    rule.iMonth = static_cast<int>(d.month);
    rule.iDay = static_cast<int>(d.day);

    if (!reader.Check(rest, p + 1, -1)) {
        return false;
    }
    rest = Piece(rest, p + 1);
    q = Find(rest, ";");
    if (!reader.Check(rest, 0, q)) {
        return false;
    }
    long hour = 0;
    long minute = 0;
    long second = 0;
    reader.HourMinute(Piece(rest, 0, q), hour, minute, second);
    rule.iHour = static_cast<int>(Saturate(hour));
    rule.iMinute = static_cast<int>(Saturate(minute));
    rule.iSecond = static_cast<int>(Saturate(second));
    return true;
}

// The zone of a zone string, as far as it reads; see MakeString2Zone.
void ReadZone(const ZoneTextReader& reader, exam::CDebugKit& kit, std::string_view text,
              CZoneInfo& zone) {
    const int first = Find(text, ";");
    if (first == kNotFound) {
        return;
    }
    zone.m_strZoneName = std::string(Piece(text, 0, first));
    std::string_view rest = Piece(text, first + 1);

    const int g = Find(rest, "GMT");
    if (g == kNotFound) {
        return;
    }
    int p = Find(rest, ";");
    if (p == kNotFound) {
        zone.m_nGMTOffset = reader.OffsetMinutes(Piece(rest, g + 3));
        return;
    }
    // A ';' before the offset's end leaves the offset running to the end.
    zone.m_nGMTOffset = reader.OffsetMinutes(Piece(rest, g + 3, p >= g + 3 ? p - g - 3 : -1));

    if (!reader.Check(rest, p + 1, 1) || !reader.Check(rest, p + 3, -1)) {
        return;
    }
    const char start_type = rest[static_cast<std::size_t>(p) + 1];
    rest = Piece(rest, p + 3);
    int q = kNotFound;
    DateScratch date_fields;
    if (!ReadRule(reader, start_type, date_fields, rest, zone.m_stStartRule, q)) {
        return;
    }

    if (!reader.Check(rest, q + 1, -1) || !reader.Check(rest, 0, 1)) {
        return;
    }
    rest = Piece(rest, q + 1);
    const char end_type = rest.empty() ? '\0' : rest[0];
    if (!reader.Check(rest, 2, -1)) {
        return;
    }
    rest = Piece(rest, 2);
    if (!ReadRule(reader, end_type, date_fields, rest, zone.m_stEndRule, q)) {
        return;
    }

    if (q == kNotFound) {
        // Reading on would take the end rule's time for the offset.
        kit.RunLog(1, "MakeString2Zone(%s): no DST offset after the end rule, DST offset 0.",
                   std::string(text).c_str());
        return;
    }
    if (!reader.Check(rest, q + 1, -1)) {
        return;
    }
    zone.m_nDSTOffset = reader.OffsetMinutes(Piece(rest, q + 1));
}

}  // namespace

namespace commdb {

CZoneInfo ReadZoneString(exam::CDebugKit& kit, std::string_view text) {
    CZoneInfo zone;
    ReadZone(ZoneTextReader(kit), kit, text, zone);
    return zone;
}

}  // namespace commdb

TAO::String_Manager_T<char> COskCommDBInternal::MakeZone2String(const AsnEmsIfZoneInfo& zone) {
    TAO::String_Manager_T<char> result;
    if (!CommDBFrame(*this).Ready()) {
        return result;
    }
    std::ostringstream out;
    if (zone.zoneName != nullptr) {
        const std::string& octets = zone.zoneName->data();
        out << std::string_view(octets.data(), ::strnlen(octets.data(), octets.size()));
    }
    WriteOffset(out, "GMT+", "GMT-", static_cast<int>(zone.gmtOffset));
    if (zone.dstStartRule != nullptr && zone.dstEndRule != nullptr) {
        WriteRule(out, *zone.dstStartRule);
        WriteRule(out, *zone.dstEndRule);
        WriteOffset(out, "+", "-",
                    zone.dstOffset != nullptr ? static_cast<int>(*zone.dstOffset) : 0);
    }
    result = CORBA::string_dup(out.str().c_str());
    return result;
}

CZoneInfo COskCommDBInternal::MakeString2Zone(const TAO::String_Manager_T<char>& text) {
    CZoneInfo zone;
    if (!CommDBFrame(*this).Ready()) {
        return zone;
    }
    if (text.in() == nullptr) {
        m_objDebugKit.RunLog("MakeString2Zone: null zone string, default zone.", 3, "");
        return zone;
    }
    return commdb::ReadZoneString(m_objDebugKit, text.in());
}

bool COskCommDBInternal::CheckSubString(const std::string& text, int pos, int len) {
    return CommDBFrame(*this).Ready() && ZoneTextReader(m_objDebugKit).Check(text, pos, len);
}

int COskCommDBInternal::GetHourMinFromTimeZone(const std::string& text, long& hour, long& minute,
                                               long& second) {
    if (!CommDBFrame(*this).Ready()) {
        return -1;
    }
    ZoneTextReader(m_objDebugKit).HourMinute(text, hour, minute, second);
    return 0;
}

int COskCommDBInternal::GetDSTDate(const std::string& text, long& month, long& day) {
    if (!CommDBFrame(*this).Ready()) {
        return -1;
    }
    return ZoneTextReader(m_objDebugKit).Date(text, month, day);
}

int COskCommDBInternal::GetDSTWeekParam(const std::string& text, long& month, long& day, long& week,
                                        long& dayOfWeek) {
    if (!CommDBFrame(*this).Ready()) {
        return -1;
    }
    return ZoneTextReader(m_objDebugKit).WeekDate(text, kWeekPrefix, month, day, week, dayOfWeek);
}

int COskCommDBInternal::GetDSTDateWeekParam(const std::string& text, long& month, long& day,
                                            long& week, long& dayOfWeek) {
    if (!CommDBFrame(*this).Ready()) {
        return -1;
    }
    return ZoneTextReader(m_objDebugKit)
        .WeekDate(text, kDateWeekPrefix, month, day, week, dayOfWeek);
}
