#pragma once
// The data selection dialog: the data list with its states, sorting, incremental code search and
// search conditions; it checks the chosen folder (the checks of picking a data, CheckPickedData)
// and hands the choice on to its owner. Started through the launcher as "VqDataSenkaku".

#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acc/list/data_kensaku.h"
#include "acc/list/data_list.h"
#include "acc/records/session_info.h"
#include "platform/syori_kidou.h"
#include "ui/bsdi.h"
#include "ui/data_sentaku_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

namespace rendo {
class TDM;
struct AppContext;
}  // namespace rendo

namespace rendo::ui {

class TBSDIRecordStore;
class TBSDILocalSizeStore;
class TDataSyosaiInfoBox;
class TDataListKensakuBox;
class TDataPlaceBox;

inline constexpr const char* kDataSentakuProcess = "VqDataSenkaku";

class TDataSentakuBox : public TBSDI, public TSyoriInstance, public ISyoriKidou {
    Q_OBJECT
public:
    // `op`: the logged-on operator, whose conditions, sort and sizes the dialog keeps.
    TDataSentakuBox(AppContext& ctx, TDM& dm, TLoggedOnOperator op, QWidget* mainForm);
    ~TDataSentakuBox() override;

    // ISyoriKidou: 1 accepted, 2 cancelled, -1 refused (modal); not modal: shown, 1.
    std::int32_t ExecSyori(bool modal) override;
    void SetSyoriParams(const std::vector<std::string>& params) override;
    bool LivesOnItsOwn() const override { return livesOnItsOwn_; }

    // Controls, named as the package names them.
    QLabel* lblDataPlace = nullptr;
    QComboBox* cmbDataPlace = nullptr;
    QPushButton* btnDataPlace = nullptr;  // "設定"
    QLabel* lblSearchText = nullptr;      // incremental search box
    QTableView* DataGrid = nullptr;
    QLabel* lblHint = nullptr;
    QPushButton* btnInfo = nullptr;        // "情報"
    QPushButton* btnRefresh = nullptr;     // "更新"
    QPushButton* btnKensaku = nullptr;     // "検索"
    QPushButton* btnKensakuKaijo = nullptr;  // "検索解除"
    QPushButton* btnCloud = nullptr;       // "ｸﾗｳﾄﾞ"
    QPushButton* btnSharedGet = nullptr;   // "共有取得"
    QPushButton* btnSharedPut = nullptr;   // "共有保管"
    QCheckBox* chkSharedAuto = nullptr;
    QPushButton* btnF[9] = {};             // F1..F8 (index 1..8)
    QPushButton* btnF12 = nullptr;
    QPushButton* btnEsc = nullptr;

    // The data current when the dialog opens: Esc goes back to it while it is still usable.
    std::string OpeningFolder;
    // Where the place and size are kept while no company data is attached; empty: not kept.
    std::string LocalSizeFile;
    // The dialog's choice (local folder, registered folder), told before it closes with 1, or with
    // 2 when it went back to the opening data.
    std::function<void(const std::string& local, const std::string& registered)> OnChosen;

    bool Initialised() const { return initialised_; }
    const TDataSentakuParams& Params() const { return params_; }
    int SortCol() const { return sortCol_; }
    bool Descending() const { return descending_; }
    const TDataKensakuRec& Filter() const { return filter_; }
    int DataPlace() const { return dataPlace_; }
    // The row shown on a grid line (parent or child); nullptr for none.
    const TDataListRec* RowAt(int gridRow) const;
    TDataListRec* RowAt(int gridRow);
    TDataSentakuModel& Model() { return *model_; }
    int CurrentRow() const;
    void SetCurrentRow(int gridRow);

    // Steps of the dialog, public so tests can drive them as the keys do.
    void Prepare();  // what a run does before showing: conditions, sort, list, opening folder
    void LoadList();
    void SortByColumn(int column);
    void SelectCurrent();  // F12, Enter, double click
    void reject() override;  // Esc, the ESC button, the close box
    void OpenDetails();  // "情報"
    void RefreshList();  // "更新"
    void OpenKensaku();  // "検索"
    void ClearKensaku(); // "検索解除"
    void OpenDataPlaces();  // "設定"
    void TypeSearchKey(const QString& key);
    void FinishSearch();  // what the search timer does
    QTimer& SearchTimer() { return searchTimer_; }

    TDataSyosaiInfoBox* SyosaiBox() const { return syosai_; }
    TDataListKensakuBox* KensakuBox() const { return kensaku_; }
    TDataPlaceBox* PlaceBox() const { return places_; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void SetHints();
    void FitColumns();
    int HintAreaHeight(int width) const;
    // Re-reads one row's facts from its data; false when the data cannot be read.
    bool ReadRowFromData(TDataListRec& row);
    void UpdateF12Caption();
    void UpdateHint(QWidget* focused);
    void RefreshRow(int gridRow, bool markDamaged, bool readData = true);
    // Each row of the list read again from its data, under the refresh's progress.
    void RefreshRows();
    void FillPlaceList();
    bool ListReady();
    // Shows what the list's operations failed with since it was last shown, in order.
    void ShowListFailures();
    bool SharedOnServer(const TDataListRec& row) const;

    AppContext& ctx_;
    TDM& dm_;
    const TLoggedOnOperator operator_;
    TDataSentakuListCtl list_;
    TDataKensakuStore kensakuStore_;
    TDataSentakuParams params_;
    std::vector<std::string> paramLines_;
    TDataKensakuRec saved_;   // the operator's stored conditions and sort
    TDataKensakuRec filter_;  // the working filter
    int sortCol_ = 0;
    bool descending_ = false;
    TDataSentakuModel* model_ = nullptr;
    int nameWidth_ = 0;  // the name column's width when every column fits
    int dataPlace_ = 0;
    int savedSharedAuto_ = 0;
    bool initialised_ = false;
    bool livesOnItsOwn_ = false;
    QString searchText_;
    QTimer searchTimer_;
    TDataSyosaiInfoBox* syosai_ = nullptr;
    TDataListKensakuBox* kensaku_ = nullptr;
    TDataPlaceBox* places_ = nullptr;
    std::unique_ptr<TBSDIRecordStore> recordStore_;
    std::unique_ptr<TBSDILocalSizeStore> localSizes_;
};

// Registers the dialog with the launcher under "VqDataSenkaku".
void RegisterDataSentakuBox(TSyoriKidou& launcher, AppContext& ctx, TDM& dm, const TLoggedOnOperator& op,
                            QWidget* mainForm, std::function<void(const std::string&, const std::string&)> onChosen);

}  // namespace rendo::ui
