/*
 * Shows the given data-list rows in a fixed-size grid, one row per record, and reports which
 * record was chosen. The dialog owns the vector. The constructor fills the grid in vector order
 * and preselects a row. Chosen maps the grid's current row back to the vector by index, which
 * works because the grid is filled in vector order and is never edited. The OK button and a double
 * click both go through the same check, so the dialog is accepted only with a row selected.
 */
#include "ui/data_choice_box.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace rendo::ui {

TDataChoiceBox::TDataChoiceBox(std::vector<TDataListRec> rows, const std::string& current, QWidget* mainForm)
    : TBSDI(mainForm), rows_(std::move(rows)) {
    setObjectName(QStringLiteral("DataChoiceBox"));
    setWindowTitle(QStringLiteral("データ選択"));
    setFixedSize(640, 380);
    auto* label = new QLabel(QStringLiteral("連動元となる会計データを選択して下さい。"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(16, 12, 608, 20);
    DataGrid = new QTableWidget(int(rows_.size()), 4, this);
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    DataGrid->setGeometry(16, 40, 608, 280);
    DataGrid->setHorizontalHeaderLabels(
        {QStringLiteral("コード"), QStringLiteral("データ名"), QStringLiteral("年度"), QStringLiteral("フォルダ")});
    DataGrid->verticalHeader()->hide();
    DataGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGrid->setColumnWidth(0, 70);
    DataGrid->setColumnWidth(1, 250);
    DataGrid->setColumnWidth(2, 60);
    DataGrid->horizontalHeader()->setStretchLastSection(true);
    // With no rows nothing is preselected (-1). Otherwise the first row is the default.
    int preselect = rows_.empty() ? -1 : 0;
    for (int i = 0; i < int(rows_.size()); ++i) {
        const TDataListRec& r = rows_[std::size_t(i)];
        // The shown name falls back to Shougou when the record has no EntText.
        const std::string name = r.EntText.empty() ? r.Shougou : r.EntText;
        DataGrid->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(r.DataCode)));
        DataGrid->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(name)));
        DataGrid->setItem(i, 2, new QTableWidgetItem(QStringLiteral("%1期").arg(r.Nendo)));
        DataGrid->setItem(i, 3, new QTableWidgetItem(QString::fromStdString(r.LocalPath)));
        // The loop does not stop at a match, so the last row whose folder equals `current` is
        // preselected. With rows 1 and 2 both matching, row 2 is chosen.
        if (r.LocalPath == current) preselect = i;
    }
    if (preselect >= 0) DataGrid->selectRow(preselect);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(436, 334, 90, 30);
    btnOK->setDefault(true);
    // With no rows OK stays disabled, so the dialog can only be cancelled.
    btnOK->setEnabled(!rows_.empty());
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(534, 334, 90, 30);
    btnCancel->setAutoDefault(false);
    ExecuteButton = btnOK;
    // OK closes the dialog only while a row is selected. Otherwise the click does nothing and the
    // dialog stays open.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (Chosen() != nullptr) accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The double click is routed through the OK button so that the same selection check applies.
    connect(DataGrid, &QTableWidget::cellDoubleClicked, this, [this] { btnOK->click(); });
}

const TDataListRec* TDataChoiceBox::Chosen() const {
    const int row = DataGrid->currentRow();
    // The pointer points into rows_, so it stays valid only while this dialog lives.
    if (row < 0 || row >= int(rows_.size()) || DataGrid->selectedItems().isEmpty()) return nullptr;
    return &rows_[std::size_t(row)];
}

}  // namespace rendo::ui
