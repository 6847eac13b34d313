// Every kind of the wizard family walked with the fake backend: the page rules of the calculation
// page, the refusals, and the summary blocks each kind adds.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include "platform/scripted_user_interface.h"
#include "qt_test_app.h"
#include "ui/kikan_panel16.h"
#include "ui/program_platform.h"
#include "ui/wizard_form.h"
#include "ui/x_wizard.h"
#include "wizard_fakes.h"

namespace rendo::ui {
namespace {

// Fixture that drives one wizard form against the fake backend and records every message through
// the scripted UI. Members are built in declaration order, so ui must come before ctx, which is
// built from it, and runtime before platform, which takes its path.
class WizardKinds : public ::testing::Test {
protected:
    void SetUp() override { test::TestApp(); }

    // Creates the form of `kind`, chooses the data and stops on the page after the data page.
    std::unique_ptr<TForm1> ToCalculationPage(const char* kind) {
        // The kind and any facts a test sets beforehand must be in place before the form is built,
        // because FormCreate and the first pages read them.
        backend.kind = kind;
        auto form = std::make_unique<TForm1>(ctx, backend, platform, QStringList{}, "/opt/rendo/rendo-wizard");
        // EXPECT rather than ASSERT, so a failed create still returns the form and the test
        // reports what follows.
        EXPECT_TRUE(form->FormCreate());
        // Showing the form matters: the tests check isVisible(), which stays false for widgets
        // whose window was never shown.
        form->show();
        // Next, choose the data, Next again. The page reached depends on kind and facts: page3 for
        // most kinds, page4 for the general kinds, and page2 again when the data is refused.
        form->Button2->click();
        form->btnDataSentaku->click();
        form->Button2->click();
        return form;
    }
    // Leaves the calculation page and the file page; the summary is then on screen.
    void ToSummary(TForm1& form) {
        // Clicks Next until the file page. Each click must change the page, so a page that refuses
        // stops the helper with the last message instead of looping forever.
        while (form.Wizard1->ActivePageCaption() != QLatin1String("page4")) {
            const QString before = form.Wizard1->ActivePageCaption();
            form.Button2->click();
            ASSERT_NE(form.Wizard1->ActivePageCaption(), before) << LastMessage();
        }
        // The file page needs a path before Next will reach the summary on page5.
        form.Edit4a->setText(File());
        form.Button2->click();
        ASSERT_EQ(form.Wizard1->ActivePageCaption(), "page5") << LastMessage();
    }
    QString File() const { return backend.documents.path() + "/rendo.xml"; }
    // Gives an empty string when nothing was shown, so assertions can always stream it.
    std::string LastMessage() const { return ui.Messages().empty() ? std::string() : ui.Messages().back().text; }
    // Source-information block every summary starts with, for the fake backend's default company
    // and a plain Western-dated fiscal year.
    QString Head() const {
        return QStringLiteral(
            "【連動元情報】\n"
            " 会社名        : 株式会社サンプル商事\n"
            " 会計年度      : 12 期\n"
            " 会計期間      : 2023年 4月 1日 ～ 2024年 3月31日\n");
    }
    QString FileBlock() const { return "\n【中間ファイル】\n " + File(); }

