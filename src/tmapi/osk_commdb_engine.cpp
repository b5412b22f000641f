// The facade: lifecycle of its own object, and forwarders that hand every
// query to the engine singleton.
//
// Adding a forwarder: its body is one call,
//     return Forward(COMMDB_MEMBER(Name, Result(ParamTypes...) [const]), args...);
// (COMMDB_STATIC_MEMBER and ForwardStatic for a static member). The signature
// written there must be the exact type of the facade's member and of the
// engine's member of that name, so an overload or parameter changed on one
// side only stops the build here. facade_members_test fails when a public
// engine member has no forwarder written this way (or is not on its list of
// engine-only members).
#include "osk_commdb_engine.h"

#include <ace/Guard_T.h>

#include <new>
#include <type_traits>
#include <utility>

#include "corba/string_manager.h"
#include "log/norv_output.h"
#include "osk_commdb_internal.h"
#include "tmapi/facade_forward.h"

// Serialises making and tearing down the facade object: Instance takes it before constructing,
// Destroy before destructing. Calls that find the facade already made do not touch it, because
// Instance first reads _instance without the lock.
ACE_Recursive_Thread_Mutex COskCommDBEngine::m_dbMutex;
// Belongs to the class, not to the facade object, so it holds "CommDB" before any facade exists
// and keeps the last assigned name after Destroy. The constructor below assigns it.
CPublishedText COskCommDBEngine::m_strModule("CommDB");
// Null means that no facade is constructed in the static storage: the state before the first
// Instance and again after Destroy. The initialiser is a constant expression, so null is in place
// before any dynamic initialisation runs. Writers store with release order and hold m_dbMutex;
// readers load with acquire order.
std::atomic<COskCommDBEngine*> COskCommDBEngine::_instance{nullptr};

namespace {

// Every forwarder goes through Instance, so a call made while the database is
// down repeats the initialisation first.
COskCommDBInternal* Engine() {
    // May give null or throw when no engine can be made. ForwardPure handles both; ForwardStatic
    // ignores a null and handles the throw. New code should go through one of those helpers and
    // not use this pointer unchecked.
    return commdb::FacadeEngine();
}

// What a member gives when no engine could be made or an allocation failed
// on the way: DBRC_NO_MEMORY, false, an empty text, nothing.
template <class R>
R OutOfMemory() {
    // The test is for exactly int, so the error code goes to int members only. With R = bool the
    // result is false, with R = long it is 0, with R = std::string it is empty, and a class such
    // as CZoneInfo comes back default-constructed. The branches must be constexpr: for a void
    // member neither return statement may be compiled.
    if constexpr (std::is_same_v<R, int>) {
        return DBRC_NO_MEMORY;
    } else if constexpr (!std::is_void_v<R>) {
        // Value-initialisation, so built-in types are zeroed and not left indeterminate. A new
        // return type must have a default constructor, or the forwarder using it will not compile.
        return R();
    }
}

// Calls the engine's member with the facade's arguments (by-value parameters
// are copied on the way). Nothing is thrown through the facade, and a missing
// engine is never used. For a member that touches no database: the start
// attempt on the way bounds its own waits, and nothing after it waits.
template <class Member, class... Args>
auto ForwardPure(Member member, Args&... args) {
    using R = decltype((std::declval<COskCommDBInternal&>().*member)(args...));
    // R is worked out by an unevaluated call with the arguments as lvalues, exactly as they are
    // passed below. The arguments arrive as Args&, so a reference parameter of the member binds to
    // the facade caller's own object and outputs are written there directly. It also means a
    // forwarder must pass named variables: a temporary or a literal does not bind to a non-const
    // Args&.
    try {
        // A null engine skips the call and leaves the try block normally, ending at the same
        // fallback as an exception. The member then has not run, so output arguments keep whatever
        // the caller had in them.
        if (COskCommDBInternal* engine = Engine()) {
            // By-value parameters are copied as part of this expression, inside the try, so an
            // allocation failure while copying a list is caught too. If the member throws halfway,
            // outputs it had already written stay written; nothing here rolls them back. For a
            // void member this returns a void expression, which the language allows.
            return (engine->*member)(args...);
        }
    } catch (...) {
        // Only allocations throw this far: the members catch their own.
    }
    // Reached in two ways: no engine, or an exception. Both returns of this function must deduce
    // to the same type, which is why the fallback is instantiated with R and not with a fixed
    // error value.
    return OutOfMemory<R>();
}

// The same for a member that waits: a start attempt made on the way narrows
// this scope, so that the attempt and the member's own waits share one bound.
template <class Member, class... Args>
auto Forward(Member member, Args&... args) {
    // Must be a named local declared before the call. It then covers the start attempt inside
    // Engine() as well as the member, and lives until the result has been produced. An unnamed
    // temporary would end at the semicolon and bound nothing.
    rwdb::ScopedDeadline call;
    return ForwardPure(member, args...);
}

// A static member after the engine's start attempt, whose outcome it does not
// need.
template <class R, class... Params, class... Args>
R ForwardStatic(R (*member)(Params...), Args&... args) {
    // R and Params come from the function pointer and Args from the arguments, as two separate
    // packs, because a parameter type such as const T& need not match the deduced argument type.
    // No ScopedDeadline is opened here, unlike in Forward.
    try {
        // Called for its effect alone; the pointer is dropped because a static member needs no
        // object. If this throws, the member is not called and the fallback is returned, whereas a
        // null result still lets the member run.
        Engine();
        return member(args...);
    } catch (...) {
        // Gives the same fallback values as the non-static path, so callers see one convention:
        // false from the configuration getters and an empty text from ToString.
        return OutOfMemory<R>();
    }
}

// The facade holds no data, so its one object lives in static storage:
// making it cannot fail for want of memory, and callers never get NULL.
alignas(COskCommDBEngine) unsigned char g_facade_storage[sizeof(COskCommDBEngine)];

}  // namespace

// Runs when Instance builds the facade, not on each Instance call, so the module name of a later
// call has no effect while the facade exists. The object itself stores nothing; the name goes to
// the static member.
COskCommDBEngine::COskCommDBEngine(const std::string& module) {
    try {
        // Assigning the name can allocate, and an exception leaving the constructor would make
        // Instance fail. With the catch below, the facade is still constructed when memory runs
        // out, and GetModuleName goes on giving the earlier name, "CommDB" at first.
        m_strModule = module;
    } catch (const std::bad_alloc&) {
        // Short of memory: the previous name stays.
    }
}

// Has no members to release, and leaves the static m_strModule as it is. Destroy calls it
// explicitly, since the object was not made by an ordinary new.
COskCommDBEngine::~COskCommDBEngine() = default;

// Double-checked creation: an unlocked read for the common case, then a lock and a second read
// before constructing. Example: Instance("A") builds the facade and sets the name to A; a
// following Instance("B") returns the same pointer and the name stays A. After Destroy,
// Instance("B") builds again and the name becomes B.
COskCommDBEngine* COskCommDBEngine::Instance(const std::string& module) {
    // Acquire pairs with the release store below: a thread that sees the pointer also sees the
    // completed construction, although it took no lock.
    COskCommDBEngine* facade = _instance.load(std::memory_order_acquire);
    if (facade == nullptr) {
        ACE_Guard<ACE_Recursive_Thread_Mutex> guard(m_dbMutex);
        // Read again under the lock, because another thread may have built the facade while this
        // one was waiting. Without the second read both threads would construct an object in the
        // same storage.
        facade = _instance.load(std::memory_order_acquire);
        if (facade == nullptr) {
            // Placement new constructs in g_facade_storage and allocates nothing. The storage has
            // the size and alignment of this exact class, so a derived class could not be put here
            // without changing the buffer too.
            facade = new (g_facade_storage) COskCommDBEngine(module);
            // Stored after the constructor has finished, never before it. Publishing earlier would
            // let an unlocked reader pick up a facade still under construction.
            _instance.store(facade, std::memory_order_release);
        }
    }
    return facade;
}

// Reads the class-wide name directly instead of through Forward, so asking for it neither needs an
// engine nor triggers a start attempt.
std::string COskCommDBEngine::GetModuleName() {
    return m_strModule;
}

// The explicit start. It makes the facade first, so that the module name is in place before the
// engine is initialised. If a facade already exists, its name is kept, but the engine is still
// given the module passed in this call.
bool COskCommDBEngine::InitCommDB(const std::string& module, int n) {
    if (Instance(module) == nullptr) {
        return false;
    }
    // Calls the engine class directly and not through ForwardStatic: this call is itself the
    // initialisation, so no start attempt should be made on the way to it. The engine's result is
    // returned unchanged.
    return COskCommDBInternal::InitCommDB(module, n);
}

