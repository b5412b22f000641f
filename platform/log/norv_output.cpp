/*
 * Sends a line of text to the shared log hub, as an error when it holds "error" or "fail" in any
 * letter case and as info otherwise.
 */
#include "log/norv_output.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "log_hub.h"

namespace {

bool Holds(std::string_view text, std::string_view word) {
    return std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
               // Only the text side is lowered, so word has to be given in lower case.
               return std::tolower(static_cast<unsigned char>(a)) == b;
           }) != text.end();
}

}  // namespace

void NorvOutputString(const char* text, int /*a*/, int /*b*/) {
    if (text == nullptr) {
        return;
    }
    static const auto logger = commdb_log::LogHub::Get().MakeLogger("NorvOutput");
    const std::string_view line(text);
    const bool failure = Holds(line, "error") || Holds(line, "fail");
    logger->log(failure ? spdlog::level::err : spdlog::level::info, spdlog::string_view_t(text));
}
