#pragma once
// "データの場所の設定": the data places of the data server, named, renamed, removed and reordered.

#include <string>
#include <vector>

#include "acc/list/data_place.h"
#include "ui/bsdi.h"

class QPushButton;
class QTableWidget;

namespace rendo {
class TDM;
struct AppContext;
}  // namespace rendo

namespace rendo::ui {

class TDataPlaceBox : public TBSDI {
    Q_OBJECT
public:
    TDataPlaceBox(AppContext& ctx, TDM& dm, QWidget* parent);

    void ReadPlaces();
    std::vector<std::string> NamedPlaces() const { return places_.NamedPlaces(); }
    int PlaceOfListItem(int n) const { return places_.PlaceOfListItem(n); }
    int ListIndexOfPlace(int place) const { return places_.ListIndexOfPlace(place); }
    std::string FolderOfPlace(int place) const { return places_.FolderOfPlace(place); }
    TDataPlaceList& Places() { return places_; }

    // The place the selection dialog uses, selected when the box is shown.
    void SetCurrentPlace(int place) { currentPlace_ = place; }
    // Fills the grid with all places (what showing does).
    void FillGrid();
    int ShowModal();

    // The keys and buttons.
    void NewPlace();     // F2
    void RenamePlace();  // F3
    void DeletePlace();  // F5
    void MoveUp();
    void MoveDown();

    QTableWidget* Grid = nullptr;
    QPushButton* btnF2 = nullptr;
    QPushButton* btnF3 = nullptr;
    QPushButton* btnF5 = nullptr;
    QPushButton* btnUp = nullptr;
    QPushButton* btnDown = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void UpdateButtons();
    void Reselect(int index);

    AppContext& ctx_;
    TDataPlaceList places_;
    int currentPlace_ = 0;
};

}  // namespace rendo::ui
