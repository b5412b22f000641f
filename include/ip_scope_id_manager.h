// Scope ids (interface indexes) of the host's IPv6 link-local and site-local
// addresses, learnt from the output of a command that lists the interface
// addresses, one per line as "<label>: <address>%<scope id>". Ids are kept
// per IPv6 tunnel kind, in the order met, duplicates included.
//
// Threads: Instance and the destructor may run on any thread. Init rebuilds
// the lists without a lock, so it must not run while other threads look up.
#pragma once

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include <ace/Thread_Mutex.h>

class CIPScopeIDManager {
  public:
    // The process-wide manager, created empty on first use.
    static CIPScopeIDManager* Instance();
    // Destroying the singleton lets the next Instance create a fresh one.
    ~CIPScopeIDManager();
    CIPScopeIDManager(const CIPScopeIDManager& other);
    CIPScopeIDManager& operator=(const CIPScopeIDManager& other);

    // Runs command (as given: it is the caller's) and learns the ids from its
    // output, replacing what was known. 0; -1 when the command is null,
    // cannot be started or does not exit with status 0, with the known ids
    // kept as they were. Lines of another form are skipped.
    int Init(const char* command);
    // Appends the ids known for the address's scope and tunnel kind (none for
    // anything but an IPv6 link-local or site-local address). Always 0.
    int GetScopeIDLstByIP(std::string address, std::vector<int>& ids);
    // out = address, with "%" (escape: "%%") and the first id known for it
    // appended for an IPv6 link-local or site-local address; 0 when none is known.
    void ConvertToIPWithScopeID(std::string address, std::string& out, bool escape);

  private:
    CIPScopeIDManager() = default;
    void ParseScopeIDStr(const char* line);

    std::map<int, std::vector<int>> m_mapLinkLocalScopeID;  // by tunnel kind
    std::map<int, std::vector<int>> m_mapSiteLocalScopeID;

    static std::atomic<CIPScopeIDManager*> m_pInstance;
    static ACE_Thread_Mutex m_mtx;  // guards creating and destroying the singleton
};
