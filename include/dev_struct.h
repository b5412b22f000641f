// Records of the device catalogue.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "topo_struct.h"

// ---- device property records ----

// ---- device searches, device-type catalogue, sysObjectID lookups ----

// ---- SNMP parameters and IP interface tables ----
