// Stored secrets: the key file's checks, the cipher's refusals, and the
// engine-id encoding.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "log/log_capture.h"
#include "settings/scoped_config.h"
#include "snmp/snmp_string.h"
#include "zem/key_file.h"
#include "zem/zem_utility.h"

namespace {

using commdb_test::ScopedConfig;
using commdb_test::TempDir;

// Its quotes and blanks are not base64 characters, so it can serve as an invalid stored text, and
// finding it in a log or a stored value means a leak.
const std::string kMarker = "mk'1 \"secret\" with blanks";

nlohmann::json WithKeyFile(const std::string& path) {
    return {{"norv", {{"zem", {{"secret", {{"keyFile", path}}}}}}}};
}

// Gives each test a directory for key files. Sealed encrypts under whatever key the settings name
// at that moment, so a configuration from GoodKey must be alive when it is called.
class Secrets : public ::testing::Test {
  protected:
    // A configuration naming a fresh good key.
    std::unique_ptr<ScopedConfig> GoodKey(const std::string& name = "key") {
        // The key file is written before the settings that name it are loaded. Reusing a name
        // overwrites that file with a new random key.
        return std::make_unique<ScopedConfig>(
            WithKeyFile(commdb_test::WriteKeyFile(dir_.File(name))));
    }
    std::string Sealed(const std::string& clear) {
        std::string stored;
        EXPECT_EQ(ZEMUtility::EncryptPasswdEx(clear, stored), 0);
        return stored;
    }

