/*
 * Text helpers that escape values for SQL, overwrite strings before emptying them, convert bytes
 * to hex digits and back, split text into a list and read a process id from the settings. The hex
 * conversions build their result in a local string and move it to the output as the last step, so
 * a rejected input leaves the caller's string as it was. The list splitter works the other way
 * round and empties its output first.
 */
#include "zem/zem_utility.h"

#include <string.h>

#include "settings/norv_setting.h"

namespace {

void Wipe(std::string& s) {
    // explicit_bzero is not optimised away even though the bytes are not read again.
    explicit_bzero(s.data(), s.size());
    // This has to come last: clear() sets the size to 0, and overwriting after it would touch no
    // bytes.
    s.clear();
}

}  // namespace

std::string ZEMUtility::FiltSql(const std::string& value, EEscType type) {
    std::string out;
    out.reserve(value.size() + value.size() / 8 + 2);
    for (const char c : value) {
        // Quotes are doubled in both modes, so this test comes before the mode is looked at. The
        // enclosing quotes are the caller's job.
        if (c == '\'') {
            out += "''";
            continue;
        }
        // In a LIKE pattern a bracketed wildcard stands for itself: a_b becomes a[_]b. A closing
        // bracket passes unchanged, so [x] becomes [[]x].
        if (type == ESC_LIKE && (c == '%' || c == '_' || c == '[')) {
            out += '[';
            out += c;
            out += ']';
            continue;
        }
        out += c;
    }
    return out;
}

std::string ZEMUtility::getEscapeString() {
    return std::string();
}

void ZEMUtility::ResetString(std::string& a) {
    Wipe(a);
}

void ZEMUtility::ResetString(std::string& a, std::string& b) {
    Wipe(a);
    Wipe(b);
}

void ZEMUtility::ResetString(std::string& a, std::string& b, std::string& c, std::string& d) {
    Wipe(a);
    Wipe(b);
    Wipe(c);
    Wipe(d);
}

int ZEMUtility::HexCharToIntValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool ZEMUtility::IsPrintable(const std::string& text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7e) {
            return false;
        }
    }
    return true;
}

int ZEMUtility::ConvertHexStringToString(const std::string& hex, std::string& out) {
    // The even length also keeps hex[i + 1] below in range.
    if (hex.size() % 2 != 0) {
        return -1;
    }
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexCharToIntValue(hex[i]);
        const int low = HexCharToIntValue(hex[i + 1]);
        if (high < 0 || low < 0) {
            return -1;
        }
        // For "4A" this is 4 * 16 + 10 = 74, the letter J.
        bytes += static_cast<char>(high * 16 + low);
    }
    out = std::move(bytes);
    return 0;
}

int ZEMUtility::ConvertStringToHexString(const std::string& text, std::string& hex) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string result;
    result.reserve(text.size() * 2);
    for (const char c : text) {
        // Where char is signed, a byte such as 0xff would be negative and index before the start
        // of kDigits.
        const auto byte = static_cast<unsigned char>(c);
        result += kDigits[byte >> 4];
        result += kDigits[byte & 0x0f];
    }
    hex = std::move(result);
    return 0;
}

ZEMUtility* ZEMUtility::Instance() {
    static ZEMUtility utility;
    return &utility;
}

int ZEMUtility::CvtString2List(const std::string& text, std::list<std::string>& out,
                               const std::string& sep) {
    out.clear();
    // With an empty separator begin would never advance and the loop below would not end, so the
    // text is taken whole.
    if (sep.empty()) {
        if (!text.empty()) {
            out.push_back(text);
        }
        return static_cast<int>(out.size());
    }
    size_t begin = 0;
    // "a,b,,c" gives a from 0 to 1 and b from 2 to 3, skips the empty piece at 4, gives c from 5
    // to 6, and stops with begin at 7, past the size of 6.
    while (begin <= text.size()) {
        size_t end = text.find(sep, begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > begin) {
            out.push_back(text.substr(begin, end - begin));
        }
        begin = end + sep.size();
    }
    return static_cast<int>(out.size());
}

int ZEMUtility::getProcID(ESvcType type) {
    // This is the result if the settings call leaves the variable unwritten. The key ends in the
    // enumerator's number, so renumbering ESvcType changes which setting is read.
    int proc_id = 0;
    NORVSetting::Setting::instance()->getParamValue(
        "/norv/zem/svcprocid/" + std::to_string(static_cast<int>(type)), proc_id);
    return proc_id;
}
