/*
 * Converts between device ids, resource DNs and FDNs by checking and cutting text, with no lookup
 * of whether a device exists. An FDN is first stripped of the local name by SplitFDN, and the rest
 * then has to pass ParseResDN; the opposite direction puts the name in front. Results are built in
 * locals and reach the caller's variable only on success. The shared state is the availability
 * flag and a local name cached per thread.
 */
#include "resid/product_resource_id_convert.h"

#include <atomic>
#include <charconv>
#include <cstdint>
#include <limits>

#include "settings/norv_setting.h"

namespace NORVsac {

namespace {

constexpr char kSeparator[] = ",";
constexpr char kDevicePrefix[] = "NE=";
constexpr char kFdnJoint = '/';
constexpr const char* kLocalNMKey = "/norv/commdb/localnm";
constexpr const char* kDefaultLocalNM = "NM1";

std::atomic<bool> g_available{true};

// The device id of a resource DN, or false when the DN is not of a documented form.
bool ParseResDN(const std::string& dn, unsigned int& dev_id) {
    // sizeof counts the NUL, so this is 3 for "NE=".
    constexpr size_t kPrefixLength = sizeof kDevicePrefix - 1;
    // compare clamps the length to the text, so a DN shorter than the prefix is a mismatch and
    // does not throw.
    if (dn.compare(0, kPrefixLength, kDevicePrefix) != 0) {
        return false;
    }
    const size_t digits_begin = kPrefixLength;
    // The first separator ends the id; later ones belong to the rest, as in
    // "NE=12,shelf=1,slot=3".
    size_t digits_end = dn.find(kSeparator, digits_begin);
    if (digits_end == std::string::npos) {
        digits_end = dn.size();
    } else if (digits_end + 1 == dn.size()) {
        return false;  // a separator with nothing after it
    }
    const size_t length = digits_end - digits_begin;
    if (length == 0 || (length > 1 && dn[digits_begin] == '0')) {
        return false;  // one spelling per id: no leading zeros
    }
    const char* first = dn.data() + digits_begin;
    const char* last = dn.data() + digits_end;
    // The wider type lets 4294967296 parse and then fail the range check, while longer numbers
    // fail in from_chars. Being unsigned, it also makes from_chars refuse "-1".
    unsigned long long value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || value > std::numeric_limits<unsigned int>::max()) {
        return false;
    }
    dev_id = static_cast<unsigned int>(value);
    return true;
}

std::string DeviceDN(unsigned int dev_id) {
    return kDevicePrefix + std::to_string(dev_id);
}

// The resource DN of an FDN of this management node, or false.
bool SplitFDN(const std::string& local_nm, const std::string& fdn, std::string& res_dn) {
    const size_t prefix_length = local_nm.size() + 1;
    // The size test comes first: it guarantees that the joint character exists and that something
    // follows it. With "NM1", the text "NM1/" has size 4, equal to the prefix, and is refused.
    if (fdn.size() <= prefix_length || fdn.compare(0, local_nm.size(), local_nm) != 0 ||
        fdn[local_nm.size()] != kFdnJoint) {
        return false;
    }
    // The remainder is not checked here; callers pass it to ParseResDN.
    res_dn.assign(fdn, prefix_length, std::string::npos);
    return true;
}

// Readers convert FDNs on every row: a settings lookup each time would cost
// more than the row itself, so each thread keeps the name until a reload.
const std::string& LocalNM() {
    struct Cached {
        // A start value meant to match no real generation, so a thread's first call reads the
        // setting.
        std::uint64_t generation = std::numeric_limits<std::uint64_t>::max();
        std::string name;
    };
    thread_local Cached cached;
    // Read before the setting: if a reload falls in between, the name is stored under the older
    // generation and the next call looks it up again.
    const std::uint64_t generation = NORVSetting::Setting::Generation();
    if (cached.generation != generation) {
        std::string name;
        if (NORVSetting::Setting::instance()->getParamValue(kLocalNMKey, name) != 0 ||
            name.empty()) {
            name = kDefaultLocalNM;
        }
        cached.name = std::move(name);
        cached.generation = generation;
    }
    // The reference is to this thread's copy, whose text may change at a later call in the same
    // thread.
    return cached.name;
}

}  // namespace

ProductResourceIDConvert* ProductResourceIDConvert::instance() {
    static ProductResourceIDConvert converter;
    // The flag only hides the converter; the object stays, so pointers obtained earlier remain
    // valid.
    return g_available.load(std::memory_order_acquire) ? &converter : nullptr;
}

void ProductResourceIDConvert::SetAvailableForTest(bool available) {
    g_available.store(available, std::memory_order_release);
}

std::string ProductResourceIDConvert::GetNEDNSeparator() {
    return kSeparator;
}

std::string ProductResourceIDConvert::GetLocalNM() {
    return LocalNM();
}

int ProductResourceIDConvert::AdpResDN2FDN(const std::string& resDN, std::string& fdn) {
    unsigned int dev_id = 0;
    // Parsed only to validate the DN; the id is not used.
    if (!ParseResDN(resDN, dev_id)) {
        return kConvertMalformed;
    }
    fdn = LocalNM() + kFdnJoint + resDN;
    return kConvertOk;
}

int ProductResourceIDConvert::AdpDevID2FDN(unsigned int devID, std::string& fdn) {
    fdn = LocalNM() + kFdnJoint + DeviceDN(devID);
    return kConvertOk;
}

int ProductResourceIDConvert::AdpFDN2DevID(const std::string& fdn, unsigned int& devID) {
    std::string res_dn;
    if (!SplitFDN(LocalNM(), fdn, res_dn)) {
        return kConvertMalformed;
    }
    return AdpResDN2DevID(res_dn, devID);
}

int ProductResourceIDConvert::AdpFDN2ResDN(const std::string& fdn, std::string& resDN) {
    // Locals keep resDN untouched when the split succeeds but the remainder is malformed, as with
    // "NM1/NE=x".
    std::string res_dn;
    unsigned int dev_id = 0;
    if (!SplitFDN(LocalNM(), fdn, res_dn) || !ParseResDN(res_dn, dev_id)) {
        return kConvertMalformed;
    }
    resDN = std::move(res_dn);
    return kConvertOk;
}

int ProductResourceIDConvert::AdpResDN2DevID(const std::string& resDN, unsigned int& devID) {
    unsigned int dev_id = 0;
    if (!ParseResDN(resDN, dev_id)) {
        return kConvertMalformed;
    }
    devID = dev_id;
    return kConvertOk;
}

int ProductResourceIDConvert::AdpDevID2ResDN(const unsigned int& devID, std::string& resDN) {
    resDN = DeviceDN(devID);
    return kConvertOk;
}

}  // namespace NORVsac
