// The zone-string reader behind MakeString2Zone, for engine members that
// have passed the not-initialised guard already.
#pragma once

#include <string_view>

#include "log/debug_kit.h"
#include "zone_info.h"

namespace commdb {

// The zone text describes, as MakeString2Zone reads it; failures are logged
// through kit.
CZoneInfo ReadZoneString(exam::CDebugKit& kit, std::string_view text);

}  // namespace commdb
