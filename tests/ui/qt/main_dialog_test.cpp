// The real Qt main dialog on the offscreen platform: its initial state, typing
// and its byte limits, the tab order, Enter on each kind of control, the
// hidden/all coupling, a whole save, "~" in the path fields, the validation
// and message boxes (answered through the application's box seam), the About
// box and the context menus that lead to it, Qt's Japanese texts, the save
// button's image, and the progress and cancel of a slow run. With
// QUORVEL_SCREENSHOTS set to a directory, the pictures of the dialog, the
// About box, the overwrite question, the save picker and the progress are
// saved there.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "about_dialog.h"
#include "app/report_app.h"
#include "base/platform.h"
#include "main_dialog.h"
#include "program_text.h"
#include "report/walk_observer.h"
#include "save_button_image.h"
#include "test_support.h"
#include "ui/resource_ids.h"

using namespace qv;

namespace
{

// One message box as the fixture's box function received it: the text it was asked to show and its
// style bits, which tests compare with the BOX_* values.
struct Box {
    std::string text;
    unsigned style;
};

// Writes a picture of widget under name into the directory the screenshot variable names; when the
// variable is unset or empty it returns at once, so ordinary runs write no files.
void saveScreenshot(QWidget *widget, const char *name)
{
    const QByteArray directory = qgetenv("QUORVEL_SCREENSHOTS");
    if (directory.isEmpty()) return;
    // The directory and any missing parents are made first, so the save that follows has somewhere
    // to write.
    QDir().mkpath(QString::fromLocal8Bit(directory));
    widget->grab().save(QString::fromLocal8Bit(directory) + '/' + name);
}

// Runs check on the modal widget that the next call opens, then lets it go.
void onNextModal(std::function<void(QWidget *)> check)
{
    // A zero-delay single shot fires only when control is back in an event loop, which here is the
    // loop of the modal widget that the following call opens; so onNextModal must be called before
    // that call, and check itself has to close the widget.
    QTimer::singleShot(0, [check] {
        QWidget *modal = QApplication::activeModalWidget();
        // With no modal widget active when the timer fires, a failure is recorded and nothing is
        // closed.
        if (modal == nullptr) {
            ADD_FAILURE() << "no modal widget";
            return;
        }
        check(modal);
    });
}

// Runs check on the first widget that find returns, as soon as there is one
// (a popup or a box opened from inside another one's event loop), then lets
// it go. Gives up after about five seconds.
void whenShown(
    std::function<QWidget *()> find, std::function<void(QWidget *)> check, int tries = 500)
{
    // Polls every 10 ms; each miss schedules a fresh single shot with one try fewer, so 500 tries
    // give 500 × 10 ms, about five seconds. The retry runs from the timer, not inside this call,
    // so the stack does not grow.
    QTimer::singleShot(10, [find, check, tries] {
        if (QWidget *widget = find()) {
            check(widget);
        } else if (tries > 0) {
            whenShown(find, check, tries - 1);
        } else {
            ADD_FAILURE() << "nothing was shown";
        }
    });
}

// A finder for whenShown: the active modal widget when it is a T, otherwise null, which keeps
// whenShown waiting.
template <typename T> std::function<QWidget *()> modal()
{
    return [] { return qobject_cast<T *>(QApplication::activeModalWidget()); };
}

// The active popup only when it is a QMenu, otherwise null.
QWidget *popupMenu()
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Types text one character at a time, as a keyboard would send it (QTest's
// own keyClicks knows only ASCII).
void typeText(QWidget *widget, const QString &text)
{
    // One key event per character: a high surrogate is sent together with the low one after it as
    // a two-unit text, so a character outside the basic plane, such as the emoji below, arrives
    // whole.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() ? 2 : 1;
        QTest::sendKeyEvent(
            QTest::Click, widget, Qt::Key_unknown, text.mid(i, length), Qt::NoModifier);
        // With the loop's own ++i this steps past both units of a pair, for example from i = 0 to
        // i = 2.
        i += length - 1;
    }
}

// The texts of the menu's actions in their order, so a test can look at the first and last items.
QStringList actionTexts(QWidget *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << action->text();
    return texts;
}

// Each test gets a fresh temporary working directory, an application, a shown and active dialog,
// and a box seam that records every box and answers from a queue.
class MainDialogTest : public ::testing::Test
{
protected:
    // Relative paths typed in the tests, such as "in", resolve inside the temporary directory; the
    // previous working directory is kept and restored in TearDown.
    void SetUp() override
    {
        saved = test::currentDirectory();
        ASSERT_TRUE(test::changeDirectory(dir.path()));
        // The tree that saves list: in with a subdirectory sub and an empty file a.txt.
        test::makeDirs(dir / "in/sub");
        test::writeFile(dir / "in/a.txt");
        // Made after the directory change, so the dialog starts in the temporary directory.
        dialog = std::make_unique<MainDialog>(app);
        // The controller has routed boxes to the dialog; the test answers them.
        app.setBoxFunction([this](WindowHandle, const char *text, const char *, unsigned style) {
            // Every box is recorded before it is answered, so tests can check its text and style
            // afterwards.
            boxes.push_back({ text, style });
            // With the queue empty a yes/no question is declined and any other box is
            // acknowledged, so an unplanned question never goes on with a save.
            if (answers.empty()) return asksYesNo(style) ? BUTTON_NO : BUTTON_OK;
            // Answers are taken from the front, in the order the boxes appear.
            const int answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        });
        dialog->show();
        // Focus and keyboard checks depend on the dialog being the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }
    void TearDown() override
    {
        // The dialog is destroyed while the temporary directory is still the working directory.
        dialog.reset();
        ASSERT_TRUE(test::changeDirectory(saved));
    }

    // Null when the control with that id is not a line edit; the context-menu test uses this to
    // tell edits apart.
    QLineEdit *edit(int id) { return qobject_cast<QLineEdit *>(dialog->control(id)); }
    // Null when the control with that id is not a button.
    QAbstractButton *button(int id) { return qobject_cast<QAbstractButton *>(dialog->control(id)); }

    // Declared first, so it is made before the other members and removed after them.
    test::TempDir dir;
    std::string saved;
    ReportApp app;
    std::unique_ptr<MainDialog> dialog;
    // Every box the seam saw, in order.
    std::vector<Box> boxes;
    // The answers the seam gives next, front first; tests fill it just before the action that
    // asks.
    std::vector<int> answers;
};

TEST_F(MainDialogTest, OpensWithItsInitialState)
{
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Quorvel"));
    EXPECT_TRUE(button(IDC_MODE_TREE)->isChecked());
    EXPECT_FALSE(button(IDC_MODE_PATHS)->isChecked());
    EXPECT_TRUE(button(IDC_OPEN_AFTER)->isChecked());
    EXPECT_FALSE(button(IDC_INCLUDE_ALL)->isEnabled());
    EXPECT_EQ(edit(IDC_PATTERN)->text(), QStringLiteral("*.*"));
    EXPECT_TRUE(edit(IDC_DIRECTORY)->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), edit(IDC_DIRECTORY));
    EXPECT_TRUE(static_cast<QPushButton *>(button(IDOK_SAVE))->isDefault());
    // Equal minimum and maximum sizes leave the user nothing to drag.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "the dialog is not resizable";
    // The window manager is asked for a close box alone.
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(
        dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // Every control lies inside the dialog and no two overlap.
    const QList<QWidget *> children
        = dialog->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // Only direct children are checked; each must lie inside the dialog's rectangle.
    for (QWidget *a : children) {
        EXPECT_TRUE(dialog->rect().contains(a->geometry())) << a->metaObject()->className();
        for (QWidget *b : children) {
            // Overlap is checked only between visible controls, since the cancel button of a run
            // stands in the save button's place while hidden.
            if (a != b && a->isVisible() && b->isVisible()) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << a->metaObject()->className() << " and " << b->metaObject()->className();
            }
        }
    }
    saveScreenshot(dialog.get(), "main-dialog.png");
}

TEST_F(MainDialogTest, LabelsAreNotClipped)
{
    for (auto *label : dialog->findChildren<QLabel *>())
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    for (auto *box : dialog->findChildren<QAbstractButton *>()) {
        // Push buttons ask for a generous minimum; their text must fit.
        const int needed = qobject_cast<QPushButton *>(box) != nullptr
            ? box->fontMetrics().horizontalAdvance(box->text()) + 8
            : box->sizeHint().width();
        // Buttons without text are skipped.
        if (!box->text().isEmpty()) {
            EXPECT_GE(box->width(), needed) << box->text().toStdString();
        }
    }
}

TEST_F(MainDialogTest, TypingIsLimitedInBytesOfCodePage932)
{
    // 30 bytes for the pattern, a double-byte character taking two; the
    // limit of the path fields is the path buffer's.
    const QString kanji = fromProgramText("資");
    // One byte less than MAX_PATH_BYTES; a path of 'a' and k kanji takes 1 + 2k bytes, so the most
    // that stay is k = (pathLimit - 1) / 2.
    const int pathLimit = MAX_PATH_BYTES - 1;
    // What is typed into the control with id, and what the field must hold afterwards.
    struct Case {
        int id;
        QString typed;
        QString kept;
    } cases[] = {
        { IDC_PATTERN, QString(40, 'x'), QString(30, 'x') },
        { IDC_PATTERN, 'a' + kanji.repeated(20), 'a' + kanji.repeated(14) },
        { IDC_PATTERN, kanji.repeated(20), kanji.repeated(15) },
        { IDC_PATTERN, fromProgramText("ｶ").repeated(40), fromProgramText("ｶ").repeated(30) },
        // A character without a CP932 form is one "?" there.
        { IDC_PATTERN, QString(40, QChar(0xE9)), QString(30, QChar(0xE9)) },
        { IDC_PATTERN, QString::fromUtf8(u8"😀").repeated(40),
            QString::fromUtf8(u8"😀").repeated(30) },
        { IDC_DIRECTORY, 'a' + kanji.repeated(pathLimit / 2),
            'a' + kanji.repeated((pathLimit - 1) / 2) },
    };
    // Worked case: 'a' and 20 kanji is 1 + 40 bytes; 14 kanji make 29, a 15th would make 31, over
    // the pattern's 30, so 14 stay. Twenty kanji alone keep 15, exactly 30 bytes.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        edit(c.id)->clear();
        // Up to 40 characters are typed one by one; the long path case is pasted instead, so a
        // paste must be cut to fit as well.
        if (c.typed.size() <= 40) {
            typeText(edit(c.id), c.typed);
        } else {
            // Pasted, as a long path would be: only what fits goes in.
            QGuiApplication::clipboard()->setText(c.typed);
            QTest::keyClick(edit(c.id), Qt::Key_V, Qt::ControlModifier);
        }
        EXPECT_EQ(edit(c.id)->text(), c.kept);
    }

