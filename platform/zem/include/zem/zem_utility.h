// Text, escaping and secret helpers of the access-management library.
#ifndef COMMDB_ZEM_ZEM_UTILITY_H
#define COMMDB_ZEM_ZEM_UTILITY_H

#include <list>
#include <string>

class ZEMUtility {
  public:
    enum EEscType { ESC_NORMAL = 0, ESC_LIKE = 1 };

    // The value made safe between single quotes: each quote is doubled. With
    // ESC_LIKE, '%', '_' and '\' are also preceded by '\' so that they match
    // literally when the pattern is followed by getEscapeString(). Works the same
    // on SQLite and on PostgreSQL with standard_conforming_strings on.
    static std::string FiltSql(const std::string& value, EEscType type);
    // " escape '\'": the ESCAPE clause for patterns built with ESC_LIKE.
    static std::string getEscapeString();

    // Overwrite every character in place, so that a secret does not linger in
    // the buffer, and leave each string empty.
    static void ResetString(std::string& a);
    static void ResetString(std::string& a, std::string& b);
    static void ResetString(std::string& a, std::string& b, std::string& c, std::string& d);

    // Stored secrets are libsodium secretbox boxes (XSalsa20-Poly1305): the
    // base64 text (original alphabet, padded) of a random 24-byte nonce and the
    // box. The 32-byte key is read from the owner-only file that the setting
    // "/norv/zem/secret/keyFile" names, with the checks of the database password
    // file, once per settings load; there is no other key. A missing or refused
    // key is logged once per load; no secret and no key is ever logged.

    // The clear text of a stored secret into clear (its previous content wiped
    // first). 0 on success, an empty stored text giving the empty text; -1 when
    // there is no key or the stored text is not a box made with the key
    // (malformed, truncated, tampered), leaving clear empty.
    static int DecryptPasswdEx(const std::string& stored, std::string& clear);
    // The clear text of a stored password, as DecryptPasswdEx makes it; "" when
    // that fails, which *converted (when given) tells apart from an empty secret.
    static std::string CvtDyncToStaticPwd(const std::string& stored, bool* converted = nullptr);
    // The inverse of DecryptPasswdEx, for operators and test fixtures writing
    // stored values (nothing in the library writes secrets). 0 on success; -1
    // without a key, leaving stored empty.
    static int EncryptPasswdEx(const std::string& clear, std::string& stored);
    // The form under which SNMPv3 engine ids are stored: the bytes as hex text,
    // in the SNMP library's encodeString form. Always 0.
    static int EncodeString(const std::string& text, std::string& encoded);

    // The value 0..15 of a hex digit (0-9, a-f, A-F), else -1.
    static int HexCharToIntValue(char c);
    // True when every character is printable ASCII (0x20..0x7e); true for "".
    static bool IsPrintable(const std::string& text);
    // Decodes pairs of hex digits into bytes. 0 on success; -1 for an odd length
    // or a non-hex digit, leaving out untouched.
    static int ConvertHexStringToString(const std::string& hex, std::string& out);
    // Two lower-case hex digits per byte into hex. Always 0.
    static int ConvertStringToHexString(const std::string& text, std::string& hex);

    static ZEMUtility* Instance();

    // Service types whose process getProcID names.
    enum ESvcType { SVC_TOPO = 0 };
    // The process id that the setting "/norv/zem/svcprocid/<type>" (type in
    // decimal) gives the service type; 0 when it is unset or not an integer.
    // Safe from any thread.
    int getProcID(ESvcType type);

    // Replaces out with the pieces of text between separators; empty pieces are
    // skipped. An empty sep gives the whole text as one piece (none when text is
    // empty). Returns the number of pieces.
    int CvtString2List(const std::string& text, std::list<std::string>& out,
                       const std::string& sep);

    // Runs command through the shell (popen) with mode "r" and replaces lines
    // with its output lines, without their line ends. True when the command
    // ran, whatever its exit status or a signal that ended it; false, lines
    // empty, for a null command or mode, a mode other than "r", or a command
    // that cannot be run: no pipe or shell, or the shell's 126 or 127 (not
    // executable, not found), which a command that exits so itself is taken
    // for too. The command runs as given: callers pass only commands of
    // their own. Safe from any thread.
    static bool ZEMGetExecResult(const char* command, const char* mode,
                                 std::list<std::string>& lines);

  private:
    ZEMUtility() = default;
};

#endif  // COMMDB_ZEM_ZEM_UTILITY_H
