#pragma once
// A plain list of the data-list rows this tool can link, standing in for the package's data
// selection dialog: the chosen row's folder becomes the data to open.

#include <vector>

#include "acc/data_list_rec.h"
#include "ui/bsdi.h"

class QTableWidget;
class QPushButton;

namespace rendo::ui {

class TDataChoiceBox : public TBSDI {
    Q_OBJECT
public:
    // `current`: the folder to preselect.
    TDataChoiceBox(std::vector<TDataListRec> rows, const std::string& current, QWidget* mainForm);

    // The chosen row; nullptr before OK.
    const TDataListRec* Chosen() const;

    QTableWidget* DataGrid = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    std::vector<TDataListRec> rows_;
};

}  // namespace rendo::ui