    // A full field takes nothing more, wherever the cursor is, and what it
    // shows is what the save command uses.
    edit(IDC_PATTERN)->setText('a' + kanji.repeated(14));
    // The cursor goes to the start, so the limit is shown to hold for insertion anywhere, not only
    // at the end.
    QTest::keyClick(edit(IDC_PATTERN), Qt::Key_Home);
    typeText(edit(IDC_PATTERN), kanji);
    EXPECT_EQ(edit(IDC_PATTERN)->text(), 'a' + kanji.repeated(14));
    // The save runs with the directory empty, so the seam's default answer closes its warning; the
    // pattern reads the same afterwards.
    QTest::mouseClick(button(IDOK_SAVE), Qt::LeftButton);
    EXPECT_EQ(edit(IDC_PATTERN)->text(), 'a' + kanji.repeated(14));
}

TEST_F(MainDialogTest, EnterPressesTheFocusedPushButtonAndOtherwiseSave)
{
    // Counts the pickers that opened, across both presses of one button.
    int pickers = 0;
    // Arms a watch for the next file picker: it checks that the picker opens or saves as expected,
    // counts it and cancels it.
    auto cancelPicker = [&pickers](QFileDialog::AcceptMode mode) {
        whenShown(modal<QFileDialog>(), [&pickers, mode](QWidget *widget) {
            auto *picker = static_cast<QFileDialog *>(widget);
            EXPECT_EQ(picker->acceptMode(), mode);
            ++pickers;
            picker->reject();
        });
    };

    // The offscreen platform has no window manager to give the dialog back
    // its activation when a picker closes.
    auto reactivate = [this] {
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    };

    // Each 選択... button is pressed with the mouse; its picker closes, the
    // focus stays on it, and Enter presses it again.
    const struct {
        int id;
        QFileDialog::AcceptMode mode;
    } browsers[] = { { IDC_BROWSE_DIRECTORY, QFileDialog::AcceptOpen },
        { IDC_BROWSE_OUTPUT, QFileDialog::AcceptSave } };
    // Per button: a mouse press, then Enter on the same focused button, which must open a second
    // picker of the same kind.
    for (const auto &b : browsers) {
        pickers = 0;
        cancelPicker(b.mode);
        QTest::mouseClick(button(b.id), Qt::LeftButton);
        reactivate();
        ASSERT_EQ(QApplication::focusWidget(), button(b.id));
        cancelPicker(b.mode);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        reactivate();
        EXPECT_EQ(pickers, 2);
    }
    // A cancelled picker raises no box.
    EXPECT_TRUE(boxes.empty());

    // Elsewhere Enter is the save command's: in an edit, on a check box, on
    // the save button itself.
    for (int id : { IDC_DIRECTORY, IDC_SHOW_SIZE, IDOK_SAVE }) {
        boxes.clear();
        while (QApplication::focusWidget() != dialog->control(id))
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(boxes.size(), 1u) << id;
        EXPECT_EQ(boxes[0].text, "ディレクトリ名を指定してください。");
    }

    // On 閉じる, reached with Tab, Enter closes the dialog and saves nothing.
    boxes.clear();
    // Counts finished signals, so closing is seen as ending the dialog once.
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    while (QApplication::focusWidget() != dialog->control(IDCANCEL_CLOSE))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The keypad's Enter key, which behaves like Return on the close button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    EXPECT_EQ(finished.count(), 1);
    // Closing with Enter asks nothing and writes nothing.
    EXPECT_TRUE(boxes.empty());
}

