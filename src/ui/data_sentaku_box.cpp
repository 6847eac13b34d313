/*
 * Shows the data list of the current place and search conditions in a sortable grid. When the user
 * selects a row, it checks that data and hands the folder to OnChosen. ExecSyori shows the dialog
 * modal or not; both paths first call Prepare. Prepare picks where window sizes are kept, loads
 * the saved search record and sort, and calls LoadList. LoadList reads rows through list_, filters
 * them with PassesKensaku and resets model_. The details, search and place dialogs are children
 * whose results feed back into the list. done saves the sort, the place and the system settings on
 * both selection and cancel.
 */
#include "ui/data_sentaku_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <algorithm>
#include <filesystem>

#include "acc/list/data_info_file.h"
#include "acc/records/app_context.h"
#include "acc/records/operator_settings.h"
#include "acc/road/data_infomation.h"
#include "acc/road/data_opening.h"
#include "acc/road/data_pick_check.h"
#include "acc/road/data_recovery.h"
#include "acc/road/data_verification.h"
#include "acc/store/data_module.h"
#include "acc/store/operator_settings_store.h"
#include "platform/file_paths.h"
#include "platform/text_case.h"
#include "platform/text_trim.h"
#include "session/shown_messages.h"
#include "ui/bsdi_record_store.h"
#include "ui/data_list_kensaku_box.h"
#include "ui/data_place_box.h"
#include "ui/data_syosai_info_box.h"

namespace rendo::ui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr const char* kListNotReady = "データリストが応答状態ではないので処理は行えません。";
// The property under which each control keeps its long hint. UpdateHint shows it, and
// HintAreaHeight measures it.
constexpr const char* kLongHintProperty = "longHint";

// Long folders lose their middle, where the data's own folder name is least often.
class ElideMiddleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Keeps every base option and changes only the elide mode.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideMiddle;
    }
};

// The text before '|' becomes the tooltip. The text after it becomes the long hint, with CRLF
// turned into LF. So "a|b\r\nc" gives tooltip "a" and long hint "b\nc". Without a '|' the whole
// text is the tooltip and the long hint is empty.
void SetHint(QWidget* w, const std::string& hint) {
    const QString text = Q(hint);
    const int bar = text.indexOf(QLatin1Char('|'));
    w->setToolTip(bar < 0 ? text : text.left(bar));
    QString longHint = bar < 0 ? QString() : text.mid(bar + 1);
    longHint.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    w->setProperty(kLongHintProperty, longHint);
}

// A name counts as blank when nothing but control characters remains after trimming, or when
// IsBlankSlotName says so. Such rows cannot be selected or refreshed.
bool IsBlankName(const std::string& name) { return TrimControls(name).empty() || IsBlankSlotName(name); }

}  // namespace

TDataSentakuBox::TDataSentakuBox(AppContext& ctx, TDM& dm, TLoggedOnOperator op, QWidget* mainForm)
    : TBSDI(mainForm), ctx_(ctx), dm_(dm), operator_(std::move(op)), list_(dm), kensakuStore_(dm) {
    setObjectName(QStringLiteral("DataSentakuBox"));
    list_.RunMode = ctx_.RunMode;
    PlacementKind = CentreOnScreen;
    // Any std::exception here leaves initialised_ false, which a modal ExecSyori reports instead
    // of showing the dialog.
    try {
        BuildControls();
        syosai_ = new TDataSyosaiInfoBox(ctx_, dm_, this);
        // The details dialog works on this dialog's list_, so writes made there reach the same
        // store.
        syosai_->List = &list_;
        kensaku_ = new TDataListKensakuBox(ctx_, dm_, this);
        places_ = new TDataPlaceBox(ctx_, dm_, this);
        recordStore_ = std::make_unique<TBSDIRecordStore>(dm_);
        // The record store is the starting size store. Prepare may switch to a local file.
        Store = recordStore_.get();
        LocalSizeFile = TBSDILocalSizeStore::DefaultFile();
        searchTimer_.setSingleShot(true);
        // A single-shot timer ends a code search typed into the grid.
        connect(&searchTimer_, &QTimer::timeout, this, &TDataSentakuBox::FinishSearch);
        initialised_ = true;
    } catch (const std::exception&) {
        initialised_ = false;
    }
}

TDataSentakuBox::~TDataSentakuBox() = default;

