// Zone strings: the writer's texts, writer-to-reader round trips, and what the
// reader makes of malformed texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "asn1/commdb.h"
#include "corba/string_manager.h"
#include "engine_fixture/engine_fixture.h"
#include "log/log_capture.h"
#include "osk_commdb_engine.h"
#include "osk_commdb_internal.h"
#include "timezone/zone_testing.h"

// Checks the zone-string writer, the reader and the reader's piece parsers on an engine that the
// fixture starts under the name ZoneStrings. A test case holds its zone as plain values, which are
// turned into an ASN.1 record for the writer and into a CZoneInfo to compare with what the reader
// returns. The piece parsers are members of COskCommDBInternal and are reached through this access
// struct, which asks for the instance at each call and so holds no pointer across an engine reset.
// SetUp has to initialise the engine first, since the members return failure or an empty result
// until their guard passes.
struct ZoneStringTestAccess {
    static COskCommDBInternal* Engine() { return COskCommDBInternal::Instance("ZoneStrings", 3); }
    static bool Check(const std::string& text, int pos, int len) {
        return Engine()->CheckSubString(text, pos, len);
    }
    static int HourMinute(const std::string& text, long& h, long& m, long& s) {
        return Engine()->GetHourMinFromTimeZone(text, h, m, s);
    }
    static int Date(const std::string& text, long& month, long& day) {
        return Engine()->GetDSTDate(text, month, day);
    }
    static int Week(const std::string& text, long& month, long& day, long& week, long& dow) {
        return Engine()->GetDSTWeekParam(text, month, day, week, dow);
    }
    static int DateWeek(const std::string& text, long& month, long& day, long& week, long& dow) {
        return Engine()->GetDSTDateWeekParam(text, month, day, week, dow);
    }
};