// Starting from the directory field, each Tab must land on the next control in the listed order,
// wrapping back to the directory field at the end.
TEST_F(MainDialogTest, TabFollowsTheTemplateOrder)
{
    // The output mode's stop is its checked button, as in the Win32 dialog.
    for (int mode : { IDC_MODE_TREE, IDC_MODE_PATHS }) {
        // The output mode group is entered at whichever of its buttons is checked, so the order is
        // checked once for each.
        button(mode)->setChecked(true);
        dialog->control(IDC_DIRECTORY)->setFocus();
        const int order[] = { IDC_OUTPUT_FILE, mode, IDC_PATTERN, IDC_SHOW_SIZE, IDC_SHOW_TIME,
            IDC_SHOW_ATTRIBUTES, IDC_FILE_URL, IDC_INCLUDE_HIDDEN, IDC_OPEN_AFTER, IDOK_SAVE,
            IDCANCEL_CLOSE, IDC_DIRECTORY };
        for (int id : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), dialog->control(id)) << "expected " << id;
        }
    }
}

// Arrow keys move both the check and the focus within the output mode group.
TEST_F(MainDialogTest, ArrowKeysChooseTheOutputMode)
{
    dialog->control(IDC_OUTPUT_FILE)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), button(IDC_MODE_TREE));
    // Down on the last button and Up on the first leave the choice where it is; the list checks
    // both ends.
    const struct {
        Qt::Key key;
        int checked;
    } presses[] = { { Qt::Key_Down, IDC_MODE_PATHS }, { Qt::Key_Down, IDC_MODE_PATHS },
        { Qt::Key_Up, IDC_MODE_TREE }, { Qt::Key_Up, IDC_MODE_TREE } };
    for (const auto &press : presses) {
        QTest::keyClick(QApplication::focusWidget(), press.key);
        EXPECT_TRUE(button(press.checked)->isChecked()) << press.key;
        EXPECT_EQ(QApplication::focusWidget(), button(press.checked)) << press.key;
    }
}

