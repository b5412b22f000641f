// Stored secrets: libsodium secretbox under a key from an owner-only file.
#include <sodium.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "log/debug_kit.h"
#include "settings/norv_setting.h"
#include "snmp/snmp_string.h"
#include "sysconfig/owner_only_file.h"
#include "zem/zem_utility.h"

namespace {

constexpr const char* kKeyFileSetting = "/norv/zem/secret/keyFile";
constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;

exam::CDebugKit& Log() {
    static exam::CDebugKit kit("ZEMUtility", "zem", "");
    return kit;
}

// The key of one settings load; key is null when it could not be had.
struct LoadedKey {
    explicit LoadedKey(std::uint64_t gen) : generation(gen) {}
    ~LoadedKey() {
        // sodium_free overwrites the memory before releasing it. This runs when the last holder
        // lets go, so a call still decrypting keeps its key alive across a reload.
        if (key != nullptr) {
            sodium_free(key);
        }
    }
    LoadedKey(const LoadedKey&) = delete;
    LoadedKey& operator=(const LoadedKey&) = delete;

    std::uint64_t generation;
    unsigned char* key = nullptr;  // crypto_secretbox_KEYBYTES in locked memory
};

// Never returns null: each failure gives an object whose key is null. CurrentKey stores that too,
// so a failure is logged once and not retried until the settings generation changes.
std::shared_ptr<const LoadedKey> LoadKey(std::uint64_t generation) {
    auto loaded = std::make_shared<LoadedKey>(generation);
    // A repeated call returns 1, not an error, so just negative values mean failure.
    if (sodium_init() < 0) {
        Log().Error("stored secrets unavailable: libsodium did not initialise", "");
        return loaded;
    }
    std::string path;
    if (NORVSetting::Setting::instance()->getParamValue(kKeyFileSetting, path) != 0 ||
        path.empty()) {
        Log().Error(
            std::string("stored secrets unavailable: no key file configured at ") + kKeyFileSetting,
            "");
        return loaded;
    }
    std::string content;
    std::string why;
    // The last argument caps the size, so a 33-byte file is refused here, while a 31-byte file
    // passes and is caught by the size check below.
    if (!NORVcommon::ReadOwnerOnlyFile(path, content, why, crypto_secretbox_KEYBYTES)) {
        Log().Error("secret key file " + path + " refused: " + why, "");
        return loaded;
    }
    if (content.size() != crypto_secretbox_KEYBYTES) {
        Log().Error("secret key file " + path + " refused: it holds " +
                        std::to_string(content.size()) + " bytes, a key is " +
                        std::to_string(crypto_secretbox_KEYBYTES),
                    "");
        ZEMUtility::ResetString(content);
        return loaded;
    }
    auto* key = static_cast<unsigned char*>(sodium_malloc(crypto_secretbox_KEYBYTES));
    if (key == nullptr) {
        Log().Error("stored secrets unavailable: no locked memory for the key", "");
        ZEMUtility::ResetString(content);
        return loaded;
    }
    // The key moves into locked memory and the ordinary string is wiped at once, as on the failure
    // paths above.
    std::copy(content.begin(), content.end(), key);
    ZEMUtility::ResetString(content);
    loaded->key = key;
    return loaded;
}

// The key of the current settings load (loaded at its first use).
std::shared_ptr<const LoadedKey> CurrentKey() {
    static std::mutex mutex;
    static std::shared_ptr<const LoadedKey> current;  // guarded by mutex
    // Read before the load, so a reload that happens during it leaves the older number on the key,
    // and the next call loads again.
    const std::uint64_t generation = NORVSetting::Setting::Generation();
    std::lock_guard<std::mutex> lock(mutex);
    // The load runs under the lock: threads arriving together after a reload wait for one of them
    // to read the file, then share its result.
    if (current == nullptr || current->generation != generation) {
        current = LoadKey(generation);
    }
    return current;
}

}  // namespace

// The two arguments must be different strings, since clear is wiped before stored is read. An
// empty stored text succeeds before the key is looked up, so it works without a key file.
int ZEMUtility::DecryptPasswdEx(const std::string& stored, std::string& clear) {
    ResetString(clear);
    if (stored.empty()) {
        return 0;
    }
    const std::shared_ptr<const LoadedKey> key = CurrentKey();
    if (key->key == nullptr) {
        return -1;
    }
    // Four characters give three bytes; the extra 3 covers a last incomplete group. For 88
    // characters the buffer is 69 bytes.
    std::vector<unsigned char> box(stored.size() / 4 * 3 + 3);
    std::size_t length = 0;
    // With no end pointer passed, decoding fails unless the whole text is consumed, which refuses
    // trailing characters. The length test (24 + 16 = 40 bytes) also keeps the two subtractions
    // below from wrapping around.
    if (sodium_base642bin(box.data(), box.size(), stored.data(), stored.size(), nullptr, &length,
                          nullptr, kBase64) != 0 ||
        length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        return -1;
    }
    const unsigned char* nonce = box.data();
    const unsigned char* sealed = box.data() + crypto_secretbox_NONCEBYTES;
    const std::size_t sealed_length = length - crypto_secretbox_NONCEBYTES;
    // Opened straight into clear: no other copy of the clear text is made.
    clear.resize(sealed_length - crypto_secretbox_MACBYTES);
    // The tag is checked before anything is decrypted, so a changed nonce, tag or cipher text, or
    // another key, ends here.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()), sealed,
                                   sealed_length, nonce, key->key) != 0) {
        ResetString(clear);
        return -1;
    }
    return 0;
}

std::string ZEMUtility::CvtDyncToStaticPwd(const std::string& stored, bool* converted) {
    std::string clear;
    const bool ok = DecryptPasswdEx(stored, clear) == 0;
    if (converted != nullptr) {
        *converted = ok;
    }
    return clear;
}

// As in DecryptPasswdEx, the arguments must be different strings: stored is emptied before clear
// is read.
int ZEMUtility::EncryptPasswdEx(const std::string& clear, std::string& stored) {
    stored.clear();
    const std::shared_ptr<const LoadedKey> key = CurrentKey();
    if (key->key == nullptr) {
        return -1;
    }
    // Laid out as nonce, tag, cipher text, the order DecryptPasswdEx takes apart. A 25-character
    // secret makes 24 + 16 + 25 = 65 bytes.
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                   clear.size());
    // A nonce must not repeat under one key, or the secrecy of both texts is lost; drawing it at
    // random also makes equal secrets give different stored texts.
    randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(clear.data()), clear.size(),
                          box.data(), key->key);
    // The length counts a terminating zero: 65 bytes need 88 characters, so 89 are reserved and
    // the last is cut off below.
    stored.resize(sodium_base64_encoded_len(box.size(), kBase64));
    sodium_bin2base64(stored.data(), stored.size(), box.data(), box.size(), kBase64);
    stored.resize(stored.size() - 1);  // the terminating zero
    return 0;
}

int ZEMUtility::EncodeString(const std::string& text, std::string& encoded) {
    std::string hex;
    ConvertStringToHexString(text, hex);
    // The hex digits are encoded, not the raw bytes, so decodeString gives back hex text that
    // still has to go through ConvertHexStringToString.
    encoded = encodeString(reinterpret_cast<const unsigned char*>(hex.data()), hex.size());
    return 0;
}
