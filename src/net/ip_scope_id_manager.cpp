/*
 * Learns IPv6 scope ids from the output of a command and adds them to addresses that need one.
 * Init feeds each line holding a percent sign to the parser, which files the id under the
 * address's tunnel kind in a link-local or a site-local map. Lookups read the same maps by the
 * kind of the address asked for, so Init has to run before they find anything. The mutex guards
 * the instance pointer, not the maps.
 */
#include "ip_scope_id_manager.h"

#include <ace/Guard_T.h>

#include <cstring>
#include <list>

#include "msgutil/osk_msg_util.h"
#include "osk_ip.h"
#include "timezone/leading_int.h"
#include "zem/zem_utility.h"

std::atomic<CIPScopeIDManager*> CIPScopeIDManager::m_pInstance{nullptr};
ACE_Thread_Mutex CIPScopeIDManager::m_mtx;

CIPScopeIDManager* CIPScopeIDManager::Instance() {
    CIPScopeIDManager* manager = m_pInstance.load(std::memory_order_acquire);
    if (manager == nullptr) {
        ACE_Guard<ACE_Thread_Mutex> guard(m_mtx);
        // Loaded again under the lock, since another thread may have stored its instance after the
        // first load.
        manager = m_pInstance.load(std::memory_order_acquire);
        if (manager == nullptr) {
            manager = new CIPScopeIDManager;
            m_pInstance.store(manager, std::memory_order_release);
        }
    }
    return manager;
}

CIPScopeIDManager::~CIPScopeIDManager() {
    ACE_Guard<ACE_Thread_Mutex> guard(m_mtx);
    CIPScopeIDManager* self = this;
    // Clears the pointer only if it holds this very object, so destroying a copy leaves the shared
    // instance registered.
    m_pInstance.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
}

CIPScopeIDManager::CIPScopeIDManager(const CIPScopeIDManager& other)
    : m_mapLinkLocalScopeID(other.m_mapLinkLocalScopeID),
      m_mapSiteLocalScopeID(other.m_mapSiteLocalScopeID) {}

CIPScopeIDManager& CIPScopeIDManager::operator=(const CIPScopeIDManager& other) {
    if (this != &other) {
        m_mapLinkLocalScopeID = other.m_mapLinkLocalScopeID;
        m_mapSiteLocalScopeID = other.m_mapSiteLocalScopeID;
    }
    return *this;
}

int CIPScopeIDManager::Init(const char* command) {
    // Emptied before the command runs, so a failed run returns -1 with no ids left from an earlier
    // one.
    m_mapLinkLocalScopeID.clear();
    m_mapSiteLocalScopeID.clear();
    std::list<std::string> lines;
    if (!ZEMUtility::ZEMGetExecResult(command, "r", lines)) {
        return -1;
    }
    for (const std::string& line : lines) {
        if (line.find('%') != std::string::npos) {
            ParseScopeIDStr(line.c_str());
        }
    }
    return 0;
}

void CIPScopeIDManager::ParseScopeIDStr(const char* line) {
    const char* separator = std::strstr(line, ": ");
    const char* percent = std::strchr(line, '%');
    // The first percent must follow the separator, or the length below would be negative:
    // "Addr%ess : fe80::3%13" has its percent at offset 4 and its separator at 9, so it is
    // dropped.
    if (separator == nullptr || percent == nullptr || separator >= percent) {
        return;
    }
    char address[512] = {};
    const char* begin = separator + 1;
    std::size_t length = static_cast<std::size_t>(percent - begin);
    // At most 511 characters are copied, which leaves the last zero of the buffer as terminator.
    if (length > sizeof address - 1) {
        length = sizeof address - 1;
    }
    std::memcpy(address, begin, length);
    OskTrimString(address);
    const int scope = commdb::LeadingInt(percent + 1);

    const COskIP ip(address);
    if (ip.Type() != COskIP::IP_TYPE_V6) {
        return;
    }
    const int kind = ip.GetIPv6TunnelType();
    if (ip.IsIPv6LinkLocalAddr() != 0) {
        m_mapLinkLocalScopeID[kind].push_back(scope);
    } else if (ip.IsIPv6SiteLocalAddr() != 0) {
        m_mapSiteLocalScopeID[kind].push_back(scope);
    }
}

int CIPScopeIDManager::GetScopeIDLstByIP(std::string address, std::vector<int>& ids) {
    const COskIP ip(address);
    const auto append = [&](const std::map<int, std::vector<int>>& map) {
        const auto found = map.find(ip.GetIPv6TunnelType());
        if (found != map.end()) {
            ids.insert(ids.end(), found->second.begin(), found->second.end());
        }
    };
    if (ip.IsIPv6LinkLocalAddr() != 0) {
        append(m_mapLinkLocalScopeID);
    }
    if (ip.IsIPv6SiteLocalAddr() != 0) {
        append(m_mapSiteLocalScopeID);
    }
    return 0;
}

void CIPScopeIDManager::ConvertToIPWithScopeID(std::string address, std::string& out, bool escape) {
    out = address;
    const COskIP ip(address);
    if (ip.Type() != COskIP::IP_TYPE_V6 ||
        (ip.IsIPv6LinkLocalAddr() == 0 && ip.IsIPv6SiteLocalAddr() == 0)) {
        return;
    }
    std::vector<int> ids;
    // The last use of address, already copied into out and parsed into ip, so it can be moved.
    GetScopeIDLstByIP(std::move(address), ids);
    // The doubled percent comes out as a single one when the result is used as a printf format.
    out += escape ? "%%" : "%";
    out += std::to_string(ids.empty() ? 0 : ids.front());
}