// Takes down the engine first and the facade second. Calling it twice is harmless for the facade,
// since the second call finds null and skips the destructor; the engine's Destroy is called each
// time.
void COskCommDBEngine::Destroy() {
    NorvOutputString("COskCommDBEngine::Destroy() before.", 1, 1);
    // Done before m_dbMutex is taken, so this function does not hold the facade lock while the
    // engine shuts down.
    COskCommDBInternal::Destroy();
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(m_dbMutex);
    COskCommDBEngine* facade = _instance.load(std::memory_order_acquire);
    if (facade != nullptr) {
        // The object lives in static storage, so it is ended by an explicit destructor call. Using
        // delete here would hand memory that did not come from the heap to the deallocator.
        facade->~COskCommDBEngine();
        // Null marks the storage as free for reuse: the next Instance call constructs a new facade
        // in the same place, hence at the same address.
        _instance.store(nullptr, std::memory_order_release);
    }
    // Pairs with the line logged on entry. A log that has the first text without this one shows
    // that the teardown did not get to its end.
    NorvOutputString("COskCommDBEngine::Destroy() after.", 1, 1);
}

// Both outputs are plain strings, so the signature check cannot notice them being swapped: the
// order is tmDBName, then zemDBName. False can also mean that an allocation failed on the way, in
// which case the strings may be unchanged.
bool COskCommDBEngine::GetDBName(std::string& tmDBName, std::string& zemDBName) {
    return ForwardStatic(COMMDB_STATIC_MEMBER(GetDBName, bool(std::string&, std::string&)),
                         tmDBName, zemDBName);
}

// Five outputs of one type in a row. Exchanging two of them in the argument list would still
// compile and would, for example, put the password where the user is expected, so keep the order
// equal to the declaration.
bool COskCommDBEngine::GetZEMDBCfgInfo(std::string& serviceName, std::string& user,
                                       std::string& password, std::string& zemDBName,
                                       std::string& lib) {
    return ForwardStatic(
        COMMDB_STATIC_MEMBER(GetZEMDBCfgInfo, bool(std::string&, std::string&, std::string&,
                                                   std::string&, std::string&)),
        serviceName, user, password, zemDBName, lib);
}

// Goes through Forward like a query, so with no engine running a start attempt is made before the
// member is called. Being void, it gives the caller no sign when the call could not be made.
void COskCommDBEngine::ClearDBEngineEnv() {
    Forward(COMMDB_MEMBER(ClearDBEngineEnv, void()));
}

// The result is the only channel for failure: an empty text is what comes back when there is no
// engine or memory ran out.
std::string COskCommDBEngine::GetFullName(const std::string& table) {
    return Forward(COMMDB_MEMBER(GetFullName, std::string(const std::string&)), table);
}

// The const after the parameter list is part of the member's type. Leaving it out of the macro
// would name a non-const member that does not exist on either class, and the build would stop.
std::string COskCommDBEngine::GetNEDNSeparator() const {
    return Forward(COMMDB_MEMBER(GetNEDNSeparator, std::string() const));
}

std::string COskCommDBEngine::GetLocalNM() const {
    return Forward(COMMDB_MEMBER(GetLocalNM, std::string() const));
}

// Both parameters are strings, but only the second is a non-const reference. Passing them the
// wrong way round is therefore rejected by the compiler, because a const string cannot bind to the
// output.
int COskCommDBEngine::AdpNodeID2FDN(const std::string& nodeID, std::string& fdn) {
    return Forward(COMMDB_MEMBER(AdpNodeID2FDN, int(const std::string&, std::string&)), nodeID,
                   fdn);
}

// The id is taken by value here and by const reference in AdpDevID2ResDN. The signatures in the
// macros have to repeat that difference, since int(unsigned int, ...) and int(const unsigned int&,
// ...) are different function types even though callers write the same call.
int COskCommDBEngine::AdpDevID2FDN(unsigned int devID, std::string& fdn) {
    return Forward(COMMDB_MEMBER(AdpDevID2FDN, int(unsigned int, std::string&)), devID, fdn);
}

int COskCommDBEngine::AdpFDN2DevID(const std::string& fdn, unsigned int& devID) {
    return Forward(COMMDB_MEMBER(AdpFDN2DevID, int(const std::string&, unsigned int&)), fdn, devID);
}

// Has the same signature as AdpNodeID2FDN, so the type check would accept either name in this
// body. The name given to the macro is what sets the direction of the conversion; check it when
// copying a forwarder.
int COskCommDBEngine::AdpFDN2NodeID(const std::string& fdn, std::string& nodeID) {
    return Forward(COMMDB_MEMBER(AdpFDN2NodeID, int(const std::string&, std::string&)), fdn,
                   nodeID);
}

int COskCommDBEngine::AdpResDN2DevID(const std::string& resDN, unsigned int& devID) {
    return Forward(COMMDB_MEMBER(AdpResDN2DevID, int(const std::string&, unsigned int&)), resDN,
                   devID);
}

int COskCommDBEngine::AdpDevID2ResDN(const unsigned int& devID, std::string& resDN) {
    return Forward(COMMDB_MEMBER(AdpDevID2ResDN, int(const unsigned int&, std::string&)), devID,
                   resDN);
}

// There is no output parameter, so the returned int is the whole answer. DBRC_NO_MEMORY arrives
// through the same channel when no engine could be made, and callers have to tell it from an
// ordinary result.
int COskCommDBEngine::AdpSubmapID2ObjID(const std::string& submapID) {
    return Forward(COMMDB_MEMBER(AdpSubmapID2ObjID, int(const std::string&)), submapID);
}

// Even this conversion goes through Forward. While the database is down each call can therefore
// make a start attempt, which matters when it is used in a loop or while building log text.
std::string COskCommDBEngine::INT2STR(int value) {
    return Forward(COMMDB_MEMBER(INT2STR, std::string(int)), value);
}

std::string COskCommDBEngine::AdpObjID2SubmapID(const int& objID) {
    return Forward(COMMDB_MEMBER(AdpObjID2SubmapID, std::string(const int&)), objID);
}

// The three parameters have different types and only combined is an output. It is left unchanged
// when no engine could be made, so use it after checking the returned code.
int COskCommDBEngine::AdpCombineDevType(unsigned short devTypeID, int versionID,
                                        unsigned int& combined) {
    return Forward(COMMDB_MEMBER(AdpCombineDevType, int(unsigned short, int, unsigned int&)),
                   devTypeID, versionID, combined);
}

// Takes the combined value first and writes two outputs of different types, unsigned short and
// int. Non-const references do not convert, so the caller's variables must have exactly those
// types.
int COskCommDBEngine::AdpSplitDevType(const unsigned int& combined, unsigned short& devTypeID,
                                      int& versionID) {
    return Forward(COMMDB_MEMBER(AdpSplitDevType, int(const unsigned int&, unsigned short&, int&)),
                   combined, devTypeID, versionID);
}

// A void member has no way to report that it was not run: nodeID then keeps its earlier content. A
// caller reusing one string for several resources should clear it before each call, or an old id
// may be taken for a new one.
void COskCommDBEngine::GetNodeID(const AsnDistinguishedResource& res, std::string& nodeID) {
    Forward(COMMDB_MEMBER(GetNodeID, void(const AsnDistinguishedResource&, std::string&)), res,
            nodeID);
}

// Here the output comes first and is a pointer. The pointer is handed on as given, without a null
// test in the forwarder, and the object it points to stays the caller's.
void COskCommDBEngine::GetAsnNodeIDRes(AsnDistinguishedResource* res, const std::string& nodeID) {
    Forward(COMMDB_MEMBER(GetAsnNodeIDRes, void(AsnDistinguishedResource*, const std::string&)),
            res, nodeID);
}

// Default arguments are not part of a function's type and are not available through a member
// pointer, so a forwarder has to pass every parameter itself, here all four.
void COskCommDBEngine::ConvertResDNtoSqlStr(const std::string& dn, std::string& out, int mode,
                                            const std::string& column) {
    Forward(COMMDB_MEMBER(ConvertResDNtoSqlStr,
                          void(const std::string&, std::string&, int, const std::string&)),
            dn, out, mode, column);
}

// False covers two cases, the engine's own negative answer and no engine at all, and the caller
// cannot tell them apart.
bool COskCommDBEngine::IsDevResDN(const std::string& dn) {
    return Forward(COMMDB_MEMBER(IsDevResDN, bool(const std::string&)), dn);
}

std::string COskCommDBEngine::GetDevResDN(const std::string& dn) {
    return Forward(COMMDB_MEMBER(GetDevResDN, std::string(const std::string&)), dn);
}