void TDataSentakuBox::BuildControls() {
    // In server run modes the place row is shown and the shared buttons are hidden; otherwise the
    // reverse.
    const bool client = IsServerRun(ctx_.RunMode);
    setWindowTitle(ctx_.RunMode == RunMode::Client ? QStringLiteral("データ選択（サーバー）")
                                                   : QStringLiteral("データ選択"));
    resize(1012, 648);
    setMinimumSize(760, 420);
    DialogBorder = false;
    setSizeGripEnabled(true);

    lblDataPlace = new QLabel(QStringLiteral("データの場所:"), this);
    lblDataPlace->setObjectName(QStringLiteral("lblDataPlace"));
    cmbDataPlace = new QComboBox(this);
    cmbDataPlace->setObjectName(QStringLiteral("cmbDataPlace"));
    btnDataPlace = new QPushButton(QStringLiteral("設定"), this);
    btnDataPlace->setObjectName(QStringLiteral("btnDataPlace"));
    for (QWidget* w : {static_cast<QWidget*>(lblDataPlace), static_cast<QWidget*>(cmbDataPlace),
                       static_cast<QWidget*>(btnDataPlace)})
        w->setVisible(client);

    lblSearchText = new QLabel(this);
    lblSearchText->setObjectName(QStringLiteral("lblSearchText"));
    lblSearchText->setStyleSheet(QStringLiteral("background: #ffff99; border: 1px solid #808080; padding: 1px 4px;"));
    lblSearchText->hide();

    model_ = new TDataSentakuModel(this);
    DataGrid = new QTableView(this);
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    DataGrid->setModel(model_);
    DataGrid->verticalHeader()->hide();
    DataGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DataGrid->verticalHeader()->setDefaultSectionSize(22);
    DataGrid->setWordWrap(false);
    DataGrid->setItemDelegateForColumn(SentakuCol::Folder, new ElideMiddleDelegate(DataGrid));
    DataGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    DataGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    DataGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DataGrid->setTabKeyNavigation(false);  // Tab goes on to the buttons; the arrows move in the list
    DataGrid->setAlternatingRowColors(true);
    DataGrid->setStyleSheet(QStringLiteral("QTableView { alternate-background-color: #f0f6ff; }"));
    DataGrid->horizontalHeader()->setSectionsClickable(true);
    DataGrid->horizontalHeader()->setHighlightSections(false);
    // The dialog sees the grid's keys before the grid does. See eventFilter.
    DataGrid->installEventFilter(this);
    // The cloud column has width only when CoopEdition is 0 and the run mode is not Third.
    const bool cloud = ctx_.CoopEdition == 0 && ctx_.RunMode != RunMode::Third;
    const int cloudWidth = cloud ? 40 : 0;
    const int lockWidth = client ? 32 : 0;
    const int sharedWidth = client ? 0 : 32;
    // The name column gives up the width of the cloud column and of the lock or shared column.
    // With a table width of 300 in a client run with the cloud column, that leaves 300 - 40 - 32 =
    // 228.
    nameWidth_ = kSentakuColumns[SentakuCol::Name].width - cloudWidth - (client ? lockWidth : sharedWidth);
    for (int c = 0; c < SentakuCol::Count; ++c) {
        int width = kSentakuColumns[c].width;
        if (c == SentakuCol::Cloud) width = cloudWidth;
        if (c == SentakuCol::Name) width = nameWidth_;
        if (c == SentakuCol::Lock) width = lockWidth;
        if (c == SentakuCol::Shared) width = sharedWidth;
        DataGrid->setColumnWidth(c, width);
        // A column of width 0 is hidden, so FitColumns leaves it out of its sums.
        DataGrid->setColumnHidden(c, width == 0);
    }
    connect(DataGrid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TDataSentakuBox::SortByColumn);
    connect(DataGrid, &QTableView::doubleClicked, this, [this] { SelectCurrent(); });
    // The F12 caption follows the current row.
    connect(DataGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { UpdateF12Caption(); });

    lblHint = new QLabel(this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setWordWrap(true);
    lblHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblHint->setFrameShape(QFrame::Box);
    lblHint->setMargin(3);
    lblHint->setAutoFillBackground(true);
    QPalette hintColours = lblHint->palette();
    hintColours.setColor(QPalette::Window, QColor(0xff, 0xff, 0xf0));
    hintColours.setColor(QPalette::WindowText, Qt::black);
    lblHint->setPalette(hintColours);

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    btnInfo = button("btnInfo", QStringLiteral("情報"));
    btnRefresh = button("btnRefresh", QStringLiteral("更新"));
    btnKensaku = button("btnKensaku", QStringLiteral("検索"));
    btnKensakuKaijo = button("btnKensakuKaijo", QStringLiteral("検索解除"));
    btnCloud = button("btnCloud", QStringLiteral("ｸﾗｳﾄﾞ"));
    btnSharedGet = button("btnSharedGet", QStringLiteral("共有取得"));
    btnSharedPut = button("btnSharedPut", QStringLiteral("共有保管"));
    chkSharedAuto = new QCheckBox(QStringLiteral("共有データの取得と保管を自動化する"), this);
    chkSharedAuto->setObjectName(QStringLiteral("chkSharedAuto"));
    for (QWidget* w : {static_cast<QWidget*>(btnSharedGet), static_cast<QWidget*>(btnSharedPut),
                       static_cast<QWidget*>(chkSharedAuto)})
        w->setVisible(!client);
    for (int i = 1; i <= 8; ++i) {
        // The temporary byte array lives until the call returns, and button copies the name, so
        // constData is usable here. F1 to F8 get bare key captions.
        btnF[i] = button(QStringLiteral("btnF%1").arg(i).toLatin1().constData(), QStringLiteral("F%1:").arg(i));
    }
    btnF12 = button("btnF12", QStringLiteral("F12:選択"));
    btnEsc = button("btnEsc", QStringLiteral("ESC:ｷｬﾝｾﾙ"));
    // F12 is the dialog's execute button.
    ExecuteButton = btnF12;

    connect(btnInfo, &QPushButton::clicked, this, &TDataSentakuBox::OpenDetails);
    connect(btnRefresh, &QPushButton::clicked, this, &TDataSentakuBox::RefreshList);
    connect(btnKensaku, &QPushButton::clicked, this, &TDataSentakuBox::OpenKensaku);
    connect(btnKensakuKaijo, &QPushButton::clicked, this, &TDataSentakuBox::ClearKensaku);
    connect(btnDataPlace, &QPushButton::clicked, this, &TDataSentakuBox::OpenDataPlaces);
    connect(btnF12, &QPushButton::clicked, this, &TDataSentakuBox::SelectCurrent);
    connect(btnEsc, &QPushButton::clicked, this, &TDataSentakuBox::reject);
    // The shared server and the cloud are the package's own communication, which this tool lacks:
    // say so rather than leave the buttons silent.
    const std::pair<QPushButton*, const char*> absent[] = {
        {btnSharedGet, "共有データの受信はこのプログラムでは行えません。"},
        {btnSharedPut, "共有データへの送信はこのプログラムでは行えません。"},
        {btnCloud, "クラウド共有データの送受信はこのプログラムでは行えません。"},
    };
    // Each of these buttons only shows its information message.
    for (const auto& [b, text] : absent)
        connect(b, &QPushButton::clicked, this, [this, message = std::string(text)] {
            ctx_.Ui.Message(MessageKind::Information, message);
        });
    // The checkbox writes straight into SysDef and can change whether the current row may be
    // selected.
    connect(chkSharedAuto, &QCheckBox::toggled, this, [this](bool on) {
        ctx_.SysDef.SharedAuto = on ? 1 : 0;
        UpdateF12Caption();
    });
    // activated comes only from the user. An index that maps to no place, or to the current one,
    // does nothing. Otherwise the list of the new place is loaded.
    connect(cmbDataPlace, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const int place = places_ != nullptr ? places_->PlaceOfListItem(index) : -1;
        if (place < 0 || place == dataPlace_) return;
        dataPlace_ = place;
        LoadList();
    });
    // The hint area follows focus only inside this dialog. Focus moving elsewhere leaves the last
    // hint shown.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && isAncestorOf(now)) UpdateHint(now);
    });
}