namespace {

using Access = ZoneStringTestAccess;
using zone_testing::Rule;
using ZoneText = TAO::String_Manager_T<char>;

// One rule in the order the cases spell it: {3, 0, 2, 0, 0, -1, 7, 1} is month 3, day 0, 02:00:00,
// week -1, weekday 7, type 1, which the writer turns into ";1;3/0/-1/7;02:00:00".
struct RuleFields {
    int month, day, hour, minute, second, week, day_of_week, type;
};

// The rule is allocated with new and handed over as a raw pointer, because the record holds its
// rules by pointer; Asn stores it there at once.
SNACC::AsnEmsIfDSTRule* AsnRule(const RuleFields& f) {
    auto* rule = new SNACC::AsnEmsIfDSTRule;
    rule->month = f.month;
    rule->day = f.day;
    rule->hour = f.hour;
    rule->minute = f.minute;
    rule->second = f.second;
    rule->week = f.week;
    rule->dayOfWeek = f.day_of_week;
    rule->ruleType = f.type;
    return rule;
}

// Rule takes its arguments in another order than RuleFields: the type comes first, and week and
// weekday stand before the day. Passing the fields in declaration order would still compile and
// give wrong expectations.
_NORVDaylightTimeRule ZoneRule(const RuleFields& f) {
    return Rule(f.type, f.month, f.week, f.day_of_week, f.day, f.hour, f.minute, f.second);
}

// The optional members keep "absent" apart from zero or empty. Start and end are separate, so a
// case can give one rule without the other and see the writer drop the whole DST part.
struct Record {
    std::optional<std::string> name;
    int gmt;
    std::optional<int> dst;
    std::optional<RuleFields> start, end;
};

// A value that is absent in r leaves its pointer in the zone untouched, and the writer's null
// tests then decide which parts of the text appear.
SNACC::AsnEmsIfZoneInfo Asn(const Record& r) {
    SNACC::AsnEmsIfZoneInfo zone;
    zone.gmtOffset = r.gmt;
    if (r.name) {
        // The length is passed along with the data so that a name with a NUL inside arrives whole;
        // cutting it at the NUL is the writer's work.
        zone.zoneName = new SNACC::AsnOcts(r.name->data(), r.name->size());
    }
    if (r.dst) {
        zone.dstOffset = new SNACC::AsnInt(*r.dst);
    }
    if (r.start) {
        zone.dstStartRule = AsnRule(*r.start);
    }
    if (r.end) {
        zone.dstEndRule = AsnRule(*r.end);
    }
    return zone;
}

// EXPECT rather than ASSERT, so one run reports each field that differs; what tells which text and
// which rule it was.
void ExpectRule(const _NORVDaylightTimeRule& got, const _NORVDaylightTimeRule& want,
                const std::string& what) {
    EXPECT_EQ(got.iRuleType, want.iRuleType) << what;
    EXPECT_EQ(got.iMonth, want.iMonth) << what;
    EXPECT_EQ(got.iDay, want.iDay) << what;
    EXPECT_EQ(got.iWeek, want.iWeek) << what;
    EXPECT_EQ(got.iDayOfWeek, want.iDayOfWeek) << what;
    EXPECT_EQ(got.iHour, want.iHour) << what;
    EXPECT_EQ(got.iMinute, want.iMinute) << what;
    EXPECT_EQ(got.iSecond, want.iSecond) << what;
}

void ExpectZone(const CZoneInfo& got, const CZoneInfo& want, const std::string& what) {
    EXPECT_EQ(got.m_strZoneName, want.m_strZoneName) << what;
    EXPECT_EQ(got.m_nGMTOffset, want.m_nGMTOffset) << what;
    EXPECT_EQ(got.m_nDSTOffset, want.m_nDSTOffset) << what;
    ExpectRule(got.m_stStartRule, want.m_stStartRule, what + " (start)");
    ExpectRule(got.m_stEndRule, want.m_stEndRule, what + " (end)");
}

// The defaults describe a zone whose text ends before its rules: DST offset 0 and both rules
// value-initialised, as the reader leaves them when it returns early.
CZoneInfo Zone(const std::string& name, int gmt, int dst = 0,
               const _NORVDaylightTimeRule& start = {}, const _NORVDaylightTimeRule& end = {}) {
    CZoneInfo z;
    z.m_strZoneName = name;
    z.m_nGMTOffset = gmt;
    z.m_nDSTOffset = dst;
    z.m_stStartRule = start;
    z.m_stEndRule = end;
    return z;
}

// Day 0 and week -1 both get through the reader: WeekDate accepts days from 0 to 31 and does not
// check the week's range.
const RuleFields kMarchLastSunday{3, 0, 2, 0, 0, -1, 7, 1};
const RuleFields kOctoberLastSunday{10, 0, 3, 0, 0, -1, 7, 1};

class ZoneStrings : public commdb::test::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this test the
        // engine would still be initialised here.
        if (IsSkipped()) {
            return;
        }
        db = COskCommDBEngine::Instance("ZoneStrings");
        // The name and number match those Access uses, so both sides work on the same engine. A
        // failed ASSERT in SetUp keeps the test body from running with an engine that is not
        // ready.
        ASSERT_TRUE(COskCommDBEngine::InitCommDB("ZoneStrings", 3));
    }

    // The manager stays alive in text until its characters are copied into the returned string. A
    // null result is reported as a failure and becomes "", since building a std::string from a
    // null pointer is undefined.
    std::string Write(const Record& r) {
        const ZoneText text = db->MakeZone2String(Asn(r));
        EXPECT_NE(text.in(), nullptr);
        return text.in() == nullptr ? "" : text.in();
    }
    // Going through c_str() ends the text at its first NUL, which one of the malformed cases
    // relies on.
    CZoneInfo Read(const std::string& text) { return db->MakeString2Zone(text.c_str()); }

    COskCommDBEngine* db = nullptr;
};

