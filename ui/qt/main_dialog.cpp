#include "main_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTreeView>

#include "about_dialog.h"
#include "byte_limit_validator.h"
#include "program_text.h"
#include "save_button_image.h"
#include "ui/resource_ids.h"
#include "ui/save_file_dialog.h"

// The images live in a static library, whose resources are registered by
// hand.
static void registerResources()
{
    Q_INIT_RESOURCE(resources);
}

using namespace qv;

namespace
{

// The dialog's font: a proportional Japanese Gothic at 9 points.
QFont dialogFont()
{
    QFont font;
    font.setFamilies({ "IPAPGothic", "Noto Sans CJK JP", "sans-serif" });
    font.setPointSize(9);
    return font;
}

// The dialog unit of a font: a quarter of its average character width and an
// eighth of its height, as the platform's dialogs measure them.
QSizeF dialogUnitOf(const QFont &font)
{
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int averageWidth = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    return QSizeF(averageWidth / 4.0, metrics.height() / 8.0);
}

// The type column of the save picker in Japanese, as the system's own file
// dialogs name the types; Qt's translation leaves them in English.
class JapaneseFileTypes : public QFileIconProvider
{
public:
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir()) return fromProgramText("ファイル フォルダー");
        if (info.suffix().isEmpty()) return fromProgramText("ファイル");
        return info.suffix().toUpper() + fromProgramText(" ファイル");
    }
};

} // namespace