// The all box is enabled only while the hidden box is checked; unchecking hidden both disables it
// and clears its check.
TEST_F(MainDialogTest, HiddenBoxCouplesTheAllBox)
{
    QTest::mouseClick(button(IDC_INCLUDE_HIDDEN), Qt::LeftButton);
    EXPECT_TRUE(button(IDC_INCLUDE_ALL)->isEnabled());
    QTest::mouseClick(button(IDC_INCLUDE_ALL), Qt::LeftButton);
    EXPECT_TRUE(button(IDC_INCLUDE_ALL)->isChecked());
    QTest::mouseClick(button(IDC_INCLUDE_HIDDEN), Qt::LeftButton);
    EXPECT_FALSE(button(IDC_INCLUDE_ALL)->isEnabled());
    EXPECT_FALSE(button(IDC_INCLUDE_ALL)->isChecked());
}

// "in" resolves against the temporary working directory; the report is written to r.txt there.
TEST_F(MainDialogTest, EnterInAnEditSavesTheReport)
{
    QTest::keyClicks(edit(IDC_DIRECTORY), QStringLiteral("in"));
    QTest::keyClicks(edit(IDC_OUTPUT_FILE), QStringLiteral("r.txt"));
    // Unchecks opening the report afterwards, so the save opens nothing.
    QTest::mouseClick(button(IDC_OPEN_AFTER), Qt::LeftButton);
    QTest::mouseClick(button(IDC_SHOW_SIZE), Qt::LeftButton);
    // Yes to the question before writing, then OK to the box that reports the file written.
    answers = { BUTTON_YES, BUTTON_OK };
    QTest::keyClick(edit(IDC_OUTPUT_FILE), Qt::Key_Return);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].style, BOX_QUESTION_YES_NO);
    EXPECT_EQ(boxes[1].text, dir / "r.txt" + "を出力しました。");
    // Sizes were switched on, so a.txt shows its size 0, right-aligned; sub is listed before
    // a.txt.
    EXPECT_EQ(test::readFile(dir / "r.txt"),
        test::lines({ "[" + dir / "in/]", "├[sub]", "└              0  a.txt" }));
    // After the save the directory field holds the absolute path of the directory that was listed.
    EXPECT_EQ(fromProgramText(toProgramText(edit(IDC_DIRECTORY)->text())),
        QString::fromStdString(dir / "in"));
    EXPECT_TRUE(dialog->isVisible()) << "the dialog stays open";
    // The wait cursor set for the run must be removed again when it ends.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor is gone";
}

