// The one place that talks to the Secret Service; GLib stays inside this file.
#include "personal/PasswordStore.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

// A keyring that does not answer within this time counts as absent: every call of the
// service is cancelled past it, so a hung or prompting service never hangs us.
constexpr std::chrono::milliseconds kCallTimeout{5000};

const SecretSchema* Schema() {
    // The attribute list ends with a null name. Lookup, Store and Clear all match on the same
    // three attributes.
    static const SecretSchema schema = {"org.postrider.AccountPassword",
                                        SECRET_SCHEMA_NONE,
                                        {{"folder", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"key", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        nullptr};
    return &schema;
}

// Only ASCII letters are lowered, so "Work" and "work" share one keyring entry while other bytes
// stay as they are.
std::string FoldedName(std::string name) {
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

// Cancels the calls made under it when they take longer than kCallTimeout.
class TDeadline {
  public:
    // watcher_ is declared last, so its thread starts only after the mutex, condition, flag and
    // cancellable are initialized. The five seconds count from construction and cover every call
    // made under this deadline together.
    TDeadline() : cancellable_(g_cancellable_new()), watcher_([this] { Watch(); }) {}
    ~TDeadline() {
        {
            // done_ is set under the lock and notified before the join, so the watcher returns at
            // once instead of waiting out the five seconds.
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        watcher_.join();
        // Released only after the join, since the watcher may still be cancelling it.
        g_object_unref(cancellable_);
    }
    TDeadline(const TDeadline&) = delete;
    TDeadline& operator=(const TDeadline&) = delete;
    GCancellable* Cancellable() const { return cancellable_; }

  private:
    void Watch() {
        std::unique_lock lock(mutex_);
        // wait_for with a predicate returns false only on a real timeout with done_ still false,
        // so spurious wakeups cannot cancel. Cancelling makes any sync call still using the
        // cancellable fail with an error.
        if (!wake_.wait_for(lock, kCallTimeout, [this] { return done_; })) {
            g_cancellable_cancel(cancellable_);
        }
    }
    GCancellable* cancellable_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread watcher_;
};

// True when the call succeeded; a failure's GError is dropped.
bool Succeeded(GError* error) {
    // A null error means success. A set error is freed here, so callers never leak it.
    if (!error) return true;
    g_error_free(error);
    return false;
}

bool ServiceRunning(GCancellable* cancellable) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &error);
    if (!Succeeded(error) || !bus) return false;
    // NameHasOwner only asks whether some process owns the secrets name and does not start the
    // service. The D-Bus call has its own 5000 ms timeout besides the cancellable.
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"),
        G_DBUS_CALL_FLAGS_NONE, static_cast<int>(kCallTimeout.count()), cancellable, &error);
    g_object_unref(bus);
    if (!Succeeded(error) || !reply) return false;
    gboolean owned = FALSE;
    // The reply type is checked as "(b)" by the call above, so this read matches it.
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned;
}

// A keyring we may write to without the service asking the user anything.
bool DefaultKeyringOpen(GCancellable* cancellable) {
    GError* error = nullptr;
    // A default collection that is missing or locked makes every store operation act as if no
    // keyring existed, rather than making the service ask the user to unlock it.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, cancellable, &error);
    if (!Succeeded(error) || !service) return false;
    SecretCollection* collection = secret_collection_for_alias_sync(
        service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, &error);
    g_object_unref(service);
    if (!Succeeded(error) || !collection) return false;
    const bool open = !secret_collection_get_locked(collection);
    g_object_unref(collection);
    return open;
}

class TSecretServiceStore final : public TPasswordStore {
  public:
    // nullopt covers both "no entry" and "keyring unavailable or timed out"; callers cannot tell
    // them apart.
    std::optional<std::string> Lookup(const TSecretKey& key) override {
        TDeadline deadline;
        if (!DefaultKeyringOpen(deadline.Cancellable())) return std::nullopt;
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(
            Schema(), deadline.Cancellable(), &error, "folder", key.Folder.c_str(), "account",
            FoldedName(key.Account).c_str(), "key", key.Key.c_str(), nullptr);
        if (!Succeeded(error) || !found) return std::nullopt;
        std::string password = found;
        secret_password_free(found);
        return password;
    }

    bool Store(const TSecretKey& key, const std::string& password) override {
        TDeadline deadline;
        if (!DefaultKeyringOpen(deadline.Cancellable())) return false;
        // The label only names the entry for keyring viewers and uses the unfolded account;
        // lookups go by the attributes alone.
        const std::string label = "Post Rider: " + key.Account + " (" + key.Key + ")";
        GError* error = nullptr;
        const gboolean stored = secret_password_store_sync(
            Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(),
            deadline.Cancellable(), &error, "folder", key.Folder.c_str(), "account",
            FoldedName(key.Account).c_str(), "key", key.Key.c_str(), nullptr);
        return Succeeded(error) && stored;
    }

    bool Clear(const TSecretKey& key) override {
        TDeadline deadline;
        if (!DefaultKeyringOpen(deadline.Cancellable())) return false;
        GError* error = nullptr;
        // FALSE without an error means there was nothing to remove.
        secret_password_clear_sync(Schema(), deadline.Cancellable(), &error, "folder",
                                   key.Folder.c_str(), "account", FoldedName(key.Account).c_str(),
                                   "key", key.Key.c_str(), nullptr);
        // Removing an absent entry therefore counts as success; only an error, including a
        // cancelled call, returns false.
        return Succeeded(error);
    }
};

bool KeyringWanted() {
    const char* off = std::getenv("POSTRIDER_NO_KEYRING");
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // Example: POSTRIDER_NO_KEYRING=1 disables the keyring, and so does an unset or empty
    // DBUS_SESSION_BUS_ADDRESS.
    return (!off || !*off) && bus && *bus;
}

}  // namespace

TPasswordStore* DesktopKeyring() {
    // The session bus connection is made once per process, so the answer is too.
    static TSecretServiceStore keyring;
    // Evaluated once per process, under thread-safe static initialization. Later changes to the
    // environment are not seen. The default collection's lock state is checked per call instead.
    static const bool usable = [] {
        if (!KeyringWanted()) return false;
        TDeadline deadline;
        return ServiceRunning(deadline.Cancellable());
    }();
    // nullptr tells callers that no keyring is in use for this run.
    return usable ? &keyring : nullptr;
}