// The layout is done by hand from the bottom up: the F-key row 40 from the bottom, the buttons 36
// above it, then the measured hint area, with the grid taking what is left. At a height of 648 the
// keys sit at 608 and the buttons at 572.
void TDataSentakuBox::resizeEvent(QResizeEvent* event) {
    TBSDI::resizeEvent(event);
    const int w = width(), h = height();
    // Visibility relative to this dialog is used, so the layout is right even before the dialog is
    // on screen.
    const bool client = cmbDataPlace->isVisibleTo(this);
    int top = 8;
    if (client) {
        lblDataPlace->setGeometry(8, top + 3, 90, 20);
        cmbDataPlace->setGeometry(100, top, 300, 26);
        btnDataPlace->setGeometry(406, top, 70, 26);
        top += 32;
    }
    lblSearchText->setGeometry(8, top, 110, 20);
    top += 24;
    const int fkeyTop = h - 40;
    const int buttonsTop = fkeyTop - 36;
    // The hint area's height depends on the width, because the long hints wrap.
    const int hintHeight = HintAreaHeight(w - 16);
    const int hintTop = buttonsTop - hintHeight - 6;
    DataGrid->setGeometry(8, top, w - 16, hintTop - top - 6);
    lblHint->setGeometry(8, hintTop, w - 16, hintHeight);
    FitColumns();
    int x = 8;
    for (QWidget* b : {static_cast<QWidget*>(btnInfo), static_cast<QWidget*>(btnRefresh),
                       static_cast<QWidget*>(btnKensaku), static_cast<QWidget*>(btnKensakuKaijo),
                       static_cast<QWidget*>(btnCloud), static_cast<QWidget*>(btnSharedGet),
                       static_cast<QWidget*>(btnSharedPut)}) {
        // Hidden buttons take no slot, so the visible ones close up.
        if (!b->isVisibleTo(this)) continue;
        b->setGeometry(x, buttonsTop, 84, 28);
        x += 90;
    }
    chkSharedAuto->setGeometry(x + 8, buttonsTop + 4, 300, 22);
    // Ten keys (F1 to F8, F12, ESC) with nine gaps of 6 share the width, at least 60 each. At a
    // width of 1012 this gives (1012 - 16 - 54) / 10 = 94.
    const int keyWidth = std::max(60, (w - 16 - 9 * 6) / 10);
    for (int i = 1; i <= 8; ++i) btnF[i]->setGeometry(8 + (i - 1) * (keyWidth + 6), fkeyTop, keyWidth, 30);
    btnF12->setGeometry(8 + 8 * (keyWidth + 6), fkeyTop, keyWidth, 30);
    btnEsc->setGeometry(8 + 9 * (keyWidth + 6), fkeyTop, keyWidth, 30);
}

// The hint area is made tall enough for the longest long hint, so it does not change height as
// focus moves. A probe label copies the hint label's font, wrapping, alignment, frame and margin,
// and measures each text at the given width.
int TDataSentakuBox::HintAreaHeight(int width) const {
    // Measured as the hint area measures its text, for every control's long hint.
    QLabel probe;
    probe.setFont(lblHint->font());
    probe.setWordWrap(true);
    probe.setAlignment(lblHint->alignment());
    probe.setFrameShape(lblHint->frameShape());
    probe.setMargin(lblHint->margin());
    probe.setText(QStringLiteral("\n\n"));  // three lines at least
    int height = probe.heightForWidth(width);
    // Only direct children are searched, which is where every control with a hint is created.
    for (const QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QString hint = w->property(kLongHintProperty).toString();
        if (hint.isEmpty()) continue;
        probe.setText(hint);
        height = std::max(height, probe.heightForWidth(width));
    }
    return height;
}

// Widens the period column to its text and gives the name column what is left of the grid's width.
void TDataSentakuBox::FitColumns() {
    const QFontMetrics metrics(DataGrid->font());
    // Era periods are longer than the Western ones the column was laid out for: widen, never narrow.
    int period = kSentakuColumns[SentakuCol::Kikan].width;
    // Only the first 50 rows are measured, which bounds the cost on long lists. 12 pixels of
    // padding are added to the text width.
    for (int r = 0; r < std::min(model_->rowCount(), 50); ++r)
        period = std::max(period, metrics.horizontalAdvance(model_->Text(r, SentakuCol::Kikan)) + 12);
    DataGrid->setColumnWidth(SentakuCol::Kikan, period);
    // Every column in sight: the name column gives up what the others need beyond the grid's width,
    // with room kept for the vertical scroll bar.
    const int available = DataGrid->width() - 2 * DataGrid->frameWidth() -
                          DataGrid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DataGrid);
    int others = 0;
    for (int c = 0; c < SentakuCol::Count; ++c)
        if (c != SentakuCol::Name && !DataGrid->isColumnHidden(c)) others += DataGrid->columnWidth(c);
    // The name column takes the rest, but no less than 80 and no more than nameWidth_. With 900
    // available and 700 taken by the others it gets 200, if nameWidth_ allows. Below 80 the grid
    // scrolls sideways.
    DataGrid->setColumnWidth(SentakuCol::Name, std::clamp(available - others, 80, nameWidth_));
}

