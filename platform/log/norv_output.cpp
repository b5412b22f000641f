#include "log/norv_output.h"

#include "log_hub.h"

void NorvOutputString(const char* text, int /*a*/, int /*b*/) {
    if (text == nullptr) {
        return;
    }
    static const auto logger = commdb_log::LogHub::Get().MakeLogger("NorvOutput");
    logger->info(spdlog::string_view_t(text));
}
