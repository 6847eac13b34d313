#pragma once
// The rows of the data selection grid: one copy of the data list read from the system database,
// shown as parents with their children below them, sorted in memory.

#include <QAbstractTableModel>
#include <QIcon>
#include <cstdint>
#include <vector>

#include "acc/records/data_list_rec.h"

namespace rendo::ui {

// Grid columns.
namespace SentakuCol {
constexpr int No = 0, Code = 1, Cloud = 2, Name = 3, Nendo = 4, Kikan = 5, Folder = 6, Version = 7, Lock = 8,
              Shared = 9, Count = 10;
}

struct SentakuColumn {
    const char* header;
    int width;  // the icon columns and the name column are sized by the dialog
    Qt::Alignment align;
    int sortKind;  // the list's sort kind a header click asks for; 0 not a sort column
};
extern const SentakuColumn kSentakuColumns[SentakuCol::Count];

// The list's sort kind of a grid column (1, list order, for a column that sorts nothing), and back.
int SortKindOfColumn(int column);
int ColumnOfSortKind(int sortKind);

class TDataSentakuModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSentakuModel(QObject* parent = nullptr);

    // Takes the rows read and the parents to show (indexes into them), shown in the sort kind's order.
    void Reset(TDataSentakuRecArray rows, std::vector<std::int32_t> shown, int sortKind, bool descending);
    // Re-sorts the shown parents; the rows are not read again.
    void Sort(int sortKind, bool descending);
    // The header that carries the sort mark ("▲"/"▼").
    void SetSortColumn(int column, bool descending);
    // Registered folders under it are shown as "~" and the rest.
    void SetDataDir(const std::string& dataDir) { dataDir_ = QString::fromStdString(dataDir); }

    TDataListRec* Row(int line);
    const TDataListRec* Row(int line) const;
    bool IsChildLine(int line) const;
    // The line's data changed: repaint it.
    void LineChanged(int line);
    std::size_t ParentCount() const { return rows_.size(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QString Text(int line, int column) const;

private:
    struct Line {
        std::int32_t parent;
        std::int32_t child;  // -1 on the parent's own line
    };
    void BuildLines();

    TDataSentakuRecArray rows_;
    std::vector<std::int32_t> shown_;
    std::vector<Line> lines_;
    int sortColumn_ = 0;
    bool descending_ = false;
    QString dataDir_;
    QIcon cloudIcon_, lockIcon_, sharedIcon_;
};

}  // namespace rendo::ui
