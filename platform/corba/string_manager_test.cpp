/*
 * Follows ownership of the heap string through copying, adopting, moving and handing out, mostly
 * by comparing pointers: equal means adopted, different means copied.
 */
#include "corba/string_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using Str = TAO::String_Manager_T<char>;

std::string Text(const Str& s) {
    return s.in() == nullptr ? "<null>" : s.in();
}

TEST(StringManager, HoldsNullOrOwnsACopy) {
    EXPECT_EQ(Str().in(), nullptr);
    EXPECT_EQ(Str(static_cast<const char*>(nullptr)).in(), nullptr);

    char source[] = "Zone;GMT+01:00";
    const Str copied(static_cast<const char*>(source));
    // Changing the source afterwards shows that the manager kept its own characters.
    source[0] = 'X';
    EXPECT_EQ(Text(copied), "Zone;GMT+01:00");
    EXPECT_NE(copied.in(), source);

    Str adopted;
    char* owned = CORBA::string_dup("a");
    // A non-const pointer selects the adopting overload, so the test must not free owned itself.
    adopted = owned;
    EXPECT_EQ(adopted.in(), owned);
    const Str& same = adopted;  // through a reference, as self-assignment happens in real code
    adopted = same;
    EXPECT_EQ(Text(adopted), "a");
}

TEST(StringManager, CopiesMovesAndReleases) {
    Str a("one");
    Str b = a;
    EXPECT_EQ(Text(b), "one");
    EXPECT_NE(a.in(), b.in());
    Str c = std::move(a);
    EXPECT_EQ(a.in(), nullptr);
    EXPECT_EQ(Text(c), "one");
    b = Str();
    EXPECT_EQ(b.in(), nullptr);
    // _retn passes ownership to the test, which therefore has to call string_free.
    char* taken = c._retn();
    EXPECT_EQ(c.in(), nullptr);
    EXPECT_STREQ(taken, "one");
    CORBA::string_free(taken);
    CORBA::string_free(nullptr);

    Str filled("old");
    // out() frees "old" and empties the slot; the manager then owns the pointer stored there.
    filled.out() = CORBA::string_dup("new");
    EXPECT_EQ(Text(filled), "new");
}

}  // namespace
