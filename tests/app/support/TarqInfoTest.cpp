/*
 * Checks reading of an embedded version record in three settings: the running test program's own
 * record, a record built from the compiled one with chosen fields and buried in a large file, and
 * files that hold no complete record. Test files are written into a temporary folder that the
 * fixture removes along with itself.
 */
#include "support/TarqInfo.h"

#include "../platform/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

namespace {

QByteArray RecordBytes(TFixedFileInfo info)
{
    // Starting from the compiled record keeps its marker and signature, so only the version fields
    // differ; the bytes are the whole struct as it lies in memory.
    TVersionRecord record = CompiledVersionRecord();
    record.Info = info;
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

class VersionFiles : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& content)
    {
        const QString path = FDir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    QTemporaryDir FDir;
};

TEST_F(VersionFiles, ProgramCarriesTheBuildVersion)
{
    const QString program = QCoreApplication::applicationFilePath();
    const QString expected = QStringLiteral(TARQ_VERSION) + ".0";
    EXPECT_EQ(GetFileVersionText(program, 2), expected);
    EXPECT_EQ(GetFileVersionText(program, 5), expected);
    EXPECT_EQ(GetFileVersionText(program, 0), QStringLiteral("%1.%2").arg(TARQ_VERSION_MAJOR).arg(TARQ_VERSION_MINOR));
}

TEST_F(VersionFiles, EveryKindOfAForeignRecord)
{
    // Placed across the reader's block boundary, behind a decoy marker whose
    // signature does not match.
    QByteArray decoy = RecordBytes({});
    // Zeroing the first byte after the marker breaks the decoy's signature, so the reader must
    // keep searching past it.
    decoy[sizeof(TVersionRecord::Marker)] = 0;
    QByteArray content(1 << 20, 'x');
    content.replace(100, decoy.size(), decoy);
    // Chopping 10 bytes before appending makes the real record start 10 bytes before the 1 MiB
    // mark, so it straddles that boundary.
    content.chop(10);
    content += RecordBytes({(2u << 16) | 7u, (65535u << 16) | 1u, (3u << 16) | 0u, (4u << 16) | 5u});
    content += QByteArray(100, 'y');
    const QString path = Write("foreign.bin", content);

    // Kinds 0 to 2 read the first two words and kinds 3 to 5 read the last two, each word as
    // high.low halves; for example (2 << 16) | 7 gives 2.7. Kinds outside 0..5 give empty text.
    const std::pair<int, const char*> expected[] = {
        {0, "2.7"}, {1, "65535.1"}, {2, "2.7.65535.1"}, {3, "3.0"}, {4, "4.5"}, {5, "3.0.4.5"}, {6, ""}, {-1, ""},
    };
    for (const auto& [kind, text] : expected)
        EXPECT_EQ(GetFileVersionText(path, kind), text) << kind;
}

TEST_F(VersionFiles, FilesWithoutRecordGiveEmptyText)
{
    // One byte short of a full record, so a reader that accepted a truncated record would fail
    // here.
    QByteArray cut = RecordBytes({1, 2, 3, 4});
    cut.chop(1);
    const QString files[] = {
        Write("plain.txt", "no version here"),
        Write("empty.bin", QByteArray()),
        Write("cut.bin", cut),
        FDir.filePath("missing.bin"),
        FDir.path(),
    };
    TFixedFileInfo info;
    for (const QString& file : files) {
        EXPECT_FALSE(GetFixedFileInfo(file, info)) << file.toStdString();
        EXPECT_EQ(GetFileVersionText(file, 2), "") << file.toStdString();
    }
}

}  // namespace