// The grid's hint depends on the run mode. Only stand-alone mentions the shared buttons, and the
// client mode mentions only selecting.
void TDataSentakuBox::SetHints() {
    std::string gridHint;
    if (ctx_.RunMode == RunMode::StandAlone) {
        gridHint =
            "［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。|［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。\r\n"
            "空白行は選択できません。［F3］で新規にﾃﾞｰﾀを作成するか、又は［F7］で作成済みのﾃﾞｰﾀを復元してください。\r\n"
            "選択ﾃﾞｰﾀを削除する場合は［F5］、ﾌﾗｯｼｭﾒﾓﾘなどのﾒﾃﾞｨｱに保存する場合は［F6］を押します。\r\n"
            "共有ﾃﾞｰﾀを処理する場合は［共有取得］、取得した共有ﾃﾞｰﾀを他のｵﾍﾟﾚｰﾀが使えるようにする場合は［共有保管］を"
            "ｸﾘｯｸします。";
    } else if (ctx_.RunMode == RunMode::Client) {
        gridHint =
            "［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。|［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。\r\n"
            "空白行は選択できません。";
    } else {
        gridHint =
            "［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。|［ENTER］又はﾀﾞﾌﾞﾙｸﾘｯｸ又は［F12］で選択します。\r\n"
            "空白行は選択できません。［F3］で新規にﾃﾞｰﾀを作成するか、又は［F7］で作成済みのﾃﾞｰﾀを復元してください。\r\n"
            "選択ﾃﾞｰﾀを削除する場合は［F5］を、ﾌﾗｯｼｭﾒﾓﾘなどのﾒﾃﾞｨｱに保存する場合は［F6］を押します。";
    }
    SetHint(DataGrid, gridHint);
    SetHint(btnInfo,
            "「ﾃﾞｰﾀの詳細情報」画面を開きます。入力済み仕訳件数や部門・本支店の設定状況など、選択ﾃﾞｰﾀの基本情報を表示"
            "します。|「ﾃﾞｰﾀの詳細情報」画面を開きます。入力済み仕訳件数や部門・本支店の設定状況など、選択ﾃﾞｰﾀの基本情報"
            "を表示します。\r\nﾃﾞｰﾀ選択画面におけるﾃﾞｰﾀの表示名を変更することも可能です。");
    SetHint(btnRefresh,
            "ﾃﾞｰﾀﾘｽﾄを更新します。［F5：ﾃﾞｰﾀ削除］や［F7：復元］などの機能を使わずに移行したﾃﾞｰﾀを再表示します。|"
            "ﾃﾞｰﾀﾘｽﾄを更新します。入力済み仕訳件数や部門・本支店の設定状況など、選択ﾃﾞｰﾀの基本情報を表示します。\r\n"
            "ﾃﾞｰﾀ選択画面におけるﾃﾞｰﾀの表示名を変更することも可能です。");
    SetHint(btnKensaku, "［検索条件の設定］画面を開きます。一定条件に該当するﾃﾞｰﾀを抽出表示する場合に使用します。|");
    SetHint(btnKensakuKaijo, "検索状態を解除します。|");
    SetHint(btnSharedGet,
            "空白行を選択してｸﾘｯｸすると［共有ﾃﾞｰﾀの選択］画面が開きます。共有ﾃﾞｰﾀ行を選択してｸﾘｯｸすると選択可能に"
            "なります。（［共有］欄のｱｲｺﾝが外れます。）|");
    SetHint(btnSharedPut, "選択した共有ﾃﾞｰﾀを他のPCで使用可能にします。保管を行うと［共有］欄にｱｲｺﾝが付きます。|");
    SetHint(chkSharedAuto,
            "ﾁｪｯｸを入れると取得・保管ﾎﾞﾀﾝを使わずに共有ﾃﾞｰﾀを処理できます。空白行に共有ﾃﾞｰﾀを割り当てる場合やLANから"
            "切り離してﾃﾞｰﾀ持ち出す場合はﾁｪｯｸを外してください。|");
    SetHint(cmbDataPlace,
            "データの場所を選択します。|データの場所をドロップダウンリストより選択します。選択された場所のデータリスト"
            "が表示されます。");
    SetHint(btnDataPlace, "データの場所を設定します。|データの場所を設定する画面が開きます。");
    // A visible dialog is laid out again at once, since new long hints can change the hint area's
    // height.
    if (isVisible()) {
        QResizeEvent relayout(size(), size());
        resizeEvent(&relayout);
    }
}

void TDataSentakuBox::UpdateHint(QWidget* focused) {
    const QVariant hint = focused->property(kLongHintProperty);
    // A control without the property leaves the previous text. A control with an empty long hint
    // clears the area.
    if (hint.isValid()) lblHint->setText(hint.toString());
}

// Keeps both the raw lines and their parsed form. Prepare and the actions read the parsed form.
void TDataSentakuBox::SetSyoriParams(const std::vector<std::string>& params) {
    paramLines_ = params;
    params_ = ParseDataSentakuParams(params);
}

// In non-modal mode the dialog is prepared and shown, and 1 is returned at once. Unless params ask
// for manual freeing, the dialog deletes itself when closed.
std::int32_t TDataSentakuBox::ExecSyori(bool modal) {
    if (!modal) {
        livesOnItsOwn_ = !params_.ManualFree;
        if (livesOnItsOwn_) setAttribute(Qt::WA_DeleteOnClose);
        Prepare();
        show();
        return 1;
    }
    // A modal run is refused with -1 while MenuQueryProc reports other processes open, or when
    // construction failed.
    if (MenuQueryProc && MenuQueryProc(10, QString()) > 0) {
        ctx_.Ui.Message(MessageKind::Warning,
                        "メニュー以外の処理が開いています。\r全ての処理を閉じてから処理を実行してください。");
        return -1;
    }
    if (!initialised_) {
        ctx_.Ui.Message(MessageKind::Error, windowTitle().toStdString() + "画面の初期化に失敗しました。\r処理を終了します。");
        return -1;
    }
    Prepare();
    const int result = ShowModal();
    // Selection closes with done(1) and cancel with done(2). Any result other than 1 is reported
    // as 2.
    return result == 1 ? 1 : 2;
}

void TDataSentakuBox::Prepare() {
    const int type = params_.SyoriType;
    // History and size memory live in the company database while a data is connected; without
    // one (the wizard releases its data before choosing again) the size is kept in the operator's
    // own folder.
    const bool attached = dm_.IBDatabaseDAT.Connected() && !dm_.HoldsHandedOver();
    ProcRireki = attached;
    SizeMemory = true;
    // A new local size store is made for each Prepare, keyed by the operator's code.
    if (!attached) localSizes_ = std::make_unique<TBSDILocalSizeStore>(LocalSizeFile, operator_.Code);
    Store = attached ? recordStore_.get() : static_cast<FormRecordStore*>(localSizes_.get());
    // For type 2 in stand-alone, automatic sharing is turned off while the dialog is open. done
    // restores the saved value.
    if (type == 2 && ctx_.RunMode == RunMode::StandAlone) {
        savedSharedAuto_ = ctx_.SysDef.SharedAuto;
        ctx_.SysDef.SharedAuto = 0;
    }
    // The cloud button is hidden for types 2 to 4.
    btnCloud->setVisible(!(type == 2 || type == 3 || type == 4));
    // The pure selection offers neither search nor the package's data management keys.
    btnKensaku->setEnabled(type != 3);
    // Clearing the search starts disabled, and OpenKensaku enables it.
    btnKensakuKaijo->setEnabled(false);
    SetHints();
    // In server run modes the place comes from the operator's settings. FillPlaceList may reset it
    // to 0 when that place is gone.
    if (IsServerRun(ctx_.RunMode)) {
        dataPlace_ = ctx_.OpeSettings.DataPlace;
        FillPlaceList();
    }
    // The saved record starts empty and owned by the operator. It is loaded only while the
    // definitions database is connected; otherwise the default sort stands.
    saved_ = TDataKensakuRec{};
    saved_.OpCode = operator_.Code;
    if (dm_.IBDatabaseDEF.Connected()) Shown(ctx_.Ui, kensakuStore_.SelectRecord(saved_));
    sortCol_ = ColumnOfSortKind(saved_.SortKind);
    descending_ = saved_.SortDesc != 0;
    // When the conditions are not meant to apply every time, only the sort survives. saved_ is
    // still kept so done can write the sort back.
    if (saved_.JyokenUse == 0) saved_.ClearConditions();
    // Fixed conditions from the process parameters take the place of the saved ones.
    filter_ = params_.JyokenSet ? params_.Fixed : saved_;
    LoadList();
    {
        // The blocker keeps the toggled handler from writing the value back into SysDef while it
        // is only being shown.
        const QSignalBlocker block(chkSharedAuto);
        chkSharedAuto->setChecked(ctx_.SysDef.SharedAuto != 0);
    }
    UpdateF12Caption();
}