// Two int parameters, objType and objID, are separated by the string. Exchanging those two would
// pass the type check, so their places have to be checked by eye.
int COskCommDBEngine::AdpLinkLRDN2LRObj(int objType, const std::string& fdn, int objID,
                                        std::string& out) {
    return Forward(
        COMMDB_MEMBER(AdpLinkLRDN2LRObj, int(int, const std::string&, int, std::string&)), objType,
        fdn, objID, out);
}

// The result and the out-of-memory code share the returned int. As with INT2STR, the call passes
// through the engine although it works on a single character.
int COskCommDBEngine::HexCharToIntValue(char c) {
    return Forward(COMMDB_MEMBER(HexCharToIntValue, int(char)), c);
}

bool COskCommDBEngine::IsPrintable(const std::string& text) {
    return Forward(COMMDB_MEMBER(IsPrintable, bool(const std::string&)), text);
}

// ConvertStringToHexString has the identical signature, so naming it here by mistake would compile
// and convert in the opposite direction.
int COskCommDBEngine::ConvertHexStringToString(const std::string& hex, std::string& out) {
    return Forward(COMMDB_MEMBER(ConvertHexStringToString, int(const std::string&, std::string&)),
                   hex, out);
}

int COskCommDBEngine::ConvertStringToHexString(const std::string& text, std::string& hex) {
    return Forward(COMMDB_MEMBER(ConvertStringToHexString, int(const std::string&, std::string&)),
                   text, hex);
}

// The output stands between the two inputs and is modified in place. If the call cannot be made,
// out keeps its old text.
void COskCommDBEngine::CvtList2String(const std::list<int>& values, std::string& out,
                                      const std::string& sep) {
    Forward(COMMDB_MEMBER(CvtList2String,
                          void(const std::list<int>&, std::string&, const std::string&)),
            values, out, sep);
}

// Overloaded on the list's element type. The name alone would be ambiguous when taking a member
// pointer; std::list<int>& in the signature selects this overload, and std::list<std::string>& the
// next one.
void COskCommDBEngine::CvtString2List(const std::string& text, std::list<int>& out,
                                      const std::string& sep) {
    Forward(COMMDB_MEMBER(CvtString2List,
                          void(const std::string&, std::list<int>&, const std::string&)),
            text, out, sep);
}

// The string-list overload. Its body differs from the one above in the element type only, so an
// edit to one usually needs the matching edit in the other.
void COskCommDBEngine::CvtString2List(const std::string& text, std::list<std::string>& out,
                                      const std::string& sep) {
    Forward(COMMDB_MEMBER(CvtString2List,
                          void(const std::string&, std::list<std::string>&, const std::string&)),
            text, out, sep);
}

int COskCommDBEngine::initQORSAdpKeyID() {
    return Forward(COMMDB_MEMBER(initQORSAdpKeyID, int()));
}

// The enumerator is passed by value and the map by reference. As the member returns nothing, an
// unchanged map is the sole trace of a call that was not made.
void COskCommDBEngine::GetAdpKeyID(_EAdpKeyID which, SAdpKeyIDMap& out) {
    Forward(COMMDB_MEMBER(GetAdpKeyID, void(_EAdpKeyID, SAdpKeyIDMap&)), which, out);
}

int COskCommDBEngine::GetDevName(unsigned int devid, std::string& name) {
    return Forward(COMMDB_MEMBER(GetDevName, int(unsigned int, std::string&)), devid, name);
}

// Selected by its two parameters; the overload below adds a second unsigned short output for the
// version. The signature in the macro keeps the two apart.
int COskCommDBEngine::GetDevTypeIDByDevID(unsigned int devid, unsigned short& typeID) {
    return Forward(COMMDB_MEMBER(GetDevTypeIDByDevID, int(unsigned int, unsigned short&)), devid,
                   typeID);
}

int COskCommDBEngine::GetDevTypeIDByDevID(unsigned int devid, unsigned short& typeID,
                                          unsigned short& versionID) {
    return Forward(
        COMMDB_MEMBER(GetDevTypeIDByDevID, int(unsigned int, unsigned short&, unsigned short&)),
        devid, typeID, versionID);
}

int COskCommDBEngine::GetDevIPByDevID(unsigned int devid, std::string& ip) {
    return Forward(COMMDB_MEMBER(GetDevIPByDevID, int(unsigned int, std::string&)), devid, ip);
}

// The bulk form makes one call for the whole list and fills a map, with a single return code for
// the call. Looping over the single-device overload instead would open a new deadline scope for
// each device.
int COskCommDBEngine::GetDevIPByDevID(const std::list<unsigned int>& devids,
                                      std::map<unsigned int, std::string>& ips) {
    return Forward(COMMDB_MEMBER(GetDevIPByDevID, int(const std::list<unsigned int>&,
                                                      std::map<unsigned int, std::string>&)),
                   devids, ips);
}

int COskCommDBEngine::GetDevMACByDevID(unsigned int devid, std::string& mac) {
    return Forward(COMMDB_MEMBER(GetDevMACByDevID, int(unsigned int, std::string&)), devid, mac);
}

// The version is an int here, while the three-parameter GetDevTypeIDByDevID writes an unsigned
// short. A variable declared for one of them cannot be passed to the other.
int COskCommDBEngine::GetDevVersionID(unsigned int devid, int& versionID) {
    return Forward(COMMDB_MEMBER(GetDevVersionID, int(unsigned int, int&)), devid, versionID);
}

int COskCommDBEngine::GetDevSeriesID(unsigned int devid, int& seriesID) {
    return Forward(COMMDB_MEMBER(GetDevSeriesID, int(unsigned int, int&)), devid, seriesID);
}

int COskCommDBEngine::GetDevSeriesName(unsigned int devid, std::string& name) {
    return Forward(COMMDB_MEMBER(GetDevSeriesName, int(unsigned int, std::string&)), devid, name);
}

int COskCommDBEngine::GetDevVersionName(unsigned int devid, std::string& name) {
    return Forward(COMMDB_MEMBER(GetDevVersionName, int(unsigned int, std::string&)), devid, name);
}

int COskCommDBEngine::GetDevTypeName(unsigned int devid, std::string& name) {
    return Forward(COMMDB_MEMBER(GetDevTypeName, int(unsigned int, std::string&)), devid, name);
}

int COskCommDBEngine::GetDevProtocol(unsigned int devid, unsigned short& protocol) {
    return Forward(COMMDB_MEMBER(GetDevProtocol, int(unsigned int, unsigned short&)), devid,
                   protocol);
}

// Two unsigned short inputs are followed by two string outputs, so a swap inside either pair goes
// unnoticed by the compiler. Both pairs are in the order type, then version.
int COskCommDBEngine::GetDevTypeAndVersionName(unsigned short typeID, unsigned short versionID,
                                               std::string& typeName, std::string& versionName) {
    return Forward(COMMDB_MEMBER(GetDevTypeAndVersionName,
                                 int(unsigned short, unsigned short, std::string&, std::string&)),
                   typeID, versionID, typeName, versionName);
}

// One attribute id applies to the whole device list. To read several attributes a caller makes
// several calls, each with its own deadline scope.
int COskCommDBEngine::GetAttrValueByDevID(const std::list<unsigned int>& devids, int attrID,
                                          std::map<unsigned int, std::string>& values) {
    return Forward(COMMDB_MEMBER(GetAttrValueByDevID, int(const std::list<unsigned int>&, int,
                                                          std::map<unsigned int, std::string>&)),
                   devids, attrID, values);
}

int COskCommDBEngine::GetDevDetailVersionByDevID(unsigned int devid, std::string& detail) {
    return Forward(COMMDB_MEMBER(GetDevDetailVersionByDevID, int(unsigned int, std::string&)),
                   devid, detail);
}

int COskCommDBEngine::GetDevLocationByDevID(unsigned int devid, std::list<std::string>& location) {
    return Forward(COMMDB_MEMBER(GetDevLocationByDevID, int(unsigned int, std::list<std::string>&)),
                   devid, location);
}

// ---- topology nodes ----

int COskCommDBEngine::GetBaseNode(_ETopoQueryMode mode, const std::string& key,
                                  std::list<NodeStruct>& nodes) {
    // The meaning of key depends on mode, and the two are passed on together without any check
    // here. GetBaseSubmap and GetBaseLink take the same pair.
    return Forward(COMMDB_MEMBER(GetBaseNode,
                                 int(_ETopoQueryMode, const std::string&, std::list<NodeStruct>&)),
                   mode, key, nodes);
}

