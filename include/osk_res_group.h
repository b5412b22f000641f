// COskResGroup: one node of a resource-group tree, holding its own copy of the
// group record. A node owns its children: deleting a node deletes its whole
// subtree (of any depth) and takes it out of its parent's child list. The
// caller owns the root. Nodes are never copied.
//
// Threads: a tree must not be changed from two threads at once.
#pragma once

#include <list>
#include <string>

#include "res_struct.h"

class COskResGroup {
  public:
    // Throws std::bad_alloc when the record cannot be copied.
    explicit COskResGroup(const _SResGroup& group);
    virtual ~COskResGroup();
    COskResGroup(const COskResGroup&) = delete;
    COskResGroup& operator=(const COskResGroup&) = delete;

    // A new child node holding a copy of group, appended to the child list;
    // NULL when memory runs out (the node is unchanged then).
    COskResGroup* AddChild(const _SResGroup& group);
    const _SResGroup& Get() const;
    // Replaces the record; unchanged when memory runs out.
    void Set(const _SResGroup& group);
    // One line per edge down to depth levels, ":<id>->:<child>", each followed
    // by the child's own text; ":<id>->None" for a node that is not expanded
    // (depth 0, or no children). "" when memory runs out.
    std::string ToString(unsigned int depth);

  private:
    friend class COskCommDBInternal;  // grows the tree from a group map
    void RemoveAllChild();
    void SetParent(COskResGroup* parent);

    _SResGroup m_stResGroup;
    COskResGroup* m_pParent = nullptr;
    std::list<COskResGroup*> m_lstChild;
};
