// Build probes of the forwarder check: compiled by ctest, this file must build
// as it stands and must fail to build with any COMMDB_PROBE_DRIFT_* defined.
#include <string>

#include "tmapi/facade_forward.h"

// Declared only: the probe is compiled, never linked. Outside an anonymous
// namespace, so that taking their addresses needs no definition.
namespace commdb_probe {

struct ToyFacade {
    int Get(unsigned int id, std::string& out);
    std::string Name() const;
    static bool Names(std::string& a);
};

struct ToyEngine {
#ifdef COMMDB_PROBE_DRIFT_PARAMETER
    int Get(int id, std::string& out);
#else
    int Get(unsigned int id, std::string& out);
#endif
    int Get(unsigned int id, std::string& out, int more);  // an overload the facade lacks
#ifdef COMMDB_PROBE_DRIFT_CONST
    std::string Name();
#else
    std::string Name() const;
#endif
#ifdef COMMDB_PROBE_DRIFT_RESULT
    static int Names(std::string& a);
#else
    static bool Names(std::string& a);
#endif
};

}  // namespace commdb_probe

namespace {

using commdb::facade::SameMember;
using commdb::facade::SameStatic;
using commdb_probe::ToyEngine;
using commdb_probe::ToyFacade;

[[maybe_unused]] constexpr auto kGet =
    SameMember<int(unsigned int, std::string&), ToyFacade, ToyEngine>(&ToyFacade::Get,
                                                                      &ToyEngine::Get);
[[maybe_unused]] constexpr auto kName =
    SameMember<std::string() const, ToyFacade, ToyEngine>(&ToyFacade::Name, &ToyEngine::Name);
[[maybe_unused]] constexpr auto kNames =
    SameStatic<bool(std::string&)>(&ToyFacade::Names, &ToyEngine::Names);

// The real pair, through the macro the forwarders use.
[[maybe_unused]] const auto kDevName = COMMDB_MEMBER(GetDevName, int(unsigned int, std::string&));

}  // namespace
