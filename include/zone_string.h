// What the zone-string and device-zone members of the facade and the engine
// name: the zone value, the ASN.1 zone record and the CORBA string type that
// carries a zone string. The last two are declared only; their definitions
// come with the ASN.1 record library and the CORBA layer.
#pragma once

#include "norv_time.h"
#include "zone_info.h"

namespace SNACC {
class AsnEmsIfZoneInfo;
}  // namespace SNACC
using SNACC::AsnEmsIfZoneInfo;

namespace TAO {
template <class CharT>
class String_Manager_T;
}  // namespace TAO
