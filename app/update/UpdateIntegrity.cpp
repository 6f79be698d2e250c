/*
 * Checks a downloaded installer. TMappedFile maps it read-only, Sha256Of and VerifyEd25519 run
 * OpenSSL over those bytes, and CheckInstaller applies the digest and signature checks in a fixed
 * order, returning the first failure. The trusted public key lives in a function-local static
 * built from the build-time definition and is read or replaced only under KeyLock.
 */
#include "update/UpdateIntegrity.h"

#include <openssl/evp.h>

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef MESHWRIGHT_UPDATE_PUBLIC_KEY
#define MESHWRIGHT_UPDATE_PUBLIC_KEY ""
#endif

namespace {

constexpr int Ed25519KeySize = 32;
constexpr int Ed25519SignatureSize = 64;

// Guards Key(). The language already serialises the static's first initialisation; the lock covers
// later reads and replacement.
std::mutex KeyLock;

QByteArray& Key()
{
    static QByteArray key = [] {
        const QByteArray configured(MESHWRIGHT_UPDATE_PUBLIC_KEY);
        if (configured.isEmpty())
            return QByteArray();
        // Any character outside the base64 alphabet fails the decode instead of being skipped.
        auto decoded = QByteArray::fromBase64Encoding(configured, QByteArray::AbortOnBase64DecodingErrors);
        // The build refuses a malformed key; should one slip through, no
        // installer can pass rather than every one.
        if (!decoded || decoded.decoded.size() != Ed25519KeySize)
            return QByteArray(Ed25519KeySize, '\0');
        return decoded.decoded;
    }();
    return key;
}

// The file's bytes, mapped read-only: a signature covers the whole message at once.
class TMappedFile {
public:
    explicit TMappedFile(const QString& FileName)
    {
        const QByteArray path = FileName.toLocal8Bit();
        // O_NOFOLLOW refuses a symbolic link as the last path part; open then fails and Ok stays
        // false.
        FFd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (FFd < 0)
            return;
        struct stat info {};
        // Only regular files are accepted; directories, devices and pipes come out as Unreadable.
        if (::fstat(FFd, &info) != 0 || !S_ISREG(info.st_mode))
            return;
        FSize = static_cast<size_t>(info.st_size);
        // A zero-length mmap fails, so an empty file is Ok with no mapping.
        if (FSize == 0) {
            FOk = true;
            return;
        }
        void* data = ::mmap(nullptr, FSize, PROT_READ, MAP_PRIVATE, FFd, 0);
        if (data == MAP_FAILED)
            return;
        FData = static_cast<const unsigned char*>(data);
        FOk = true;
    }
    ~TMappedFile()
    {
        if (FData)
            ::munmap(const_cast<unsigned char*>(FData), FSize);
        if (FFd >= 0)
            ::close(FFd);
    }
    TMappedFile(const TMappedFile&) = delete;
    TMappedFile& operator=(const TMappedFile&) = delete;

    bool Ok() const { return FOk; }
    const unsigned char* Data() const
    {
        // Never null, even for an empty file, so OpenSSL is always handed a pointer.
        static const unsigned char empty = 0;
        return FData ? FData : &empty;
    }
    size_t Size() const { return FSize; }

private:
    int FFd = -1;
    const unsigned char* FData = nullptr;
    size_t FSize = 0;
    bool FOk = false;
};

QString Sha256Of(const TMappedFile& file)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // One-shot digest over the whole mapping; its 32 bytes become 64 lower-case hex digits through
    // toHex.
    if (EVP_Digest(file.Data(), file.Size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return QString();
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

bool IsHexDigest(const QString& text)
{
    // Exactly 64 characters are required. Either case is accepted, since the caller lowers the
    // text before comparing.
    if (text.size() != 64)
        return false;
    for (QChar c : text)
        if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
            return false;
    return true;
}

bool VerifyEd25519(const TMappedFile& file, const QByteArray& signature, const QByteArray& publicKey)
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()),
                                    static_cast<size_t>(publicKey.size())),
        &EVP_PKEY_free);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 takes no separate digest, so the digest argument is null and verification runs once
    // over the whole message.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()), file.Data(), file.Size())
        == 1;
}

}  // namespace

QByteArray TrustedUpdateKey()
{
    std::lock_guard lock(KeyLock);
    // Returns a copy, so a later SetTrustedUpdateKey does not change what a caller holds.
    return Key();
}

QByteArray SetTrustedUpdateKey(const QByteArray& RawKey)
{
    std::lock_guard lock(KeyLock);
    QByteArray previous = Key();
    Key() = RawKey;
    return previous;
}

QString FileSha256(const QString& FileName)
{
    const TMappedFile file(FileName);
    return file.Ok() ? Sha256Of(file) : QString();
}

TInstallerCheck CheckInstaller(const QString& FileName, const QString& Sha256Hex, const QString& SignatureBase64,
                               const QByteArray& PublicKey)
{
    const TMappedFile file(FileName);
    if (!file.Ok())
        return TInstallerCheck::Unreadable;
    // Surrounding white space is dropped. For example " ABCD…\n" passes as hex and compares as
    // "abcd…" against Sha256Of's lower-case output.
    const QString wanted = Sha256Hex.trimmed();
    if (!wanted.isEmpty()) {
        if (!IsHexDigest(wanted))
            return TInstallerCheck::DigestMalformed;
        if (Sha256Of(file) != wanted.toLower())
            return TInstallerCheck::DigestMismatch;
    }
    // A digest, when given, has already been checked even when no key is passed.
    if (PublicKey.isEmpty())
        return TInstallerCheck::Passed;
    const QString text = SignatureBase64.trimmed();
    if (text.isEmpty())
        return TInstallerCheck::SignatureMissing;
    const auto signature = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || signature.decoded.size() != Ed25519SignatureSize)
        return TInstallerCheck::SignatureMalformed;
    // A key of the wrong size is reported as SignatureInvalid, not as an error of its own.
    if (PublicKey.size() != Ed25519KeySize || !VerifyEd25519(file, signature.decoded, PublicKey))
        return TInstallerCheck::SignatureInvalid;
    return TInstallerCheck::Passed;
}
