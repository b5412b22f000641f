// Records of the resource model.
#pragma once

#include <list>
#include <map>
#include <string>

// ---- resource records and lookups ----

// ---- subtree checks, resource groups, bulk records, maintainers, resources by device ----
