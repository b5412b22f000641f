// Conversions between the identifier forms of a managed object.
//
// Forms:
//   NE DN separator  ","
//   device DN        "NE=<id>", <id> the device id in decimal: digits only, no
//                    sign, no leading zero (except "0" itself), at most 4294967295
//   resource DN      a device DN, or a device DN, the separator and a non-empty
//                    rest naming a resource inside that device ("NE=7,shelf=1")
//   FDN              <local NM> "/" <resource DN>, the local NM name being the
//                    setting "/norv/commdb/localnm" ("NM1" when unset)
// The device id of a resource DN is that of the device holding the resource.
//
// Every conversion returns 0 on success and 1 for malformed input, in which case
// the output is left untouched. All members are safe from any thread.
#ifndef COMMDB_RESID_PRODUCT_RESOURCE_ID_CONVERT_H
#define COMMDB_RESID_PRODUCT_RESOURCE_ID_CONVERT_H

#include <string>

namespace NORVsac {

enum : int { kConvertOk = 0, kConvertMalformed = 1 };

class ProductResourceIDConvert {
  public:
    // The process-wide converter, or NULL while made unavailable for a test.
    static ProductResourceIDConvert* instance();
    static void SetAvailableForTest(bool available);

    int AdpResDN2FDN(const std::string& resDN, std::string& fdn);
    int AdpDevID2FDN(unsigned int devID, std::string& fdn);
    int AdpFDN2DevID(const std::string& fdn, unsigned int& devID);
    int AdpFDN2ResDN(const std::string& fdn, std::string& resDN);
    int AdpResDN2DevID(const std::string& resDN, unsigned int& devID);
    int AdpDevID2ResDN(const unsigned int& devID, std::string& resDN);
    std::string GetNEDNSeparator();
    std::string GetLocalNM();

    ProductResourceIDConvert(const ProductResourceIDConvert&) = delete;
    ProductResourceIDConvert& operator=(const ProductResourceIDConvert&) = delete;

  private:
    ProductResourceIDConvert() = default;
};

}  // namespace NORVsac

#endif  // COMMDB_RESID_PRODUCT_RESOURCE_ID_CONVERT_H