TEST_F(ZoneStrings, WriterTextsAndRoundTrips) {
    struct Case {
        Record record;
        const char* text;
    };
    // For -330 minutes the writer splits the absolute value into 5 and 30 and writes "GMT-05:30".
    // For -30 the hour is 0 and has no sign of its own, so the reader takes the sign from the '-'
    // in "-00:30" and gets back -30.
    const Case cases[] = {
        {{"Name", 60, 60, kMarchLastSunday, kOctoberLastSunday},
         "Name;GMT+01:00;1;3/0/-1/7;02:00:00;1;10/0/-1/7;03:00:00;+01:00"},
        {{"Zone", -330, {}, {}, {}}, "Zone;GMT-05:30"},
        {{{}, 0, {}, {}, {}}, ";GMT+00:00"},
        {{"Zone", -30, {}, {}, {}}, "Zone;GMT-00:30"},
        {{"Far", 6000, {}, {}, {}}, "Far;GMT+100:00"},
        {{"AEST", 600, 60, RuleFields{10, 0, 2, 0, 0, 1, 7, 1}, RuleFields{4, 0, 3, 0, 0, 1, 7, 1}},
         "AEST;GMT+10:00;1;10/0/1/7;02:00:00;1;4/0/1/7;03:00:00;+01:00"},
        {{"CHAST", 765, 60, RuleFields{9, 0, 2, 45, 0, -1, 7, 1},
          RuleFields{4, 0, 3, 45, 0, 1, 7, 1}},
         "CHAST;GMT+12:45;1;9/0/-1/7;02:45:00;1;4/0/1/7;03:45:00;+01:00"},
        {{"Fixed", 210, 60, RuleFields{3, 22, 0, 0, 0, 0, 0, 0},
          RuleFields{9, 22, 23, 59, 59, 0, 0, 0}},
         "Fixed;GMT+03:30;0;3/22;00:00:00;0;9/22;23:59:59;+01:00"},
        {{"OnOrAfter", -180, 30, RuleFields{3, 8, 2, 0, 0, 0, 7, 2},
          RuleFields{11, 1, 2, 10, 5, 0, 7, 2}},
         "OnOrAfter;GMT-03:00;2;3/8/0/7;02:00:00;2;11/1/0/7;02:10:05;+00:30"},
        {{"Backward", 60, -60, kMarchLastSunday, kOctoberLastSunday},
         "Backward;GMT+01:00;1;3/0/-1/7;02:00:00;1;10/0/-1/7;03:00:00;-01:00"},
        // Inside the reader's ranges though past CZoneInfo's own: week 5, hour
        // 25, 31 April, a weekday on or after 28 March, a week far out.
        {{"Week5", 60, 60, RuleFields{3, 0, 2, 0, 0, 5, 7, 1},
          RuleFields{10, 0, 25, 0, 0, 5, 7, 1}},
         "Week5;GMT+01:00;1;3/0/5/7;02:00:00;1;10/0/5/7;25:00:00;+01:00"},
        {{"Past", 60, 60, RuleFields{4, 31, 2, 0, 0, 0, 0, 0}, RuleFields{3, 28, 3, 0, 0, 0, 7, 2}},
         "Past;GMT+01:00;0;4/31;02:00:00;2;3/28/0/7;03:00:00;+01:00"},
        {{"FarWeek", 60, 60, RuleFields{3, 31, 2, 0, 0, 999999, 7, 2}, kOctoberLastSunday},
         "FarWeek;GMT+01:00;2;3/31/999999/7;02:00:00;1;10/0/-1/7;03:00:00;+01:00"},
        // An absent DST offset counts as 0.
        {{"NoOffset", 60, {}, kMarchLastSunday, kOctoberLastSunday},
         "NoOffset;GMT+01:00;1;3/0/-1/7;02:00:00;1;10/0/-1/7;03:00:00;+00:00"},
    };
    for (const Case& c : cases) {
        const std::string text = Write(c.record);
        EXPECT_EQ(text, c.text);
        const Record& r = c.record;
        // The expected zone is built from the record, not from the text, so a mistake shared by
        // writer and reader still shows up. An absent name is expected as "" and an absent DST
        // offset as 0.
        CZoneInfo want = Zone(r.name.value_or(""), r.gmt, r.dst.value_or(0));
        // Records in this table have both rules or neither, so end is read on the strength of
        // start alone; a new case with just one rule belongs in the next test.
        if (r.start) {
            want.m_stStartRule = ZoneRule(*r.start);
            want.m_stEndRule = ZoneRule(*r.end);
        }
        ExpectZone(Read(text), want, text);
    }
}