void TDataSentakuBox::FillPlaceList() {
    cmbDataPlace->clear();
    if (places_ == nullptr) return;
    places_->ReadPlaces();
    for (const auto& name : places_->NamedPlaces()) cmbDataPlace->addItem(Q(name));
    int index = places_->ListIndexOfPlace(dataPlace_);
    // A place that no longer has a list entry falls back to place 0.
    if (index < 0) {
        dataPlace_ = 0;
        index = places_->ListIndexOfPlace(0);
    }
    cmbDataPlace->setCurrentIndex(index);
}

void TDataSentakuBox::LoadList() {
    if (IsServerRun(ctx_.RunMode)) list_.SetDataPlace(dataPlace_);
    // The conditions the query can test narrow the rows read; the others are tested here. The
    // list is read in no order (an order of the engine sorts the whole wide rows) and sorted in
    // memory, as a header click sorts it.
    list_.Conditions = filter_;
    list_.Execute(0, 0, "", false);
    ShowListFailures();
    // The rows are moved out of list_ and the model owns them. list_ keeps no copy.
    TDataSentakuRecArray parents = std::move(list_.DataSentakuRecArray);
    list_.DataSentakuRecArray = {};
    list_.ChildArray = {};  // children live under their parents; an orphan is never shown
    std::vector<std::int32_t> shown;
    shown.reserve(parents.size());
    // `shown` holds indexes into `parents` of the rows that pass the conditions. The model takes
    // both.
    for (std::size_t i = 0; i < parents.size(); ++i)
        if (PassesKensaku(parents[i], filter_)) shown.push_back(std::int32_t(i));
    model_->SetDataDir(ctx_.SysDef.DataDir);
    model_->SetSortColumn(sortCol_, descending_);
    model_->Reset(std::move(parents), std::move(shown), SortKindOfColumn(sortCol_), descending_);
    FitColumns();
    // After every load the first row is current, if any.
    if (model_->rowCount() > 0) SetCurrentRow(0);
    UpdateF12Caption();
}

int TDataSentakuBox::CurrentRow() const { return DataGrid->currentIndex().row(); }

void TDataSentakuBox::SetCurrentRow(int gridRow) {
    DataGrid->setCurrentIndex(model_->index(gridRow, SentakuCol::Code));
}

const TDataListRec* TDataSentakuBox::RowAt(int gridRow) const { return model_->Row(gridRow); }

TDataListRec* TDataSentakuBox::RowAt(int gridRow) { return model_->Row(gridRow); }

// A row is on the shared server when it is on the net drive and not locked for sharing.
bool TDataSentakuBox::SharedOnServer(const TDataListRec& row) const {
    return row.NetDrive == 1 && row.KyoyuLock == 0;
}

// The caption doubles as state. SelectCurrent treats "F12:" as refusal, so every rule for
// selection is decided here.
void TDataSentakuBox::UpdateF12Caption() {
    const TDataListRec* row = RowAt(CurrentRow());
    // The list's own state: a progress over the dialog disables it only for a while.
    bool usable = DataGrid->isEnabledTo(this) && btnF12->isEnabledTo(this) && row != nullptr;
    // Damaged rows, with any non-zero status, cannot be selected.
    if (usable && row->DataStatus != 0) usable = false;
    // In stand-alone, a row kept on the shared server needs automatic sharing on, but only while
    // that checkbox is shown.
    if (usable && ctx_.RunMode == RunMode::StandAlone && SharedOnServer(*row) && chkSharedAuto->isVisibleTo(this) &&
        ctx_.SysDef.SharedAuto == 0)
        usable = false;
    btnF12->setText(usable ? QStringLiteral("F12:選択") : QStringLiteral("F12:"));
}

void TDataSentakuBox::SortByColumn(int column) {
    // Only columns 0, 1 and 3 to 7 sort. A click on any other column does nothing.
    if (column != 0 && column != 1 && (column < 3 || column > 7)) return;
    // Clicking the sort column again reverses it. A new column starts ascending.
    if (column == sortCol_) {
        descending_ = !descending_;
    } else {
        sortCol_ = column;
        descending_ = false;
    }
    // The rows are in memory: sorting reads nothing again.
    model_->SetSortColumn(sortCol_, descending_);
    model_->Sort(SortKindOfColumn(sortCol_), descending_);
    if (model_->rowCount() > 0) SetCurrentRow(0);
    UpdateF12Caption();
}

void TDataSentakuBox::showEvent(QShowEvent* event) {
    TBSDI::showEvent(event);
    // The row of the data that was current when the dialog opened.
    const QString opening = Q(TrimTrailingPathDelimiters(OpeningFolder));
    for (int r = 0; r < model_->rowCount() && !opening.isEmpty(); ++r) {
        const TDataListRec* row = RowAt(r);
        if (row == nullptr || Q(row->LocalPath).compare(opening, Qt::CaseInsensitive) != 0) continue;
        SetCurrentRow(r);
        // The opening row is placed about six rows below the top. For row 10, row 4 is scrolled to
        // the top.
        DataGrid->scrollTo(model_->index(std::max(0, r - 6), SentakuCol::Code), QAbstractItemView::PositionAtTop);
        break;
    }
    DataGrid->setFocus();
    UpdateHint(DataGrid);
    UpdateF12Caption();
}

