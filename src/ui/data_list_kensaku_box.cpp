/*
 * Edits a record of data-list search conditions: code, data kind, name, person in charge, version,
 * and whether the conditions apply every time. The constructor builds the controls. Show refills
 * the person and version lists on each call and sets the controls from a record. Chosen reads them
 * back into a copy of a base record. The person and version combos map to values through the
 * parallel vectors tantoCodes_ and versions_, whose entry 0 is "選択なし" and means no condition. The
 * kind combo maps through kKinds, with KindItem mapping back. Execute runs Show, the modal run and
 * Chosen in that order.
 */
#include "ui/data_list_kensaku_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "acc/records/app_context.h"
#include "acc/records/data_version.h"
#include "acc/store/data_module.h"
#include "acc/store/user_list.h"
#include "session/shown_messages.h"

namespace rendo::ui {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Data kind items and their (kind, code type).
constexpr struct {
    // kKinds lists the kind combo's items in order. Its index is the combo index, so KindItem must
    // return positions in this table.
    const char* name;
    int kind;
    int codeType;
} kKinds[] = {{"選択なし", 0, 0}, {"法人", 1, 1},     {"個人(一般)", 2, 1},   {"個人(不動産)", 2, 2},
              {"医療法人", 3, 1}, {"個人(クリニック)", 2, 3}, {"個人(農業)", 2, 4}};

// Finds the kind item for a record. Kind 1 and kind 3 map straight to their items whatever the
// code type. Kind 2 picks by code type, so (2, 3) gives item 5. Any other pair gives item 0, no
// selection.
int KindItem(int kind, int codeType) {
    if (kind == 1) return 1;
    if (kind == 3) return 4;
    if (kind == 2 && codeType >= 1 && codeType <= 4) return codeType == 1 ? 2 : codeType == 2 ? 3 : codeType == 3 ? 5 : 6;
    return 0;
}

void SetHint(QWidget* w, const char* hint) {
    const QString text = QString::fromUtf8(hint);
    // The tooltip is the text before '|'. If the text has no '|', indexOf gives -1 and left(-1)
    // keeps the whole text.
    w->setToolTip(text.left(text.indexOf(QLatin1Char('|'))));
}

}  // namespace