TEST_F(ZoneStrings, WhereWriterAndReaderDisagree) {
    // A DST offset without both rules writes neither.
    EXPECT_EQ(Write({"Half", 60, 60, kMarchLastSunday, {}}), "Half;GMT+01:00");
    // The name stops at its first NUL.
    EXPECT_EQ(Write({std::string("Na\0me", 5), 0, {}, {}, {}}), "Na;GMT+00:00");
    // A rule type outside 0-2 loses its type and date; the reader then takes
    // the time's first digit for the type and finds no date.
    const std::string text =
        Write({"Seven", 60, 60, RuleFields{3, 0, 2, 0, 0, -1, 7, 7}, kOctoberLastSunday});
    // In reading this back, the start type is the '0' after the offset, and the reader steps over
    // the next character, the '2', without looking at it. That is why the date begins with a
    // colon.
    EXPECT_EQ(text, "Seven;GMT+01:00;02:00:00;1;10/0/-1/7;03:00:00;+01:00");
    // Type '0' and date ":00:00" (rejected), time "1"; then type '1' and
    // date "/0/-1/7" (rejected: month 0), time 03:00:00; DST offset as written.
    ExpectZone(Read(text), Zone("Seven", 60, 60, Rule(0, 0, 0, 0, 0, 1), Rule(1, 0, 0, 0, 0, 3)),
               text);
}

// The reader reports no error to its caller: it returns the zone as far as it got, so each case
// states the partial zone it expects.
TEST_F(ZoneStrings, MalformedTexts) {
    const _NORVDaylightTimeRule march = ZoneRule(kMarchLastSunday);
    const _NORVDaylightTimeRule october = ZoneRule(kOctoberLastSunday);
    // Both rules without a DST offset. Used as it stands, no ';' follows the end time and the
    // reader logs that; with one ';' added, the offset is an empty piece and reads as 0.
    const std::string rules = ";1;3/0/-1/7;02:00:00;1;10/0/-1/7;03:00:00";
    struct Case {
        std::string text;
        CZoneInfo want;
        // With nullptr the log is not examined; it does not mean that the reader stays silent.
        const char* logged;  // a text the reader logs, or nullptr
    };
    // In "Na;me;GMT+01:00" the text after the name is "me;GMT+01:00". Its ';' at 2 comes before
    // GMT at 3, so the offset runs to the end and gives 60. The start type is then 'G' and
    // "T+01:00" remains; the end type is 'T' and "01:00" remains, which has no slash for a date
    // but gives the end rule hour 1.
    const std::vector<Case> cases = {
        {"", Zone("", 0), nullptr},
        {"Zone", Zone("", 0), nullptr},
        {"Zone;UTC+1", Zone("Zone", 0), nullptr},
        {"Zone;+01:00", Zone("Zone", 0), nullptr},
        {"Zone;GMT+", Zone("Zone", 0), nullptr},
        {"Zone;GMT", Zone("Zone", 0), "GetHourMinFromTimeZone: time zone:, not find colon!"},
        {"Zone;GMT+7", Zone("Zone", 420), nullptr},
        {"Zone;GMT+99:00", Zone("Zone", 5940), nullptr},
        {"Zone;GMT-99:00", Zone("Zone", -5940), nullptr},
        {"Zone;GMT+99999999999:00", Zone("Zone", 2147483647), nullptr},
        // A start date the week parsers reject keeps the zeros the fields
        // start from; the rest reads on.
        {"Zone;GMT+01:00;1;13/1/2/7;02:00:00;1;10/0/-1/7;03:00:00;+01:00",
         Zone("Zone", 60, 60, Rule(1, 0, 0, 0, 0, 2), october),
         "NORVTZoneImpl::getdstWeekParam month:13/1/2/7 error! not find enough slash"},
        {"Zone;GMT+01:00;1;3/32/2/7;02:00:00;1;10/0/-1/7;03:00:00;+01:00",
         Zone("Zone", 60, 60, Rule(1, 0, 0, 0, 0, 2), october),
         "NORVTZoneImpl::getdstWeekParam day:3/32/2/7 error! not find enough slash"},
        {"Zone;GMT+01:00;2;3/1/2/8;02:00:00;1;10/0/-1/7;03:00:00;+01:00",
         Zone("Zone", 60, 60, Rule(2, 0, 0, 0, 0, 2), october),
         "COskCommDBInternal::GetDSTDateWeekParam day of week :3/1/2/8 error! not find enough "
         "slash"},
        {"Zone;GMT+01:00;1;3/1/7;02:00:00;1;10/0/-1/7;03:00:00;+01:00",
         Zone("Zone", 60, 60, Rule(1, 0, 0, 0, 0, 2), october),
         "NORVTZoneImpl::getdstWeekParam week:3/1/7 error! not find enough slash"},
        // A rejected end date keeps the start rule's date fields.
        {"Zone;GMT+01:00;1;3/0/-1/7;02:00:00;1;10/0/-1/8;03:00:00;+01:00",
         Zone("Zone", 60, 60, march, Rule(1, 3, -1, 7, 0, 3)),
         "NORVTZoneImpl::getdstWeekParam day of week :10/0/-1/8 error! not find enough slash"},
        {"Zone;GMT+01:00;1;3/0/-1/7;02:00:00;0;1025;03:00:00;+01:00",
         Zone("Zone", 60, 60, march, Rule(0, 3, 0, 0, 0, 3)),
         "NORVTZoneImpl::getDSTDate, starttime is :1025, not find colon!"},
        {"Zone;GMT+01:00;0;12/31;02:00:00;0;0/31;01:02:03:04;+01:00",
         Zone("Zone", 60, 60, Rule(0, 12, 0, 0, 31, 2), Rule(0, 0, 0, 0, 31, 1, 2, 3)),
         "NORVTZoneImpl::getDSTDate, starttime is :0/31!"},
        // Cut short after the end rule: DST offset 0, not the end rule's time.
        {"Zone;GMT+01:00" + rules, Zone("Zone", 60, 0, march, october),
         "no DST offset after the end rule, DST offset 0"},
        {"Zone;GMT+01:00;1", Zone("Zone", 60),
         "CheckSubString(GMT+01:00;1) Failed! iPara1 = 12, iPara2=-1"},
        {"Zone;GMT+01:00" + rules + ";", Zone("Zone", 60, 0, march, october), nullptr},
        // A rule type 7: no date parser; the rule keeps the zeros.
        {"Zone;GMT+01:00;7;3/0/-1/7;02:00:00;1;10/0/-1/7;03:00:00;+01:00",
         Zone("Zone", 60, 60, Rule(0, 0, 0, 0, 0, 2), october), nullptr},
        // The name ends at its first ';'; the rest reads as broken rules.
        {"Na;me;GMT+01:00", Zone("Na", 60, 0, Rule(0, 0, 0, 0, 0, 0), Rule(0, 0, 0, 0, 0, 1)),
         nullptr},
        {std::string(10000, 'x') + ";GMT+01:00", Zone(std::string(10000, 'x'), 60), nullptr},
        {"Zone;GMT+01:00;" + std::string(10000, 'x'), Zone("Zone", 60), nullptr},
        // A NUL ends the text.
        {std::string("Zone;GMT+01:00\0;1;3/0/-1/7", 26), Zone("Zone", 60), nullptr},
    };
    for (const Case& c : cases) {
        // Made anew for each case and before the read, so that it is in place when the reader
        // logs.
        commdb_log::LogCapture capture;
        const CZoneInfo got = Read(c.text);
        // Keeps the texts of 10000 characters from flooding a failure message.
        const std::string what = c.text.substr(0, 80);
        ExpectZone(got, c.want, what);
        if (c.logged != nullptr) {
            EXPECT_TRUE(capture.Contains(c.logged)) << what;
        }
    }
}

