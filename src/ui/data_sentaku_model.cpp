/*
 * Backs the data selection grid with a flat table built from parent records and their children.
 * Reset takes the records and the indexes of the parents to show, sorts those indexes with
 * SortDataList and flattens them into lines_, so that each shown parent is followed by its
 * children. Row maps a grid line back to its record, and Text, data and headerData render that
 * record. Reset and Sort do all their work between beginResetModel and endResetModel, so views
 * never see lines_ out of step with shown_. SetSortColumn only moves the ▲/▼ mark and does not
 * sort anything.
 */
#include "ui/data_sentaku_model.h"

#include <QBrush>
#include <QPainter>
#include <QPixmap>

#include "acc/records/data_list_sort.h"
#include "platform/text_trim.h"

namespace rendo::ui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A name that is empty once control characters are trimmed, or that IsBlankSlotName accepts,
// counts as blank. Text then leaves the year empty and shows only "～" for the period.
bool IsBlankName(const std::string& name) { return TrimControls(name).empty() || IsBlankSlotName(name); }

// The shared icon appears only for a row on the network drive whose KyoyuLock is 0.
bool SharedOnServer(const TDataListRec& row) { return row.NetDrive == 1 && row.KyoyuLock == 0; }

// Small pictures for the icon columns, drawn here so that no image file is needed.
QIcon DrawIcon(int kind) {
    // The transparent fill lets only the drawn shapes show over the cell background. Kind 0 draws
    // the cloud, kind 1 the lock, and any other value the shared server.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (kind == 0) {  // cloud
        p.setBrush(QColor(120, 170, 230));
        p.setPen(Qt::NoPen);
        p.drawEllipse(1, 6, 8, 8);
        p.drawEllipse(5, 3, 9, 9);
        p.drawRect(4, 9, 9, 5);
    } else if (kind == 1) {  // lock
        p.setPen(QPen(QColor(120, 90, 0), 2));
        p.setBrush(Qt::NoBrush);
        // Qt measures arc angles in sixteenths of a degree, so 180 * 16 draws the half circle used
        // for the shackle.
        p.drawArc(4, 1, 8, 9, 0, 180 * 16);
        p.setBrush(QColor(220, 170, 30));
        p.setPen(QColor(120, 90, 0));
        p.drawRect(3, 7, 10, 8);
    } else {  // shared server
        p.setBrush(QColor(90, 140, 90));
        p.setPen(QColor(40, 80, 40));
        p.drawRect(2, 2, 12, 5);
        p.drawRect(2, 9, 12, 5);
    }
    return QIcon(pm);
}

constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
constexpr Qt::Alignment kCentre = Qt::AlignCenter;

}  // namespace

// The entries are indexed by the SentakuCol constants and must stay in that order. The three icon
// columns have sortKind 0, so a click on them falls back to list order.
const SentakuColumn kSentakuColumns[SentakuCol::Count] = {
    {"No", 40, kRight, 1},          {"コード", 70, kLeft, 7},          {"ｸﾗｳﾄﾞ", 40, kCentre, 0},
    {"データ名  ", 280, kLeft, 2},  {"会計年度", 80, kCentre, 3},      {"会計期間", 180, kCentre, 4},
    {"データフォルダ", 200, kLeft, 5}, {"バージョン", 90, kCentre, 6}, {"鍵", 32, kCentre, 0},
    {"共有", 32, kCentre, 0},
};

// An out-of-range column, or one with sortKind 0, maps to kind 1, the No column's kind, so every
// header click yields a usable kind. For example, Cloud (2) gives 1 and Name (3) gives 2.
int SortKindOfColumn(int column) {
    if (column < 0 || column >= SentakuCol::Count || kSentakuColumns[column].sortKind == 0) return 1;
    return kSentakuColumns[column].sortKind;
}

// The search starts at column 1, so kind 1 and any unknown kind both land on column 0 (No). For
// example, kind 7 gives column 1 (Code).
int ColumnOfSortKind(int sortKind) {
    for (int c = 1; c < SentakuCol::Count; ++c)
        if (kSentakuColumns[c].sortKind == sortKind) return c;
    return 0;
}

// Each icon is drawn once here and shared by every cell that shows it.
TDataSentakuModel::TDataSentakuModel(QObject* parent)
    : QAbstractTableModel(parent), cloudIcon_(DrawIcon(0)), lockIcon_(DrawIcon(1)), sharedIcon_(DrawIcon(2)) {}

// `shown` holds indexes into `rows`, and each index must be valid there. Sorting comes before
// BuildLines because the lines follow the order of shown_.
void TDataSentakuModel::Reset(TDataSentakuRecArray rows, std::vector<std::int32_t> shown, int sortKind,
                              bool descending) {
    beginResetModel();
    rows_ = std::move(rows);
    shown_ = std::move(shown);
    SortDataList(shown_, rows_, sortKind, descending);
    BuildLines();
    endResetModel();
}

// Only shown_ is reordered; each parent's children keep their own order beneath it. rows_ is
// untouched, so Row pointers stay valid across a Sort.
void TDataSentakuModel::Sort(int sortKind, bool descending) {
    beginResetModel();
    SortDataList(shown_, rows_, sortKind, descending);
    BuildLines();
    endResetModel();
}

