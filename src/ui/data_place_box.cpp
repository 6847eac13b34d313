/*
 * Lists the data places in a grid and lets the user add, rename, delete and reorder them with
 * buttons or F-keys. Every change goes through places_, whose results are passed to Shown.
 * Reselect then reads the places again into the grid with FillGrid and selects a row by its record
 * number. UpdateButtons runs whenever the current cell changes and enables only the actions that
 * fit that row. Each action checks its own button first, so the keys follow the same rules.
 */
#include "ui/data_place_box.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "acc/records/app_context.h"
#include "acc/store/data_module.h"
#include "session/shown_messages.h"

namespace rendo::ui {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TDataPlaceBox::TDataPlaceBox(AppContext& ctx, TDM& dm, QWidget* parent)
    : TBSDI(parent, parent), ctx_(ctx), places_(dm) {
    setObjectName(QStringLiteral("DataPlaceBox"));
    setWindowTitle(QStringLiteral("データの場所の設定"));
    PlacementKind = CentreOnMain;
    auto* outer = new QVBoxLayout(this);
    Grid = new QTableWidget(0, 3, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHorizontalHeaderLabels({QStringLiteral("No"), QStringLiteral("名称"), QStringLiteral("フォルダパス")});
    Grid->setColumnWidth(0, 40);
    Grid->setColumnWidth(1, 230);
    Grid->setColumnWidth(2, 230);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->horizontalHeader()->setStretchLastSection(true);
    Grid->setMinimumSize(560, 360);
    // The place folder's suffix, made from the home folder in upper case. It is used only in the
    // tooltip text.
    QString suffix = QStringLiteral("/") + Q(ctx_.Prd.PrdHomeDir).toUpper() + QStringLiteral("/DATA");
    Grid->setToolTip(QStringLiteral("データ管理フォルダの情報を管理します。\n[F2]で新規作成、[F3]で名称変更、[F5]で削除します。"
                                    "（例外：\"ﾄﾞﾗｲﾌﾞ:%1\"行の削除は禁止）\n[上へ][下へ]でリストの並べ替えが行えます。")
                         .arg(suffix));
    outer->addWidget(Grid);
    auto* buttons = new QHBoxLayout();
    auto button = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnF2 = button("btnF2", QStringLiteral("F2:新規作成"));
    btnF3 = button("btnF3", QStringLiteral("F3:名称変更"));
    btnF5 = button("btnF5", QStringLiteral("F5:削除"));
    btnUp = button("btnUp", QStringLiteral("上へ"));
    btnDown = button("btnDown", QStringLiteral("下へ"));
    buttons->addStretch();
    btnClose = button("btnClose", QStringLiteral("閉じる"));
    btnClose->setDefault(true);
    outer->addLayout(buttons);
    connect(btnF2, &QPushButton::clicked, this, &TDataPlaceBox::NewPlace);
    connect(btnF3, &QPushButton::clicked, this, &TDataPlaceBox::RenamePlace);
    connect(btnF5, &QPushButton::clicked, this, &TDataPlaceBox::DeletePlace);
    connect(btnUp, &QPushButton::clicked, this, &TDataPlaceBox::MoveUp);
    connect(btnDown, &QPushButton::clicked, this, &TDataPlaceBox::MoveDown);
    // Closing always ends with result 1.
    connect(btnClose, &QPushButton::clicked, this, [this] { done(1); });
    // The buttons follow the current row.
    connect(Grid, &QTableWidget::currentCellChanged, this, [this] { UpdateButtons(); });
}

// Reads the places without touching the grid, for callers that need only the list.
void TDataPlaceBox::ReadPlaces() { Shown(ctx_.Ui, places_.Read()); }

void TDataPlaceBox::FillGrid() {
    // The places are read again on every fill, so the grid shows what the store holds after the
    // last change.
    Shown(ctx_.Ui, places_.Read());
    Grid->setRowCount(int(places_.Items.size()));
    QStringList rowHeaders;
    int select = 0;
    for (int i = 0; i < int(places_.Items.size()); ++i) {
        const auto& p = places_.Items[std::size_t(i)];
        auto* no = new QTableWidgetItem(QString::number(i + 1));
        // The place's record number is kept in the item and as the hidden row header, while the No
        // column counts from 1.
        no->setData(Qt::UserRole, p.Rec);
        no->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Grid->setItem(i, 0, no);
        Grid->setItem(i, 1, new QTableWidgetItem(Q(p.Name)));
        Grid->setItem(i, 2, new QTableWidgetItem(Q(p.Path)));
        rowHeaders << QString::number(p.Rec);
        // Selects the row whose record equals currentPlace_. When none matches, row 0 is selected.
        if (p.Rec == currentPlace_) select = i;
    }
    Grid->setVerticalHeaderLabels(rowHeaders);
    // UpdateButtons is also called directly so an empty grid still gets its buttons disabled.
    if (Grid->rowCount() > 0) Grid->setCurrentCell(select, 1);
    UpdateButtons();
}

// Fills the grid before showing, so the dialog opens on fresh data with currentPlace_ selected.
int TDataPlaceBox::ShowModal() {
    FillGrid();
    return TBSDI::ShowModal();
}

void TDataPlaceBox::UpdateButtons() {
    const int row = Grid->currentRow();
    const bool valid = row >= 0 && row < int(places_.Items.size());
    // A row counts as used when its place has a name. F2 is offered only on unused rows, and F3
    // and F5 only on used ones.
    const bool named = valid && !places_.Items[std::size_t(row)].Name.empty();
    // A key that does nothing on this row shows its key alone.
    const auto offer = [](QPushButton* button, bool on, const QString& caption) {
        button->setEnabled(on);
        // A disabled key keeps its text up to and including the colon, so "F2:新規作成" becomes "F2:".
        button->setText(on ? caption : caption.left(caption.indexOf(QLatin1Char(':')) + 1));
    };
    offer(btnF2, valid && !named, QStringLiteral("F2:新規作成"));
    offer(btnF3, named, QStringLiteral("F3:名称変更"));
    // The row with record 0 can never be deleted.
    offer(btnF5, named && places_.Items[std::size_t(row)].Rec != 0, QStringLiteral("F5:削除"));
    // Up is offered only below the first row, and Down only above the last.
    btnUp->setEnabled(valid && row > 0);
    btnDown->setEnabled(valid && row + 1 < Grid->rowCount());
}

// Selects the place that now stands at `index` without losing currentPlace_. After MoveUp from row
// 3, index 2 holds the moved place, so it stays selected. An index out of range looks up record 0.
void TDataPlaceBox::Reselect(int index) {
    const int rec = index >= 0 && index < int(places_.Items.size()) ? places_.Items[std::size_t(index)].Rec : 0;
    const int keep = currentPlace_;
    currentPlace_ = rec;
    FillGrid();
    // currentPlace_ is restored because it is the selection dialog's place, not this grid's
    // cursor.
    currentPlace_ = keep;
}

void TDataPlaceBox::NewPlace() {
    if (!btnF2->isEnabled()) return;
    const int row = Grid->currentRow();
    // A question is asked only when the list offers one for this row. The input box's text goes to
    // NewPlace, and the grid is reselected either way.
    if (const auto ask = places_.NewPlaceQuestion(row)) Shown(ctx_.Ui, places_.NewPlace(row, ctx_.Ui.InputBox(*ask)));
    Reselect(row);
}

void TDataPlaceBox::RenamePlace() {
    if (!btnF3->isEnabled()) return;
    const int row = Grid->currentRow();
    if (const auto ask = places_.RenamePlaceQuestion(row))
        Shown(ctx_.Ui, places_.RenamePlace(row, ctx_.Ui.InputBox(*ask)));
    Reselect(row);
}

void TDataPlaceBox::DeletePlace() {
    if (!btnF5->isEnabled()) return;
    const int row = Grid->currentRow();
    // What stands in the way is told before the confirmation.
    const auto confirm = Shown(ctx_.Ui, places_.DeletePlaceQuestion(row));
    // Deleting happens only on an explicit Yes to the confirmation.
    if (confirm && ctx_.Ui.ShowMessage(*confirm).result == ModalResult::Yes) Shown(ctx_.Ui, places_.DeletePlace(row));
    Reselect(row);
}

void TDataPlaceBox::MoveUp() {
    const int row = Grid->currentRow();
    if (!btnUp->isEnabled()) return;
    Shown(ctx_.Ui, places_.MovePlace(row, -1));
    Reselect(row - 1);
}

void TDataPlaceBox::MoveDown() {
    const int row = Grid->currentRow();
    if (!btnDown->isEnabled()) return;
    Shown(ctx_.Ui, places_.MovePlace(row, 1));
    Reselect(row + 1);
}

void TDataPlaceBox::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
            case Qt::Key_F2: NewPlace(); return;
            case Qt::Key_F3: RenamePlace(); return;
            case Qt::Key_F5: DeletePlace(); return;
            // With no modifier, F2, F3 and F5 run their actions. F4, F6 to F8 and F12 are
            // swallowed here so they do not reach the base dialog. Other keys pass on.
            case Qt::Key_F4: case Qt::Key_F6: case Qt::Key_F7: case Qt::Key_F8: case Qt::Key_F12: return;
            default: break;
        }
    }
    TBSDI::keyPressEvent(event);
}

}  // namespace rendo::ui