TDataListKensakuBox::TDataListKensakuBox(AppContext& ctx, TDM& dm, QWidget* parent)
    : TBSDI(parent, parent), ctx_(ctx), dm_(dm) {
    setObjectName(QStringLiteral("DataListKensakuBox"));
    setWindowTitle(QStringLiteral("検索条件の設定"));
    PlacementKind = CentreOnMain;
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    // Codes are at most 8 characters and are entered with Latin-only input hints.
    edtCode->setMaxLength(8);
    edtCode->setInputMethodHints(Qt::ImhLatinOnly);
    cmbKind = new QComboBox(this);
    cmbKind->setObjectName(QStringLiteral("cmbKind"));
    for (const auto& k : kKinds) cmbKind->addItem(QString::fromUtf8(k.name));
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setMaxLength(40);
    cmbTanto = new QComboBox(this);
    cmbTanto->setObjectName(QStringLiteral("cmbTanto"));
    cmbVersion = new QComboBox(this);
    cmbVersion->setObjectName(QStringLiteral("cmbVersion"));
    form->addRow(QStringLiteral("コード:"), edtCode);
    form->addRow(QStringLiteral("データ区分:"), cmbKind);
    form->addRow(QStringLiteral("データリスト名:"), edtName);
    form->addRow(QStringLiteral("担当者:"), cmbTanto);
    form->addRow(QStringLiteral("データバージョン:"), cmbVersion);
    outer->addLayout(form);
    chkEveryTime = new QCheckBox(QStringLiteral("この検索条件を毎回有効にする"), this);
    chkEveryTime->setObjectName(QStringLiteral("chkEveryTime"));
    outer->addWidget(chkEveryTime);
    auto* buttons = new QHBoxLayout();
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
    outer->addStrut(400);  // the fields' width; the dialog takes its layout's size
    SetHint(cmbKind, "選択した区分に該当するデータを抽出して表示します。|");
    SetHint(edtCode, "入力したコードを前方一致（先頭一致）で抽出して表示します。|");
    SetHint(edtName, "入力した文字を含むデータを抽出して表示します。|");
    SetHint(cmbTanto, "選択したｵﾍﾟﾚｰﾀが担当するデータを抽出して表示します。|");
    SetHint(cmbVersion, "選択したﾊﾞｰｼﾞｮﾝのデータを抽出して表示します。|");
    SetHint(chkEveryTime, "ここで設定した条件に該当するデータだけを常時表示させる場合にﾁｪｯｸします。|");
    SetHint(btnOK, "設定した条件に該当するデータを表示します。|");
    SetHint(btnCancel, "データの検索を中止します。|");
    // OK ends the dialog with result 1, which is the value Execute tests. Cancel rejects.
    connect(btnOK, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TDataListKensakuBox::FillLists() {
    cmbTanto->clear();
    tantoCodes_.clear();
    cmbTanto->addItem(QStringLiteral("選択なし"));
    tantoCodes_.push_back(0);
    // Persons are offered only while the definitions database is connected. Otherwise only "選択なし"
    // is listed.
    if (dm_.IBDatabaseDEF.Connected()) {
        TUserList users(dm_);
        users.Group = ctx_.SysDef.GroupId;
        // The persons are added only when the user query's result comes back successful through
        // Shown. Each combo item is "code name", and its code is pushed at the same index.
        if (Shown(ctx_.Ui, users.Execute())) {
            for (const auto& u : users.Items) {
                cmbTanto->addItem(QStringLiteral("%1 %2").arg(u.OpCode).arg(Q(u.Name)));
                tantoCodes_.push_back(u.OpCode);
            }
        }
    }
    cmbVersion->clear();
    versions_.clear();
    cmbVersion->addItem(QStringLiteral("選択なし"));
    versions_.emplace_back();
    TSeihinVersionList list;
    list.Build(ctx_.CoopEdition != 0, 13);
    for (const auto& e : list.Entries()) {
        cmbVersion->addItem(Q(e.Name + " (" + e.Version + ")"));
        // Each entry is pushed in step with its combo item, so versions_[i] belongs to combo item
        // i.
        versions_.emplace_back(e.Version, e.Name);
    }
}

void TDataListKensakuBox::Show(const TDataKensakuRec& rec) {
    FillLists();
    cmbKind->setCurrentIndex(KindItem(rec.DataType, rec.CodeType));
    edtCode->setText(Q(rec.DataCode));
    edtName->setText(Q(rec.DataName));
    // A Tanto of 0, or a code not in the list, leaves "選択なし" selected. If codes repeat, the last
    // match wins.
    int tanto = 0;
    for (std::size_t i = 1; i < tantoCodes_.size(); ++i)
        if (tantoCodes_[i] == rec.Tanto && rec.Tanto != 0) tanto = int(i);
    cmbTanto->setCurrentIndex(tanto);
    // An empty DataVer never matches, so "選択なし" stays. Otherwise the last entry with the same
    // version text is selected.
    int version = 0;
    for (std::size_t i = 1; i < versions_.size(); ++i)
        if (versions_[i].first == rec.DataVer && !rec.DataVer.empty()) version = int(i);
    cmbVersion->setCurrentIndex(version);
    chkEveryTime->setChecked(rec.JyokenUse != 0);
    edtCode->setFocus();
}

// Starting from `base` keeps the fields the form does not show, such as the owner and sort.
TDataKensakuRec TDataListKensakuBox::Chosen(const TDataKensakuRec& base) const {
    TDataKensakuRec r = base;
    // std::max guards against index -1 when the combo has no current item, which falls back to
    // entry 0.
    const auto& kind = kKinds[std::max(0, cmbKind->currentIndex())];
    r.DataType = kind.kind;
    r.CodeType = kind.codeType;
    r.DataCode = edtCode->text().toStdString();
    r.DataName = edtName->text().toStdString();
    const int t = cmbTanto->currentIndex();
    // An index outside the list, or index 0, gives 0, meaning no person condition.
    r.Tanto = t > 0 && t < int(tantoCodes_.size()) ? tantoCodes_[std::size_t(t)] : 0;
    const int v = cmbVersion->currentIndex();
    // The version text and the product name are taken from the same entry, so they always stay
    // paired.
    r.DataVer = v > 0 && v < int(versions_.size()) ? versions_[std::size_t(v)].first : std::string();
    r.SeihinName = v > 0 && v < int(versions_.size()) ? versions_[std::size_t(v)].second : std::string();
    // The second version and the comparison mode are always cleared. The form does not offer them.
    r.DataVer2.clear();
    r.VerCompare = 0;
    r.JyokenUse = chkEveryTime->isChecked() ? 1 : 0;
    return r;
}

bool TDataListKensakuBox::Execute(TDataKensakuRec& rec) {
    Show(rec);
    // Only result 1, from OK, writes back. Any other result leaves `rec` untouched.
    if (ShowModal() != 1) return false;
    rec = Chosen(rec);
    return true;
}

}  // namespace rendo::ui