TEST_F(MainDialogTest, ATildeInThePathFieldsIsTheHomeDirectory)
{
    // The old HOME is kept and restored right after the save, including leaving it unset when it
    // was unset.
    const char *saved = std::getenv("HOME");
    const std::string home = saved != nullptr ? saved : "";
    test::setEnvironment("HOME", dir.path().c_str());
    QTest::keyClicks(edit(IDC_DIRECTORY), QStringLiteral("~/in"));
    QTest::keyClicks(edit(IDC_OUTPUT_FILE), QStringLiteral("~/r.txt"));
    QTest::mouseClick(button(IDC_OPEN_AFTER), Qt::LeftButton);
    answers = { BUTTON_YES, BUTTON_OK };
    QTest::keyClick(edit(IDC_OUTPUT_FILE), Qt::Key_Return);
    test::setEnvironment("HOME", saved != nullptr ? home.c_str() : nullptr);

    ASSERT_EQ(boxes.size(), 2u);
    // r.txt does not exist yet, so the first box is the question whether to create it.
    EXPECT_EQ(boxes[0].text, dir / "r.txt" + "を作成します。\r\nよろしいですか？");
    // rfind with position 0 asks whether the report starts with the root's header line.
    EXPECT_EQ(test::readFile(dir / "r.txt").rfind("[" + dir / "in/]\r\n", 0), 0u);
    // Both fields show the tilde expanded to the home directory once the save has run.
    EXPECT_EQ(edit(IDC_DIRECTORY)->text(), QString::fromStdString(dir / "in"));
    EXPECT_EQ(edit(IDC_OUTPUT_FILE)->text(), QString::fromStdString(dir / "r.txt"));
}

TEST_F(MainDialogTest, PathsStayAsTypedAfterASaveAndNameWhatIsListed)
{
    // café, which code page 932 shows as "caf?", beside cafe.
    test::makeDirs(dir / "in/caf\xC3\xA9/sub");
    // Only the café branch holds a file, so the listing shows which directory was read.
    test::writeFile(dir / "in/caf\xC3\xA9/sub/mine.txt");
    test::makeDirs(dir / "in/cafe/sub");
    const QString typed = QString::fromStdString(dir / "in/caf\xC3\xA9");
    const QString output = QString::fromStdString(dir / "caf\xC3\xA9.txt");
    typeText(edit(IDC_DIRECTORY), typed);
    typeText(edit(IDC_OUTPUT_FILE), output);
    QTest::mouseClick(button(IDC_OPEN_AFTER), Qt::LeftButton);
    // The first save is declined at its question; the fields must still show the paths exactly as
    // typed.
    answers = { BUTTON_NO };
    QTest::mouseClick(button(IDOK_SAVE), Qt::LeftButton);
    EXPECT_EQ(edit(IDC_DIRECTORY)->text(), typed);
    EXPECT_EQ(edit(IDC_OUTPUT_FILE)->text(), output);

    // Going on from what the field shows reaches the directory it names.
    edit(IDC_DIRECTORY)->end(false);
    typeText(edit(IDC_DIRECTORY), QStringLiteral("/sub"));
    answers = { BUTTON_YES, BUTTON_OK };
    QTest::mouseClick(button(IDOK_SAVE), Qt::LeftButton);
    // Three boxes in all: the declined question, the accepted one, and the report of the file
    // written.
    ASSERT_EQ(boxes.size(), 3u);
    // The box shows the name the way code page 932 gives it, with "?" for é.
    EXPECT_EQ(boxes[2].text, dir / "caf?.txt" + "を出力しました。");
    EXPECT_EQ(test::readFile(dir / "caf\xC3\xA9.txt"),
        test::lines({ "[" + dir / "in/caf?/sub/]", "└mine.txt" }));
    // No file named after the path without the é was written.
    EXPECT_FALSE(test::exists(dir / "cafe.txt"));
    EXPECT_EQ(edit(IDC_DIRECTORY)->text(), typed + "/sub");
}

// A walk that takes a tenth of a second for each directory, as a slow share
// would.
class SlowWalk : public WalkObserver
{
public:
    void enteringDirectory(const String &) override { QThread::msleep(100); }
};