bool TDataSentakuBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DataGrid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is stripped, so keypad Enter and keypad digits count as plain keys.
        const auto mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            SelectCurrent();
            return true;
        }
        const QString text = key->text();
        // A single printable ASCII character (0x21 to 0x7E, so not space) with no modifier or
        // Shift goes to the code search.
        if ((mods == Qt::NoModifier || mods == Qt::ShiftModifier) && text.size() == 1 && text.at(0).unicode() > 0x20 &&
            text.at(0).unicode() < 0x7F) {
            TypeSearchKey(text);
            return true;
        }
        // F1 to F8 are swallowed in the grid, as in keyPressEvent.
        if (key->key() >= Qt::Key_F1 && key->key() <= Qt::Key_F8) return true;  // nothing in a pure selection
    }
    return TBSDI::eventFilter(watched, event);
}

void TDataSentakuBox::keyPressEvent(QKeyEvent* event) {
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier) {
        if (event->key() == Qt::Key_Escape) {
            reject();
            return;
        }
        if (event->key() == Qt::Key_F12) {
            SelectCurrent();
            return;
        }
        // Esc cancels, F12 selects, and F1 to F8 do nothing. Any other key, or one with modifiers,
        // passes to the base dialog.
        if (event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F8) return;
    }
    TBSDI::keyPressEvent(event);
}

void TDataSentakuBox::TypeSearchKey(const QString& key) {
    searchText_ += key;
    // A key past the eighth neither shows nor restarts the timer. The search then ends on the
    // timer already running.
    if (searchText_.size() > 8) return;
    lblSearchText->setText(searchText_);
    lblSearchText->show();
    // The first key waits 500 ms and later keys 1000 ms before the search runs.
    searchTimer_.start(searchText_.size() == 1 ? 500 : 1000);
}

void TDataSentakuBox::FinishSearch() {
    const int rows = model_->rowCount();
    const int current = CurrentRow();
    auto matches = [&](int r) {
        const TDataListRec* row = RowAt(r);
        return row != nullptr && !searchText_.isEmpty() && Q(row->DataCode).startsWith(searchText_, Qt::CaseInsensitive);
    };
    int found = -1;
    // The search starts after the current row and wraps round to it. With 10 rows and row 5
    // current, it tries 6 to 9, then 0 to 5. It matches the start of the code in any case, and no
    // match leaves the row as it was.
    for (int r = current + 1; r < rows && found < 0; ++r)
        if (matches(r)) found = r;
    for (int r = 0; r <= current && r < rows && found < 0; ++r)
        if (matches(r)) found = r;
    if (found >= 0) SetCurrentRow(found);
    searchText_.clear();
    lblSearchText->hide();
}

// A disabled grid, for example under a progress window, means the list is busy. The user is told,
// and the action is refused.
bool TDataSentakuBox::ListReady() {
    if (DataGrid->isEnabledTo(this)) return true;
    ctx_.Ui.Message(MessageKind::Warning, kListNotReady);
    return false;
}

void TDataSentakuBox::ShowListFailures() { ShowAccMessages(ctx_.Ui, list_.TakeFailures()); }

void TDataSentakuBox::SelectCurrent() {
    const int gridRow = CurrentRow();
    TDataListRec* row = RowAt(gridRow);
    // The F12 caption carries every selection rule from UpdateF12Caption.
    if (row == nullptr || btnF12->text() == QStringLiteral("F12:")) return;
    if (IsBlankName(row->EntText)) return;
    // Copied: the messages below let events through, which may read the list again.
    const std::string local = row->LocalPath;
    const std::string registered = row->PasName;
    // Checked again because Enter and a double click reach here without F12.
    if (SharedOnServer(*row) && ctx_.SysDef.SharedAuto == 0) {
        ctx_.Ui.Message(MessageKind::Warning,
                        "このデータは共有サーバーに保管されています。\r共有取得を実行してから選択して下さい。");
        return;
    }
    PickCheckOptions pick;
    pick.SyoriType = params_.SyoriType;
    // The connection to the chosen data follows as the dialog closes: it takes over the check's
    // attachment instead of attaching again.
    pick.HandOver = true;
    // The check may ask for the data's password through the user interface.
    const PickResult picked = CheckPickedData(dm_, local, pick, AskDataPassword(ctx_.Ui));
    ShowAccMessages(ctx_.Ui, picked.Messages);
    // A usable data becomes the operator's data folder and is passed to OnChosen with its
    // registered name before the dialog closes with 1.
    if (picked.Usable()) {
        const std::string folder = TrimTrailingPathDelimiters(local);
        ctx_.OpeSettings.SetText("DataDir", folder);
        if (OnChosen) OnChosen(folder, registered);
        done(1);
        return;
    }
    // Otherwise the row is refreshed. A damaged result marks it, and it is read again unless the
    // check left it unopened.
    RefreshRow(gridRow, picked.Value == PickCheck::Damaged, !picked.Unopened);
}

void TDataSentakuBox::reject() {
    // Back to the data that was current when the dialog opened, if it is still there.
    const std::string opening = TrimTrailingPathDelimiters(OpeningFolder);
    if (!opening.empty()) {
        // Anything that fails, including an exception, counts as refused.
        PickCheck result = PickCheck::Refused;
        AccMessages failures;
        try {
            PickCheckOptions pick;
            pick.SyoriType = params_.SyoriType;
            result = CheckDataFolder(dm_, opening, failures, pick, PickRefusals::Quiet);
        } catch (const std::exception&) {
            result = PickCheck::Refused;
        }
        ShowAccMessages(ctx_.Ui, failures);
        if (result == PickCheck::Usable) {
            // Still usable: the opening data is handed back with no registered name.
            if (OnChosen) OnChosen(opening, {});
        } else if (result == PickCheck::NoData) {
            ctx_.Ui.Message(MessageKind::Information, "前回、選択したデータは削除されています。\r");
        }
    }
    // Cancel always ends with result 2, whatever the check found.
    done(2);
}

