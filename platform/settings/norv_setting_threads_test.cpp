/*
 * Runs four reader threads against 200 reloads of an unchanged configuration. Since the content
 * stays the same, any lookup that fails or gives another value counts as a failure.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "settings/norv_setting.h"
#include "settings/scoped_config.h"

namespace {

// Lookups racing with Reload always see a whole document, old or new.
TEST(SettingThreadsTest, LookupsDuringReload) {
    commdb_test::ScopedConfig config(
        nlohmann::json{{"norv", {{"name", "topodb"}, {"pool", {{"size", 8}}}}}});
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        readers.emplace_back([&] {
            NORVSetting::Setting* setting = NORVSetting::Setting::instance();
            // Each lookup takes its own snapshot, so one pass may span several reloads.
            while (!done.load()) {
                std::string name;
                int size = 0;
                const auto pool = setting->Find("/norv/pool");
                // The test of pool must stand before its use, as an empty optional may not be
                // dereferenced.
                if (setting->getParamValue("/norv/name", name) != 0 || name != "topodb" ||
                    setting->getParamValue("/norv/pool/size", size) != 0 || size != 8 || !pool ||
                    pool->at("size") != 8) {
                    failures.fetch_add(1);
                }
            }
        });
    }
    for (int i = 0; i < 200; ++i) {
        NORVSetting::Setting::Reload();
    }
    // Has to precede the joins, or the readers would loop forever.
    done.store(true);
    for (auto& t : readers) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
