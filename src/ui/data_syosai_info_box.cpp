/*
 * Shows one selection-list row's details, read from the data's own information file, and lets the
 * operator rename it, set two guard marks, recover it or rebuild it. SetRow stores a copy of the
 * row, clears the previous outcome and calls ReadFields. ReadFields fills every label and decides
 * which of the editor, the check boxes, OK and Rebuild are offered. OkClick checks the name, fills
 * out_ and closes with 1, which ShowModal passes on as 1 and any other result as 2. Rebuild, from
 * the button or F7, confirms with the operator, runs RebuildData (under the list row's lock when
 * List is set) and, on success, reads the fields again.
 */
#include "ui/data_syosai_info_box.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <optional>
#include <string>

#include "acc/list/data_list.h"
#include "acc/records/app_context.h"
#include "acc/records/data_helpers.h"
#include "acc/records/data_version.h"
#include "acc/records/date_texts.h"
#include "acc/road/data_infomation.h"
#include "acc/road/data_rebuild.h"
#include "acc/road/data_recovery.h"
#include "acc/store/data_module.h"
#include "session/shown_messages.h"

namespace rendo::ui {

namespace {

// "yyyy/mm/dd" as the data information holds it; nothing for any other text.
std::optional<Date> SlashDate(const std::string& text) {
    // The trailing %c makes any text after the day count as a fourth conversion. So "2024/4/1"
    // converts 3 fields and is accepted, while "2024/4/1x" converts 4 and is rejected. MakeDate
    // then rejects days that do not exist.
    int y = 0;
    unsigned m = 0, d = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%d/%u/%u%c", &y, &m, &d, &end) != 3) return std::nullopt;
    const Date date = MakeDate(y, m, d);
    return date.ok() ? std::optional<Date>(date) : std::nullopt;
}

// The period as the selection list shows it: era dates when the operator reads them.
std::string PeriodText(const AppContext& ctx, const std::string& start, const std::string& end) {
    // If either end fails to parse, the raw texts are joined with " ～ ". Otherwise DateTexts
    // formats them with the context's era and the ShowWareki setting.
    const auto from = SlashDate(start);
    const auto to = SlashDate(end);
    if (!from || !to) return start + " ～ " + end;
    return DateTexts(ctx.Gengo, ctx.OpeSettings.ShowWareki).Period(*from, *to);
}

QString Q(const std::string& s) { return QString::fromStdString(s); }
constexpr const char* kNotSet = "設定なし";

QString OrNotSet(const std::string& s) { return s.empty() ? QString::fromUtf8(kNotSet) : Q(s); }


// The text before the first '|' becomes the first line, and the rest goes on the following line
// with its CRLFs turned into LF. For example, "A|B\r\nC" becomes "A\nB\nC". Text with no '|' is
// used as it is.
void SetHint(QWidget* w, const QString& hint) {
    const int bar = hint.indexOf(QLatin1Char('|'));
    w->setToolTip(bar < 0 ? hint : hint.left(bar) + QStringLiteral("\n") + hint.mid(bar + 1).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

}  // namespace

// Only these six (kind, codeType) pairs have names. For example, kind 1 with codeType 2 gets 設定なし.
std::string SyosaiKindName(int kind, int codeType) {
    if (kind == 1 && codeType == 1) return "法人";
    if (kind == 2 && codeType == 1) return "個人(一般)";
    if (kind == 2 && codeType == 2) return "個人(不動産)";
    if (kind == 3 && codeType == 1) return "医療法人";
    if (kind == 2 && codeType == 3) return "個人(クリニック)";
    if (kind == 2 && codeType == 4) return "個人(農業)";
    return kNotSet;
}

TDataSyosaiInfoBox::TDataSyosaiInfoBox(AppContext& ctx, TDM& dm, QWidget* parent)
    : TBSDI(parent, parent), ctx_(ctx), dm_(dm) {
    setObjectName(QStringLiteral("DataSyosaiInfoBox"));
    setWindowTitle(QStringLiteral("データの詳細情報"));
    PlacementKind = CentreOnMain;
    auto* outer = new QVBoxLayout(this);
    lblNoRestriction = new QLabel(QStringLiteral("ⓘ 現在、オペレータ毎のデータ選択は制限されていません。"), this);
    lblNoRestriction->setObjectName(QStringLiteral("lblNoRestriction"));
    lblNoRestriction->setStyleSheet(QStringLiteral("color: blue; font-weight: bold;"));
    outer->addWidget(lblNoRestriction);
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setColumnMinimumWidth(1, 420);
    int line = 0;
    // Adds a right-aligned caption in column 0 and a mouse-selectable value label in column 1,
    // then advances the row. The editor and check-box rows are added by hand between these calls
    // so that they keep their place in the grid.
    auto value = [&](const char* caption, const char* name) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), line, 0, Qt::AlignRight | Qt::AlignVCenter);
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(l, line++, 1);
        return l;
    };
    lblState = value("データの状態:", "lblState");
    lblFolder = value("データフォルダ:", "lblFolder");
    lblFolder->setWordWrap(true);
    lblCode = value("コード:", "lblCode");
    lblKind = value("データ区分:", "lblKind");
    lblCompany = value("会社名:", "lblCompany");
    lblKana = value("フリガナ:", "lblKana");
    grid->addWidget(new QLabel(QStringLiteral("データリスト名:"), this), line, 0, Qt::AlignRight | Qt::AlignVCenter);
    edtDataName = new QLineEdit(this);
    edtDataName->setObjectName(QStringLiteral("edtDataName"));
    // The display name is limited to 40 characters.
    edtDataName->setMaxLength(40);
    grid->addWidget(edtDataName, line++, 1);
    lblNendo = value("会計年度:", "lblNendo");
    lblKikan = value("会計期間:", "lblKikan");
    lblTantou = value("担当者コード:", "lblTantou");
    lblBumon = value("部門管理:", "lblBumon");
    lblSiten = value("本支店管理:", "lblSiten");
    lblSiwake = value("仕訳件数:", "lblSiwake");
    grid->addWidget(new QLabel(QStringLiteral("データの更新:"), this), line, 0, Qt::AlignRight | Qt::AlignVCenter);
    chkUpdateLock = new QCheckBox(QStringLiteral("禁止する"), this);
    chkUpdateLock->setObjectName(QStringLiteral("chkUpdateLock"));
    grid->addWidget(chkUpdateLock, line++, 1);
    grid->addWidget(new QLabel(QStringLiteral("仕訳の入力:"), this), line, 0, Qt::AlignRight | Qt::AlignVCenter);
    chkReadOnly = new QCheckBox(QStringLiteral("禁止する"), this);
    chkReadOnly->setObjectName(QStringLiteral("chkReadOnly"));
    grid->addWidget(chkReadOnly, line++, 1);
    outer->addLayout(grid);
    chkRecover = new QCheckBox(QStringLiteral("データの状態を回復する"), this);
    chkRecover->setObjectName(QStringLiteral("chkRecover"));
    chkRecover->setStyleSheet(QStringLiteral("color: red;"));
    outer->addWidget(chkRecover);
    auto* buttons = new QHBoxLayout();
    btnRebuild = new QPushButton(QStringLiteral("F7:再構築"), this);
    btnRebuild->setObjectName(QStringLiteral("btnRebuild"));
    // Rebuild and Cancel are not auto-default, so Enter goes to OK even when one of them has
    // focus.
    btnRebuild->setAutoDefault(false);
    buttons->addWidget(btnRebuild);
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);
    ExecuteButton = btnOK;
    SetHint(chkRecover, QStringLiteral(
        "データ状態を回復します。|「データ処理中にアプリケーションが異常終了した」等でデータが「使用中」になってしまった"
        "場合に、この項目にチェックを入れて［OK］を押すと次回よりデータの選択が可能となります。"));
    SetHint(chkUpdateLock, QStringLiteral(
        "データ更新の許可／禁止を設定します。|この項目にチェックを入れると、「データ選択」画面から古いバージョンのデータ"
        "（更新が必要なデータ）の選択を不可にします。\r\n※選択不可データはグレー表示されます。"));
    SetHint(chkReadOnly, QStringLiteral(
        "仕訳入力の許可／禁止を設定します。|この項目にチェックを入れると、仕訳の入力、訂正及び削除処理を禁止にします。"));
    // OK goes through OkClick's checks instead of accepting directly; Cancel rejects straight
    // away.
    connect(btnOK, &QPushButton::clicked, this, &TDataSyosaiInfoBox::OkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnRebuild, &QPushButton::clicked, this, &TDataSyosaiInfoBox::Rebuild);
}