TEST_F(MainDialogTest, WhileAReportIsWrittenEventsRunProgressShowsAndStopping)
{
    for (int i = 0; i < 40; ++i)
        test::makeDirs(dir / ("in/d" + std::to_string(i)));
    SlowWalk slow;
    dialog->setWalkObserver(&slow);
    QTest::keyClicks(edit(IDC_DIRECTORY), QStringLiteral("in"));
    QTest::keyClicks(edit(IDC_OUTPUT_FILE), QStringLiteral("r.txt"));
    QTest::mouseClick(button(IDC_OPEN_AFTER), Qt::LeftButton);
    auto *counts = qobject_cast<QLabel *>(dialog->control(IDC_PROGRESS_COUNTS));
    ASSERT_NE(counts, nullptr);

    // The cancel button, and the close box.
    for (bool cancel : { true, false }) {
        SCOPED_TRACE(cancel ? "cancel" : "close");
        // The report exists beforehand with "old", so the run overwrites a file and the test can
        // see that it stayed as it was.
        test::writeFile(dir / "r.txt", "old");
        boxes.clear();
        QStringList countsSeen;
        bool saveShown = true;
        QTimer watch;
        // Every 50 ms the watch notes the counts label when it shows a text unlike the last one;
        // this only happens if events run during the save.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!counts->text().isEmpty()
                && (countsSeen.isEmpty() || countsSeen.last() != counts->text()))
                countsSeen << counts->text();
            // After three distinct counts the watch stops, notes whether the save button is shown,
            // and ends the run one way or the other.
            if (countsSeen.size() < 3) return;
            watch.stop();
            saveShown = button(IDOK_SAVE)->isVisible();
            if (cancel) saveScreenshot(dialog.get(), "progress-dialog.png");
            if (cancel)
                QTest::mouseClick(button(IDC_CANCEL_RUN), Qt::LeftButton);
            else
                dialog->close();
        });
        watch.start(50);
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        answers = { BUTTON_YES, BUTTON_OK };
        // Returns only after the run has ended, so every check below sees the final state.
        QTest::mouseClick(button(IDOK_SAVE), Qt::LeftButton);

        // Exactly three, since the watch stops as soon as it has three.
        EXPECT_EQ(countsSeen.size(), 3) << "the event loop ran and the counts changed";
        EXPECT_FALSE(saveShown) << "the cancel button stands in its place";
        EXPECT_EQ(test::readFile(dir / "r.txt"), "old");
        // Only in and r.txt remain: a stopped run leaves no further file in the directory.
        EXPECT_EQ(test::listDirectory(dir.path()), (std::vector<std::string> { "in", "r.txt" }));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // A cancelled run reports that it stopped and that the file is unchanged, and the dialog
        // returns to its normal state and stays open.
        if (cancel) {
            ASSERT_EQ(boxes.size(), 2u);
            EXPECT_EQ(boxes[1].text, "中止しました。\r\n" + dir / "r.txt" + "は元のままです。");
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(button(IDOK_SAVE)->isVisible());
            EXPECT_FALSE(button(IDC_CANCEL_RUN)->isVisible());
            EXPECT_TRUE(edit(IDC_DIRECTORY)->isEnabled());
            EXPECT_EQ(finished.count(), 0);
        } else {
            // Closing ends the dialog after the question alone, without the stopped-run box.
            EXPECT_EQ(boxes.size(), 1u) << "the question alone";
            EXPECT_FALSE(dialog->isVisible());
            EXPECT_EQ(finished.count(), 1);
        }
    }
}

TEST_F(MainDialogTest, AnEmptyDirectoryIsAskedForWithTheFocusOnIt)
{
    // An empty pattern is put back to "*.*" by the save, as checked below.
    edit(IDC_PATTERN)->clear();
    // The focus starts elsewhere, so moving it to the directory field is the warning's doing.
    dialog->control(IDC_OUTPUT_FILE)->setFocus();
    QTest::mouseClick(button(IDOK_SAVE), Qt::LeftButton);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "ディレクトリ名を指定してください。");
    EXPECT_EQ(boxes[0].style, BOX_WARNING);
    EXPECT_EQ(QApplication::focusWidget(), edit(IDC_DIRECTORY));
    EXPECT_EQ(edit(IDC_PATTERN)->text(), QStringLiteral("*.*"));
}

TEST_F(MainDialogTest, EscapeAndTheCloseButtonEndTheDialog)
{
    // Both ways are tried; the dialog is shown and made active again after each one for the next
    // pass.
    for (bool escape : { true, false }) {
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        if (escape)
            QTest::keyClick(edit(IDC_DIRECTORY), Qt::Key_Escape);
        else
            QTest::mouseClick(button(IDCANCEL_CLOSE), Qt::LeftButton);
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(dialog->isVisible());
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }
}

// Goes through the dialog's own showMessageBox, not the fixture's seam, and maps each pressed
// button to its number.
TEST_F(MainDialogTest, RealMessageBoxesReturnTheButtonNumbers)
{
    // The dialog's own boxes, not the test's seam.
    struct Case {
        unsigned style;
        QMessageBox::StandardButton press;
        QMessageBox::Icon icon;
        int result;
    } cases[] = {
        { BOX_QUESTION_YES_NO, QMessageBox::Yes, QMessageBox::Question, BUTTON_YES },
        { BOX_WARNING_YES_NO, QMessageBox::No, QMessageBox::Warning, BUTTON_NO },
        { BOX_INFORMATION, QMessageBox::Ok, QMessageBox::Information, BUTTON_OK },
        { BOX_WARNING, QMessageBox::Ok, QMessageBox::Warning, BUTTON_OK },
    };
    for (const Case &c : cases) {
        // Armed before showMessageBox, whose modal loop runs the check and presses the button.
        onNextModal([&c](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), QStringLiteral("Quorvel"));
            EXPECT_EQ(box->icon(), c.icon);
            box->button(c.press)->click();
        });
        std::string text = dir / "r.txt" + "を作成します。\r\nよろしいですか？";
        EXPECT_EQ(dialog->showMessageBox(text.c_str(), "Quorvel", c.style), c.result);
    }
}

