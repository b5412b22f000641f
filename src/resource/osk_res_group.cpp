// The resource-group tree node. Every walk is iterative, so a tree of any
// depth is built, printed and deleted without deep recursion.
#include "osk_res_group.h"

#include <new>
#include <sstream>
#include <utility>
#include <vector>

COskResGroup::COskResGroup(const _SResGroup& group) : m_stResGroup(group) {}

COskResGroup::~COskResGroup() {
    RemoveAllChild();
    if (m_pParent != nullptr) {
        m_pParent->m_lstChild.remove(this);
        m_pParent = nullptr;
    }
}

void COskResGroup::RemoveAllChild() {
    // Every descendant is moved onto one list by splicing (no allocation, so
    // nothing can throw here) and deleted once it has no parent and no child:
    // its destructor then does no more work.
    std::list<COskResGroup*> pending;
    pending.splice(pending.end(), m_lstChild);
    while (!pending.empty()) {
        COskResGroup* node = pending.front();
        pending.pop_front();
        pending.splice(pending.end(), node->m_lstChild);
        node->m_pParent = nullptr;
        delete node;
    }
}

COskResGroup* COskResGroup::AddChild(const _SResGroup& group) {
    COskResGroup* child = new (std::nothrow) COskResGroup(_SResGroup());
    if (child == nullptr) {
        return nullptr;
    }
    try {
        child->m_stResGroup = group;
        m_lstChild.push_back(child);
    } catch (...) {
        delete child;
        return nullptr;
    }
    child->SetParent(this);
    return child;
}

void COskResGroup::SetParent(COskResGroup* parent) {
    m_pParent = parent;
}

const _SResGroup& COskResGroup::Get() const {
    return m_stResGroup;
}

void COskResGroup::Set(const _SResGroup& group) {
    if (&group == &m_stResGroup) {
        return;
    }
    try {
        _SResGroup copy(group);
        m_stResGroup = std::move(copy);
    } catch (...) {
        // Out of memory: the record stays as it was.
    }
}

std::string COskResGroup::ToString(unsigned int depth) {
    // Each step either prints the edge to a child and then visits it, or
    // visits a node; steps are taken from the back.
    struct Step {
        const COskResGroup* node;
        unsigned int depth;
        int parent_id;  // of the edge line; only when edge is true
        bool edge;
    };
    try {
        std::ostringstream text;
        std::vector<Step> steps{{this, depth, 0, false}};
        while (!steps.empty()) {
            const Step step = steps.back();
            steps.pop_back();
            const int id = step.node->m_stResGroup.iGroupID;
            if (step.edge) {
                text << ":" << step.parent_id << "->:" << id << std::endl;
            }
            if (step.depth == 0 || step.node->m_lstChild.empty()) {
                text << ":" << id << "->"
                     << "None" << std::endl;
                continue;
            }
            for (auto child = step.node->m_lstChild.rbegin(); child != step.node->m_lstChild.rend();
                 ++child) {
                if (*child != nullptr) {
                    steps.push_back({*child, step.depth - 1, id, true});
                }
            }
        }
        return text.str();
    } catch (...) {
        return std::string();
    }
}