    TempDir dir_;
};

TEST_F(Secrets, RoundTripWithFreshNonces) {
    const auto config = GoodKey();
    // The length is given because the literal holds a zero byte, where a plain conversion would
    // stop after "a".
    const std::string binary("a\0b\xff", 4);
    for (const std::string& clear : {kMarker, std::string(), binary, std::string(300, 'z')}) {
        const std::string stored = Sealed(clear);
        EXPECT_EQ(stored.find(kMarker), std::string::npos);
        std::string out = "previous";
        ASSERT_EQ(ZEMUtility::DecryptPasswdEx(stored, out), 0);
        EXPECT_EQ(out, clear);
        bool converted = false;
        EXPECT_EQ(ZEMUtility::CvtDyncToStaticPwd(stored, &converted), clear);
        EXPECT_TRUE(converted);
    }
    // The same text sealed twice must differ, which shows that the nonce is not fixed.
    EXPECT_NE(Sealed(kMarker), Sealed(kMarker));
    std::string out = "previous";
    EXPECT_EQ(ZEMUtility::DecryptPasswdEx("", out), 0);
    EXPECT_EQ(out, "");
}

TEST_F(Secrets, StoredTextsThatAreNoBoxOfTheKey) {
    const auto config = GoodKey();
    const std::string stored = Sealed(kMarker);
    std::string tampered = stored;
    // Picks a letter that differs from the present one. Character 10 belongs to the third base64
    // group, bytes 6 to 8, so the change falls in the nonce and must still be detected.
    tampered[10] = tampered[10] == 'A' ? 'B' : 'A';
    std::string other_key_box;
    {
        // The inner block ends before the checks, because the "other key" case needs the first key
        // in force again.
        const auto other = GoodKey("other");
        other_key_box = Sealed(kMarker);
    }
    // The sealed marker is 65 bytes, 88 characters. Cutting 4 leaves 63 bytes, which decode but
    // fail the tag; 40 characters give 30 bytes, below the minimum of 40. Both long runs are valid
    // base64, so they too get as far as the tag check.
    const struct {
        const char* what;
        std::string stored;
    } cases[] = {
        {"clear text", kMarker},
        {"truncated", stored.substr(0, stored.size() - 4)},
        {"cut below nonce and tag", stored.substr(0, 40)},
        {"tampered", tampered},
        {"other key", other_key_box},
        {"trailing garbage", stored + "!!"},
        {"100 000 characters", std::string(100000, 'Q')},
        {"100 000 base64 characters", std::string(100000, 'A')},
    };
    commdb_log::LogCapture capture;
    for (const auto& c : cases) {
        std::string out = "previous";
        EXPECT_EQ(ZEMUtility::DecryptPasswdEx(c.stored, out), -1) << c.what;
        EXPECT_EQ(out, "") << c.what;
        // Starts as true, so the check below proves that the call itself set it to false.
        bool converted = true;
        EXPECT_EQ(ZEMUtility::CvtDyncToStaticPwd(c.stored, &converted), "") << c.what;
        EXPECT_FALSE(converted) << c.what;
    }
    EXPECT_FALSE(capture.Contains(kMarker));
}

// Each refused key file must make both directions fail, empty the output and leave a single log
// line with the reason.
TEST_F(Secrets, KeyFilesRefused) {
    struct Case {
        const char* what;
        std::string path;    // "" writes no setting
        const char* reason;  // in the one logged line
    };
    const std::string world = commdb_test::WriteKeyFile(dir_.File("world"), 32, 0644);
    const std::string group = commdb_test::WriteKeyFile(dir_.File("group"), 32, 0640);
    // The wrong sizes are refused in different places: LoadKey reports 31 and 0 bytes, while the
    // 33-byte file already exceeds the reader's limit, hence the different reasons expected.
    const std::string short_key = commdb_test::WriteKeyFile(dir_.File("short"), 31);
    const std::string long_key = commdb_test::WriteKeyFile(dir_.File("long"), 33);
    const std::string empty = commdb_test::WriteKeyFile(dir_.File("empty"), 0);
    const Case cases[] = {
        {"no setting", "", "no key file configured"},
        {"missing", dir_.File("absent"), "No such file"},
        {"world-readable", world, "permission bits"},
        {"group-readable", group, "permission bits"},
        {"directory", dir_.path(), "not a regular file"},
        {"31 bytes", short_key, "holds 31 bytes"},
        {"33 bytes", long_key, "longer than 32 bytes"},
        {"empty", empty, "holds 0 bytes"},
    };
    for (const Case& c : cases) {
        // Both objects are made anew for each case, so the lines counted belong to one settings
        // load.
        commdb_log::LogCapture capture;
        ScopedConfig config(c.path.empty() ? nlohmann::json::object() : WithKeyFile(c.path));
        std::string stored = "untouched";
        // This call loads the key and logs the refusal; the decryption below meets the stored
        // failure and logs nothing more.
        EXPECT_EQ(ZEMUtility::EncryptPasswdEx(kMarker, stored), -1) << c.what;
        EXPECT_EQ(stored, "") << c.what;
        std::string out = "previous";
        // Valid base64 of three bytes, but the missing key returns -1 before any decoding.
        EXPECT_EQ(ZEMUtility::DecryptPasswdEx("AAAA", out), -1) << c.what;
        EXPECT_EQ(out, "") << c.what;
        // Read once per settings load: one line, however many calls.
        int lines = 0;
        for (const std::string& line : capture.Lines()) {
            lines += line.find(c.reason) != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(lines, 1) << c.what;
        EXPECT_FALSE(capture.Contains(kMarker)) << c.what;
    }
}

TEST_F(Secrets, KeyFollowsTheSettings) {
    std::string stored;
    {
        const auto config = GoodKey("first");
        stored = Sealed(kMarker);
    }
    const auto config = GoodKey("second");
    std::string out;
    // A key kept from the earlier settings would open the box, so failing here proves that the
    // change was noticed.
    EXPECT_EQ(ZEMUtility::DecryptPasswdEx(stored, out), -1);
    // Back to the first key's file: a reload reads it again.
    ScopedConfig first(WithKeyFile(dir_.File("first")));
    // The file is named again without GoodKey, which would have replaced its content with a new
    // key and made the box unreadable.
    EXPECT_EQ(ZEMUtility::DecryptPasswdEx(stored, out), 0);
    EXPECT_EQ(out, kMarker);
}

TEST(EngineIdEncoding, MatchesTheSnmpDecoding) {
    // The explicit length of 10 keeps the two zero bytes; the quotes and the blank check that no
    // character is treated specially.
    const std::string id("\x80\x00\x1f\x88\x04'q\"\x00 ", 10);
    std::string encoded;
    EXPECT_EQ(ZEMUtility::EncodeString(id, encoded), 0);
    EXPECT_EQ(encoded.find_first_not_of("ABCDEFGHIJKLMNOP"), std::string::npos);
    char hex[765];
    const int length = decodeString(reinterpret_cast<const unsigned char*>(encoded.data()),
                                    encoded.size(), hex, sizeof hex);
    // Ten bytes make twenty hex digits, which the next step turns back into the original bytes.
    ASSERT_EQ(length, 20);
    std::string bytes;
    ASSERT_EQ(ZEMUtility::ConvertHexStringToString(std::string(hex, 20), bytes), 0);
    EXPECT_EQ(bytes, id);
}

}  // namespace