// The list is taken by value, so the caller's list is not changed. Passing the parameter on as an
// lvalue copies it once more for the engine, which for a long list means a second full copy. That
// copy is made inside ForwardPure's try, so failing to allocate it gives DBRC_NO_MEMORY.
int COskCommDBEngine::GetNodesByFDN(std::list<std::string> fdns, std::list<NodeStruct>& nodes) {
    return Forward(
        COMMDB_MEMBER(GetNodesByFDN, int(std::list<std::string>, std::list<NodeStruct>&)), fdns,
        nodes);
}

// Fills two maps with int keys but different record types, so they cannot be exchanged by
// accident. With no engine both keep their earlier entries.
int COskCommDBEngine::GetViewNodeByObjID(std::list<int> objIDs, std::map<int, NodeStruct>& nodes,
                                         std::map<int, SubmapStruct>& submaps) {
    return Forward(COMMDB_MEMBER(GetViewNodeByObjID, int(std::list<int>, std::map<int, NodeStruct>&,
                                                         std::map<int, SubmapStruct>&)),
                   objIDs, nodes, submaps);
}

int COskCommDBEngine::GetQueryNodes(const _TMQueryData& query, std::list<NodeStruct>& nodes) {
    return Forward(COMMDB_MEMBER(GetQueryNodes, int(const _TMQueryData&, std::list<NodeStruct>&)),
                   query, nodes);
}

int COskCommDBEngine::GetNodeLabelByDevID(unsigned int devID, std::list<std::string>& labels) {
    return Forward(COMMDB_MEMBER(GetNodeLabelByDevID, int(unsigned int, std::list<std::string>&)),
                   devID, labels);
}

int COskCommDBEngine::GetNodesBySubmapID(const std::string& submapID,
                                         std::list<NodeStruct>& nodes) {
    return Forward(
        COMMDB_MEMBER(GetNodesBySubmapID, int(const std::string&, std::list<NodeStruct>&)),
        submapID, nodes);
}

int COskCommDBEngine::GetSimNodesBySubmapID(const std::string& submapID,
                                            std::list<SimNodeStruct>& nodes) {
    return Forward(
        COMMDB_MEMBER(GetSimNodesBySubmapID, int(const std::string&, std::list<SimNodeStruct>&)),
        submapID, nodes);
}

int COskCommDBEngine::GetNodeIDsBySubmapID(const std::string& submapID,
                                           std::list<std::string>& nodeIDs) {
    return Forward(
        COMMDB_MEMBER(GetNodeIDsBySubmapID, int(const std::string&, std::list<std::string>&)),
        submapID, nodeIDs);
}

// The submap id is a by-value std::string, unlike in the neighbouring members. The macro must say
// std::string and not const std::string&, or it would name a type that the member does not have.
int COskCommDBEngine::GetDevsInSubmap(std::string submapID, std::list<unsigned int>& devIDs) {
    return Forward(COMMDB_MEMBER(GetDevsInSubmap, int(std::string, std::list<unsigned int>&)),
                   submapID, devIDs);
}

int COskCommDBEngine::GetNodesByDevID(unsigned int devID, std::list<NodeStruct>& nodes) {
    return Forward(COMMDB_MEMBER(GetNodesByDevID, int(unsigned int, std::list<NodeStruct>&)), devID,
                   nodes);
}

// Returns int and not bool, and may return DBRC_NO_MEMORY. A caller should compare with the
// expected value instead of using the result directly as a condition.
int COskCommDBEngine::IsContainer(const std::string& nodeID) {
    return Forward(COMMDB_MEMBER(IsContainer, int(const std::string&)), nodeID);
}

// ---- views, submaps and submap types ----

int COskCommDBEngine::LoadAllView(std::list<ViewStruct>& views) {
    return Forward(COMMDB_MEMBER(LoadAllView, int(std::list<ViewStruct>&)), views);
}

int COskCommDBEngine::GetMainView(ViewStruct& view) {
    return Forward(COMMDB_MEMBER(GetMainView, int(ViewStruct&)), view);
}

int COskCommDBEngine::GetViewByTypeID(int typeID, ViewStruct& view) {
    return Forward(COMMDB_MEMBER(GetViewByTypeID, int(int, ViewStruct&)), typeID, view);
}

// Fills a map with string keys, where GetBaseNode and GetBaseLink fill lists for the same mode and
// key parameters.
int COskCommDBEngine::GetBaseSubmap(_ETopoQueryMode mode, const std::string& key,
                                    std::map<std::string, SubmapStruct>& out) {
    return Forward(COMMDB_MEMBER(GetBaseSubmap, int(_ETopoQueryMode, const std::string&,
                                                    std::map<std::string, SubmapStruct>&)),
                   mode, key, out);
}

int COskCommDBEngine::GetBaseSubmapAndContainer(std::map<std::string, SubmapStruct>& out) {
    return Forward(
        COMMDB_MEMBER(GetBaseSubmapAndContainer, int(std::map<std::string, SubmapStruct>&)), out);
}

// The two output maps have the same type: result comes first, snapshot second. Exchanging them
// would compile and give the caller each map under the other's name.
int COskCommDBEngine::GetBulkSubmapAndContainerInfo(const std::list<std::string>& ids,
                                                    std::map<std::string, SubmapStruct>& result,
                                                    std::map<std::string, SubmapStruct>& snapshot) {
    return Forward(
        COMMDB_MEMBER(GetBulkSubmapAndContainerInfo,
                      int(const std::list<std::string>&, std::map<std::string, SubmapStruct>&,
                          std::map<std::string, SubmapStruct>&)),
        ids, result, snapshot);
}

// The form without a snapshot. It is chosen by the shorter signature and reaches the engine's own
// two-parameter overload, not the three-parameter one with a dummy map.
int COskCommDBEngine::GetBulkSubmapAndContainerInfo(const std::list<std::string>& ids,
                                                    std::map<std::string, SubmapStruct>& result) {
    return Forward(
        COMMDB_MEMBER(GetBulkSubmapAndContainerInfo,
                      int(const std::list<std::string>&, std::map<std::string, SubmapStruct>&)),
        ids, result);
}

int COskCommDBEngine::GetBulkSubmapInfo(const std::list<std::string>& ids,
                                        std::map<std::string, SubmapStruct>& out) {
    return Forward(COMMDB_MEMBER(GetBulkSubmapInfo, int(const std::list<std::string>&,
                                                        std::map<std::string, SubmapStruct>&)),
                   ids, out);
}

// The condition text and the connection pointer are passed on as given. The facade neither opens
// nor closes a connection here and keeps no copy of the pointer.
int COskCommDBEngine::GetTopoSubmap(const std::string& condition, std::list<SubmapStruct>& out,
                                    RWDBConnection* connection) {
    return Forward(COMMDB_MEMBER(GetTopoSubmap, int(const std::string&, std::list<SubmapStruct>&,
                                                    RWDBConnection*)),
                   condition, out, connection);
}

int COskCommDBEngine::GetSubmapsBySubmapID(std::list<std::string> ids,
                                           std::list<SubmapStruct>& out) {
    return Forward(
        COMMDB_MEMBER(GetSubmapsBySubmapID, int(std::list<std::string>, std::list<SubmapStruct>&)),
        ids, out);
}

// Differs from GetSubmapsBySubmapID by the leading queryType, which is forwarded without a range
// check. The id list is by value and is copied again for the engine.
int COskCommDBEngine::GetSubmapsByID(int queryType, std::list<std::string> ids,
                                     std::list<SubmapStruct>& out) {
    return Forward(
        COMMDB_MEMBER(GetSubmapsByID, int(int, std::list<std::string>, std::list<SubmapStruct>&)),
        queryType, ids, out);
}

int COskCommDBEngine::GetSubmapTypeByTypeID(int typeID, SubmapTypeStruct& type) {
    return Forward(COMMDB_MEMBER(GetSubmapTypeByTypeID, int(int, SubmapTypeStruct&)), typeID, type);
}

int COskCommDBEngine::LoadAllSubmapType(std::map<int, SubmapTypeStruct>& types) {
    return Forward(COMMDB_MEMBER(LoadAllSubmapType, int(std::map<int, SubmapTypeStruct>&)), types);
}

int COskCommDBEngine::GetNodeStatusByNodeID(const std::string& nodeID, int& status) {
    return Forward(COMMDB_MEMBER(GetNodeStatusByNodeID, int(const std::string&, int&)), nodeID,
                   status);
}

// viewID is an output here but an input in AdpFDN2SubmapID. A round trip therefore has to carry
// both values: take fdn and viewID from this call and give both to the other.
int COskCommDBEngine::AdpSubmapID2FDN(const std::string& submapID, std::string& fdn, int& viewID) {
    return Forward(COMMDB_MEMBER(AdpSubmapID2FDN, int(const std::string&, std::string&, int&)),
                   submapID, fdn, viewID);
}

