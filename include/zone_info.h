// A device's time zone: standard offset, daylight-saving offset and the two
// rules that start and end daylight time each year. A plain value; the
// conversions never consult the host's time zone.
#pragma once

#include <string>
#include <vector>

#include "norv_time.h"

// One daylight-saving change rule. iRuleType selects the date:
//   0  iMonth / iDay
//   1  the iWeek-th (1-4, or -1 for the last) iDayOfWeek of iMonth
//   2  the first iDayOfWeek on or after iMonth / iDay
// Weekdays are 1 = Monday ... 7 = Sunday. The time of day may be 24:00, the
// start of the following day.
struct _NORVDaylightTimeRule {
    int iMonth = 0;
    int iWeek = 0;
    int iDayOfWeek = 0;
    int iDay = 0;
    int iHour = 0;
    int iMinute = 0;
    int iSecond = 0;
    int iRuleType = 0;
};

class CZoneInfo {
  public:
    // Rule moments are identical-UTC values: instants whose UTC breakdown
    // shows the wall-clock fields meant. Fields out of range roll over (month
    // 13 is January of the next year); only a rule type outside 0-2 fails, and
    // leaves out untouched.
    bool ConvertRuleTypeToTime(int year, const _NORVDaylightTimeRule& rule, CNorvTime& out) const;

    // The daylight period that belongs to year: start rule in year, end rule in
    // year when the start month is below the end month; otherwise the period
    // across the year end, starting in year - 1, or in year when next is
    // non-zero. Always true.
    bool GetDayLightRangeTime(int year, CNorvTime& start, CNorvTime& end, int next) const;

    // Standard to local wall clock and back. Daylight time runs from the start
    // rule's moment (included) to the end rule's moment (excluded). Local
    // times in the hour skipped at the start are returned unchanged (read as
    // standard time); those in the repeated hour at the end are daylight time
    // when in.iIsDst is non-zero and standard time otherwise. Without DST
    // (m_nDSTOffset 0) out is a copy of in. Otherwise out's date and time are
    // rebuilt (fields normalised, iReserved 0, iDayOfWeek recomputed, iIsDst
    // untouched); false, out untouched, only when the result's year does not
    // fit an int.
    bool StandardTimeToLocalTime(const _NORVSDateTime& in, _NORVSDateTime& out) const;
    bool LocalTimeToStandardTime(const _NORVSDateTime& in, _NORVSDateTime& out) const;

    // "YYYY-MM-DD-hh-mm-ss".
    void FormatDateTimeToStr(const _NORVSDateTime& datetime, std::string& out) const;

    // Rule texts: "MM-DD-hh-mm-ss" for type 0, "MM-WW-DW-hh-mm-ss" for type 1
    // and "MM-DD-DW-hh-mm-ss" for type 2; a last-weekday rule has week "-01".
    // A zone without DST leaves out untouched.
    void GetStartLightRuleAsStr(std::string& out) const;
    void GetEndLightRuleAsStr(std::string& out) const;

    // Replace a rule from its text, read by the rule's current iRuleType. True
    // when the text has the type's number count and the rule is valid;
    // otherwise false and the zone is unchanged.
    bool SetStartLightRuleByStr(const std::string& text);
    bool SetEndLightRuleByStr(const std::string& text);

    // True without DST, else when both rules are valid.
    bool CheckSelfValid() const;

    int m_nGMTOffset = 0;                 // standard time, minutes east of UTC
    int m_nDSTOffset = 0;                 // minutes added while DST is in force; 0 = no DST
    _NORVDaylightTimeRule m_stStartRule;  // its time is a standard wall clock
    _NORVDaylightTimeRule m_stEndRule;    // its time is a daylight wall clock
    std::string m_strZoneName;

  protected:
    void GetDayLightRuleAsStr(const _NORVDaylightTimeRule& rule, std::string& out) const;
    // Fills the fields of rule's own iRuleType; a type outside 0-2 sets
    // nothing and succeeds.
    bool RuleStrToLightRuleStruc(const std::string& text, _NORVDaylightTimeRule& rule) const;
    // Splits text at '-' into numbers (an empty piece is 0, a trailing '-'
    // adds none). A '-' that begins a piece is its sign, so "03--01" is 3, -1.
    void ConvertStrToIntVect(const std::string& text, std::vector<int>& values) const;
    bool IsValidTimeRule(const _NORVDaylightTimeRule& rule) const;

  private:
    bool SetRuleByStr(const std::string& text, _NORVDaylightTimeRule& rule) const;
};
