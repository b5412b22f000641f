// Device-type codes and key-id maps of the access-management library.
#ifndef COMMDB_ZEM_ZEM_API_H
#define COMMDB_ZEM_ZEM_API_H

#include <map>
#include <string>

class ZEMAPI {
  public:
    // True once the settings are readable, unless forced off by
    // SetInitSuccessForTest(false); SetInitSuccessForTest(true) lifts that.
    static bool IsInitSuccess();
    static ZEMAPI* Instance();
    static void SetInitSuccessForTest(bool success);

    // combined = devTypeID << 16 | versionID. 0 on success; 1 when versionID is
    // outside 0..65535, leaving combined untouched.
    int CombineDevType(unsigned short devTypeID, int versionID, unsigned int& combined);
    // The reverse of CombineDevType. Always 0.
    int SplitDevType(const unsigned int& combined, unsigned short& devTypeID, int& versionID);

    // The key-id maps by NE type id, from the setting "/norv/zem/keyid": an
    // object whose keys are NE type ids in decimal and whose values are objects
    // of text to text. Empty when the setting is absent; an entry of another
    // form is skipped with one log line.
    std::map<int, std::map<std::string, std::string>> GetMapKeyID();

  private:
    ZEMAPI() = default;
};

#endif  // COMMDB_ZEM_ZEM_API_H