// viewID stands in the middle, between the input text and the output text, and is passed by value.
// The output is the last parameter.
int COskCommDBEngine::AdpFDN2SubmapID(const std::string& fdn, int viewID, std::string& submapID) {
    return Forward(COMMDB_MEMBER(AdpFDN2SubmapID, int(const std::string&, int, std::string&)), fdn,
                   viewID, submapID);
}

int COskCommDBEngine::AdpLinkLRObj2LRDN(int objType, const std::string& obj, std::string& out) {
    return Forward(COMMDB_MEMBER(AdpLinkLRObj2LRDN, int(int, const std::string&, std::string&)),
                   objType, obj, out);
}

// ---- submap walks, submap ids and links ----

int COskCommDBEngine::GetSimNodesBySubmapIDRecursive(const std::string& submapID,
                                                     std::list<SimNodeStruct>& out) {
    // The start attempt and the whole walk share the one deadline scope opened by Forward. A large
    // subtree does not get a fresh scope for each level from the facade.
    return Forward(COMMDB_MEMBER(GetSimNodesBySubmapIDRecursive,
                                 int(const std::string&, std::list<SimNodeStruct>&)),
                   submapID, out);
}

int COskCommDBEngine::GetNodesBySubmapIDRecursive(const std::string& submapID,
                                                  std::list<NodeStruct>& nodes) {
    return Forward(
        COMMDB_MEMBER(GetNodesBySubmapIDRecursive, int(const std::string&, std::list<NodeStruct>&)),
        submapID, nodes);
}

int COskCommDBEngine::GetParentSubmapsByNodeID(const std::string& nodeID,
                                               std::list<std::string>& submapIDs) {
    return Forward(
        COMMDB_MEMBER(GetParentSubmapsByNodeID, int(const std::string&, std::list<std::string>&)),
        nodeID, submapIDs);
}

int COskCommDBEngine::GetSubmapIDsByParentSubmapIDRecursive(const std::string& submapID,
                                                            std::list<std::string>& submapIDs) {
    return Forward(COMMDB_MEMBER(GetSubmapIDsByParentSubmapIDRecursive,
                                 int(const std::string&, std::list<std::string>&)),
                   submapID, submapIDs);
}

// Two output lists of the same type: submap ids first, container ids second. The signature check
// cannot catch an exchange of the two.
int COskCommDBEngine::GetChildIDsByParentSubmapIDRecursive(const std::string& submapID,
                                                           std::list<std::string>& submapIDs,
                                                           std::list<std::string>& containerIDs) {
    return Forward(
        COMMDB_MEMBER(GetChildIDsByParentSubmapIDRecursive,
                      int(const std::string&, std::list<std::string>&, std::list<std::string>&)),
        submapID, submapIDs, containerIDs);
}

// Unlike the id-only walk above, the outputs hold full records of two different types, so mixing
// them up stops the build.
int COskCommDBEngine::GetALLChildsByParentSubmapIDRecursive(const std::string& submapID,
                                                            std::list<NodeStruct>& nodes,
                                                            std::list<SubmapStruct>& submaps) {
    return Forward(
        COMMDB_MEMBER(GetALLChildsByParentSubmapIDRecursive,
                      int(const std::string&, std::list<NodeStruct>&, std::list<SubmapStruct>&)),
        submapID, nodes, submaps);
}

// The output comes first here, against the order used by most forwarders. The address and the mask
// are both const strings, so swapping those two would compile, while swapping either with the
// output would not.
int COskCommDBEngine::GetSubnetID(std::string& subnetID, const std::string& ipAddress,
                                  const std::string& subnetMask) {
    return Forward(
        COMMDB_MEMBER(GetSubnetID, int(std::string&, const std::string&, const std::string&)),
        subnetID, ipAddress, subnetMask);
}

int COskCommDBEngine::GetSubmapIDByDev(unsigned int devID, std::list<std::string>& submapIDs) {
    return Forward(COMMDB_MEMBER(GetSubmapIDByDev, int(unsigned int, std::list<std::string>&)),
                   devID, submapIDs);
}

int COskCommDBEngine::GetAllSubmapID(std::list<std::string>& submapIDs) {
    return Forward(COMMDB_MEMBER(GetAllSubmapID, int(std::list<std::string>&)), submapIDs);
}

int COskCommDBEngine::GetOrphanSubnetIDByViewID(unsigned int viewID,
                                                std::list<std::string>& submapIDs) {
    return Forward(
        COMMDB_MEMBER(GetOrphanSubnetIDByViewID, int(unsigned int, std::list<std::string>&)),
        viewID, submapIDs);
}

// Fills one structure instead of separate lists. When the member is not reached, the structure
// keeps its previous content, so a reused one can still hold another submap's data.
int COskCommDBEngine::GetSubMapAndDevNodeInfoBySubmapID(std::string submapID, SubmapInfo& info) {
    return Forward(COMMDB_MEMBER(GetSubMapAndDevNodeInfoBySubmapID, int(std::string, SubmapInfo&)),
                   submapID, info);
}

int COskCommDBEngine::GetPhyLinksByViewID(unsigned int viewID, std::list<LinkStruct>& links) {
    return Forward(COMMDB_MEMBER(GetPhyLinksByViewID, int(unsigned int, std::list<LinkStruct>&)),
                   viewID, links);
}

int COskCommDBEngine::GetLinksByLinkID(std::list<std::string> linkIDs,
                                       std::list<LinkStruct>& links) {
    return Forward(
        COMMDB_MEMBER(GetLinksByLinkID, int(std::list<std::string>, std::list<LinkStruct>&)),
        linkIDs, links);
}

int COskCommDBEngine::GetBaseLink(_ETopoQueryMode mode, const std::string& key,
                                  std::list<LinkStruct>& links) {
    return Forward(COMMDB_MEMBER(GetBaseLink,
                                 int(_ETopoQueryMode, const std::string&, std::list<LinkStruct>&)),
                   mode, key, links);
}

// The comma inside std::map<..., ...> is harmless in these macro calls because it lies within the
// parentheses of the function type. A bare type with a comma, outside parentheses, would be split
// into two macro arguments.
int COskCommDBEngine::GetPhyLinkAttr(const std::list<std::string>& linkIDs,
                                     std::map<std::string, std::list<LinkAttrStruct>>& attrs) {
    return Forward(
        COMMDB_MEMBER(GetPhyLinkAttr, int(const std::list<std::string>&,
                                          std::map<std::string, std::list<LinkAttrStruct>>&)),
        linkIDs, attrs);
}

int COskCommDBEngine::GetLinkTypeByLinkTypeID(unsigned short typeID, LinkTypeStuct& type) {
    return Forward(COMMDB_MEMBER(GetLinkTypeByLinkTypeID, int(unsigned short, LinkTypeStuct&)),
                   typeID, type);
}

// ---- device property records ----

int COskCommDBEngine::GetDevProperty(const std::list<unsigned int>& ids,
                                     std::list<stDevProperty>& out) {
    return Forward(COMMDB_MEMBER(GetDevProperty,
                                 int(const std::list<unsigned int>&, std::list<stDevProperty>&)),
                   ids, out);
}

// Takes the field definition by const reference in front of the ids and fills a map;
// GetBulkDevInfo fills the same kind of map without that parameter.
int COskCommDBEngine::GetBaseDev(const SLoadDevFieldDef& sDevField,
                                 const std::list<unsigned int>& ids,
                                 std::map<unsigned int, stDevProperty>& out) {
    return Forward(
        COMMDB_MEMBER(GetBaseDev, int(const SLoadDevFieldDef&, const std::list<unsigned int>&,
                                      std::map<unsigned int, stDevProperty>&)),
        sDevField, ids, out);
}

int COskCommDBEngine::GetBulkDevInfo(const std::list<unsigned int>& ids,
                                     std::map<unsigned int, stDevProperty>& out) {
    return Forward(COMMDB_MEMBER(GetBulkDevInfo, int(const std::list<unsigned int>&,
                                                     std::map<unsigned int, stDevProperty>&)),
                   ids, out);
}

int COskCommDBEngine::GetDevPropertyEx(const std::list<unsigned int>& ids,
                                       std::list<stDevPropertyEx>& out) {
    return Forward(COMMDB_MEMBER(GetDevPropertyEx,
                                 int(const std::list<unsigned int>&, std::list<stDevPropertyEx>&)),
                   ids, out);
}

// ---- device searches, device-type catalogue, sysObjectID lookups ----

int COskCommDBEngine::GetDevIDByAttrValue(int attrID, const std::string& value,
                                          std::list<unsigned int>& devids) {
    return Forward(
        COMMDB_MEMBER(GetDevIDByAttrValue, int(int, const std::string&, std::list<unsigned int>&)),
        attrID, value, devids);
}

