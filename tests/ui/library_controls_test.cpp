/*
 * Tests the program's Qt control library by building real widgets, driving them with QTest clicks,
 * keys and hand-made events, and checking their captions, visibility, geometry and results. The
 * controls covered are a page wizard wired to next and back buttons, a progress dialog that
 * disables its owner, a period panel of numbered cells, the TMessageBox2 box with its record
 * helpers, the QtUserInterface adapter and the TBSDI base dialog. A modal box is reached by
 * queuing a zero-delay timer before the blocking call. The timer's callback then runs inside the
 * modal loop, where it finds the box as the active modal widget, acts on it and closes it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "qt_test_app.h"
#include "ui/anime_progress_dialog.h"
#include "ui/bsdi.h"
#include "ui/kikan_panel16.h"
#include "ui/message_box2.h"
#include "ui/qt_user_interface.h"
#include "ui/x_wizard.h"

namespace rendo::ui {
namespace {

class LibraryControls : public ::testing::Test {
protected:
    // Runs before every test in the suite, so each test starts with test::TestApp() already
    // called.
    void SetUp() override { test::TestApp(); }
};

// Bundles a wizard with its two buttons on one host widget. OnNextClick records the final flag of
// each press in finals, and the tests compare that vector.
struct WizardFixture {
    // host is declared first because the members after it take &host when they are initialised.
    // Members are destroyed in reverse order, so host goes last and deletes the parented wizard
    // and buttons with it.
    QWidget host;
    TxWizard* wizard = new TxWizard(&host);
    QPushButton* next = new QPushButton(&host);
    QPushButton* back = new QPushButton(&host);
    // One entry per OnNextClick call, in press order; true means the press was reported as the
    // final step.
    std::vector<bool> finals;

    explicit WizardFixture(int pages) {
        for (int i = 1; i <= pages; ++i) wizard->AddPage(QStringLiteral("page%1").arg(i));
        wizard->SetNextButton(next);
        wizard->SetBackButton(back);
        // The lambda captures this, so the fixture must stay where it was built and must not be
        // copied or moved.
        wizard->OnNextClick = [this](bool f) { finals.push_back(f); };
        host.show();
    }
};

// With one page, that page is also the last. Every next press reports final without moving, and
// back stays hidden with no effect.
TEST_F(LibraryControls, OnePageWizardFinishesOnEveryPress) {
    WizardFixture f(1);
    EXPECT_EQ(f.next->text(), "完了(&F)");
    f.next->click();
    f.next->click();
    // Two presses give two true entries: the single page never advances, so each press is reported
    // as final.
    EXPECT_EQ(f.finals, (std::vector<bool>{true, true}));
    f.back->click();
    EXPECT_FALSE(f.back->isVisible());
    EXPECT_EQ(f.wizard->ActivePageCaption(), "page1");
}

// Walks three pages forward and back. The next caption switches to the finish text only on the
// last page, and back is visible everywhere except the first page.
TEST_F(LibraryControls, WizardCaptionsFollowThePages) {
    WizardFixture f(3);
    EXPECT_EQ(f.next->text(), "次へ(&N) >");
    EXPECT_EQ(f.back->text(), "< 戻る(&B)");
    EXPECT_FALSE(f.back->isVisible());

    f.next->click();
    EXPECT_EQ(f.wizard->ActivePageCaption(), "page2");
    EXPECT_TRUE(f.back->isVisible());
    EXPECT_EQ(f.next->text(), "次へ(&N) >");
    f.next->click();
    EXPECT_EQ(f.wizard->ActivePageCaption(), "page3");
    EXPECT_EQ(f.next->text(), "完了(&F)");
    f.next->click();  // the last page stays and reports the final step
    EXPECT_EQ(f.wizard->ActivePageCaption(), "page3");
    // The three forward presses record false, false, true: only the press made on page3 is final.
    EXPECT_EQ(f.finals, (std::vector<bool>{false, false, true}));

    f.back->click();
    EXPECT_EQ(f.next->text(), "次へ(&N) >");
    EXPECT_TRUE(f.back->isVisible());
    f.back->click();
    EXPECT_EQ(f.wizard->ActivePageCaption(), "page1");
    EXPECT_FALSE(f.back->isVisible());
}

// OnNextClicking can veto a step by clearing allow. A vetoed step leaves the page and caption
// unchanged and skips OnNextClick.
TEST_F(LibraryControls, RefusedStepKeepsPageAndCaption) {
    WizardFixture f(3);
    f.next->click();
    // This hook is installed after the first click, so the only entry in finals comes from that
    // unvetoed step.
    f.wizard->OnNextClicking = [](bool finalState, bool& allow) {
        EXPECT_FALSE(finalState);
        allow = false;
    };
    f.next->click();
    EXPECT_EQ(f.wizard->ActivePageCaption(), "page2");
    EXPECT_EQ(f.next->text(), "次へ(&N) >");
    EXPECT_EQ(f.finals.size(), 1u);  // no OnNextClick for a refused step
}

// HeaderCaption has two entries but there are three pages. On page2, index 1 selects "b", and on
// page3 the label keeps showing "b" rather than failing or clearing.
TEST_F(LibraryControls, WizardLabelsTakeThePageLines) {
    WizardFixture f(3);
    QLabel header;
    f.wizard->LblHeader = &header;
    f.wizard->HeaderCaption = {"a", "b"};  // shorter than the page list
    f.next->click();
    EXPECT_EQ(header.text(), "b");
    f.next->click();
    EXPECT_EQ(header.text(), "b");
}

// Show disables the owner and creates the dialog window. Hide enables the owner again and drops
// the window, so Handle() is null again afterwards.
TEST_F(LibraryControls, ProgressDialogDisablesItsOwnerUntilHidden) {
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    TxAnimeProgressDialog progress;
    progress.SetCaption("接続中");
    progress.SetInfoLabel("会計データに接続中です…");
    // A path that cannot be loaded must leave the dialog usable, just without animation.
    progress.SetAviFile("/nonexistent/progress.png");
    // With the cancel button turned off, no child named CancelButton is created at all.
    progress.CancelBtnShow = false;
    progress.Show(&owner);
    ASSERT_NE(progress.Handle(), nullptr);
    EXPECT_FALSE(owner.isEnabled());
    EXPECT_TRUE(progress.Handle()->isVisible());
    EXPECT_TRUE(progress.Handle()->isEnabled());
    EXPECT_EQ(progress.Handle()->windowTitle(), "接続中");
    EXPECT_FALSE(progress.AnimeActive());  // a missing file means no animation
    EXPECT_EQ(progress.Handle()->findChild<QPushButton*>("CancelButton"), nullptr);
    // The info label can be changed while the dialog is shown, and the visible label follows the
    // change.
    progress.SetInfoLabel("次");
    EXPECT_EQ(progress.Handle()->findChild<QLabel*>("InfoLabel")->text(), "次");
    progress.Hide();
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_EQ(progress.Handle(), nullptr);
}

// The strip file is found through RENDO_SOURCE_DIR, so this test needs that variable set to the
// source tree to see the animation start.
TEST_F(LibraryControls, ProgressDialogPlaysAnimationAndCancels) {
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    TxAnimeProgressDialog progress;
    // The strip the program ships beside its executable.
    progress.SetAviFile(qEnvironmentVariable("RENDO_SOURCE_DIR") + "/apps/rendo-wizard/progress.png");
    progress.Show(&owner);
    EXPECT_TRUE(progress.AnimeActive());
    progress.SetAnimeActive(false);
    EXPECT_FALSE(progress.AnimeActive());
    // The cancel button is present by default, and clicking it only sets Cancelled(); the dialog
    // stays until Hide is called.
    auto* cancel = progress.Handle()->findChild<QPushButton*>("CancelButton");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "キャンセル");
    cancel->click();
    EXPECT_TRUE(progress.Cancelled());
    progress.Hide();
}

// With a year starting on 1 April 2023, April maps to cell 0 and June 1 to cell 2, but July 1 maps
// to cell 4, so cells are not one per month past June. December 31 maps to 10 and 31 March 2024 to
// 14. Any date outside the year, whether before the start or on or after 1 April 2024, maps to
// cell 15.
TEST_F(LibraryControls, PeriodCellOfDate) {
    const QDate start(2023, 4, 1);
    struct Case {
        QDate date;
        int cell;
    } cases[] = {{{2023, 4, 30}, 0}, {{2023, 6, 1}, 2},  {{2023, 7, 1}, 4},   {{2023, 12, 31}, 10},
                 {{2024, 3, 31}, 14}, {{2024, 4, 1}, 15}, {{2024, 6, 30}, 15}, {{2023, 3, 31}, 15}};
    for (const auto& c : cases) EXPECT_EQ(TxKikanPanel16::CellOfDate(start, c.date), c.cell) << c.date.toString().toStdString();
}

TEST_F(LibraryControls, PeriodPanelLoadsAndSelectsWithTheMouse) {
    TxKikanPanel16 panel;
    panel.resize(panel.sizeHint());
    panel.show();
    int ups = 0;
    panel.OnMouseUp = [&] { ++ups; };
    // A short first year: data starts in the third month, the year ends after nine months.
    panel.LoadPeriods(QDate(2023, 4, 1), QDate(2023, 12, 31), 2);
    EXPECT_EQ(panel.LastNo(), 11);
    EXPECT_EQ(panel.Stno(), 2);
    EXPECT_EQ(panel.Edno(), 11);
    EXPECT_FALSE(panel.CellUsable(1));
    EXPECT_FALSE(panel.CellVisible(12));

    auto centre = [&](int cell) { return panel.CellRect(cell).center(); };
    // Dragging from cell 5 to cell 8 selects that range and fires OnMouseUp once, on release.
    QTest::mousePress(&panel, Qt::LeftButton, {}, centre(5));
    QTest::mouseMove(&panel, centre(8));
    // The move event is built by hand with LeftButton in its buttons state, so the panel sees the
    // move as a drag with the button held.
    QMouseEvent move(QEvent::MouseMove, centre(8), panel.mapToGlobal(centre(8)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&panel, &move);
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, centre(8));
    EXPECT_EQ(panel.Stno(), 5);
    EXPECT_EQ(panel.Edno(), 8);
    EXPECT_EQ(ups, 1);

    // A press on a hidden or unusable cell keeps the selection.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, centre(13));
    // Cell 13 is hidden and cell 0 is before the usable range, so neither click changes the 5 to 8
    // selection.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, centre(0));
    EXPECT_EQ(panel.Stno(), 5);
    EXPECT_EQ(panel.Edno(), 8);

    // Turning range selection off collapses the selection to its start, 5, and any click then
    // selects a single cell.
    panel.SetKikanMove(false);
    EXPECT_EQ(panel.Edno(), 5);
    QTest::mouseClick(&panel, Qt::LeftButton, {}, centre(9));
    EXPECT_EQ(panel.Stno(), 9);
    EXPECT_EQ(panel.Edno(), 9);
    // An end past the last number is clamped: 15 becomes 11.
    panel.SetEdno(15);
    EXPECT_EQ(panel.Edno(), 11);
    QImage image = panel.grab().toImage();
    // The pixel is taken two pixels inside the top-left corner of cell 9 and is expected to match
    // BackColor.
    EXPECT_EQ(image.pixelColor(panel.CellRect(9).topLeft() + QPoint(2, 2)), panel.BackColor);
}

// For each kind, PrepareMessage2 sets the kind's caption and button mask, and it clears leftover
// line text and agree text from an earlier use of the record.
TEST_F(LibraryControls, PrepareMessage2SetsKindDefaults) {
    struct Case {
        std::uint8_t kind;
        const char* caption;
        std::uint16_t buttons;
    } cases[] = {{0, "警告", 4}, {1, "エラー", 4}, {2, "情報", 4}, {3, "確認", 12}};
    for (const auto& c : cases) {
        TMessage2InfoRec rec;
        rec.Lines[3].Text = "old";
        rec.AgreeText = "old";
        PrepareMessage2(c.kind, rec);
        EXPECT_EQ(rec.Caption, c.caption);
        EXPECT_EQ(rec.Buttons, c.buttons);
        EXPECT_TRUE(rec.Lines[3].Text.isEmpty());
        EXPECT_TRUE(rec.AgreeText.isEmpty());
    }
}

// Runs ShowMessage2 and lets `act` work on the box while it is modal.
int RunBox(TMessage2InfoRec& rec, std::function<void(TMessageBox2*)> act) {
    QTimer::singleShot(0, [act] {
        auto* box = qobject_cast<TMessageBox2*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        act(box);
    });
    return ShowMessage2(rec);
}

TEST_F(LibraryControls, ConfirmationBoxButtonsAndResults) {
    TMessage2InfoRec rec;
    PrepareMessage2(3, rec);
    rec.Lines[0].Text = "データの接続に失敗しました。";
    rec.Lines[1].Text = "データ選択画面を開き、別のデータを選択しますか？";
    // A confirmation box shows OK left of cancel with focus on OK. OK returns 1, while cancel and
    // Escape both return 2.
    EXPECT_EQ(RunBox(rec,
                     [](TMessageBox2* box) {
                         ASSERT_EQ(box->ShownButtons().size(), 2);
                         EXPECT_EQ(box->ShownButtons()[0]->text(), "OK(&O)");
                         EXPECT_EQ(box->ShownButtons()[1]->text(), "ｷｬﾝｾﾙ(&C)");
                         EXPECT_LT(box->ShownButtons()[0]->x(), box->ShownButtons()[1]->x());
                         EXPECT_EQ(box->focusWidget(), box->ShownButtons()[0]);
                         box->ShownButtons()[0]->click();
                     }),
              1);
    EXPECT_EQ(RunBox(rec, [](TMessageBox2* box) { box->ShownButtons()[1]->click(); }), 2);
    EXPECT_EQ(RunBox(rec, [](TMessageBox2* box) { QTest::keyClick(box, Qt::Key_Escape); }), 2);
}

// Return goes to whichever button has focus, while Enter sent to the box itself presses the
// default. Setting DefaultResult to 2 moves the initial focus to the second button.
TEST_F(LibraryControls, EnterPressesTheFocusedOrDefaultButton) {
    TMessage2InfoRec rec;
    PrepareMessage2(3, rec);
    rec.Lines[0].Text = "データの接続に失敗しました。";
    auto enter = [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); };
    // Keys go to the focused widget, as a user's would.
    EXPECT_EQ(RunBox(rec, [&](TMessageBox2* box) { enter(box->focusWidget()); }), 1);
    EXPECT_EQ(RunBox(rec,
                     [&](TMessageBox2* box) {
                         box->ShownButtons()[1]->setFocus();
                         enter(box->ShownButtons()[1]);
                     }),
              2);
    // Key_Enter is sent to the box rather than to a button, and the result is 1, the default when
    // DefaultResult is not set.
    EXPECT_EQ(RunBox(rec, [&](TMessageBox2* box) { QTest::keyClick(box, Qt::Key_Enter); }), 1);
    rec.DefaultResult = 2;
    EXPECT_EQ(RunBox(rec,
                     [&](TMessageBox2* box) {
                         EXPECT_EQ(box->focusWidget(), box->ShownButtons()[1]);
                         enter(box->focusWidget());
                     }),
              2);

    // With the agree box, Enter does nothing until the user agreed.
    rec.DefaultResult = 0;
    rec.AgreeText = "内容を確認しました";
    rec.AgreeMode = 1;
    // With AgreeMode 1, the first Enter leaves the box open. Once the agree box is checked, the
    // same key closes it with 1.
    EXPECT_EQ(RunBox(rec,
                     [&](TMessageBox2* box) {
                         enter(box->focusWidget());
                         EXPECT_TRUE(box->isVisible());
                         box->AgreeBox()->setChecked(true);
                         enter(box->focusWidget());
                     }),
              1);
}

TEST_F(LibraryControls, MessageBoxShowsAtMostThreeButtonsInTableOrder) {
    TMessage2InfoRec rec;
    PrepareMessage2(2, rec);
    // Four bits are set but only three buttons appear, and they appear in the box's own table
    // order rather than the order the bits are written in.
    rec.Buttons = (1u << 10) | (1u << 1) | (1u << 0) | (1u << 5);
    TMessageBox2 box(rec, {});
    ASSERT_EQ(box.ShownButtons().size(), 3);
    EXPECT_EQ(box.ShownButtons()[0]->text(), "はい(&Y)");
    EXPECT_EQ(box.ShownButtons()[1]->text(), "いいえ(&N)");
    EXPECT_EQ(box.ShownButtons()[2]->text(), "再試行(&R)");
    // Framed by itself, so that no window manager adds minimise to it; the caption is its own.
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(box.findChild<QLabel*>("CaptionLabel")->text(), "情報");
    EXPECT_EQ(box.findChild<QWidget*>("ClientArea")->width(), 530);  // short lines: 500 plus the margin
    // 120 wide characters on one line force the box wider than the short-line width.
    rec.Lines[0].Text = QString(120, QChar(0x3042));
    TMessageBox2 wide(rec, {});
    EXPECT_GT(wide.width(), 532);
    EXPECT_GT(wide.height(), 0);
}

// A line holding two newlines must be sized for all three of its text lines. The label after it
// and the buttons must then sit below it instead of overlapping.
TEST_F(LibraryControls, MessageBoxLineWithLineBreaksIsAsTallAsItsText) {
    TMessage2InfoRec rec;
    PrepareMessage2(1, rec);
    rec.Lines[0].Text = "財務システムデータベースの接続処理に失敗しました。";
    rec.Lines[1].Text = "[例外内容]";
    rec.Lines[2].Text = "I/O error during \"open\" operation for file \"/srv/DATA/0001/ovacc.fdb\"\n"
                        "-Error while trying to open file\n-No such file or directory";
    rec.Lines[3].Text = "(IBXエラーコード:335544344)";
    TMessageBox2 box(rec, {});
    const QLabel* engine = box.LineLabel(2);
    const QLabel* after = box.LineLabel(3);
    EXPECT_GE(engine->height(), 3 * engine->fontMetrics().height());
    EXPECT_GT(after->y(), engine->geometry().bottom());
    EXPECT_GE(engine->width(), engine->fontMetrics().horizontalAdvance("-Error while trying to open file"));
    EXPECT_GT(box.ShownButtons()[0]->y(), after->geometry().bottom());
}

TEST_F(LibraryControls, MessageBoxCopiesAndHandlesAgreeAndLinks) {
    TMessage2InfoRec rec;
    PrepareMessage2(2, rec);
    rec.Lines[0].Text = "一行目";
    // The colour's low byte is read as red, so 0x0000FF is shown as pure red.
    rec.Lines[1] = {"赤", 0x0000FF, {}};
    // kUrlOptionMarker as a link is replaced by the option URL given in MessageBox2Env, as
    // Record() then shows.
    rec.Lines[2] = {"詳細", 0, kUrlOptionMarker};
    rec.AgreeMode = 1;
    rec.AgreeText = "同意する";
    TMessageBox2 box(rec, MessageBox2Env{nullptr, "https://example.invalid/opt"});
    EXPECT_EQ(box.Record().Lines[2].Link, "https://example.invalid/opt");
    EXPECT_EQ(box.LineLabel(1)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // The copy has a dashed frame around the caption, then one CRLF-ended entry per line slot. The
    // loop adds seven empty entries for slots 3 to 9, giving ten line slots in all.
    QString expected = "---------------------------\r\n情報\r\n---------------------------\r\n一行目\r\n赤\r\n詳細\r\n";
    for (int i = 3; i < 10; ++i) expected += "\r\n";
    EXPECT_EQ(box.CopyText(), expected);
    box.show();
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), expected);

    // In agree mode the first button stays disabled until the agree box is checked.
    EXPECT_FALSE(box.ShownButtons()[0]->isEnabled());
    box.AgreeBox()->setChecked(true);
    EXPECT_TRUE(box.ShownButtons()[0]->isEnabled());

    EXPECT_EQ(RunBox(rec,
                     [](TMessageBox2* b) {
                         b->AgreeBox()->setChecked(true);
                         b->ShownButtons()[0]->click();
                     }),
              1);
    // ShowMessage2 writes the agree state back into the caller's record.
    EXPECT_EQ(rec.AgreeResult, 1);
}

TEST_F(LibraryControls, QtUserInterfaceSplitsMessagesAndFilters) {
    MessageRequest req;
    // Text is split on carriage returns, and the trailing one adds no line, so the third line
    // stays empty.
    req.text = "会計データの選択が行われていません。\r「データ選択を開く」ボタンを押して選択して下さい。\r";
    TMessage2InfoRec rec;
    FillLines(req, rec);
    EXPECT_EQ(rec.Lines[0].Text, "会計データの選択が行われていません。");
    EXPECT_EQ(rec.Lines[1].Text, "「データ選択を開く」ボタンを押して選択して下さい。");
    EXPECT_TRUE(rec.Lines[2].Text.isEmpty());

    // Each description and pattern pair becomes one Qt filter, and the pairs are joined by ";;".
    // The pattern is merged into the description's own parentheses, so "(*.xml)" plus "*.XML"
    // gives "(*.xml *.XML)", and a space is put before the parentheses where none was.
    EXPECT_EQ(ToQtFileFilter("中間ﾌｧｲﾙ (*.xml)|*.XML|すべてのﾌｧｲﾙ(*.*)|*.*"),
              "中間ﾌｧｲﾙ (*.xml *.XML);;すべてのﾌｧｲﾙ (*.*)");

    QtUserInterface ui;
    req.kind = MessageKind::Confirmation;
    req.buttons = Buttons::Yes | Buttons::No;
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<TMessageBox2*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "確認");
        box->ShownButtons()[1]->click();
    });
    // The second shown button of a yes/no box maps back to ModalResult::No.
    EXPECT_EQ(ui.ShowMessage(req).result, ModalResult::No);
}

TEST_F(LibraryControls, BaseDialogPlacementAndKeys) {
    QWidget main;
    main.setGeometry(100, 100, 600, 400);
    main.show();
    TBSDI dialog(&main);
    dialog.resize(200, 100);
    dialog.PlacementKind = TBSDI::CentreOnMain;
    const QPoint centred = dialog.PlacedPosition();
    // The dialog's frame centre should fall within two pixels of the main window's frame centre.
    EXPECT_NEAR(centred.x() + dialog.frameGeometry().width() / 2, main.frameGeometry().center().x(), 2);
    // With the main window moved far off the top left, the placement is still clamped into the
    // work area.
    main.move(-500, -500);
    EXPECT_GE(dialog.PlacedPosition().x(), 0);  // never above or left of the work area

    QPushButton exec(&dialog);
    int clicks = 0;
    QObject::connect(&exec, &QPushButton::clicked, [&] { ++clicks; });
    dialog.ExecuteButton = &exec;
    dialog.show();
    // F12 clicks ExecuteButton only while it is enabled, and Escape rejects the dialog.
    QTest::keyClick(&dialog, Qt::Key_F12);
    EXPECT_EQ(clicks, 1);
    exec.setEnabled(false);
    QTest::keyClick(&dialog, Qt::Key_F12);
    EXPECT_EQ(clicks, 1);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Placed once the layout has sized it: centred on its owner, whatever size it had before.
TEST_F(LibraryControls, BaseDialogIsCentredOnItsOwnerAfterItIsSized) {
    QWidget main;
    main.setGeometry(60, 40, 700, 500);  // inside the smallest screen, so that nothing is clamped
    main.show();
    TBSDI dialog(&main);
    dialog.PlacementKind = TBSDI::CentreOnMain;
    auto* layout = new QVBoxLayout(&dialog);
    auto* body = new QLabel(QStringLiteral("データの場所の設定"), &dialog);
    body->setMinimumSize(460, 300);
    layout->addWidget(body);
    QSize shown;
    QPoint centre;
    // The size and position are read inside the modal loop, after the layout has grown the dialog
    // to fit its 460 by 300 label.
    QTimer::singleShot(0, [&] {
        shown = dialog.size();
        centre = dialog.frameGeometry().center();
        dialog.reject();
    });
    dialog.ShowModal();
    EXPECT_GE(shown.width(), 460);
    EXPECT_NEAR(centre.x(), main.frameGeometry().center().x(), 2);
    EXPECT_NEAR(centre.y(), main.frameGeometry().center().y(), 2);

    // A remembered place counts only while its caption is on a screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The rectangle starts 40 and 30 pixels inside the primary screen's work area, so it counts as
    // on a screen. The two rectangles after it start past the right edge or below the bottom, and
    // both are rejected.
    EXPECT_TRUE(OnSomeScreen(QRect(screen.topLeft() + QPoint(40, 30), QSize(700, 500))));
    EXPECT_FALSE(OnSomeScreen(QRect(screen.right() + 200, 30, 700, 500)));
    EXPECT_FALSE(OnSomeScreen(QRect(40, screen.bottom() + 50, 700, 500)));
}

TEST_F(LibraryControls, MessageBoxIsCentredOnItsOwner) {
    QWidget owner;
    owner.setGeometry(40, 40, 600, 400);
    owner.show();
    TMessage2InfoRec rec;
    PrepareMessage2(2, rec);
    rec.Lines[0].Text = QStringLiteral("データの再構築は適正に行われました。");
    QPoint centre;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<TMessageBox2*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        centre = box->frameGeometry().center();
        box->done(1);
    });
    // The owner comes through MessageBox2Env, and the box is expected to be centred on that
    // owner's frame.
    ShowMessage2(rec, MessageBox2Env{&owner, {}});
    EXPECT_NEAR(centre.x(), owner.frameGeometry().center().x(), 2);
    EXPECT_NEAR(centre.y(), owner.frameGeometry().center().y(), 2);
}

// What an input method does in a field: composes, then commits the converted text.
void TypeThroughInputMethod(QWidget* field, const QString& reading, const QString& converted) {
    // The first event carries only a reading as composing text, with no attributes. The second
    // commits the converted text, which is what the field should keep.
    QInputMethodEvent compose(reading, {});
    QCoreApplication::sendEvent(field, &compose);
    QInputMethodEvent commit;
    commit.setCommitString(converted);
    QCoreApplication::sendEvent(field, &commit);
}

// The name of a data place is asked in an input box: Japanese comes from the input method.
TEST_F(LibraryControls, InputBoxTakesTextFromAnInputMethod) {
    QtUserInterface ui;
    QWidget owner;
    ui.SetMainForm(&owner);
    bool enabled = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        auto* edit = box->findChild<QLineEdit*>("edtInput");
        // The field must accept an input method, and must not be limited by hints to Latin text or
        // digits or set to hidden text.
        enabled = edit->testAttribute(Qt::WA_InputMethodEnabled) &&
                  !(edit->inputMethodHints() & (Qt::ImhLatinOnly | Qt::ImhDigitsOnly | Qt::ImhHiddenText));
        TypeThroughInputMethod(edit, QStringLiteral("だいにじむしょ"), QStringLiteral("第二事務所"));
        box->accept();
    });
    InputRequest ask;
    ask.caption = "新規作成";
    ask.prompt = "新しく作成するデータ管理フォルダの名称を入力して下さい。";
    // Accepting the box returns the committed text. An empty optional would show up here as "",
    // failing the comparison.
    EXPECT_EQ(ui.InputBox(ask).value_or(""), "第二事務所");
    EXPECT_TRUE(enabled);
}

}  // namespace
}  // namespace rendo::ui
