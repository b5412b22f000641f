// A maintenance contact, one tbl_maintenanceinfo row. Shared by the device
// catalogue and the resource model; held by value in their records.
#pragma once

#include <string>

struct SMaintainInfo {
    int iID = 0;
    std::string strName;
    std::string strDept;
    std::string strPhoneNo;
    std::string strEmail;
    std::string strReserved;  // never written by the library
};
