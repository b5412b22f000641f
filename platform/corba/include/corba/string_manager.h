// The CORBA string type the zone-string members exchange with callers: a
// heap string owned through CORBA::string_dup / string_free, which may also
// hold no string at all (the null string).
#ifndef COMMDB_CORBA_STRING_MANAGER_H
#define COMMDB_CORBA_STRING_MANAGER_H

#include <cstddef>

namespace CORBA {

using Char = char;

// A copy of text that string_free releases; null for a null text.
Char* string_dup(const Char* text);
// Room for length characters and the terminating NUL, zero-filled.
Char* string_alloc(std::size_t length);
// Releases what string_dup or string_alloc returned; null is allowed.
void string_free(Char* text);

}  // namespace CORBA

namespace TAO {

template <class CharT>
struct String_Traits;

template <>
struct String_Traits<char> {
    static char* duplicate(const char* text) { return CORBA::string_dup(text); }
    static void release(char* text) { CORBA::string_free(text); }
};

// Owns at most one string. Assigning a `CharT*` adopts it (it must come from
// string_dup or string_alloc); assigning a `const CharT*` copies it. Default
// constructed, it holds the null string. Not for use by two threads at once.
template <class CharT>
class String_Manager_T {
    using Traits = String_Traits<CharT>;

  public:
    String_Manager_T() = default;
    String_Manager_T(const CharT* text) : ptr_(Traits::duplicate(text)) {}  // NOLINT: copies
    String_Manager_T(const String_Manager_T& other) : ptr_(Traits::duplicate(other.ptr_)) {}
    String_Manager_T(String_Manager_T&& other) noexcept : ptr_(other._retn()) {}
    ~String_Manager_T() { Traits::release(ptr_); }

    String_Manager_T& operator=(const String_Manager_T& other) {
        if (this != &other) {
            Reset(Traits::duplicate(other.ptr_));
        }
        return *this;
    }
    String_Manager_T& operator=(String_Manager_T&& other) noexcept {
        if (this != &other) {
            Reset(other._retn());
        }
        return *this;
    }
    String_Manager_T& operator=(const CharT* text) {
        Reset(Traits::duplicate(text));
        return *this;
    }
    String_Manager_T& operator=(CharT* adopted) {
        Reset(adopted);
        return *this;
    }

    // The string, or null for the null string.
    const CharT* in() const { return ptr_; }
    CharT*& inout() { return ptr_; }
    // Releases the string and hands out the slot for a callee to fill.
    CharT*& out() {
        Reset(nullptr);
        return ptr_;
    }
    // Gives up ownership; the manager then holds the null string.
    CharT* _retn() {
        CharT* text = ptr_;
        ptr_ = nullptr;
        return text;
    }
    operator const CharT*() const { return ptr_; }  // NOLINT: CORBA's implicit read access

  private:
    void Reset(CharT* text) {
        if (text != ptr_) {
            Traits::release(ptr_);
        }
        ptr_ = text;
    }

    CharT* ptr_ = nullptr;
};

}  // namespace TAO

#endif  // COMMDB_CORBA_STRING_MANAGER_H
