#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QString>

class TDM;

/// The open tasks (neither completed nor put aside) whose dates meet a period, due first: the rows of the
/// calendar's task pane. Rows drag as task ids, which the calendar turns into time set aside.
class TaskPaneModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TaskPaneModel)

public:
    enum Column
    {
        ColTitle,
        ColEnd,
        ColumnCount
    };
    /// At most this many tasks are read; the filter narrows the list to the rest.
    static constexpr int MaxListed = 500;

    explicit TaskPaneModel(TDM& dm, QObject* parent = nullptr);

    /// Reads the open tasks meeting [first, last] whose title holds filter (as typed, no wildcards). False when
    /// the read failed; the rows then stay as they were.
    bool reload(const QDate& first, const QDate& last, const QString& filter);
    /// The TaskID of a row; -1 outside the rows.
    qint64 taskId(int row) const;
    void setHeaderTexts(const QString& title, const QString& end);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;

private:
    struct Row
    {
        qint64 id = -1;
        QString title;
        QDate start;
        QDate end;
    };

    TDM& m_dm;
    QList<Row> m_rows;
    QString m_titleHeader;
    QString m_endHeader;
};
