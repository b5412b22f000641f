/*
 * Pairs array new with array delete, so string_free accepts only pointers from these allocators,
 * or null.
 */
#include "corba/string_manager.h"

#include <cstring>
#include <new>

namespace CORBA {

Char* string_dup(const Char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const std::size_t length = std::strlen(text);
    Char* copy = string_alloc(length);
    // The NUL is already there: string_alloc zero-fills length + 1 characters.
    std::memcpy(copy, text, length);
    return copy;
}

Char* string_alloc(std::size_t length) {
    return new Char[length + 1]();
}

void string_free(Char* text) {
    delete[] text;
}

}  // namespace CORBA
