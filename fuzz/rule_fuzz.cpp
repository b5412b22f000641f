// Rule texts and the zone arithmetic they feed. The first byte picks the rule
// type; the rest is the text. An accepted text must print back to a text that
// is accepted again and prints the same; the rule, whatever it is, must then
// convert dates without overflow (UBSan) for extreme years and fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zone_info.h"

namespace {

int TakeInt(const std::uint8_t*& data, std::size_t& size) {
    std::uint32_t v = 0;
    const std::size_t n = size < 4 ? size : 4;
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return static_cast<int>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const int type = data[0] % 4;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    CZoneInfo zone;
    zone.m_nGMTOffset = 60;
    zone.m_nDSTOffset = 60;
    zone.m_stStartRule.iRuleType = type;
    zone.m_stEndRule.iRuleType = 1;
    zone.m_stEndRule.iMonth = 10;
    zone.m_stEndRule.iWeek = -1;
    zone.m_stEndRule.iDayOfWeek = 7;
    zone.m_stEndRule.iHour = 3;
    if (zone.SetStartLightRuleByStr(text)) {
        if (!zone.CheckSelfValid()) {
            std::abort();
        }
        std::string printed;
        zone.GetStartLightRuleAsStr(printed);
        CZoneInfo again = zone;
        if (!again.SetStartLightRuleByStr(printed)) {
            std::abort();
        }
        std::string reprinted;
        again.GetStartLightRuleAsStr(reprinted);
        if (reprinted != printed) {
            std::abort();
        }
    }

    // The same bytes as raw fields: any rule, any offsets, any date.
    const std::uint8_t* p = data;
    std::size_t left = size;
    CZoneInfo raw;
    raw.m_nDSTOffset = TakeInt(p, left) % 1000000;
    for (_NORVDaylightTimeRule* r : {&raw.m_stStartRule, &raw.m_stEndRule}) {
        r->iRuleType = TakeInt(p, left) % 4;
        r->iMonth = TakeInt(p, left);
        r->iWeek = TakeInt(p, left);
        r->iDayOfWeek = TakeInt(p, left);
        r->iDay = TakeInt(p, left);
        r->iHour = TakeInt(p, left);
        r->iMinute = TakeInt(p, left);
        r->iSecond = TakeInt(p, left);
    }
    _NORVSDateTime in{TakeInt(p, left),
                      TakeInt(p, left),
                      TakeInt(p, left),
                      TakeInt(p, left),
                      TakeInt(p, left),
                      TakeInt(p, left),
                      0,
                      0,
                      TakeInt(p, left)};
    _NORVSDateTime out;
    raw.StandardTimeToLocalTime(in, out);
    raw.LocalTimeToStandardTime(in, out);
    CNorvTime start;
    CNorvTime end;
    raw.GetDayLightRangeTime(in.iYear, start, end, in.iIsDst);
    return 0;
}