// Gives a list, where GetDevIDByDevIP below gives a single id for the same kind of input. Use this
// one when several devices may have to be returned.
int COskCommDBEngine::GetDevIDByDevIPEx(const std::string& ip, std::list<unsigned int>& devids) {
    return Forward(
        COMMDB_MEMBER(GetDevIDByDevIPEx, int(const std::string&, std::list<unsigned int>&)), ip,
        devids);
}

int COskCommDBEngine::GetDevIDByDevIP(const std::string& ip, unsigned int& devid) {
    return Forward(COMMDB_MEMBER(GetDevIDByDevIP, int(const std::string&, unsigned int&)), ip,
                   devid);
}

// The version is an input here, and the overload below leaves it out. Both inputs are unsigned
// short, so the order type, then version is not checked by the compiler.
int COskCommDBEngine::GetDevIDByDevTypeID(unsigned short typeID, unsigned short versionID,
                                          std::list<unsigned int>& devids) {
    return Forward(COMMDB_MEMBER(GetDevIDByDevTypeID,
                                 int(unsigned short, unsigned short, std::list<unsigned int>&)),
                   typeID, versionID, devids);
}

int COskCommDBEngine::GetDevIDByDevTypeID(unsigned short typeID, std::list<unsigned int>& devids) {
    return Forward(
        COMMDB_MEMBER(GetDevIDByDevTypeID, int(unsigned short, std::list<unsigned int>&)), typeID,
        devids);
}

int COskCommDBEngine::GetDevIDByDaemonProcID(unsigned short procID,
                                             std::list<unsigned int>& devids) {
    return Forward(
        COMMDB_MEMBER(GetDevIDByDaemonProcID, int(unsigned short, std::list<unsigned int>&)),
        procID, devids);
}

int COskCommDBEngine::GetDevIDandStatusByDaemonProcID(unsigned short procID,
                                                      std::list<DevStatus>& devs) {
    return Forward(
        COMMDB_MEMBER(GetDevIDandStatusByDaemonProcID, int(unsigned short, std::list<DevStatus>&)),
        procID, devs);
}

int COskCommDBEngine::GetDevIDByDevMAC(const std::string& mac, unsigned int& devid) {
    return Forward(COMMDB_MEMBER(GetDevIDByDevMAC, int(const std::string&, unsigned int&)), mac,
                   devid);
}

int COskCommDBEngine::GetDevIDByDevIPAndPort(const std::string& ip, unsigned int port,
                                             unsigned int& devid) {
    return Forward(
        COMMDB_MEMBER(GetDevIDByDevIPAndPort, int(const std::string&, unsigned int, unsigned int&)),
        ip, port, devid);
}

// Has the same signature as GetDevIDByDevIPFuzzy; the member name in the macro is all that
// separates the two searches.
int COskCommDBEngine::GetDevIDByDevMACFuzzy(const std::string& text,
                                            std::list<unsigned int>& devids) {
    return Forward(
        COMMDB_MEMBER(GetDevIDByDevMACFuzzy, int(const std::string&, std::list<unsigned int>&)),
        text, devids);
}

int COskCommDBEngine::GetDevIDByDevIPFuzzy(const std::string& text,
                                           std::list<unsigned int>& devids) {
    return Forward(
        COMMDB_MEMBER(GetDevIDByDevIPFuzzy, int(const std::string&, std::list<unsigned int>&)),
        text, devids);
}

// The bounds are passed on in the order given. Nothing here exchanges them when first is greater
// than last, so a caller with unordered values has to sort them beforehand.
int COskCommDBEngine::GetDevIDsInRange(unsigned int first, unsigned int last,
                                       std::list<unsigned int>& devids) {
    return Forward(
        COMMDB_MEMBER(GetDevIDsInRange, int(unsigned int, unsigned int, std::list<unsigned int>&)),
        first, last, devids);
}

int COskCommDBEngine::GetDevTypeInfoByTypeID(unsigned short typeID, DevTypeInfo& info) {
    return Forward(COMMDB_MEMBER(GetDevTypeInfoByTypeID, int(unsigned short, DevTypeInfo&)), typeID,
                   info);
}

// With a version the result is a list, while the overload without one fills a single DevTypeInfo.
// The version is an int here and an unsigned short in the device searches above.
int COskCommDBEngine::GetDevTypeInfoByTypeID(unsigned short typeID, int versionID,
                                             std::list<DevTypeInfo>& infos) {
    return Forward(
        COMMDB_MEMBER(GetDevTypeInfoByTypeID, int(unsigned short, int, std::list<DevTypeInfo>&)),
        typeID, versionID, infos);
}

int COskCommDBEngine::GetDevTypeInfo(std::list<DevTypeInfo>& infos) {
    return Forward(COMMDB_MEMBER(GetDevTypeInfo, int(std::list<DevTypeInfo>&)), infos);
}

// The last unsigned short is an output, the first two are inputs. In the two-parameter overload
// below it is the second that is written, so a variable passed in that place is read by one
// overload's inputs and overwritten by the other.
int COskCommDBEngine::GetDaemonProcIDByDevTypeID(unsigned short typeID, unsigned short versionID,
                                                 unsigned short& procID) {
    return Forward(COMMDB_MEMBER(GetDaemonProcIDByDevTypeID,
                                 int(unsigned short, unsigned short, unsigned short&)),
                   typeID, versionID, procID);
}

int COskCommDBEngine::GetDaemonProcIDByDevTypeID(unsigned short typeID, unsigned short& procID) {
    return Forward(COMMDB_MEMBER(GetDaemonProcIDByDevTypeID, int(unsigned short, unsigned short&)),
                   typeID, procID);
}

int COskCommDBEngine::GetAllDaemonProcID(std::list<unsigned short>& procIDs) {
    return Forward(COMMDB_MEMBER(GetAllDaemonProcID, int(std::list<unsigned short>&)), procIDs);
}

// The map's values are unsigned short, matching the single-device overload below. That one is
// selected by a plain unsigned int in place of the list.
int COskCommDBEngine::GetDaemonProcIDByDevID(const std::list<unsigned int>& devids,
                                             std::map<unsigned int, unsigned short>& procIDs) {
    return Forward(
        COMMDB_MEMBER(GetDaemonProcIDByDevID,
                      int(const std::list<unsigned int>&, std::map<unsigned int, unsigned short>&)),
        devids, procIDs);
}

int COskCommDBEngine::GetDaemonProcIDByDevID(unsigned int devid, unsigned short& procID) {
    return Forward(COMMDB_MEMBER(GetDaemonProcIDByDevID, int(unsigned int, unsigned short&)), devid,
                   procID);
}

int COskCommDBEngine::GetDevSysOID(unsigned int devid, std::string& sysOID) {
    return Forward(COMMDB_MEMBER(GetDevSysOID, int(unsigned int, std::string&)), devid, sysOID);
}

int COskCommDBEngine::GetDevSysOID(const std::list<unsigned int>& devids,
                                   std::map<unsigned int, std::string>& sysOIDs) {
    return Forward(COMMDB_MEMBER(GetDevSysOID, int(const std::list<unsigned int>&,
                                                   std::map<unsigned int, std::string>&)),
                   devids, sysOIDs);
}

int COskCommDBEngine::GetDevSysOIDAndProcID(const std::list<unsigned int>& devids,
                                            std::list<DevSimInfo>& devs) {
    return Forward(COMMDB_MEMBER(GetDevSysOIDAndProcID,
                                 int(const std::list<unsigned int>&, std::list<DevSimInfo>&)),
                   devids, devs);
}

int COskCommDBEngine::GetDaemonProcIDByDevSysOID(const std::string& sysOID,
                                                 unsigned short& procID) {
    return Forward(
        COMMDB_MEMBER(GetDaemonProcIDByDevSysOID, int(const std::string&, unsigned short&)), sysOID,
        procID);
}

int COskCommDBEngine::GetDevTypeNameByDevSysOID(const std::string& sysOID, std::string& typeName) {
    return Forward(COMMDB_MEMBER(GetDevTypeNameByDevSysOID, int(const std::string&, std::string&)),
                   sysOID, typeName);
}

// Writes type and version, both unsigned short and in that order; the overload below writes the
// type alone.
int COskCommDBEngine::GetDevTypeIDByDevSysOID(const std::string& sysOID, unsigned short& typeID,
                                              unsigned short& versionID) {
    return Forward(COMMDB_MEMBER(GetDevTypeIDByDevSysOID,
                                 int(const std::string&, unsigned short&, unsigned short&)),
                   sysOID, typeID, versionID);
}

int COskCommDBEngine::GetDevTypeIDByDevSysOID(const std::string& sysOID, unsigned short& typeID) {
    return Forward(COMMDB_MEMBER(GetDevTypeIDByDevSysOID, int(const std::string&, unsigned short&)),
                   sysOID, typeID);
}