TEST_F(MainDialogTest, QuestionBoxesAnswerWithHaiAndIie)
{
    // Both yes/no styles show exactly two buttons with these texts and accelerators; No is pressed
    // each time.
    for (unsigned style : { BOX_WARNING_YES_NO, BOX_QUESTION_YES_NO }) {
        onNextModal([style](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->buttons().size(), 2);
            EXPECT_EQ(box->button(QMessageBox::Yes)->text(), fromProgramText("はい(&Y)"));
            EXPECT_EQ(box->button(QMessageBox::No)->text(), fromProgramText("いいえ(&N)"));
            if (style == BOX_WARNING_YES_NO) saveScreenshot(box, "overwrite-question.png");
            box->button(QMessageBox::No)->click();
        });
        const std::string text = dir / "r.txt" + "は既に存在します。\r\n上書きしますか？";
        EXPECT_EQ(dialog->showMessageBox(text.c_str(), "Quorvel", style), BUTTON_NO);
    }
}

// The picker from the output's browse button: its filters with the text filter selected, its
// button texts, and a details view wide enough for its texts.
TEST_F(MainDialogTest, TheSavePickerIsJapaneseWithTheTextFilters)
{
    whenShown(modal<QFileDialog>(), [](QWidget *widget) {
        auto *picker = static_cast<QFileDialog *>(widget);
        EXPECT_EQ(picker->nameFilters(),
            QStringList({ fromProgramText("テキストファイル (*.txt)"),
                fromProgramText("全てのファイル (*.*)") }));
        EXPECT_EQ(picker->selectedNameFilter(), fromProgramText("テキストファイル (*.txt)"));
        QStringList buttons;
        for (auto *button : picker->findChildren<QPushButton *>())
            buttons << button->text();
        EXPECT_TRUE(buttons.contains(fromProgramText("保存(&S)")))
            << buttons.join(' ').toStdString();
        EXPECT_TRUE(buttons.contains(fromProgramText("キャンセル")))
            << buttons.join(' ').toStdString();
        // The folder's type in Japanese, and the columns wide enough for it.
        auto *details = picker->findChild<QTreeView *>();
        ASSERT_NE(details, nullptr);
        // The picker's model fills in after it opens, so the check waits for a first row.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return details->model()->rowCount(details->rootIndex()) > 0; }));
        // Column 2 of the first row, the type of the directory in shown in the working directory.
        const QModelIndex in = details->model()->index(0, 2, details->rootIndex());
        EXPECT_EQ(in.data().toString(), fromProgramText("ファイル フォルダー"));
        const QFontMetrics metrics(details->font());
        for (int column : { 1, 2 }) {
            EXPECT_GE(details->header()->sectionSize(column),
                metrics.horizontalAdvance(
                    details->model()->headerData(column, Qt::Horizontal).toString()))
                << column;
        }
        EXPECT_GE(
            details->header()->sectionSize(2), metrics.horizontalAdvance(in.data().toString()));
        // All columns together fit in the view, so none scrolls out of sight.
        EXPECT_LE(details->header()->length(), details->viewport()->width())
            << "every column shows";
        saveScreenshot(picker, "save-picker.png");
        picker->reject();
    });
    QTest::mouseClick(button(IDC_BROWSE_OUTPUT), Qt::LeftButton);
    // Cancelling the picker leaves the output field empty.
    EXPECT_TRUE(edit(IDC_OUTPUT_FILE)->text().isEmpty());
}

TEST_F(MainDialogTest, TheSavePickerOpensInTheOutputFieldsFolder)
{
    // The folder picker, used first, leaves its folder to the next picker
    // unless the field names another.
    whenShown(modal<QFileDialog>(), [this](QWidget *widget) {
        auto *picker = static_cast<QFileDialog *>(widget);
        picker->setDirectory(QString::fromStdString(dir / "in/sub"));
        static_cast<QDialog *>(picker)->accept();
    });
    QTest::mouseClick(button(IDC_BROWSE_DIRECTORY), Qt::LeftButton);
    ASSERT_EQ(edit(IDC_DIRECTORY)->text(), QString::fromStdString(dir / "in/sub"));

    // The output field names a file in the in directory, which must win over in/sub from the
    // earlier picker.
    edit(IDC_OUTPUT_FILE)->setText(QString::fromStdString(dir / "in/r.txt"));
    QString opened;
    whenShown(modal<QFileDialog>(), [&opened](QWidget *widget) {
        auto *picker = static_cast<QFileDialog *>(widget);
        opened = picker->directory().absolutePath();
        picker->reject();
    });
    QTest::mouseClick(button(IDC_BROWSE_OUTPUT), Qt::LeftButton);
    EXPECT_EQ(opened.toStdString(), dir / "in");
}

