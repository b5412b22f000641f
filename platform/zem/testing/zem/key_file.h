// Test support: a fresh random key file for the stored secrets, made by the
// test itself (there is no built-in key, not even for tests).
#ifndef COMMDB_ZEM_TESTING_KEY_FILE_H
#define COMMDB_ZEM_TESTING_KEY_FILE_H

#include <sys/stat.h>

#include <cstddef>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace commdb_test {

// Writes `bytes` random bytes to path with the given mode and returns path.
inline std::string WriteKeyFile(const std::string& path, std::size_t bytes = 32,
                                mode_t mode = 0600) {
    std::vector<char> key(bytes);
    std::ifstream random("/dev/urandom", std::ios::binary);
    if (!random.read(key.data(), static_cast<std::streamsize>(key.size()))) {
        throw std::runtime_error("cannot read /dev/urandom");
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(key.data(), static_cast<std::streamsize>(key.size()));
    out.close();
    if (!out || ::chmod(path.c_str(), mode) != 0) {
        throw std::runtime_error("cannot write the key file " + path);
    }
    return path;
}

}  // namespace commdb_test

#endif  // COMMDB_ZEM_TESTING_KEY_FILE_H
