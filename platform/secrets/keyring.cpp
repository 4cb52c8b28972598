// The keyring layer on libsecret's synchronous calls.
#include "platform/secrets/keyring.h"

#include <libsecret/secret.h>

#include <string>

namespace secrets {
namespace {

const SecretSchema* ProgramSchema()
{
    static const SecretSchema schema = {
        "org.zentavo.Secret",
        SECRET_SCHEMA_NONE,
        {
            {"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// Turns a failed call into TKeyringUnavailable; error is freed. The service's
// messages name paths and interfaces, never the values.
[[noreturn]] void ThrowUnavailable(GError* error)
{
    std::string text = "No keyring answers";
    if (error != nullptr && error->message != nullptr) {
        text += ": ";
        text += error->message;
    }
    if (error != nullptr)
        g_error_free(error);
    throw TKeyringUnavailable(text);
}

}  // namespace

void KeyringStore(std::string_view name, const ruv::TSecureBuffer& secret, std::string_view label)
{
    const std::string key(name);
    const std::string title(label);
    // secret_value_new copies into libsecret's own wiped memory.
    SecretValue* value = secret_value_new(reinterpret_cast<const gchar*>(secret.data()),
        static_cast<gssize>(secret.size()), "application/octet-stream");
    GError* error = nullptr;
    const gboolean stored = secret_password_store_binary_sync(ProgramSchema(), SECRET_COLLECTION_DEFAULT,
        title.c_str(), value, nullptr, &error, "application", std::string(kKeyringApplication).c_str(),
        "name", key.c_str(), nullptr);
    secret_value_unref(value);
    if (!stored || error != nullptr)
        ThrowUnavailable(error);
}

std::optional<ruv::TSecureBuffer> KeyringRead(std::string_view name)
{
    const std::string key(name);
    GError* error = nullptr;
    SecretValue* value = secret_password_lookup_binary_sync(ProgramSchema(), nullptr, &error, "application",
        std::string(kKeyringApplication).c_str(), "name", key.c_str(), nullptr);
    if (error != nullptr) {
        if (value != nullptr)
            secret_value_unref(value);
        ThrowUnavailable(error);
    }
    if (value == nullptr) {
        // Nothing came back: either there is no such secret, or it sits in a
        // keyring that stays locked (the unlock prompt could not be shown or
        // was dismissed). Only the first means "none".
        GList* items = secret_password_search_sync(ProgramSchema(), SECRET_SEARCH_ALL, nullptr, &error,
            "application", std::string(kKeyringApplication).c_str(), "name", key.c_str(), nullptr);
        if (error != nullptr)
            ThrowUnavailable(error);
        const bool present = items != nullptr;
        g_list_free_full(items, g_object_unref);
        if (present)
            throw TKeyringUnavailable("No keyring answers: the keyring holding the secret stays locked");
        return std::nullopt;
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    ruv::TSecureBuffer result(bytes, length);
    secret_value_unref(value);
    return result;
}

bool KeyringDelete(std::string_view name)
{
    const std::string key(name);
    GError* error = nullptr;
    const gboolean removed = secret_password_clear_sync(ProgramSchema(), nullptr, &error, "application",
        std::string(kKeyringApplication).c_str(), "name", key.c_str(), nullptr);
    if (error != nullptr)
        ThrowUnavailable(error);
    return removed;
}

}  // namespace secrets
