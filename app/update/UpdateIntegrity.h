// Checks of a downloaded installer beyond the transfer: an optional SHA-256
// digest from the update information file and an Ed25519 signature made with
// the maker's key, whose public half is built into the program.
#pragma once

#include <QByteArray>
#include <QString>

enum class TInstallerCheck {
    Passed,
    Unreadable,
    DigestMalformed,
    DigestMismatch,
    SignatureMissing,
    SignatureMalformed,
    SignatureInvalid,
};

// The 32-byte public key the program was built with; empty when none.
QByteArray TrustedUpdateKey();
// Replaces the key (tests); returns the previous one.
QByteArray SetTrustedUpdateKey(const QByteArray& RawKey);

// Sha256Hex: empty, or 64 hexadecimal digits the file's digest must equal.
// SignatureBase64: the signature of the file's bytes; with a PublicKey it must
// be present and valid, without one it is not looked at.
TInstallerCheck CheckInstaller(const QString& FileName, const QString& Sha256Hex, const QString& SignatureBase64,
                               const QByteArray& PublicKey);

// Lower-case hexadecimal SHA-256 of the file; empty when it cannot be read.
QString FileSha256(const QString& FileName);
