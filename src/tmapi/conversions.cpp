// Lists to separated texts and back, hex text, and wiping ASN.1 secrets.
#include <algorithm>
#include <sstream>

#include <asn-incl.h>

#include "osk_commdb_internal.h"
#include "query_frame.h"
#include "win/win_compat.h"
#include "zem/zem_utility.h"

// Joins lists into separated text, splits such text again, and blanks octet strings. The joins and
// the integer split are done here, while the string split, hex and printable helpers hand over to
// ZEMUtility, the last two kinds only if a CommDBFrame on this engine reports ready.
void COskCommDBInternal::CvtList2String(const std::list<int>& values, std::string& out,
                                        const std::string& sep) {
    std::ostringstream text;
    bool first = true;
    for (const int value : values) {
        if (!first) {
            text << sep;
        }
        text << INT2STR(value);
        first = false;
    }
    out = text.str();
}

// Empty tokens are skipped, so the text does not always survive a round trip: "1,,x,3" split at
// "," gives 1, 0, 3.
void COskCommDBInternal::CvtString2List(const std::string& text, std::list<int>& out,
                                        const std::string& sep) {
    out.clear();
    std::string rest = text;
    while (!rest.empty()) {
        std::size_t pos = rest.find(sep);
        if (pos == std::string::npos) {
            // For the last token the erase below asks for more than is left; erase clamps that,
            // which empties rest and ends the loop.
            pos = rest.size();
        }
        if (pos > 0) {
            std::istringstream token(rest.substr(0, pos));
            int value = 0;
            token >> value;  // a token that is no number appends 0
            out.push_back(value);
        }
        // At least one character a step, so an empty separator still ends.
        rest.erase(0, std::max<std::size_t>(1, pos + sep.size()));
    }
}

void COskCommDBInternal::CvtString2List(const std::string& text, std::list<std::string>& out,
                                        const std::string& sep) {
    out.clear();
    ZEMUtility::Instance()->CvtString2List(text, out, sep);
}

int COskCommDBInternal::CvtIntToString(std::list<unsigned int> values, std::string& out, char sep) {
    out.clear();
    char text[21];
    for (const unsigned int value : values) {
        // Every number writes at least one digit, so out is empty only before the first one.
        if (!out.empty()) {
            out += sep;
        }
        // Ids are written as the signed numbers the int columns hold.
        out += _itoa(static_cast<int>(value), text, 10);
    }
    return 0;
}

int COskCommDBInternal::CvtStrListToString(std::list<std::string>::const_iterator first,
                                           std::list<std::string>::const_iterator end,
                                           std::string& out, char sep) {
    std::ostringstream text;
    for (auto it = first; it != end; ++it) {
        // Comparing iterators, not the text so far, keeps the separator after an empty first
        // string: "" and "a" give ",a".
        if (it != first) {
            text << sep;
        }
        text << *it;
    }
    out = text.str();
    return 0;
}

int COskCommDBInternal::HexCharToIntValue(char c) {
    // The temporary frame lives until the whole expression ends, so it spans the utility call.
    return CommDBFrame(*this).Ready() ? ZEMUtility::HexCharToIntValue(c) : -1;
}

bool COskCommDBInternal::IsPrintable(const std::string& text) {
    // False can also mean that the frame was not ready.
    return CommDBFrame(*this).Ready() && ZEMUtility::IsPrintable(text);
}

int COskCommDBInternal::ConvertHexStringToString(const std::string& hex, std::string& out) {
    // Without a ready frame the result is -1 and out stays untouched.
    return CommDBFrame(*this).Ready() ? ZEMUtility::ConvertHexStringToString(hex, out) : -1;
}

int COskCommDBInternal::ConvertStringToHexString(const std::string& text, std::string& hex) {
    return CommDBFrame(*this).Ready() ? ZEMUtility::ConvertStringToHexString(text, hex) : -1;
}

// The length is kept, so the octets hold spaces afterwards and do not read as empty.
void COskCommDBInternal::ResetAsnOcts(AsnOcts& octets) {
    const std::size_t length = octets.Len();
    if (length > 0) {
        // Same length, so the string overwrites its own buffer in place.
        octets.Set(std::string(length, ' ').c_str(), length);
    }
}
