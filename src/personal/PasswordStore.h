// Account passwords kept in the desktop's keyring (a Secret Service on the session bus)
// instead of the accounts file.
#pragma once

#include <optional>
#include <string>

// Names one password: the settings folder (so two settings folders never share a
// password), the account and the key of the accounts file it stands for.
struct TSecretKey {
    std::string Folder;
    std::string Account;  // compared without regard to ASCII case, as section names are
    std::string Key;      // "Password" or "SMTPPassword"
};

// A place for passwords. Every call is bounded in time and never throws: a store that
// does not answer, is locked or refuses reads as "nothing there" and writes as false.
class TPasswordStore {
  public:
    virtual ~TPasswordStore() = default;
    // The password, or nullopt when the store holds none (or could not be asked).
    virtual std::optional<std::string> Lookup(const TSecretKey& key) = 0;
    // False when the password was not stored; the caller keeps it elsewhere.
    virtual bool Store(const TSecretKey& key, const std::string& password) = 0;
    // Removes the password; true when none is left behind.
    virtual bool Clear(const TSecretKey& key) = 0;
};

// The desktop's keyring when one can be used: the session bus is named by
// DBUS_SESSION_BUS_ADDRESS, a Secret Service is running on it (none is started on
// demand), its default keyring exists and is unlocked, and POSTRIDER_NO_KEYRING is unset
// or empty. Else nullptr, and passwords stay in the accounts file. Main thread only.
TPasswordStore* DesktopKeyring();
