// The rows of the search window's results list: a table model, so that a
// list of a hundred thousand files scrolls and selects without delay.
#pragma once

#include "platform/DateTimeFormat.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct TFoundFileData;

class TFoundFilesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { ColName, ColDirectory, ColSize, ColCreated, ColLastAccessed, ColLastModified, ColumnCount };

    struct TRow {
        QString FileName;   // the row's caption
        QString Directory;  // as the search reported it
        int64_t FileSize = 0;
        TDateTime Created = 0;
        TDateTime LastAccessed = 0;
        TDateTime LastModified = 0;
    };

    explicit TFoundFilesModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void SetColumnTitles(const QStringList& Titles);
    // Takes the date and time formats of the user's locale again.
    void UpdateDateTimeFormat();

    // Queues a found file unless its full path is already listed or queued;
    // false for a duplicate. Queued rows appear at the next Flush.
    bool Add(const TFoundFileData& Data);
    // Shows the queued rows: one insertion for many rows keeps long searches fast.
    void Flush();
    void Clear();
    // Listed and queued rows.
    int Count() const { return static_cast<int>(FRows.size() + FPending.size()); }

    const TRow& Row(int Index) const { return FRows[static_cast<size_t>(Index)]; }
    // Directory with a trailing "/" ensured, followed by the caption.
    QString FullPath(int Index) const;
    static QString FullPath(const QString& Directory, const QString& FileName);
    // Short date and long time of the user's locale.
    QString FormatDateTime(TDateTime Value) const;

private:
    std::vector<TRow> FRows;
    std::vector<TRow> FPending;
    QSet<QString> FPaths;
    QStringList FTitles;
    QLocale FLocale;
    QString FDateTimePattern;
};