MainDialog::MainDialog(qv::DialogHost &host, QWidget *parent)
    : QDialog(parent)
    , host(host)
{
    registerResources();
    setFont(dialogFont());
    unit = dialogUnitOf(font());
    setWindowTitle(fromProgramText(host.name()));
    setWindowIcon(QIcon(":/quorvel/quorvel.png"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    // The controls in template order, which is also the tab order.
    auto label = [this](const char *text, int x, int y, int w, int h) {
        auto *widget = new QLabel(fromProgramText(text), this);
        widget->setGeometry(dialogRect(x, y, w, h));
        return widget;
    };
    auto edit = [this](int id, int x, int y, int w, int h) {
        auto *widget = new QLineEdit(this);
        widget->setGeometry(dialogRect(x, y, w, h));
        controls.insert(id, widget);
        return widget;
    };
    auto button = [this](int id, const char *text, int x, int y, int w, int h) {
        auto *widget = new QPushButton(fromProgramText(text), this);
        widget->setGeometry(dialogRect(x, y, w, h));
        // Enter presses the push button that has the focus; with the focus
        // anywhere else it presses the default button, the save button.
        widget->setAutoDefault(true);
        controls.insert(id, widget);
        return widget;
    };
    auto check = [this](int id, const char *text, int x, int y, int w, int h) {
        auto *widget = new QCheckBox(fromProgramText(text), this);
        widget->setGeometry(dialogRect(x, y, w, h));
        controls.insert(id, widget);
        return widget;
    };
    auto radio = [this](int id, const char *text, int x, int y, int w, int h) {
        auto *widget = new QRadioButton(fromProgramText(text), this);
        widget->setGeometry(dialogRect(x, y, w, h));
        // As in a Win32 group, Tab stops at the checked button only, and the
        // arrow keys check the one above or below it.
        widget->setFocusPolicy(Qt::ClickFocus);
        connect(widget, &QAbstractButton::toggled, widget, [widget](bool checked) {
            widget->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
        });
        controls.insert(id, widget);
        return widget;
    };

    label("ディレクトリ名", AT_DIRECTORY_LABEL);
    edit(IDC_DIRECTORY, AT_DIRECTORY);
    button(IDC_BROWSE_DIRECTORY, "選択...", AT_BROWSE_DIRECTORY)->setFocusPolicy(Qt::ClickFocus);
    label("出力ファイル名", AT_OUTPUT_LABEL);
    edit(IDC_OUTPUT_FILE, AT_OUTPUT_FILE);
    button(IDC_BROWSE_OUTPUT, "選択...", AT_BROWSE_OUTPUT)->setFocusPolicy(Qt::ClickFocus);
    auto *modes = new QButtonGroup(this);
    modes->addButton(radio(IDC_MODE_TREE, "ツリー構造", AT_MODE_TREE));
    modes->addButton(radio(IDC_MODE_PATHS, "パス情報", AT_MODE_PATHS));
    label("パターン", AT_PATTERN_LABEL);
    edit(IDC_PATTERN, AT_PATTERN);
    check(IDC_SHOW_SIZE, "ファイルサイズの出力", AT_SHOW_SIZE);
    check(IDC_SHOW_TIME, "更新日時の出力", AT_SHOW_TIME);
    check(IDC_SHOW_ATTRIBUTES, "属性の出力", AT_SHOW_ATTRIBUTES);
    check(IDC_FILE_URL, "file:// 形式でパスの出力", AT_FILE_URL);
    check(IDC_INCLUDE_HIDDEN, "隠しファイルも対象", AT_INCLUDE_HIDDEN);
    check(IDC_INCLUDE_ALL, "すべてのファイルが対象", AT_INCLUDE_ALL);
    check(IDC_OPEN_AFTER, "作成後に開く", AT_OPEN_AFTER);
    saveButton = button(IDOK_SAVE, "", AT_SAVE);
    saveButton->setDefault(true);
    saveButton->setAccessibleName(fromProgramText("保存"));
    button(IDCANCEL_CLOSE, "閉じる", AT_CLOSE);
    // Shown while a report is written.
    auto progress = [this, &label](int id, int x, int y, int w, int h) {
        auto *widget = label("", x, y, w, h);
        widget->setTextFormat(Qt::PlainText);
        widget->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        controls.insert(id, widget);
    };
    progress(IDC_PROGRESS_COUNTS, AT_PROGRESS_COUNTS);
    progress(IDC_PROGRESS_DIRECTORY, AT_PROGRESS_DIRECTORY);
    button(IDC_CANCEL_RUN, "中止", AT_CANCEL_RUN)->hide();

    setFixedSize(dialogRect(0, 0, MAIN_DIALOG_SIZE).size());

    // The About item is in the context menu of every control, which the
    // Menu key and Shift+F10 open for the focused one.
    for (QWidget *widget : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        widget->installEventFilter(this);

    for (int id : { IDOK_SAVE, IDC_BROWSE_DIRECTORY, IDC_BROWSE_OUTPUT, IDC_INCLUDE_HIDDEN,
             IDC_CANCEL_RUN }) {
        connect(static_cast<QAbstractButton *>(controls.value(id)), &QAbstractButton::clicked, this,
            [this, id] { runCommand(id); });
    }
    connect(static_cast<QAbstractButton *>(controls.value(IDCANCEL_CLOSE)),
        &QAbstractButton::clicked, this, &QDialog::reject);

    controller = std::make_unique<MainDialogController>(host, *this, this);
    controller->initialize();
    updateSaveButtonImage();
    control(IDC_DIRECTORY)->setFocus();

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

MainDialog::~MainDialog() = default;

QRect MainDialog::dialogRect(int x, int y, int width, int height) const
{
    return QRect(qRound(x * unit.width()), qRound(y * unit.height()), qRound(width * unit.width()),
        qRound(height * unit.height()));
}

void MainDialog::runCommand(int id)
{
    controller->command(id);
    if (controller->closeRequested() && !controller->running()) QDialog::reject();
}

void MainDialog::reject()
{
    if (controller->requestClose()) QDialog::reject();
}

void MainDialog::updateSaveButtonImage()
{
    const QPixmap image = composeSaveButtonImage(palette());
    saveButton->setIcon(QIcon(image));
    saveButton->setIconSize(image.size());
}

void MainDialog::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange) updateSaveButtonImage();
    QDialog::changeEvent(event);
}

void MainDialog::contextMenuEvent(QContextMenuEvent *event)
{
    showContextMenu(this, event->globalPos());
}

bool MainDialog::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (widget == nullptr) return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::ContextMenu) {
        showContextMenu(widget, static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        // Not every platform turns these keys into a context menu event (the
        // offscreen one and Shift+F10 nowhere); where one does, it arrives
        // first and its menu takes the key press.
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool menuKey = key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier;
        const bool shiftF10 = key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier;
        if (menuKey || shiftF10) {
            // At the text cursor of an edit, in the middle of anything else.
            const QPoint at = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
            showContextMenu(widget, widget->mapToGlobal(at));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MainDialog::showContextMenu(QWidget *widget, const QPoint &globalPos)
{
    // Window managers offer no system menu to extend, so the About item goes
    // into the context menus: after an edit field's own items, or alone.
    auto *edit = qobject_cast<QLineEdit *>(widget);
    std::unique_ptr<QMenu> menu(
        edit != nullptr ? edit->createStandardContextMenu() : new QMenu(this));
    if (edit != nullptr) menu->addSeparator();
    QAction *about = menu->addAction(fromProgramText("バージョン情報(&A)..."));
    // The About box would hold the report back while it is open.
    about->setEnabled(!controller->running());
    if (menu->exec(globalPos) == about) showAbout();
}

void MainDialog::showAbout()
{
    AboutDialog about(host, unit, this);
    // Not centred: at the top left of the main dialog's client area.
    about.move(mapToGlobal(QPoint(0, 0)));
    about.exec();
}

String MainDialog::itemText(int id)
{
    if (auto *edit = qobject_cast<QLineEdit *>(control(id))) {
        if (id == IDC_DIRECTORY || id == IDC_OUTPUT_FILE) return itemPath(id).shown();
        return toProgramText(edit->text());
    }
    if (auto *button = qobject_cast<QAbstractButton *>(control(id)))
        return toProgramText(button->text());
    if (auto *label = qobject_cast<QLabel *>(control(id))) return toProgramText(label->text());
    return String();
}

Path MainDialog::itemPath(int id)
{
    auto *edit = qobject_cast<QLineEdit *>(control(id));
    if (edit == nullptr) return Path();
    const auto kept = paths.constFind(id);
    if (kept != paths.constEnd() && kept->first == edit->text()) return kept->second;
    return toProgramPath(edit->text(), id == IDC_DIRECTORY || id == IDC_OUTPUT_FILE);
}

void MainDialog::setItemPath(int id, const Path &path)
{
    auto *edit = qobject_cast<QLineEdit *>(control(id));
    if (edit == nullptr) return;
    // The native form, as typed or picked; its bytes that are no UTF-8 show as
    // U+FFFD, and the path kept stands for them while the text stays.
    edit->setText(QString::fromStdString(path.native()));
    paths.insert(id, qMakePair(edit->text(), path));
}

void MainDialog::setItemText(int id, const String &text)
{
    paths.remove(id);
    if (auto *edit = qobject_cast<QLineEdit *>(control(id))) {
        edit->setText(fromProgramText(text));
    } else if (auto *label = qobject_cast<QLabel *>(control(id))) {
        QString shown = fromProgramText(text);
        shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // A long directory keeps its start and its end.
        if (id == IDC_PROGRESS_DIRECTORY)
            shown = label->fontMetrics().elidedText(shown, Qt::ElideMiddle, label->width());
        label->setText(shown);
    } else if (auto *button = qobject_cast<QAbstractButton *>(control(id))) {
        button->setText(fromProgramText(text));
    }
}

void MainDialog::setTextLimit(int id, int bytes)
{
    auto *edit = qobject_cast<QLineEdit *>(control(id));
    if (edit == nullptr) return;
    if (auto *limit = edit->findChild<ByteLimitValidator *>())
        limit->setLimit(bytes);
    else
        edit->setValidator(new ByteLimitValidator(bytes, edit));
}

void MainDialog::setPathField(int id)
{
    // Paths are absolute within one path buffer here.
    setTextLimit(id, MAX_PATH_BYTES - 1);
}

bool MainDialog::isChecked(int id)
{
    auto *button = qobject_cast<QAbstractButton *>(control(id));
    return button != nullptr && button->isChecked();
}

void MainDialog::setChecked(int id, bool checked)
{
    if (auto *button = qobject_cast<QAbstractButton *>(control(id))) button->setChecked(checked);
}

void MainDialog::setEnabled(int id, bool enabled)
{
    if (QWidget *widget = control(id)) widget->setEnabled(enabled);
}

void MainDialog::setFocus(int id)
{
    if (QWidget *widget = control(id)) widget->setFocus();
}

void MainDialog::setShown(int id, bool shown)
{
    if (QWidget *widget = control(id)) widget->setVisible(shown);
}

void MainDialog::handlePendingEvents()
{
    QCoreApplication::processEvents();
}

int MainDialog::showMessageBox(const char *text, const char *caption, unsigned style)
{
    QString message = fromProgramText(text);
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(this);
    box.setWindowTitle(fromProgramText(caption));
    box.setText(message.trimmed());
    switch (style & 0xF0) {
    case BOX_INFORMATION & 0xF0:
        box.setIcon(QMessageBox::Information);
        break;
    case BOX_QUESTION_YES_NO & 0xF0:
        box.setIcon(QMessageBox::Question);
        break;
    default:
        box.setIcon(QMessageBox::Warning);
        break;
    }
    box.setStandardButtons(asksYesNo(style) ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    // Even a wait cursor gives way to the arrow while a question is asked.
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    const int answer = box.exec();
    QGuiApplication::restoreOverrideCursor();
    if (answer == QMessageBox::Yes) return BUTTON_YES;
    if (answer == QMessageBox::No) return BUTTON_NO;
    return BUTTON_OK;
}

void MainDialog::setWaitCursor(bool wait)
{
    if (wait == waiting) return;
    waiting = wait;
    // The arrow with the hourglass: the dialog answers while it works.
    if (wait)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

bool MainDialog::pickFolder(const char *title, const Path *initialFolder, Path &folder)
{
    const QString chosen = QFileDialog::getExistingDirectory(this, fromProgramText(title),
        initialFolder != nullptr ? QString::fromStdString(initialFolder->native()) : QString(),
        QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty()) return false;
    folder = toProgramPath(chosen, false);
    return true;
}

bool MainDialog::pickSaveFile(const SaveFileDialog &dialog, Path &file)
{
    // Declared first: the picker uses it until it is gone.
    JapaneseFileTypes types;
    QFileDialog picker(this);
    picker.setIconProvider(&types);
    // The size, type and date columns as wide as what they show ("34 バイト"),
    // the name column what is left.
    if (auto *details = picker.findChild<QTreeView *>()) {
        QHeaderView *header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    picker.setAcceptMode(QFileDialog::AcceptSave);
    picker.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const auto &filter : dialog.filters())
        filters << fromProgramText(filter.first);
    picker.setNameFilters(filters);
    if (!filters.isEmpty()) picker.selectNameFilter(filters.first());
    picker.setDefaultSuffix(fromProgramText(dialog.defaultExtension()));
    if (!dialog.initialDirectory().empty())
        picker.setDirectory(QString::fromStdString(dialog.initialDirectory().native()));
    picker.setOption(QFileDialog::DontConfirmOverwrite,
        (dialog.flags() & SaveFileDialog::OVERWRITE_PROMPT) == 0);
    if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty()) return false;
    file = toProgramPath(picker.selectedFiles().first(), false);
    return true;
}
