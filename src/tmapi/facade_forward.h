// The compile-time link between a facade forwarder and its engine member;
// see the note at the top of osk_commdb_engine.cpp.
#pragma once

#include "osk_commdb_engine.h"
#include "osk_commdb_internal.h"

namespace commdb::facade {

// The engine's member of type Sig, given the facade's member of that type.
// Both pointers are resolved against the exact type, overloads and const
// included: when either class has no such member the call does not compile.
template <class Sig, class Facade, class Engine>
constexpr Sig Engine::*SameMember(Sig Facade::*, Sig Engine::*engine) {
    return engine;
}

template <class Sig>
constexpr Sig* SameStatic(Sig*, Sig* engine) {
    return engine;
}

}  // namespace commdb::facade

#define COMMDB_MEMBER(name, ...)                                                   \
    commdb::facade::SameMember<__VA_ARGS__, COskCommDBEngine, COskCommDBInternal>( \
        &COskCommDBEngine::name, &COskCommDBInternal::name)
#define COMMDB_STATIC_MEMBER(name, ...) \
    commdb::facade::SameStatic<__VA_ARGS__>(&COskCommDBEngine::name, &COskCommDBInternal::name)