void TDataSentakuBox::done(int result) {
    searchTimer_.stop();
    const int type = params_.SyoriType;
    // Restores the automatic sharing that Prepare turned off for type 2 in stand-alone.
    if (type == 2 && ctx_.RunMode == RunMode::StandAlone) ctx_.SysDef.SharedAuto = savedSharedAuto_;
    saved_.SortKind = SortKindOfColumn(sortCol_);
    saved_.SortDesc = descending_ ? 1 : 0;
    // Type 5 saves nothing. The others save the sort, the place in server modes and, except for
    // type 2, the system settings.
    if (type != 5) {
        if (dm_.IBDatabaseDEF.Connected()) Shown(ctx_.Ui, kensakuStore_.UpdateRecordSortField(saved_));
        if (IsServerRun(ctx_.RunMode)) ctx_.OpeSettings.DataPlace = dataPlace_;
        if (type != 2 && dm_.IBDatabaseDEF.Connected()) Shown(ctx_.Ui, fnPutSysDef(dm_));
    }
    TBSDI::done(result);
}

// Refreshes a row from its data folder. It returns false when the folder's information cannot be
// read or holds no data. A damaged data is only marked.
bool TDataSentakuBox::ReadRowFromData(TDataListRec& row) {
    TDataInfomation info(dm_);
    info.RunMode = ctx_.RunMode;
    TDataInfomationRec rec;
    // The state as the folder tells it (in a client run mode this reads the data already).
    if (!Shown(ctx_.Ui, info.ReadIniFile(ctx_.SysDef.ServerName, row.LocalPath, rec)) || rec.State == DataState::NoData)
        return false;
    // In stand-alone or run modes above Third, the data itself is connected and read. Its facts
    // replace the folder's information, except the state and the operator and share fields.
    if (rec.State == DataState::Damaged) {
        row.DataStatus = 1;
    } else if ((ctx_.RunMode == RunMode::StandAlone || ctx_.RunMode > RunMode::Third) &&
               Shown(ctx_.Ui, dm_.fnAccDatConnected(ctx_.SysDef.ServerName, row.LocalPath, DataMark::Leave))) {
        // The facts from the data itself; the folder's file may be old or incomplete.
        TDataInfomationRec fromData;
        bool filled = false;
        try {
            filled = Shown(ctx_.Ui, info.GetDataInfoRec(fromData));
        } catch (const db::DbError& e) {
            ShowAccMessages(
                ctx_.Ui, {dm_.DbFailure(e, "TDataSentakuBox.DataListRefresh", "データリストの更新に失敗しました。")});
        }
        // The data is released whether or not its details were read, since a database error is
        // caught above.
        Shown(ctx_.Ui, dm_.AccDatRelease(row.LocalPath, DataUnmark::Keep, DataListUpdate::Skip));
        if (filled) {
            // These fields keep the folder's values. The merged record is then written back to the
            // folder.
            fromData.State = rec.State;
            fromData.OpCode = rec.OpCode;
            fromData.OpName = rec.OpName;
            fromData.ShareState = rec.ShareState;
            fromData.ShareOpCode = rec.ShareOpCode;
            fromData.ShareOpName = rec.ShareOpName;
            rec = fromData;
            info.WriteInfomation(row.LocalPath, kDataInfoSection, rec);
        }
    }
    // The row takes its fields from whichever record was kept.
    list_.SetDataListRecFromInfo(row, rec);
    return true;
}

void TDataSentakuBox::RefreshRow(int gridRow, bool markDamaged, bool readData) {
    TDataListRec* row = RowAt(gridRow);
    if (row == nullptr) return;
    if (markDamaged) row->DataStatus = 1;
    // Reading is skipped for a damaged row or a missing data file. The store is written only when
    // the read succeeds.
    if (readData && row->DataStatus == 0 &&
        Shown(ctx_.Ui, dm_.FileExists(row->LocalPath + "/" + dm_.Settings.DataFile, ctx_.RunMode)) &&
        ReadRowFromData(*row)) {
        list_.UpdateDataListRecord(*row);
        ShowListFailures();
    }
    // The row is repainted in every case, and F12 is reconsidered.
    model_->LineChanged(gridRow);
    UpdateF12Caption();
}

// Puts the keys back on the grid when a button's work is done.
struct GridFocusBack {
    QWidget* grid;
    // The destructor returns the keys to the grid on every exit, early returns included.
    ~GridFocusBack() { grid->setFocus(); }
};

void TDataSentakuBox::RefreshList() {
    const GridFocusBack back{DataGrid};
    if (!ListReady()) return;
    MessageRequest ask;
    ask.kind = MessageKind::Confirmation;
    ask.buttons = Buttons::Ok | Buttons::Cancel;
    ask.text = "データリストの更新を行います。\rよろしいですか？";
    if (ctx_.Ui.ShowMessage(ask).result != ModalResult::Ok) return;
    // The progress can be cancelled. RefreshRows checks for that at each row.
    ctx_.Ui.ShowCancellableProgress("更新中", "データリストの更新中…");
    {
        // The struct's destructor hides the progress window however RefreshRows ends, before the
        // list is loaded again.
        struct Hide {
            UserInterface& ui;
            ~Hide() { ui.HideProgress(); }
        } const hide{ctx_.Ui};
        RefreshRows();
    }
    // Read again once the progress is gone and the list takes keys again.
    LoadList();
}

void TDataSentakuBox::RefreshRows() {
    for (int r = 0; r < model_->rowCount(); ++r) {
        // Cancelling stops at the next row. Rows already refreshed stay refreshed.
        if (ctx_.Ui.ProgressCancelled()) break;
        ctx_.Ui.SetProgressInfo("データリスト（" + std::to_string(r + 1) + "行目）の更新中…");
        // Events are processed for each row so the progress shows its text and a cancel can
        // register.
        ctx_.Ui.ProcessMessages();
        TDataListRec* row = RowAt(r);
        // Damaged and blank rows are only repainted.
        if (row == nullptr || row->DataStatus == 1 || IsBlankName(row->EntText)) {
            model_->LineChanged(r);
            continue;
        }
        // Data whose file still exists is refreshed in place.
        if (Shown(ctx_.Ui, dm_.FileExists(row->LocalPath + "/" + dm_.Settings.DataFile, ctx_.RunMode))) {
            RefreshRow(r, false);
            continue;
        }
        // The data is gone: its settings file goes, a parent becomes a blank row, a child is removed.
        // Only stand-alone keeps such a file; a client's folder lies on the server's disk.
        if (ctx_.RunMode == RunMode::StandAlone && row->NetDrive == 0) {
            std::error_code ec;
            std::filesystem::remove(DataInfoFilePath(row->LocalPath, dm_.Settings.DataFile), ec);
        }
        if (row->IsChild()) {
            list_.DeleteDataListChildRecord(*row);
            ShowListFailures();
        } else {
            // The blank row keeps its record number, group, registered name and drive, so the slot
            // stays in the list. Its children are deleted before it is written.
            TDataListRec blank;
            blank.REC = row->REC;
            blank.GroupId = row->GroupId;
            blank.PasName = row->PasName;
            blank.NetDrive = row->NetDrive;
            list_.DeleteDataListChildRecord(blank);
            ShowListFailures();
            list_.UpdateDataListRecord(blank);
            ShowListFailures();
        }
    }
}