// Both the menu key and Shift+F10, on edits and on buttons, open a context menu whose last item
// opens the About box.
TEST_F(MainDialogTest, TheMenuKeyAndShiftF10OfferTheAboutBoxEverywhere)
{
    struct Case {
        int id;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        { IDC_DIRECTORY, Qt::Key_Menu, Qt::NoModifier },
        { IDC_PATTERN, Qt::Key_F10, Qt::ShiftModifier },
        { IDC_SHOW_SIZE, Qt::Key_Menu, Qt::NoModifier },
        { IDOK_SAVE, Qt::Key_F10, Qt::ShiftModifier },
        { IDCANCEL_CLOSE, Qt::Key_Menu, Qt::NoModifier },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        int abouts = 0;
        // Decides whether the menu must start with the edit's own items.
        const bool isEdit = edit(c.id) != nullptr;
        // The menu runs its own event loop; from inside it the About box is awaited, then A picks
        // its item.
        whenShown(popupMenu, [&abouts, isEdit](QWidget *menu) {
            const QStringList texts = actionTexts(menu);
            EXPECT_EQ(texts.last(), fromProgramText("バージョン情報(&A)..."));
            // An edit keeps its own items, in Japanese.
            EXPECT_EQ(texts.first().startsWith(fromProgramText("元に戻す")), isEdit)
                << texts.join(' ').toStdString();
            whenShown(modal<AboutDialog>(), [&abouts](QWidget *about) {
                ++abouts;
                QTest::keyClick(about, Qt::Key_Escape);
            });
            QTest::keyClick(menu, Qt::Key_A);
        });
        // The control gets focus as if reached with Tab before the key is sent to it.
        dialog->control(c.id)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dialog->control(c.id), c.key, c.modifiers);
        EXPECT_EQ(abouts, 1);
        EXPECT_FALSE(dialog->isHidden());
        // No box means the key pressed no button and started no save.
        EXPECT_TRUE(boxes.empty()) << "the key pressed nothing else";
    }
}

TEST_F(MainDialogTest, AboutBoxShowsNameAndVersionAtTheTopLeft)
{
    // The box is opened twice; each time it must sit at the dialog's top-left corner.
    for (int time = 0; time < 2; ++time) {
        onNextModal([this](QWidget *modal) {
            auto *about = qobject_cast<AboutDialog *>(modal);
            ASSERT_NE(about, nullptr);
            EXPECT_EQ(about->versionText(), QStringLiteral("Quorvel Version 1.10"));
            EXPECT_EQ(about->copyrightText(), QStringLiteral("(C) 2026 Quorvel"));
            // The About box's position equals the dialog's top-left corner in screen coordinates.
            EXPECT_EQ(about->pos(), dialog->mapToGlobal(QPoint(0, 0)));
            for (auto *label : about->findChildren<QLabel *>())
                EXPECT_GE(label->width(), label->sizeHint().width());
            saveScreenshot(about, "about-box.png");
            QTest::keyClick(about, Qt::Key_Escape);
        });
        dialog->showAbout();
    }
}

TEST_F(MainDialogTest, ThePaletteRecolorsTheSaveButton)
{
    // The save button's icon, drawn at the button's icon size.
    auto imageOf = [this] {
        return button(IDOK_SAVE)->icon().pixmap(button(IDOK_SAVE)->iconSize()).toImage();
    };
    QPalette palette = dialog->palette();
    // Colours unlike any default, so a pixel in one of them can only come from the palette.
    palette.setColor(QPalette::Button, QColor(10, 200, 30));
    palette.setColor(QPalette::ButtonText, QColor(200, 0, 100));
    dialog->setPalette(palette);
    const QImage image = imageOf();
    // The button's own face shows through: nothing is painted in a flat face
    // colour, around the picture or inside it.
    EXPECT_EQ(image.pixelColor(image.width() - 1, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    // No pixel in the button colour: the icon paints no face of its own.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ASSERT_NE(image.pixelColor(x, y), QColor(10, 200, 30)) << x << ", " << y;
    }
    // The picture's outline in the button text colour, at (1, cy / 2 + 1).
    const int cy = QFontMetrics(saveButtonFont()).height();
    EXPECT_EQ(image.pixelColor(1, cy / 2 + 1), QColor(200, 0, 100));
    // The width follows the advance of the button's text in its font plus 19 pixels.
    EXPECT_EQ(image.width(),
        QFontMetrics(saveButtonFont()).horizontalAdvance(fromProgramText("保存")) + 19);
    EXPECT_EQ(image.height(), cy + 16);
}

} // namespace