// Clearing rebuilt_ and out_ keeps a reused box from reporting the previous row's outcome.
void TDataSyosaiInfoBox::SetRow(const TDataListRec& row, bool editable) {
    row_ = row;
    rowEditable_ = editable;
    rebuilt_ = false;
    out_ = Result{};
    ReadFields();
}

void TDataSyosaiInfoBox::ReadFields() {
    const std::string folder = row_.LocalPath;
    TDataInfomation info(dm_);
    info.RunMode = ctx_.RunMode;
    // info_ is cleared first so that a missing data file leaves no earlier row's values behind.
    info_ = TDataInfomationRec{};
    // The data counts as present only when the settings' data file exists in the row's local
    // folder. Without it, the state becomes NoData and the information is not read.
    hasData_ = Shown(ctx_.Ui, dm_.FileExists(folder + "/" + dm_.Settings.DataFile, ctx_.RunMode));
    if (hasData_) {
        Shown(ctx_.Ui, info.ReadIniFile(ctx_.SysDef.ServerName, folder, info_));
    } else {
        info_.State = DataState::NoData;
    }
    const int state = info_.State;
    const bool locked = state == DataState::Locked;
    lblState->setText(Q(DataStateName(state)));
    QString shownFolder = Q(folder);
    const QString dataDir = Q(ctx_.SysDef.DataDir);
    // A folder under the system data folder is shown as "[title のデータ]" followed by the rest of the
    // path. The tooltip always gives the full path and names that folder.
    if (!dataDir.isEmpty() && shownFolder.startsWith(dataDir, Qt::CaseInsensitive))
        shownFolder = QStringLiteral("[%1のデータ]").arg(Q(ctx_.AppInfo.AppTitle)) + shownFolder.mid(dataDir.size());
    lblFolder->setText(OrNotSet(shownFolder.toStdString()));
    lblFolder->setToolTip(Q(folder) + QStringLiteral("\nデータの場所です。\n\n[%1のデータ]は、\"%2\"です。")
                                         .arg(Q(ctx_.AppInfo.AppTitle), dataDir));
    lblCode->setText(OrNotSet(info_.DataCode));
    lblKind->setText(Q(SyosaiKindName(info_.DataKind, info_.CodeType)));
    lblCompany->setText(OrNotSet(info_.CompanyName));
    // A locked data shows "-" for the reading, department, branch and entry-count fields.
    lblKana->setText(locked ? QStringLiteral("-") : OrNotSet(info_.CompanyKana));
    // The editor starts from the list's own name and falls back to the company name when that is
    // empty.
    const std::string name = !row_.EntText.empty() ? row_.EntText : info_.CompanyName;
    edtDataName->setText(Q(name));
    lblNendo->setText(info_.Nendo > 0 ? QStringLiteral("%1期").arg(info_.Nendo) : QString::fromUtf8(kNotSet));
    lblKikan->setText(info_.Kishu.empty() ? QString::fromUtf8(kNotSet) : Q(PeriodText(ctx_, info_.Kishu, info_.Kimatu)));
    lblTantou->setText(info_.Tantou != 0 ? QString::number(info_.Tantou) : QString::fromUtf8(kNotSet));
    if (locked) {
        lblBumon->setText(QStringLiteral("-"));
        lblSiten->setText(QStringLiteral("-"));
        lblSiwake->setText(QStringLiteral("-件"));
    } else {
        // Bumon values 1 and 2 pick the two department texts, each with BumonCount; any other
        // value shows 設定なし.
        lblBumon->setText(info_.Bumon == 1   ? QStringLiteral("損益のみに%1部門設定").arg(info_.BumonCount)
                          : info_.Bumon == 2 ? QStringLiteral("全科目に%1部門設定").arg(info_.BumonCount)
                                             : QString::fromUtf8(kNotSet));
        lblSiten->setText(info_.Siten == 1 ? QStringLiteral("%1支店設定").arg(info_.SitenCount)
                                           : QString::fromUtf8(kNotSet));
        lblSiwake->setText(QStringLiteral("%1件").arg(info_.SiwakeCount));
    }
    lblNoRestriction->setVisible(ctx_.OpeSettings.NoRestriction == 1);

    const bool recovery = RecoveryOffered();
    // Editing needs an editable row, a state that is neither NoData nor Locked, and a non-blank
    // company name. When recovery is offered, editing is off, and OK then serves only the
    // recovery.
    bool editable = rowEditable_ && state != DataState::NoData && state != DataState::Locked &&
                    !TrimWide(info_.CompanyName).empty() && !recovery;
    // The recover box is hidden for damaged data even when recovery is offered. It is unchecked on
    // every read.
    chkRecover->setVisible(recovery && state != DataState::Damaged);
    chkRecover->setChecked(false);
    edtDataName->setReadOnly(!editable);
    edtDataName->setFrame(editable);
    SetHint(edtDataName,
            editable ? QStringLiteral("ﾃﾞｰﾀ選択画面におけるﾃﾞｰﾀの表示名を変更できます。|「データ選択」画面におけるﾃﾞｰﾀの"
                                      "表示名を変更できます。\r\n決算書、試算表、元帳などの社名の印字は「基本設定」の"
                                      "「名称・期間」ﾀﾌﾞで変更します。")
                     : QStringLiteral("ﾃﾞｰﾀ選択画面におけるﾃﾞｰﾀの表示名です。|「データ選択」画面におけるﾃﾞｰﾀの表示名"
                                      "です。\r\n決算書、試算表、元帳などの社名の印字は「基本設定」の「名称・期間」ﾀﾌﾞ"
                                      "で変更します。"));
    chkUpdateLock->setChecked(row_.UpdateLock != 0);
    chkReadOnly->setChecked(row_.ReadOnly != 0);
    chkUpdateLock->setEnabled(editable);
    const TDataVersion version{info_.VerMajor, info_.VerMinor1, info_.VerMinor2};
    // The entry guard is only offered for data at version 12.0.0 or later, compared by
    // TDataVersion::Number.
    chkReadOnly->setEnabled(editable && version.Number() >= TDataVersion{12, 0, 0}.Number());
    // OK is never shown for NoData or Damaged, even when recovery is offered.
    btnOK->setVisible((editable || recovery) && state != DataState::NoData && state != DataState::Damaged);
    // A rebuild needs the data file, a company name, and a row that is either local (NetDrive 0)
    // or has KyoyuLock 1. That excludes the rows the grid marks as shared on the server. Without
    // these, the button reads only "F7:" and is disabled.
    const bool rebuildable = !TrimWide(info_.CompanyName).empty() && (row_.NetDrive == 0 || row_.KyoyuLock == 1) &&
                             hasData_;
    btnRebuild->setText(rebuildable ? QStringLiteral("F7:再構築") : QStringLiteral("F7:"));
    btnRebuild->setEnabled(rebuildable);
}