// ---- SNMP parameters and IP interface tables ----

int COskCommDBEngine::GetDevSNMPPara(const std::list<unsigned int>& ids,
                                     std::list<stDevSNMPPara>& out) {
    return Forward(COMMDB_MEMBER(GetDevSNMPPara,
                                 int(const std::list<unsigned int>&, std::list<stDevSNMPPara>&)),
                   ids, out);
}

int COskCommDBEngine::GetAllSNMPDevID(std::list<unsigned int>& out) {
    return Forward(COMMDB_MEMBER(GetAllSNMPDevID, int(std::list<unsigned int>&)), out);
}

int COskCommDBEngine::GetDevSSLPara(const std::list<unsigned int>& ids,
                                    std::list<stDevSSLPara>& out) {
    return Forward(
        COMMDB_MEMBER(GetDevSSLPara, int(const std::list<unsigned int>&, std::list<stDevSSLPara>&)),
        ids, out);
}

// userID is one value for the whole key list. Keys with different users need separate calls.
int COskCommDBEngine::GetDftSNMPPara(const std::list<_DftSnmpParaKey>& keys, int userID,
                                     std::list<AsnDefaultSnmpPara>& out) {
    return Forward(COMMDB_MEMBER(GetDftSNMPPara, int(const std::list<_DftSnmpParaKey>&, int,
                                                     std::list<AsnDefaultSnmpPara>&)),
                   keys, userID, out);
}

int COskCommDBEngine::GetDevIPIfInfo(const std::list<unsigned int>& ids,
                                     std::map<unsigned int, std::list<IPIfTab>>& out) {
    return Forward(COMMDB_MEMBER(GetDevIPIfInfo, int(const std::list<unsigned int>&,
                                                     std::map<unsigned int, std::list<IPIfTab>>&)),
                   ids, out);
}

// ---- zone strings and device zones ----

TAO::String_Manager_T<char> COskCommDBEngine::MakeZone2String(const AsnEmsIfZoneInfo& zone) {
    // Returns a string manager by value, so the caller receives an object that owns its text and
    // frees it. On failure the result is a default-constructed manager, not an error code.
    return Forward(
        COMMDB_MEMBER(MakeZone2String, TAO::String_Manager_T<char>(const AsnEmsIfZoneInfo&)), zone);
}

// A default-constructed CZoneInfo is what comes back when the engine is missing. There is no
// separate success flag, so the return value alone does not show that case.
CZoneInfo COskCommDBEngine::MakeString2Zone(const TAO::String_Manager_T<char>& text) {
    return Forward(COMMDB_MEMBER(MakeString2Zone, CZoneInfo(const TAO::String_Manager_T<char>&)),
                   text);
}

int COskCommDBEngine::GetZoneInfo(unsigned int devID, CZoneInfo& zone) {
    return Forward(COMMDB_MEMBER(GetZoneInfo, int(unsigned int, CZoneInfo&)), devID, zone);
}

int COskCommDBEngine::GetZoneInfo(const std::list<unsigned int>& devIDs,
                                  std::map<unsigned int, CZoneInfo>& zones) {
    return Forward(COMMDB_MEMBER(GetZoneInfo, int(const std::list<unsigned int>&,
                                                  std::map<unsigned int, CZoneInfo>&)),
                   devIDs, zones);
}

// Uses ForwardPure because the member touches no database, so no deadline scope is needed. The
// result type is long, not int, so the fallback is 0 and not DBRC_NO_MEMORY.
long COskCommDBEngine::GetSecondValueBetweenTimeZone(long from, long to) {
    return ForwardPure(COMMDB_MEMBER(GetSecondValueBetweenTimeZone, long(long, long)), from, to);
}

// source and target are both long and can be exchanged without a compile error. The input time is
// a const reference, so passing one variable as in and out makes the member read and write the
// same object.
bool COskCommDBEngine::GetDestStrcTime(const _NORVSDateTime& in, long source, long target,
                                       _NORVSDateTime& out) {
    return ForwardPure(
        COMMDB_MEMBER(GetDestStrcTime, bool(const _NORVSDateTime&, long, long, _NORVSDateTime&)),
        in, source, target, out);
}

// The zone is a non-const reference: the engine may alter the caller's object, and a temporary
// cannot be passed. The time is taken by value, so one variable may serve as both input and
// output: with (zone, t, t) the input was copied before t is written.
bool COskCommDBEngine::UTCTimeToLocalTimeByZoneInfo(CZoneInfo& zone, _NORVSDateTime utc,
                                                    _NORVSDateTime& local) {
    return ForwardPure(COMMDB_MEMBER(UTCTimeToLocalTimeByZoneInfo,
                                     bool(CZoneInfo&, _NORVSDateTime, _NORVSDateTime&)),
                       zone, utc, local);
}

// Has the same signature as the opposite conversion above, so a wrong member name in the macro
// would compile and shift the time the wrong way.
bool COskCommDBEngine::LocalTimeToUTCTimeByZoneInfo(CZoneInfo& zone, _NORVSDateTime local,
                                                    _NORVSDateTime& utc) {
    return ForwardPure(COMMDB_MEMBER(LocalTimeToUTCTimeByZoneInfo,
                                     bool(CZoneInfo&, _NORVSDateTime, _NORVSDateTime&)),
                       zone, local, utc);
}

// Takes a device id where the ZoneInfo variant takes a ready zone, and uses Forward because this
// member can wait. For many times of one device, calling GetZoneInfo once and then the variant
// above avoids repeating such waits.
bool COskCommDBEngine::UTCTimeToLocalTimeByDevID(unsigned int devID, _NORVSDateTime utc,
                                                 _NORVSDateTime& local) {
    return Forward(COMMDB_MEMBER(UTCTimeToLocalTimeByDevID,
                                 bool(unsigned int, _NORVSDateTime, _NORVSDateTime&)),
                   devID, utc, local);
}

bool COskCommDBEngine::LocalTimeToUTCTimeByDevID(unsigned int devID, _NORVSDateTime local,
                                                 _NORVSDateTime& utc) {
    return Forward(COMMDB_MEMBER(LocalTimeToUTCTimeByDevID,
                                 bool(unsigned int, _NORVSDateTime, _NORVSDateTime&)),
                   devID, local, utc);
}

// ---- resource records, read chain and lookups ----

int COskCommDBEngine::GetStaticAttrByResAttrGID(const std::list<int>& attrIDs,
                                                const std::list<int>& groupIDs,
                                                std::map<int, SResAttrStatic>& defs) {
    // Order matters: attribute ids first, group ids second. GetResByResGroupID takes two lists of
    // the same type the other way round, so arguments copied from one call to the other would
    // compile and be misread.
    return Forward(
        COMMDB_MEMBER(GetStaticAttrByResAttrGID, int(const std::list<int>&, const std::list<int>&,
                                                     std::map<int, SResAttrStatic>&)),
        attrIDs, groupIDs, defs);
}

int COskCommDBEngine::GetResIDByIID(const std::list<int>& iids, std::list<std::string>& dns) {
    return Forward(
        COMMDB_MEMBER(GetResIDByIID, int(const std::list<int>&, std::list<std::string>&)), iids,
        dns);
}

// Both inputs are const std::list<int>&, resource iids first and attribute ids second.
// iReadAllAttr is an int after the output and is forwarded unchanged.
int COskCommDBEngine::GetResByIID(const std::list<int>& iids, const std::list<int>& attrIDs,
                                  std::map<int, _SResProperty>& resources, int iReadAllAttr) {
    return Forward(COMMDB_MEMBER(GetResByIID, int(const std::list<int>&, const std::list<int>&,
                                                  std::map<int, _SResProperty>&, int)),
                   iids, attrIDs, resources, iReadAllAttr);
}

int COskCommDBEngine::GetResIDByResType(int mainType, int subType, std::list<std::string>& dns) {
    return Forward(COMMDB_MEMBER(GetResIDByResType, int(int, int, std::list<std::string>&)),
                   mainType, subType, dns);
}

int COskCommDBEngine::GetResByAttrGID(const std::list<std::string>& dns,
                                      const std::list<int>& groupIDs,
                                      std::map<int, _SResProperty>& resources) {
    return Forward(
        COMMDB_MEMBER(GetResByAttrGID, int(const std::list<std::string>&, const std::list<int>&,
                                           std::map<int, _SResProperty>&)),
        dns, groupIDs, resources);
}

