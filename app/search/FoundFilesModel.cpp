/*
 * Keeps found files for the results table in two stages. Add queues a row in FPending and records
 * its full path in FPaths. Flush moves every queued row into FRows with one insertion, and the
 * view sees only FRows through rowCount and data. FPaths covers both stages, so a path is refused
 * whether it is listed or still queued, and Clear empties all three together. Dates stay TDateTime
 * day numbers until a cell is drawn, using the pattern that UpdateDateTimeFormat builds from the
 * system locale.
 */
#include "search/FoundFilesModel.h"

#include "search/FileSearch.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

namespace {

// A long time format names the time zone in many locales; the columns show
// the local time alone, as the short date beside it does.
QString WithoutTimeZone(const QString& pattern)
{
    // Drops every unquoted "t", the time-zone field, and keeps quoted text and the quote marks
    // themselves. simplified then closes the gap this leaves, so "HH:mm:ss t" becomes "HH:mm:ss".
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out += c;
    }
    return out.simplified();
}

}  // namespace

TFoundFilesModel::TFoundFilesModel(QObject* parent) : QAbstractTableModel(parent)
{
    UpdateDateTimeFormat();
}

int TFoundFilesModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has children.
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TFoundFilesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TFoundFilesModel::data(const QModelIndex& index, int role) const
{
    // Only flushed rows can be addressed; queued rows have no index until Flush.
    if (!index.isValid() || index.row() >= static_cast<int>(FRows.size()))
        return QVariant();
    const TRow& row = FRows[static_cast<size_t>(index.row())];
    // Sizes align right so that their digits line up; every other column aligns left.
    if (role == Qt::TextAlignmentRole)
        return index.column() == ColSize ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                         : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole)
        return QVariant();
    switch (index.column()) {
    case ColName: return row.FileName;
    case ColDirectory: return row.Directory;
    // The raw byte count, with no grouping or unit.
    case ColSize: return QString::number(row.FileSize);
    case ColCreated: return FormatDateTime(row.Created);
    case ColLastAccessed: return FormatDateTime(row.LastAccessed);
    case ColLastModified: return FormatDateTime(row.LastModified);
    default: return QVariant();
    }
}

QVariant TFoundFilesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QVariant();
    if (role == Qt::DisplayRole)
        return section < FTitles.size() ? FTitles[section] : QString();
    if (role == Qt::TextAlignmentRole)
        return section == ColSize ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                  : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    return QVariant();
}

void TFoundFilesModel::SetColumnTitles(const QStringList& Titles)
{
    FTitles = Titles;
    // Repaints every header section with the new titles.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void TFoundFilesModel::UpdateDateTimeFormat()
{
    FLocale = QLocale::system();
    FDateTimePattern
        = FLocale.dateFormat(QLocale::ShortFormat) + u' ' + WithoutTimeZone(FLocale.timeFormat(QLocale::LongFormat));
    // Listed date cells are redrawn with the new pattern; the range covers the three date columns
    // of every listed row.
    if (!FRows.empty())
        emit dataChanged(index(0, ColCreated), index(static_cast<int>(FRows.size()) - 1, ColLastModified));
}

QString TFoundFilesModel::FormatDateTime(TDateTime Value) const
{
    // The whole part counts days from 30 December 1899 and the fraction is the time of day. floor
    // keeps the fraction in [0,1), so 45000.5 gives day 45000 plus 43200000 ms, which is noon.
    const double days = std::floor(Value);
    const long long ms = std::llround((Value - days) * MSecsPerDay);
    const QDateTime moment(QDate(1899, 12, 30).addDays(static_cast<qint64>(days)), QTime(0, 0).addMSecs(int(ms)));
    return FLocale.toString(moment, FDateTimePattern);
}

QString TFoundFilesModel::FullPath(const QString& Directory, const QString& FileName)
{
    return Directory.endsWith(u'/') ? Directory + FileName : Directory + u'/' + FileName;
}

QString TFoundFilesModel::FullPath(int Index) const
{
    const TRow& row = Row(Index);
    return FullPath(row.Directory, row.FileName);
}

bool TFoundFilesModel::Add(const TFoundFileData& Data)
{
    // Linux names that differ in letter case are different files, so the
    // exact path decides; the search itself reports each folder once.
    const QString path = FullPath(Data.Directory, Data.FileName);
    // Exact, case-sensitive comparison over both listed and queued paths.
    if (FPaths.contains(path))
        return false;
    FPaths.insert(path);
    FPending.push_back(
        {Data.FileName, Data.Directory, Data.FileSize, Data.CreateDate, Data.LastAccess, Data.LastModified});
    return true;
}

void TFoundFilesModel::Flush()
{
    if (FPending.empty())
        return;
    const int first = static_cast<int>(FRows.size());
    // With 10 listed rows and 3 queued, rows 10 to 12 are announced.
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(FPending.size()) - 1);
    // The queued rows are moved rather than copied, then the queue is emptied for the next batch.
    FRows.insert(FRows.end(), std::make_move_iterator(FPending.begin()), std::make_move_iterator(FPending.end()));
    FPending.clear();
    endInsertRows();
}

void TFoundFilesModel::Clear()
{
    beginResetModel();
    FRows.clear();
    FPending.clear();
    // Forgetting the paths lets a new search list the same files again.
    FPaths.clear();
    endResetModel();
}