bool TDataSyosaiInfoBox::RecoveryOffered() const { return MayRecoverDataState(ctx_, info_.State, info_.OpCode); }

int TDataSyosaiInfoBox::ShowModal() {
    // The box is resized to the texts that ReadFields set before it shows.
    adjustSize();
    return TBSDI::ShowModal() == 1 ? 1 : 2;
}

void TDataSyosaiInfoBox::OkClick() {
    // Nothing is saved when OK is not offered, whichever way this is reached.
    if (!btnOK->isVisibleTo(this)) return;
    const std::string name = TrimWide(edtDataName->text().toStdString());
    // A name that is empty after TrimWide is not accepted. Yes puts the company name into the
    // editor but leaves the box open, so the operator presses OK again; No changes nothing.
    if (name.empty()) {
        MessageRequest ask;
        ask.kind = MessageKind::Confirmation;
        ask.buttons = Buttons::Yes | Buttons::No;
        ask.text = "データリスト名が入力されていません。会社名を設定しますか？";
        if (ctx_.Ui.ShowMessage(ask).result == ModalResult::Yes) edtDataName->setText(Q(info_.CompanyName));
        return;
    }
    out_.DisplayName = name;
    // The recover choice only counts while its box is visible.
    out_.Recover = chkRecover->isVisibleTo(this) && chkRecover->isChecked();
    out_.UpdateLock = chkUpdateLock->isChecked() ? 1 : 0;
    out_.ReadOnly = chkReadOnly->isChecked() ? 1 : 0;
    done(1);
}