// The counterpart of GetResByIID for names: the first list holds strings, so here the compiler
// does catch an exchange of the two inputs. The result map still has int keys.
int COskCommDBEngine::GetResByID(const std::list<std::string>& dns, const std::list<int>& attrIDs,
                                 std::map<int, _SResProperty>& resources, int iReadAllAttr) {
    return Forward(
        COMMDB_MEMBER(GetResByID, int(const std::list<std::string>&, const std::list<int>&,
                                      std::map<int, _SResProperty>&, int)),
        dns, attrIDs, resources, iReadAllAttr);
}

// dn is a non-const reference, so the engine is allowed to change the caller's string, and a
// literal or const string cannot be passed. A caller that needs the original text afterwards
// should keep a copy.
int COskCommDBEngine::GetAllChildResByID(std::string& dn, std::map<int, _SResProperty>& resources) {
    return Forward(
        COMMDB_MEMBER(GetAllChildResByID, int(std::string&, std::map<int, _SResProperty>&)), dn,
        resources);
}

int COskCommDBEngine::GetResIIDByID(const std::list<std::string>& dns, std::list<int>& iids) {
    return Forward(
        COMMDB_MEMBER(GetResIIDByID, int(const std::list<std::string>&, std::list<int>&)), dns,
        iids);
}

// The single-name overload. A string literal fits this one through conversion to std::string,
// while the list overload needs a real list.
int COskCommDBEngine::GetResIIDByID(const std::string& dn, int& iid) {
    return Forward(COMMDB_MEMBER(GetResIIDByID, int(const std::string&, int&)), dn, iid);
}

int COskCommDBEngine::GetResByIdentifier(const std::list<_ResIdentifier>& ids,
                                         const std::list<int>& attrIDs,
                                         std::map<int, _SResProperty>& resources) {
    return Forward(COMMDB_MEMBER(GetResByIdentifier,
                                 int(const std::list<_ResIdentifier>&, const std::list<int>&,
                                     std::map<int, _SResProperty>&)),
                   ids, attrIDs, resources);
}

int COskCommDBEngine::GetResIIDByIdentifier(const std::list<_ResIdentifier>& ids,
                                            std::list<int>& iids) {
    return Forward(COMMDB_MEMBER(GetResIIDByIdentifier,
                                 int(const std::list<_ResIdentifier>&, std::list<int>&)),
                   ids, iids);
}

// Group ids come before attribute ids, the reverse of GetStaticAttrByResAttrGID. Both lists have
// the same type, so the order has to be kept by hand.
int COskCommDBEngine::GetResByResGroupID(const std::list<int>& groupIDs,
                                         const std::list<int>& attrIDs,
                                         std::map<int, _SResProperty>& resources) {
    return Forward(
        COMMDB_MEMBER(GetResByResGroupID, int(const std::list<int>&, const std::list<int>&,
                                              std::map<int, _SResProperty>&)),
        groupIDs, attrIDs, resources);
}

int COskCommDBEngine::QueryResource(const _ResQueryCondition& condition,
                                    std::map<int, _SResProperty>& resources) {
    return Forward(
        COMMDB_MEMBER(QueryResource, int(const _ResQueryCondition&, std::map<int, _SResProperty>&)),
        condition, resources);
}

int COskCommDBEngine::GetResAndAttrByID(const std::list<std::string>& dns,
                                        const std::list<int>& attrIDs,
                                        std::map<int, _SResProperty>& resources) {
    return Forward(
        COMMDB_MEMBER(GetResAndAttrByID, int(const std::list<std::string>&, const std::list<int>&,
                                             std::map<int, _SResProperty>&)),
        dns, attrIDs, resources);
}

// ---- subtree checks, resource groups, bulk records, maintainers, resources by device ----

int COskCommDBEngine::CheckResource(const std::string& dn, const std::list<std::string>& dns) {
    // There is no output parameter, so the returned int is all the caller learns. The overload
    // below reports the differences themselves in two lists.
    return Forward(
        COMMDB_MEMBER(CheckResource, int(const std::string&, const std::list<std::string>&)), dn,
        dns);
}

// Two outputs of the same type, told apart by position: first the names found in the list alone,
// then those found in the table alone. A swap would reverse the meaning and still compile.
int COskCommDBEngine::CheckResource(const std::list<std::string>& dns,
                                    std::list<std::string>& onlyInList,
                                    std::list<std::string>& onlyInTable) {
    return Forward(
        COMMDB_MEMBER(CheckResource, int(const std::list<std::string>&, std::list<std::string>&,
                                         std::list<std::string>&)),
        dns, onlyInList, onlyInTable);
}

// Works on the caller's map in place and returns nothing. If the engine is missing, the map stays
// as it was, which looks the same as a map that needed no change.
void COskCommDBEngine::MakeResGroupTree(std::map<int, _SResGroup>& groups) const {
    Forward(COMMDB_MEMBER(MakeResGroupTree, void(std::map<int, _SResGroup>&) const), groups);
}

int COskCommDBEngine::AppendResGroupMemberIID(std::map<int, _SResGroup>& groups) {
    return Forward(COMMDB_MEMBER(AppendResGroupMemberIID, int(std::map<int, _SResGroup>&)), groups);
}

// The statement text is forwarded unchanged. The map is passed by reference and not emptied here,
// so entries from earlier calls are still in it when the engine starts.
int COskCommDBEngine::AppendResGroupBySql(const std::string& sql,
                                          std::map<int, _SResGroup>& groups) {
    return Forward(
        COMMDB_MEMBER(AppendResGroupBySql, int(const std::string&, std::map<int, _SResGroup>&)),
        sql, groups);
}

// Three int inputs in a row: number, mainType, subType. No exchange among them is caught at
// compile time. GetResIDByResType uses the same order for its last two.
int COskCommDBEngine::GetResIDbyResNumberAndResType(int number, int mainType, int subType,
                                                    std::string& dn) {
    return Forward(COMMDB_MEMBER(GetResIDbyResNumberAndResType, int(int, int, int, std::string&)),
                   number, mainType, subType, dn);
}

// The answer is in isLogic and the returned int is a code. Read the flag after checking that code,
// since with no engine the caller's variable is left untouched.
int COskCommDBEngine::IsLogicResType(int mainType, bool& isLogic) {
    return Forward(COMMDB_MEMBER(IsLogicResType, int(int, bool&)), mainType, isLogic);
}

// The by-value id list protects the caller's list and is copied again for the engine. The result
// is one string, not a list of names.
int COskCommDBEngine::GetMaintainerNames(std::list<int> ids, std::string& names) {
    return Forward(COMMDB_MEMBER(GetMaintainerNames, int(std::list<int>, std::string&)), ids,
                   names);
}

int COskCommDBEngine::LoadDevMaintInfo(std::list<AsnDevMaintenanceInfo>& out) {
    return Forward(COMMDB_MEMBER(LoadDevMaintInfo, int(std::list<AsnDevMaintenanceInfo>&)), out);
}

// The ids come as a single string here, not as a list as in GetMaintainerNames, and are passed on
// without being parsed.
int COskCommDBEngine::AppendMaintenanceInfo(const std::string& ids,
                                            std::list<AsnDevMaintenanceInfo>& out) {
    return Forward(COMMDB_MEMBER(AppendMaintenanceInfo,
                                 int(const std::string&, std::list<AsnDevMaintenanceInfo>&)),
                   ids, out);
}

int COskCommDBEngine::LoadResMainType(std::list<_ResMainType>& out) {
    return Forward(COMMDB_MEMBER(LoadResMainType, int(std::list<_ResMainType>&)), out);
}

// The id list is a non-const reference although it stands in the input position, so the engine may
// modify it. Pass a copy if the list is needed unchanged later.
int COskCommDBEngine::GetAllResourceByDevID(std::list<unsigned int>& ids,
                                            std::list<ResourceInfo>& out) {
    return Forward(COMMDB_MEMBER(GetAllResourceByDevID,
                                 int(std::list<unsigned int>&, std::list<ResourceInfo>&)),
                   ids, out);
}

// ---- record dumps ----

std::string COskCommDBEngine::ToString(const stDevProperty& dev) {
    // The record type in the signature selects among the three ToString overloads. Being forwarded
    // as a static member, each dump first makes the engine's start attempt when the database is
    // down, then formats the record whatever its outcome; an empty text comes back if something
    // was thrown.
    return ForwardStatic(COMMDB_STATIC_MEMBER(ToString, std::string(const stDevProperty&)), dev);
}

std::string COskCommDBEngine::ToString(const SubmapStruct& submap) {
    return ForwardStatic(COMMDB_STATIC_MEMBER(ToString, std::string(const SubmapStruct&)), submap);
}

std::string COskCommDBEngine::ToString(const NodeStruct& node) {
    return ForwardStatic(COMMDB_STATIC_MEMBER(ToString, std::string(const NodeStruct&)), node);
}
