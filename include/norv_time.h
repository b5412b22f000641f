// Instants, spans and broken-down date-times. Plain values: any thread may use
// its own objects; nothing here is shared.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// A date-time by fields. Weekdays are 1 = Monday ... 7 = Sunday.
struct _NORVSDateTime {
    int iYear = 0;
    int iMonth = 0;
    int iDay = 0;
    int iHour = 0;
    int iMinute = 0;
    int iSecond = 0;
    int iReserved = 0;  // written 0 by every member that fills a record
    int iDayOfWeek = 0;
    int iIsDst = 0;  // read only by CZoneInfo::LocalTimeToStandardTime
};

// A signed count of seconds. All divisions truncate toward zero, so every part
// of a negative span is zero or negative.
class CNorvTimeSpan {
  public:
    CNorvTimeSpan() = default;
    explicit CNorvTimeSpan(std::int64_t span) : m_llSpan(span) {}
    CNorvTimeSpan(std::int32_t days, int hours, int minutes, int seconds);

    std::int64_t GetDays() const { return m_llSpan / 86400; }
    std::int64_t GetTotalHours() const { return m_llSpan / 3600; }
    std::int64_t GetTotalMinutes() const { return m_llSpan / 60; }
    std::int64_t GetTotalSeconds() const { return m_llSpan; }
    int GetHours() const { return static_cast<int>(GetTotalHours() - GetDays() * 24); }
    int GetMinutes() const { return static_cast<int>(GetTotalMinutes() - GetTotalHours() * 60); }
    int GetSeconds() const { return static_cast<int>(GetTotalSeconds() - GetTotalMinutes() * 60); }

    CNorvTimeSpan operator+(const CNorvTimeSpan& other) const;
    CNorvTimeSpan operator-(const CNorvTimeSpan& other) const;
    const CNorvTimeSpan& operator+=(const CNorvTimeSpan& other);
    const CNorvTimeSpan& operator-=(const CNorvTimeSpan& other);

    bool operator==(const CNorvTimeSpan& o) const { return m_llSpan == o.m_llSpan; }
    bool operator!=(const CNorvTimeSpan& o) const { return m_llSpan != o.m_llSpan; }
    bool operator<(const CNorvTimeSpan& o) const { return m_llSpan < o.m_llSpan; }
    bool operator>(const CNorvTimeSpan& o) const { return m_llSpan > o.m_llSpan; }
    bool operator<=(const CNorvTimeSpan& o) const { return m_llSpan <= o.m_llSpan; }
    bool operator>=(const CNorvTimeSpan& o) const { return m_llSpan >= o.m_llSpan; }

    // Copies pattern, replacing "%D" by the day count, "%H", "%M" and "%S" by
    // the hour, minute and second parts (at least two digits), and "%%" by '%';
    // '%' before any other character, or at the end, is dropped with it.
    // Numbers are never cut. A null pattern gives "".
    std::string Format(const char* pattern) const;

  private:
    std::int64_t m_llSpan = 0;
};

// An instant: signed seconds since 1970-01-01 00:00:00 UTC. Arithmetic past the
// 64-bit range wraps around instead of being undefined.
class CNorvTime {
  public:
    CNorvTime() = default;
    explicit CNorvTime(std::int64_t time) : m_llTime(time) {}
    CNorvTime& operator=(std::int64_t time) {
        m_llTime = time;
        return *this;
    }

    // The fields read as host local time (mktime; tm_isdst = isdst); fields out
    // of range roll over. A failed conversion gives -1.
    CNorvTime(int year, int month, int day, int hour, int minute, int second, int isdst);
    // The seven-field constructor on the record's fields; 0 when iYear < 1900.
    CNorvTime(const _NORVSDateTime& datetime, int isdst);

    static CNorvTime GetTickCount();
    std::int64_t GetTime() const { return m_llTime; }

    // UTC / host local breakdown into *p, or, for a null p, into storage of
    // the calling thread that the next call on that thread overwrites. Null
    // when the year does not fit an int.
    std::tm* GetGmtTm(std::tm* p = nullptr) const;
    std::tm* GetLocalTm(std::tm* p = nullptr) const;

    // Fill iYear..iSecond, iReserved = 0 and iDayOfWeek; iIsDst is left alone.
    // False, with nothing written, when the breakdown fails.
    bool GetAsNORVSDateTime(_NORVSDateTime& out) const;
    bool GetGmtAsNORVSDateTime(_NORVSDateTime& out) const;

    // Host local fields; on a failed breakdown they return 1900, 1, 0, 0, 0, 0
    // and weekday 0, as the UTC getters do.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;

    int GetGmtYear() const;
    int GetGmtMonth() const;
    int GetGmtDay() const;
    int GetGmtHour() const;
    int GetGmtMinute() const;
    int GetGmtSecond() const;
    int GetGmtDayOfWeek() const;

    // Undoes the seven-field constructor's reading of its fields as host
    // standard time: afterwards the UTC breakdown shows those fields. Adds the
    // host's standard offset in force at the value's date, so host offset
    // history does not shift the result.
    void ConvertToIdenticalUtcDate();

    // Weekday forms: 0-6 with Sunday 0 (tm_wday) and 1-7 with Sunday 7.
    static int CvtStdDay2OssDay(int day) { return day == 0 ? 7 : day; }
    static int CvtOssDay2StdDay(int day) { return day == 7 ? 0 : day; }

    CNorvTime operator+(const CNorvTimeSpan& span) const;
    CNorvTime operator-(const CNorvTimeSpan& span) const;
    CNorvTimeSpan operator-(const CNorvTime& other) const;
    const CNorvTime& operator+=(const CNorvTimeSpan& span);
    const CNorvTime& operator-=(const CNorvTimeSpan& span);

    bool operator==(const CNorvTime& o) const { return m_llTime == o.m_llTime; }
    bool operator!=(const CNorvTime& o) const { return m_llTime != o.m_llTime; }
    bool operator<(const CNorvTime& o) const { return m_llTime < o.m_llTime; }
    bool operator>(const CNorvTime& o) const { return m_llTime > o.m_llTime; }
    bool operator<=(const CNorvTime& o) const { return m_llTime <= o.m_llTime; }
    bool operator>=(const CNorvTime& o) const { return m_llTime >= o.m_llTime; }

  private:
    std::int64_t m_llTime = 0;
};