void TDataSyosaiInfoBox::keyPressEvent(QKeyEvent* event) {
    // F7 without modifiers is consumed even when Rebuild is disabled, so it never reaches the base
    // class.
    if (event->key() == Qt::Key_F7 && event->modifiers() == Qt::NoModifier) {
        if (btnRebuild->isEnabled()) Rebuild();
        return;
    }
    TBSDI::keyPressEvent(event);
}

void TDataSyosaiInfoBox::Rebuild() {
    // Repeats the enabled check so that a direct call obeys the same rule as the button.
    if (!btnRebuild->isEnabled()) return;
    const std::string folder = row_.LocalPath;
    // In a server run, the rebuild is refused while AccDatInConnection reports other connections
    // to the folder.
    if (IsServerRun(ctx_.RunMode)) {
        if (Shown(ctx_.Ui, dm_.AccDatInConnection(1, ctx_.SysDef.ServerName, false, folder))) {
            ctx_.Ui.Message(MessageKind::Warning,
                            "現在、他のユーザーがデータに接続中です。他のユーザーがデータに接続している間はデータの"
                            "再構築は行えません。");
            return;
        }
    }
    MessageRequest ask;
    ask.kind = MessageKind::Confirmation;
    ask.buttons = Buttons::Yes | Buttons::No;
    ask.text = "データの再構築を行いますか？\r\r注意１）データサイズによりデータ再構築に時間がかかる場合があります。"
               "再構築中にコンピュータの電源は切らないで下さい。";
    // The second caution is added when either the information's state is Damaged or the list row's
    // DataStatus is 1.
    if (info_.State == DataState::Damaged || row_.DataStatus == 1)
        ask.text += "\r注意２）破損データの場合はデータ再構築が適正に行われない場合があります。";
    if (ctx_.Ui.ShowMessage(ask).result != ModalResult::Yes) return;
    // Each box when it arises: the row's lock before the progress, the rebuild's own over it.
    auto showListFailures = [&] {
        // Shows the failures collected by the list, once for the row lock before the progress
        // appears and once more afterwards.
        if (List != nullptr) ShowAccMessages(ctx_.Ui, List->TakeFailures());
    };
    auto rebuild = [&] {
        showListFailures();
        ctx_.Ui.ShowProgress("再構築中", "再構築中、しばらくお待ちください…");
        // The destructor hides the progress on every exit from the lambda, including an exception
        // thrown by RebuildData.
        struct Hide {
            UserInterface& ui;
            ~Hide() { ui.HideProgress(); }
        } hide{ctx_.Ui};
        return Shown(ctx_.Ui, RebuildData(dm_, folder));
    };
    // With a List, RebuildWithRowLock runs the rebuild while it holds the row's lock; without one,
    // the rebuild runs directly.
    const RebuildResult result = List != nullptr ? RebuildWithRowLock(ctx_, *List, row_, rebuild) : rebuild();
    showListFailures();
    switch (result) {
        case RebuildResult::Done:
            ctx_.Ui.Message(MessageKind::Information, "データの再構築は適正に行われました。");
            // Only a successful rebuild sets rebuilt_ and reads the fields again. The failure
            // cases just report the error and leave the box as it was.
            rebuilt_ = true;
            ReadFields();
            break;
        case RebuildResult::CopyFailed:
            ctx_.Ui.Message(MessageKind::Error, "データ再構築の前処理（会計データのコピー）に失敗しました。");
            break;
        case RebuildResult::Failed:
            ctx_.Ui.Message(MessageKind::Error, "データ再構築の処理に失敗しました。");
            break;
    }
}

}  // namespace rendo::ui