    // QTemporaryDir replaces the XXXXXX with unique characters and removes the directory when the
    // fixture is destroyed.
    QTemporaryDir runtime{QDir::tempPath() + "/rendo-ui-XXXXXX"};
    ScriptedUserInterface ui;
    AppContext ctx{ui};
    test::FakeBackend backend;
    LocalProgramPlatform platform{runtime.path().toStdString()};
};

// Both kinds share the mid-year start rule: any partial choice is widened to the whole year, by
// the panel on mouse-up and again by Next.
TEST_F(WizardKinds, CorporateTaxForcesTheWholeYearAndAddsItsBlocks) {
    for (const char* kind : {"HJ", "RC"}) {
        SCOPED_TRACE(kind);
        // The backend outlives each form in the loop, so calls are cleared to make the count and
        // the ordering checks below concern only this kind.
        backend.calls.clear();
        backend.facts.DataType = 1;
        backend.facts.MidYearStartType = 2;
        auto form = ToCalculationPage(kind);
        ASSERT_EQ(form->Wizard1->ActivePageCaption(), "page3");
        EXPECT_EQ(form->Wizard1->PageCaptions(), (QStringList{"page1", "page2", "page3", "page9", "page4", "page5"}));
        EXPECT_TRUE(form->lblKikanComment->isVisible());
        EXPECT_EQ(std::count(backend.calls.begin(), backend.calls.end(), "SaveLinkageMemo"), 1);

        // A click that chooses part of the year: the panel goes back to the whole year.
        form->xKikanPanel3a->SetStno(4);
        // Choosing periods 4 to 10 and releasing the mouse resets the panel to 0 to 15, with an
        // explaining message.
        form->xKikanPanel3a->SetEdno(10);
        form->xKikanPanel3aMouseUp();
        EXPECT_EQ(form->xKikanPanel3a->Stno(), 0);
        EXPECT_EQ(form->xKikanPanel3a->Edno(), 15);
        EXPECT_EQ(LastMessage(), "期中開始のため、計算対象期間は「通期」を設定します。\r");

        // Narrowing the end again without a mouse-up is caught by Next, with a message worded
        // slightly differently (no brackets around the period word).
        form->xKikanPanel3a->SetEdno(10);
        form->Button2->click();
        EXPECT_EQ(LastMessage(), "期中開始のため、計算対象期間は通期に設定します。\r");
        EXPECT_EQ(ui.Messages().back().kind, MessageKind::Information);
        ASSERT_EQ(form->Wizard1->ActivePageCaption(), "page9");
        EXPECT_TRUE(form->SakuseiCheck9->isEnabled());
        EXPECT_FALSE(form->pnlHojinIryou->isVisible());
        ToSummary(*form);
        EXPECT_EQ(form->Memo5b->toPlainText(), Head() +
                                                   "\n【計算条件】\n"
                                                   " 計算対象期間  : 2023年 4月 ～ 24年 3月\n"
                                                   " 消費税計算区分: 税込み\n" +
                                                   FileBlock() +
                                                   "\n\n【制約事項】\n"
                                                   " １）法人決算書＞個別注記表タブ＞テンプレートで「匠星連動」選択時に限り、\n"
                                                   " 　　個別注記表の連動を行います。");
        // The last click finishes the wizard. The memo must be stored before the data list is
        // released, and ASSERT_NE stops here if it was never stored.
        form->Button2->click();
        const auto stored = std::find(backend.calls.begin(), backend.calls.end(), "StoreLinkageMemo");
        ASSERT_NE(stored, backend.calls.end());
        EXPECT_LT(stored - backend.calls.begin(),  // stored back before the data is released
                  std::find(backend.calls.begin(), backend.calls.end(), "AccDatRelease(list)") - backend.calls.begin());
    }
}

// With mid-year start type 1, the end snaps to a half-year boundary: ends 2 and 7 become 7, and
// ends 9 and 14 become 15.
TEST_F(WizardKinds, CorporateTaxHalfYearRuleAndMedicalData) {
    backend.facts.MidYearStartType = 1;
    backend.facts.DataType = 3;
    auto form = ToCalculationPage("HJ");
    auto& panel = *form->xKikanPanel3a;
    struct Case {
        int end, expected;
    } const cases[] = {{2, 7}, {7, 7}, {9, 15}, {14, 15}};
    for (const Case& c : cases) {
        panel.SetStno(0);
        panel.SetEdno(c.end);
        form->xKikanPanel3aMouseUp();
        EXPECT_EQ(panel.Edno(), c.expected) << c.end;
    }
    EXPECT_TRUE(ui.Messages().empty());  // the half-year rule says nothing
    form->Button2->click();
    ASSERT_EQ(form->Wizard1->ActivePageCaption(), "page9");
    // A medical corporation makes no statement of changes in equity.
    EXPECT_FALSE(form->SakuseiCheck9->isEnabled());
    EXPECT_FALSE(form->SakuseiCheck9->isChecked());
    EXPECT_TRUE(form->pnlHojinIryou->isVisible());
    // The medical panel fills its parent exactly.
    EXPECT_EQ(form->pnlHojinIryou->geometry(), form->pnlHojinIryou->parentWidget()->rect());
}

// The consumption-tax kind refuses a year that ends before the first return the component serves,
// then accepts a year ending later.
TEST_F(WizardKinds, ConsumptionTaxStartAndPeriodRefusal) {
    backend.prefix = "SY31";
    backend.facts.From = MakeDate(2018, 10, 1);
    backend.facts.To = MakeDate(2019, 9, 30);
    auto form = ToCalculationPage("SY");
    ASSERT_EQ(form->Wizard1->ActivePageCaption(), "page3");
    EXPECT_FALSE(form->GroupBox3b->isVisible());
    auto& panel = *form->xKikanPanel3a;
    // Index 7 is an adjustment period, so the start moves back to 6.
    panel.SetStno(7);
    form->xKikanPanel3aMouseUp();
    EXPECT_EQ(panel.Stno(), 6);  // an adjustment period cannot start the period

    // The year ends before the first return this component serves.
    form->Button2->click();
    // The refusal keeps the wizard on page3 and shows exactly one two-line message.
    EXPECT_EQ(form->Wizard1->ActivePageCaption(), "page3");
    ASSERT_EQ(ui.Messages().size(), 1u);
    const MessageRequest& m = ui.Messages().back();
    EXPECT_EQ(m.kind, MessageKind::Information);
    ASSERT_EQ(m.lines.size(), 2u);
    EXPECT_EQ(m.lines[0].text, "指定した集計期間は本連動コンポーネントの対象外の期間です。");
    EXPECT_EQ(m.lines[1].text, "※本連動コンポーネントは令和元年度以降の申告書に対応しています");
    EXPECT_EQ(m.lines[1].color, 0x0000FFu);  // red

    // Ending in October 2019 passes; the summary shows the data kind, conditions and limits.
    backend.facts.From = MakeDate(2019, 4, 1);
    backend.facts.To = MakeDate(2020, 3, 31);
    backend.prefix = "SY26";
    auto later = ToCalculationPage("SY");
    later->xKikanPanel3a->SetStno(3);
    ToSummary(*later);
    EXPECT_EQ(later->xKikanPanel3a->Stno(), 2);
    EXPECT_EQ(later->Memo5b->toPlainText(),
              "【連動元情報】\n"
              " 会社名        : 株式会社サンプル商事\n"
              " 会計年度      : 12 期\n"
              " 会計期間      : 2019年 4月 1日 ～ 2020年 3月31日\n"
              "\n【データ区分】\n"
              " 法人個人区分  : 法人\n"
              " 課税区分      : 原則\n"
              " 売上税額計算  : 原則方式\n"
              " 仕入税額計算  : 原則方式\n"
              "\n【計算条件】\n"
              " 計算対象期間  : 2019年 6月 ～ 20年 3月\n" +
                  FileBlock() +
                  "\n\n【制約事項】\n"
                  " １）「課税標準額に対する消費税額の計算の特例の適用」には対応しておりません。\n"
                  " ２）以下の輸入消費税区分は連動を行いません。\n"
                  "       521～523　課税輸入\n"
                  "       571～573　課税輸入返還\n"
                  "       721～723　課税輸入\n"
                  "       771～773　課税輸入返還\n"
                  " ３）付表２の項目⑬の金額については連動を行いません。");
}

// Start and end both at index 1 select one month, May, which the summary prints without a range.
// Simplified taxation lists only the first restriction.
TEST_F(WizardKinds, ConsumptionTaxSimplifiedIndividualSummary) {
    backend.prefix = "SY13";
    backend.facts.DataType = 2;
    backend.facts.SimplifiedTax = 1;
    auto form = ToCalculationPage("SY");
    form->xKikanPanel3a->SetEdno(1);
    form->xKikanPanel3a->SetStno(1);
    ToSummary(*form);
    const QString text = form->Memo5b->toPlainText();
    EXPECT_TRUE(text.contains(" 法人個人区分  : 個人\n 課税区分      : 簡易\n 売上税額計算  : 原則方式\n\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(" 計算対象期間  : 2023年 5月\n")) << text.toStdString();  // one month only
    EXPECT_TRUE(text.endsWith("【制約事項】\n １）「課税標準額に対する消費税額の計算の特例の適用」には対応しておりません。"))
        << text.toStdString();
}

// Income tax needs individual data: with the default data type the wizard stays on the data page
// with a refusal.
TEST_F(WizardKinds, IncomeTaxLayoutsByIncomeKind) {
    // Only individual data.
    auto refused = ToCalculationPage("ST");
    EXPECT_EQ(refused->Wizard1->ActivePageCaption(), "page2");
    EXPECT_EQ(LastMessage(), "指定された会計データは個人データではありません。\rもう一度、選びなおしてください。\r");

    backend.facts.DataType = 2;
    // Business income hides the period group, shows the income group in its place, and disables
    // the tax group.
    backend.facts.CodeType = 0;  // business income
    auto form = ToCalculationPage("ST");
    ASSERT_EQ(form->Wizard1->ActivePageCaption(), "page3");
    EXPECT_EQ(form->Label3a->text(), "連動情報を指定してください。");
    EXPECT_EQ(form->Label3b->text(), "正しく指定されているか確認し、[次へ]をｸﾘｯｸしてください。");
    EXPECT_FALSE(form->GroupBox3a->isVisible());
    EXPECT_TRUE(form->GroupBox3c->isVisible());
    EXPECT_EQ(form->GroupBox3c->pos(), form->GroupBox3a->pos());
    EXPECT_FALSE(form->GroupBox3b->isEnabled());
    EXPECT_TRUE(form->RadioButton3c->isChecked());
    EXPECT_TRUE(form->GroupSyotokuRendo->isVisible());
    EXPECT_EQ(form->checkSinkokuUtiwake->text(), "「給料賃金の内訳」を始めとした情報を含める");
    // Choosing the other-income radio and the detail checkbox reaches the preview as income kind 2
    // and flag 1.
    form->RadioButton3d->setChecked(true);
    form->checkSinkokuUtiwake->setChecked(true);
    ToSummary(*form);
    EXPECT_EQ(form->Memo5b->toPlainText(), Head() +
                                               "\n【データ区分】\n"
                                               " 所得種類      : その他所得用\n"
                                               "\n【計算条件】\n"
                                               " 計算対象期間  : 2023年 4月 ～ 24年 3月\n"
                                               " 消費税計算区分: 税込み\n" +
                                               FileBlock());
    EXPECT_EQ(backend.previewed->IncomeKind, 2);
    EXPECT_EQ(backend.previewed->Flag, 1);

    // Agricultural income: no period and no income choice; the remaining groups move up.
    backend.facts.CodeType = 4;
    auto farm = ToCalculationPage("ST");
    EXPECT_FALSE(farm->GroupBox3a->isVisible());
    EXPECT_FALSE(farm->GroupBox3c->isVisible());
    EXPECT_EQ(farm->GroupBox3b->pos(), farm->GroupBox3a->pos());
    EXPECT_TRUE(farm->GroupBox3b->isEnabled());
    EXPECT_LT(farm->GroupSyotokuRendo->y(), 300);  // where GroupBox3b was
    EXPECT_EQ(farm->checkSinkokuUtiwake->text(), "「収入金額の内訳」を始めとした情報を含める");
    ToSummary(*farm);
    EXPECT_TRUE(farm->Memo5b->toPlainText().contains(" 所得種類      : 農業所得用\n"));
    EXPECT_EQ(backend.previewed->Flag, 0);
}

// General kinds skip the calculation page and pass the data's own first and last periods to the
// preview. The summary then holds only the source and file blocks.
TEST_F(WizardKinds, GeneralKindsTakeThePeriodsOfTheData) {
    backend.facts.FirstPeriod = 4;
    backend.facts.LastPeriod = 15;
    backend.facts.Rounding = 2;
    for (const char* kind : {"HJ_G", "ST_G", "RC_G"}) {
        SCOPED_TRACE(kind);
        // The income-tax kind needs individual data, as the refusal in IncomeKind's test shows.
        backend.facts.DataType = std::string(kind) == "ST_G" ? 2 : 1;
        auto form = ToCalculationPage(kind);
        ASSERT_EQ(form->Wizard1->ActivePageCaption(), "page4");
        ToSummary(*form);
        EXPECT_EQ(form->Memo5b->toPlainText(), Head() + FileBlock());
        EXPECT_EQ(backend.previewed->Facts.FirstPeriod, 4);
        EXPECT_EQ(backend.previewed->Facts.LastPeriodNumber, 15);
        // Only the income-tax kind passes on the depreciation rounding.
        EXPECT_EQ(backend.previewed->RoundingKind, std::string(kind) == "ST_G" ? 2 : 0);
    }
}

// Tax-exclusive data preselects the exclusive radio and prints that choice in the summary. Ends
// snap forward onto the following adjustment period: 6 to 7, 14 to 15.
TEST_F(WizardKinds, AccountDetailsEndOnAnAdjustmentPeriod) {
    backend.facts.TaxExclusive = 1;
    auto form = ToCalculationPage("UG_G");
    ASSERT_EQ(form->Wizard1->ActivePageCaption(), "page3");
    EXPECT_TRUE(form->RadioButton3b->isChecked());
    auto& panel = *form->xKikanPanel3a;
    panel.SetEdno(6);
    form->xKikanPanel3aMouseUp();
    EXPECT_EQ(panel.Edno(), 7);  // the quarter's adjustment period goes with it
    panel.SetEdno(14);
    form->xKikanPanel3aMouseUp();
    EXPECT_EQ(panel.Edno(), 15);
    // End left at 6, snapped to 7, which the summary shows as September 2023.
    panel.SetEdno(6);
    form->xKikanPanel3aMouseUp();
    form->Button2->click();
    // This kind continues to page10 rather than page9.
    ASSERT_EQ(form->Wizard1->ActivePageCaption(), "page10");
    ToSummary(*form);
    EXPECT_EQ(form->Memo5b->toPlainText(), Head() +
                                               "\n【計算条件】\n"
                                               " 計算対象期間  : 2023年 4月 ～ 23年 9月\n"
                                               " 消費税計算区分: 税抜き\n" +
                                               FileBlock());
    EXPECT_EQ(backend.previewed->Facts.LastPeriod, 7);
    // START is the end of the first month, END the end of the chosen last period, and MIDDLE stays
    // an empty Date.
    EXPECT_EQ(form->PeriodDate("START"), MakeDate(2023, 4, 30));
    EXPECT_EQ(form->PeriodDate("END"), MakeDate(2023, 9, 30));
    EXPECT_EQ(form->PeriodDate("MIDDLE"), Date{});
}

// With the era setting on, Back returns to the data page, whose table and the summary both show
// era dates.
TEST_F(WizardKinds, EraSettingSwitchesEveryDateTheWizardShows) {
    backend.wareki = true;
    auto form = ToCalculationPage("UG_G");
    form->Button1->click();
    ASSERT_EQ(form->Wizard1->ActivePageCaption(), "page2");
    // Row 3, column 1 of the data table holds the accounting period.
    EXPECT_EQ(form->listDataInfo->item(3, 1)->text(), "令和 05/04/01 ～ 令和 06/03/31");
    ToSummary(*form);
    const QString text = form->Memo5b->toPlainText();
    EXPECT_TRUE(text.contains(" 会計期間      : 令和  5年 4月 1日 ～ 令和  6年 3月31日\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(" 計算対象期間  : 令和  5年 4月 ～ 令和  6年 3月\n")) << text.toStdString();
}

// Each preview line from the backend appears as its own line in the contents block.
TEST_F(WizardKinds, SummaryListsTheFormsTheExportWillWrite) {
    backend.preview = {"HJK160119 定額法  2件", "HJK160819 一括償却資産  1件"};
    auto form = ToCalculationPage("HJ");
    ToSummary(*form);
    const QString text = form->Memo5b->toPlainText();
    // After the file, before the restrictions.
    EXPECT_TRUE(text.contains(FileBlock() + "\n\n【連動内容】\n HJK160119 定額法  2件\n HJK160819 一括償却資産  1件\n\n【制約事項】"))
        << text.toStdString();
}

}  // namespace
}  // namespace rendo::ui