TEST_F(ZoneStrings, PieceParsers) {
    struct Time {
        const char* text;
        long hour, minute, second;
    };
    for (const Time& t :
         {Time{"02:30:15", 2, 30, 15}, Time{"7", 7, 0, 0}, Time{"1:2:3:4", 1, 2, 3},
          Time{"-05:30", -5, -30, 0}, Time{"-00:30:10", 0, -30, -10}, Time{"", 0, 0, 0}}) {
        // Starting from 9 shows that missing pieces are set to 0 and not merely left alone, for
        // the empty text too.
        long h = 9, m = 9, s = 9;
        EXPECT_EQ(Access::HourMinute(t.text, h, m, s), 0) << t.text;
        // One comparison covers all three parts: "-05:30" gives -5 * 10000 - 30 * 100 = -53000,
        // and a minute that missed the hour's sign would give -47000.
        EXPECT_EQ(h * 10000 + m * 100 + s, t.hour * 10000 + t.minute * 100 + t.second) << t.text;
    }

    long month = 5, day = 5, week = 5, dow = 5;
    EXPECT_EQ(Access::Date("12/31", month, day), 0);
    EXPECT_EQ(month * 100 + day, 1231);
    EXPECT_EQ(Access::Date("0/31", month, day), -1);  // written, then rejected
    // Date stores both numbers before it tests them for 0, so the rejected text still leaves 0 *
    // 100 + 31.
    EXPECT_EQ(month * 100 + day, 31);
    month = day = 5;
    EXPECT_EQ(Access::Date("1231", month, day), -1);
    // Without a slash Date returns before it stores anything, and both fives remain.
    EXPECT_EQ(month * 100 + day, 505);

    EXPECT_EQ(Access::Week("3/0/-1/7", month, day, week, dow), 0);
    EXPECT_EQ(month * 1000 + day * 100 + week * 10 + dow, 3000 - 10 + 7);
    commdb_log::LogCapture capture;
    // In turn: month above 12, day above 31, weekday above 7, one slash too few, month below 1.
    // WeekDate stores its results after the last check, so unlike Date it leaves the outputs as
    // they were, four fives making 20.
    for (const char* rejected : {"13/1/2/7", "3/32/2/7", "3/1/2/8", "3/1/7", "0/1/1/1"}) {
        month = day = week = dow = 5;
        EXPECT_EQ(Access::Week(rejected, month, day, week, dow), -1) << rejected;
        EXPECT_EQ(Access::DateWeek(rejected, month, day, week, dow), -1) << rejected;
        EXPECT_EQ(month + day + week + dow, 20) << rejected;  // untouched
    }
    EXPECT_TRUE(capture.Contains(
        "COskCommDBInternal::GetDSTDateWeekParam week:3/1/7 error! not find enough slash"));

    struct Sub {
        int pos, len;
        bool inside;
    };
    // The text has 4 characters, so position 4 is still inside, with nothing after it, while 3 + 2
    // = 5 is past the end. Position -1 passes with length 1 because Check compares with the upper
    // end alone.
    for (const Sub& c : {Sub{0, -1, true}, Sub{4, -1, true}, Sub{5, -1, false}, Sub{2, 2, true},
                         Sub{3, 2, false}, Sub{0, 5, false}, Sub{-1, 1, true}}) {
        EXPECT_EQ(Access::Check("abcd", c.pos, c.len), c.inside) << c.pos << "," << c.len;
    }
    EXPECT_TRUE(capture.Contains("CheckSubString(abcd) Failed! iPara1 = 5, iPara2=-1"));
}