// For example, shown {4, 1}, where row 4 has two children and row 1 has none, gives the lines
// (4,-1), (4,0), (4,1), (1,-1). The reserve counts every parent plus all of its children.
void TDataSentakuModel::BuildLines() {
    lines_.clear();
    std::size_t count = shown_.size();
    for (std::int32_t p : shown_) count += rows_[std::size_t(p)].Children.size();
    lines_.reserve(count);
    for (std::int32_t p : shown_) {
        lines_.push_back({p, -1});
        const auto children = std::int32_t(rows_[std::size_t(p)].Children.size());
        for (std::int32_t c = 0; c < children; ++c) lines_.push_back({p, c});
    }
}

// The signal covers all columns because the mark can move from any header to any other.
void TDataSentakuModel::SetSortColumn(int column, bool descending) {
    sortColumn_ = column;
    descending_ = descending;
    emit headerDataChanged(Qt::Horizontal, 0, SentakuCol::Count - 1);
}

// A line outside lines_ gives nullptr. A child of -1 means the parent record itself, otherwise
// that child. The pointer points into rows_ and is invalidated by the next Reset.
TDataListRec* TDataSentakuModel::Row(int line) {
    if (line < 0 || line >= int(lines_.size())) return nullptr;
    const Line& l = lines_[std::size_t(line)];
    auto& parent = rows_[std::size_t(l.parent)];
    return l.child < 0 ? static_cast<TDataListRec*>(&parent) : &parent.Children[std::size_t(l.child)];
}

// Reuses the non-const lookup, which changes nothing.
const TDataListRec* TDataSentakuModel::Row(int line) const { return const_cast<TDataSentakuModel*>(this)->Row(line); }

bool TDataSentakuModel::IsChildLine(int line) const {
    return line >= 0 && line < int(lines_.size()) && lines_[std::size_t(line)].child >= 0;
}

// Lines out of range are ignored; a valid line repaints all of its columns.
void TDataSentakuModel::LineChanged(int line) {
    if (line < 0 || line >= int(lines_.size())) return;
    emit dataChanged(index(line, 0), index(line, SentakuCol::Count - 1));
}

// The table is flat: any valid parent index has no rows under it.
int TDataSentakuModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(lines_.size());
}

int TDataSentakuModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : SentakuCol::Count; }

// Children leave No empty, so numbering marks parents only. Name prefers DispName and falls back
// to EntText. When dataDir_ is "C:/Data", the folder "c:/data/abc" is shown as "~/abc", because
// the prefix match ignores case. The icon columns fall to the default branch and have no text.
QString TDataSentakuModel::Text(int line, int column) const {
    const TDataListRec* row = Row(line);
    if (row == nullptr) return {};
    const bool blank = IsBlankName(row->EntText);
    switch (column) {
        case SentakuCol::No: return IsChildLine(line) ? QString() : QString::number(row->REC);
        case SentakuCol::Code: return Q(row->DataCode);
        case SentakuCol::Name: return Q(row->DispName.empty() ? row->EntText : row->DispName);
        case SentakuCol::Nendo: return blank ? QString() : QStringLiteral("%1 期").arg(row->Nendo);
        case SentakuCol::Kikan: return blank ? QStringLiteral("～") : Q(row->KikanText);
        case SentakuCol::Folder: {
            QString folder = Q(row->PasName);
            if (!dataDir_.isEmpty() && folder.startsWith(dataDir_, Qt::CaseInsensitive))
                folder = QStringLiteral("~") + folder.mid(dataDir_.size());
            return folder;
        }
        case SentakuCol::Version: return Q(row->VerText);
        default: return {};
    }
}

QVariant TDataSentakuModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const int line = index.row();
    const int column = index.column();
    const TDataListRec* row = Row(line);
    if (row == nullptr) return {};
    switch (role) {
        case Qt::DisplayRole: return Text(line, column);
        case Qt::ToolTipRole:
            // The folder column elides long folders in the middle: the whole folder here.
            if (column == SentakuCol::Folder) return Q(row->PasName);
            return {};
        // The column is within range here, because a valid index never exceeds columnCount.
        case Qt::TextAlignmentRole: return QVariant::fromValue(kSentakuColumns[column].align);
        case Qt::DecorationRole:
            if (column == SentakuCol::Cloud && row->Cloud > 0) return cloudIcon_;
            if (column == SentakuCol::Lock && row->DataLock != 0) return lockIcon_;
            if (column == SentakuCol::Shared && SharedOnServer(*row)) return sharedIcon_;
            return {};
        case Qt::BackgroundRole:
            // A DataStatus of 1 gives a red background and white text. Its white is returned
            // before the UpdateLock gray, so it wins over it.
            if (row->DataStatus == 1) return QBrush(QColor(255, 0, 0));
            return {};
        case Qt::ForegroundRole:
            if (row->DataStatus == 1) return QBrush(Qt::white);
            if (row->UpdateLock != 0) return QBrush(Qt::gray);
            return {};
        default: return {};
    }
}

// Only the horizontal display role has text. The mark is appended to the header at sortColumn_,
// which is column 0 until SetSortColumn is called.
QVariant TDataSentakuModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= SentakuCol::Count) return {};
    if (role != Qt::DisplayRole) return {};
    QString header = QString::fromUtf8(kSentakuColumns[section].header);
    if (section == sortColumn_) header += descending_ ? QStringLiteral("▼") : QStringLiteral("▲");
    return header;
}

}  // namespace rendo::ui
