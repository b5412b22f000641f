// Decrypting from many threads while the settings are loaded again and again:
// every thread sees a whole key, old or new, never a torn one.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "settings/scoped_config.h"
#include "zem/key_file.h"
#include "zem/zem_utility.h"

namespace {

TEST(SecretsThreads, DecryptWhileTheSettingsReload) {
    commdb_test::TempDir dir;
    const nlohmann::json config = {
        {"norv",
         {{"zem", {{"secret", {{"keyFile", commdb_test::WriteKeyFile(dir.File("key"))}}}}}}}};
    commdb_test::ScopedConfig scoped(config);
    std::string stored;
    ASSERT_EQ(ZEMUtility::EncryptPasswdEx("threaded secret", stored), 0);

    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::atomic<long> opened{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            std::string clear;
            while (!stop.load()) {
                if (ZEMUtility::DecryptPasswdEx(stored, clear) != 0 || clear != "threaded secret") {
                    ++failures;
                }
                ++opened;
            }
        });
    }
    // Each load rereads the same key file.
    int reloads = 0;
    while (opened.load() < 20000 || reloads < 100) {
        NORVSetting::Setting::Reload();
        ++reloads;
    }
    stop = true;
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
