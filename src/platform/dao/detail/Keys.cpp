// SQLCipher derives a file's page key from the password and the file's salt
// with PBKDF2 (about 0.1 s a file). We derive it once per (password, salt)
// with the library's own settings, keep it in this process's memory and key
// every later open and ATTACH with SQLCipher's raw form x'<key><salt>'.
#include <QHash>

#include <atomic>
#include <mutex>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "platform/dao/detail/Impl.h"

namespace platform::dao::detail {

namespace {

constexpr int kKeySize = 32;  // AES-256

struct KdfSettings {
    const EVP_MD* digest = nullptr;  // null: the password is handed over as it is
    int iterations = 0;
};

// The settings SQLCipher uses for a file it creates or opens without further
// pragmas, asked of the library itself so that our key is always its key.
KdfSettings librarySettings() {
    static KdfSettings s;
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return;
        }
        auto ask = [db](const char* sql) {
            QByteArray out;
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
                out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            sqlite3_finalize(st);
            return out;
        };
        const QByteArray algorithm = ask("PRAGMA cipher_default_kdf_algorithm");
        const int iterations = ask("PRAGMA cipher_default_kdf_iter").toInt();
        sqlite3_close(db);
        const EVP_MD* md = algorithm == "PBKDF2_HMAC_SHA512"   ? EVP_sha512()
                           : algorithm == "PBKDF2_HMAC_SHA256" ? EVP_sha256()
                           : algorithm == "PBKDF2_HMAC_SHA1"   ? EVP_sha1()
                                                               : nullptr;
        if (md && iterations > 0) s = {md, iterations};
    });
    return s;
}

// Wiped when the process ends; never written anywhere.
struct Cache {
    std::mutex mutex;
    QHash<QByteArray, QByteArray> keys;  // salt + SHA-256 of the password -> key
    ~Cache() {
        for (auto it = keys.begin(); it != keys.end(); ++it) OPENSSL_cleanse(it->data(), size_t(it->size()));
    }
};
std::atomic<long> derivations{0};

Cache& cache() {
    static Cache c;
    return c;
}

QByteArray cacheKey(const QByteArray& password, const QByteArray& salt) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(password.constData(), size_t(password.size()), digest, &n, EVP_sha256(), nullptr);
    return salt + QByteArray(reinterpret_cast<const char*>(digest), int(n));
}

}  // namespace

KeyText::~KeyText() { wipe(); }

KeyText::KeyText(KeyText&& o) noexcept : text_(std::move(o.text_)) { o.text_.clear(); }

void KeyText::wipe() {
    if (!text_.isEmpty()) OPENSSL_cleanse(text_.data(), size_t(text_.size()));
    text_.clear();
}

QByteArray fileSalt(const QString& path) {
    const QByteArray salt = dateianfang(path, kSaltSize);
    return salt.size() == kSaltSize ? salt : QByteArray();
}

QByteArray newSalt() {
    QByteArray salt(kSaltSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltSize) != 1) return {};
    return salt;
}

KeyText keyFor(const QByteArray& password, const QByteArray& salt) {
    KeyText k;
    const KdfSettings s = librarySettings();
    if (!s.digest || salt.size() != kSaltSize || password.isEmpty()) {
        k.text_ = password;  // SQLCipher derives the key itself
        return k;
    }
    QByteArray key;
    {
        auto& c = cache();
        std::lock_guard lock(c.mutex);
        key = c.keys.value(cacheKey(password, salt));
    }
    if (key.isEmpty()) {
        key.resize(kKeySize);
        ++derivations;
        if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                              reinterpret_cast<const unsigned char*>(salt.constData()), kSaltSize, s.iterations,
                              s.digest, kKeySize, reinterpret_cast<unsigned char*>(key.data())) != 1) {
            OPENSSL_cleanse(key.data(), size_t(key.size()));
            k.text_ = password;
            return k;
        }
        auto& c = cache();
        std::lock_guard lock(c.mutex);
        c.keys.insert(cacheKey(password, salt), key);
    }
    // x'<key hex><salt hex>', written in place so that no copy is left behind.
    static const char digits[] = "0123456789abcdef";
    k.text_.resize(2 + 2 * (kKeySize + kSaltSize) + 1);
    char* out = k.text_.data();
    *out++ = 'x';
    *out++ = '\'';
    auto hex = [&out](const QByteArray& bytes) {
        for (char ch : bytes) {
            const auto b = static_cast<unsigned char>(ch);
            *out++ = digits[b >> 4];
            *out++ = digits[b & 15];
        }
    };
    hex(key);
    hex(salt);
    *out = '\'';
    OPENSSL_cleanse(key.data(), size_t(key.size()));
    return k;
}

long keyDerivations() { return derivations; }

void forgetKey(const QByteArray& password, const QByteArray& salt) {
    auto& c = cache();
    std::lock_guard lock(c.mutex);
    auto it = c.keys.find(cacheKey(password, salt));
    if (it == c.keys.end()) return;
    OPENSSL_cleanse(it->data(), size_t(it->size()));
    c.keys.erase(it);
}

}  // namespace platform::dao::detail