// Shows the details of the current row and writes back what the user changed in them. A name
// change or a changed lock mark goes into the row, the data and, in stand-alone, the folder's
// information file. Recovery runs if asked. The list record is then written, and the row is read
// again.
void TDataSentakuBox::OpenDetails() {
    const GridFocusBack back{DataGrid};
    if (!ListReady()) return;
    const int gridRow = CurrentRow();
    TDataListRec* row = RowAt(gridRow);
    if (row == nullptr || syosai_ == nullptr) return;
    // A data that cannot be verified is marked damaged before its details are shown.
    if (row->Kishu.ok() && row->DataStatus == 0 &&
        Shown(ctx_.Ui, dm_.FileExists(row->LocalPath + "/" + dm_.Settings.DataFile, ctx_.RunMode)) &&
        Shown(ctx_.Ui, VerifyData(dm_, ctx_.SysDef.ServerName, row->LocalPath, false, false)) == 0) {
        // A data that exists but fails verification is marked damaged before its details are
        // shown.
        row->DataStatus = 1;
        model_->LineChanged(gridRow);
    }
    // Rows kept on the shared server are shown read-only.
    const bool editable = !SharedOnServer(*row);
    syosai_->SetRow(*row, editable);
    if (syosai_->ShowModal() != 1) return;
    TDataListRec& r = *row;
    const auto& out = syosai_->Output();
    // Compared with the name as displayed, which is EntText falling back to Shougou.
    const bool nameChanged = out.DisplayName != (r.EntText.empty() ? r.Shougou : r.EntText);
    const bool marksChanged = out.UpdateLock != r.UpdateLock || out.ReadOnly != r.ReadOnly;
    if (nameChanged || marksChanged) {
        r.EntText = out.DisplayName;
        r.DispName = out.DisplayName;
        r.UpdateLock = out.UpdateLock;
        r.ReadOnly = out.ReadOnly;
        // Into the data itself first: the row is read back from it below.
        TDataInfomation info(dm_);
        info.RunMode = ctx_.RunMode;
        TDataInfomationRec changed;
        changed.DataName = out.DisplayName;
        changed.UpdateLock = out.UpdateLock;
        changed.ReadOnly = out.ReadOnly;
        Shown(ctx_.Ui, info.UpdateDataInfomation(ctx_.SysDef.ServerName, r.LocalPath, changed));
        const std::string infoPath = DataInfoFilePath(r.LocalPath, dm_.Settings.DataFile);
        if (ctx_.RunMode == RunMode::StandAlone && std::filesystem::exists(infoPath)) {
            TDataInfomationRec file = ReadDataInfoFile(infoPath);
            file.DataName = out.DisplayName;
            file.UpdateLock = out.UpdateLock;
            file.ReadOnly = out.ReadOnly;
            WriteDataInfoFile(infoPath, "", file);
        }
    }
    if (out.Recover) {
        Shown(ctx_.Ui, RecoverDataState(dm_, r.LocalPath, &r));
    }
    // The list record is written after any recovery, so the row's changes reach the store.
    list_.UpdateDataListRecord(r);
    ShowListFailures();
    // A rebuild in the details dialog clears the damaged mark, so RefreshRow reads the data again.
    if (syosai_->Rebuilt()) r.DataStatus = 0;
    RefreshRow(gridRow, false);
}

void TDataSentakuBox::OpenKensaku() {
    if (kensaku_ == nullptr || !btnKensaku->isEnabled()) return;
    TDataKensakuRec rec = filter_;
    rec.OpCode = operator_.Code;
    rec.SortKind = SortKindOfColumn(sortCol_);
    rec.SortDesc = descending_ ? 1 : 0;
    // The search starts from the current filter, with the operator and the current sort. On OK it
    // becomes both the saved record and the filter, and the list reloads.
    if (!kensaku_->Execute(rec)) return;
    saved_ = rec;
    Shown(ctx_.Ui, kensakuStore_.UpdateRecord(rec));
    filter_ = rec;
    LoadList();
    btnKensakuKaijo->setEnabled(true);
}

void TDataSentakuBox::ClearKensaku() {
    filter_.ClearConditions();
    // Clearing keeps any fixed conditions from the process parameters.
    if (params_.JyokenSet) filter_ = params_.Fixed;
    LoadList();
    btnKensakuKaijo->setEnabled(false);
}

void TDataSentakuBox::OpenDataPlaces() {
    if (places_ == nullptr) return;
    places_->SetCurrentPlace(dataPlace_);
    places_->ShowModal();
    const int before = dataPlace_;
    // Edits in the place dialog can remove the current place. The refilled list then resets it,
    // and the list reloads.
    FillPlaceList();
    if (dataPlace_ != before) LoadList();
}

void RegisterDataSentakuBox(TSyoriKidou& launcher, AppContext& ctx, TDM& dm, const TLoggedOnOperator& op,
                            QWidget* mainForm, std::function<void(const std::string&, const std::string&)> onChosen) {
    // ctx and dm are captured by reference, so they must outlive the launcher. The operator is
    // copied. Each call builds a new dialog that opens on the operator's data folder as it is at
    // that moment, and passes ownership to the caller.
    launcher.RegisterSyoriClass("TDataSentakuBox", kDataSentakuProcess, [&ctx, &dm, op, mainForm, onChosen] {
        auto box = std::make_unique<TDataSentakuBox>(ctx, dm, op, mainForm);
        box->OpeningFolder = ctx.OpeSettings.DataDir();
        box->OnChosen = onChosen;
        return std::unique_ptr<TSyoriInstance>(box.release());
    });
}

}  // namespace rendo::ui