TEST_F(ZoneStrings, NullStringAndNotInitialised) {
    commdb_log::LogCapture capture;
    // A default-made manager holds null, which the reader answers with a default zone before it
    // looks at any text.
    ExpectZone(db->MakeString2Zone(ZoneText()), Zone("", 0), "null");
    EXPECT_TRUE(capture.Contains("MakeString2Zone: null zone string, default zone."));

    config_->Server()["dbInfo"] = "nosuchdb";
    config_->Apply();
    commdb::test::ResetEngine();
    // Fetched again because the pointer from SetUp predates the reset; InitCommDB is not called
    // for this one.
    db = COskCommDBEngine::Instance("ZoneStrings");
    // Called directly, since the Write helper would count the expected null as a failure.
    EXPECT_EQ(db->MakeZone2String(Asn({"Zone", 60, {}, {}, {}})).in(), nullptr);
    ExpectZone(db->MakeString2Zone("Zone;GMT+01:00"), Zone("", 0), "not initialised");
    long a = 1, b = 1, c = 1, d = 1;
    // Position 0 with length 1 lies inside "abc", so false can come from the guard alone.
    // Likewise, GetHourMinFromTimeZone returns -1 just when the guard fails.
    EXPECT_FALSE(Access::Check("abc", 0, 1));
    EXPECT_EQ(Access::HourMinute("01:00", a, b, c), -1);
    EXPECT_EQ(Access::Date("1/1", a, b), -1);
    EXPECT_EQ(Access::Week("3/0/-1/7", a, b, c, d), -1);
    EXPECT_EQ(Access::DateWeek("3/1/0/7", a, b, c, d), -1);
    // The guard returns before a parser runs, so the four ones are unchanged.
    EXPECT_EQ(a + b + c + d, 4);
}

}  // namespace
