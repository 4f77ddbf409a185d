/*
 * Builds the main window's menus, toolbar and status bar from the command table and keeps the
 * tempo box and the recent files up to date. LoadFrame must succeed before the other methods are
 * of use, since it creates the toolbar and the labels they work on. Menus and toolbar fetch their
 * actions from the application's command registry by id, which ties an item and a button of one
 * command together. The tempo box talks to the song model in both directions, with its signals
 * blocked on the way back.
 */
#include "app/MainWindow.h"

#include "app/CommandTable.h"
#include "app/VorrelApp.h"
#include "dialogs/TitleWindow.h"
#include "model/SongModel.h"
#include "platform/ui/Application.h"
#include "res/CommandIds.h"
#include "res/Resources.h"
#include "res/StringTable.h"
#include "songdata/Song.h"
#include "songdata/SongData.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <algorithm>
#include <vector>

namespace {

constexpr int kToolBarId = 128;
constexpr int kAppIconId = 128;
constexpr int kIdleTextId = 57345;
constexpr int kIndicatorIds[] = {59142, 59137, 59138, 59139}; // ｶﾅ, CAP, NUM, SCRL

// The strip's width is divided by this number, so it must equal the count of pictures in the
// strip; the command table uses 0 to 12.
constexpr int kToolBarPictureCount = 13;

// The application object must exist before this is called, so before the window is built.
platform::CommandRegistry& Commands() {
    return platform::Application::Instance()->Commands();
}

// The rows of the command table on the toolbar, left to right.
std::vector<const command::Row*> ToolBarRows() {
    std::vector<const command::Row*> rows;
    for (const command::Row& row : command::Table()) {
        if (row.toolbarPicture >= 0) {
            rows.push_back(&row);
        }
    }
    // Only the pointers are sorted; the table itself keeps its menu order.
    std::ranges::sort(rows, {}, &command::Row::toolbarPicture);
    return rows;
}

} // namespace

MainWindow::MainWindow() = default;

MainWindow::~MainWindow() = default;

bool MainWindow::LoadFrame() {
    setWindowTitle(LoadString(57344));
    setWindowIcon(LoadIconResource(kAppIconId));
    for (const command::Row& row : command::Table()) {
        Commands().SetPrompt(row.id, LoadString(row.id));
    }
    // The menus come before the toolbar because AddTempoBox looks up the action of cmd::Tempo,
    // which has no toolbar picture and so is made only by the menu.
    BuildMenu();
    if (!BuildToolBar()) {
        return false;
    }
    BuildStatusBar();
    // The place a new top-level window gets by default: three quarters of the screen.
    if (const QScreen* screen = QApplication::primaryScreen()) {
        // A usable area of 1920 x 1040 at (0, 0) gives a window of 1440 x 780 at (120, 65). The
        // area's own corner is added because it need not lie at the origin, for instance beside a
        // panel on the left.
        const QRect available = screen->availableGeometry();
        resize(available.size() * 3 / 4);
        move(available.topLeft() + QPoint(available.width() / 16, available.height() / 16));
    }
    TitleWindow::ShowTitleWindow(this, theApp.StartupSolo());
    return true;
}

QPoint MainWindow::GetPatternListAnchor() const {
    const int edge = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QRect window = frameGeometry();
    // The toolbar may be docked at another side or float, so its bottom edge is mapped to the
    // screen instead of being worked out from the window. With a window at x = 100, 800 wide, a
    // toolbar bottom at 160 and an edge of 2, the anchor is (898, 158).
    const int toolBarBottom = toolBar_->mapToGlobal(QPoint(0, toolBar_->height())).y();
    return {window.x() + window.width() - edge, toolBarBottom - edge};
}

void MainWindow::SetPatternListButton(bool pressed) {
    if (QAction* action = Commands().Action(cmd::PatternList)) {
        // setChecked changes the check without triggering the action.
        action->setChecked(pressed);
    }
}

std::optional<bool> MainWindow::IsCommandEnabled(int id) const {
    // The recent-file entries; the first one doubles as the grayed placeholder.
    if (id >= cmd::RecentFile && id < cmd::RecentFile + cmd::RecentFileCount) {
        // With two files in the list the first two entries are enabled and the rest are not; with
        // an empty list the first is disabled too, which grays the placeholder.
        return id - cmd::RecentFile <
               platform::Application::Instance()->RecentFiles().Entries().size();
    }
    // No value means that this window has no say about the command, which differs from a false
    // that disables it.
    return std::nullopt;
}

void MainWindow::BuildMenu() {
    // Menu::None is left out on purpose of the table's layout: rows with it have no menu text and
    // appear on the toolbar alone.
    const struct {
        command::Menu menu;
        const char* title;
    } menus[] = {{command::Menu::File, "ﾌｧｲﾙ(&F)"},
                 {command::Menu::Edit, "編集(&E)"},
                 {command::Menu::Drum, "ﾄﾞﾗﾑ(&P)"},
                 {command::Menu::Window, "ｳｨﾝﾄﾞｳ(&W)"},
                 {command::Menu::Help, "ﾍﾙﾌﾟ(&H)"}};
    for (const auto& [kind, title] : menus) {
        QMenu* menu = menuBar()->addMenu(QString::fromUtf8(title));
        for (const command::Row& row : command::Table()) {
            if (row.menu == kind) {
                AddMenuItem(*menu, row);
            }
        }
        if (kind == command::Menu::Window) {
            AttachWindowList(menu); // the open windows follow the commands
        }
        // Enabled and checked states are brought up to date each time a menu is about to open.
        connect(menu, &QMenu::aboutToShow, &Commands(), &platform::CommandRegistry::UpdateAll);
    }
    // Must follow the loop, since the recent-file actions are made while the file menu is filled.
    UpdateRecentFileMenu();
}

void MainWindow::AddMenuItem(QMenu& menu, const command::Row& row) {
    // The row of cmd::Exit marks the place of the recent files. It starts a group itself, so the
    // menu shows a separator, the files, a separator and then the exit item.
    if (row.id == cmd::Exit) {
        AddRecentFileEntries(menu);
    }
    if (row.menuGroupStart) {
        menu.addSeparator();
    }
    QAction* action = Commands().Add(row.id, QString::fromUtf8(row.menuText));
    if (row.moreKeys != nullptr) {
        // setShortcuts replaces the whole list, so the key the action already has is passed again,
        // first. For redo this gives Ctrl+Y, then Ctrl+Shift+Z.
        action->setShortcuts({action->shortcut(), QKeySequence(QString::fromUtf8(row.moreKeys))});
    }
    action->setCheckable(row.checkable);
    menu.addAction(action);
}

void MainWindow::AddRecentFileEntries(QMenu& file) {
    file.addSeparator();
    // Every slot gets its action once; UpdateRecentFileMenu later only changes texts and
    // visibility, so the ids stay fixed however many files there are.
    for (int index = 0; index < cmd::RecentFileCount; ++index) {
        QAction* action = Commands().Add(cmd::RecentFile + index);
        // These ids have no row in the command table, so the prompt loop in LoadFrame does not
        // reach them.
        action->setStatusTip(LoadString(cmd::RecentFile + index));
        file.addAction(action);
    }
    connect(&file, &QMenu::aboutToShow, this, [this] { UpdateRecentFileMenu(); });
}

bool MainWindow::BuildToolBar() {
    const QPixmap strip = LoadBitmapResource(kToolBarId);
    // Tested before the toolbar is created, so toolBar_ stays null when the picture is missing.
    if (strip.isNull()) {
        return false;
    }
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QString::number(kToolBarId));
    toolBar_->setIconSize(QSize(22, 22));
    toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
    toolBar_->setMovable(true);
    toolBar_->setFloatable(true);
    // A strip 286 pixels wide gives 22 per picture, and picture 5 starts at x = 110. The division
    // drops a remainder, so the width should be a multiple of the count.
    const int pictureWidth = strip.width() / kToolBarPictureCount;
    for (const command::Row* row : ToolBarRows()) {
        if (row->toolbarGroupStart) {
            toolBar_->addSeparator();
        }
        QAction* action = Commands().Add(row->id);
        action->setCheckable(row->checkable);
        const QPixmap piece =
            strip.copy(row->toolbarPicture * pictureWidth, 0, pictureWidth, strip.height());
        // Buttons show the strip's picture; the menu items keep plain text.
        QIcon icon(piece);
        action->setIcon(icon);
        action->setIconVisibleInMenu(false);
        toolBar_->addAction(action);
    }
    AddTempoBox();
    addToolBar(Qt::TopToolBarArea, toolBar_);
    SetPatternListButton(true);
    return true;
}

void MainWindow::AddTempoBox() {
    toolBar_->addSeparator();
    auto* box = new QSpinBox(toolBar_);
    box->setObjectName(QStringLiteral("TempoBox"));
    // The range must be set before the value: a spin box starts with 0 to 99 and would cut a tempo
    // of 120 to 99.
    box->setRange(kMinTempo, kMaxTempo);
    box->setPrefix(QStringLiteral("ﾃﾝﾎﾟ "));
    box->setToolTip(QStringLiteral("テンポ（1分間の拍数）"));
    box->setAccessibleName(QStringLiteral("テンポ"));
    box->setKeyboardTracking(false); // a typed value applies on Enter, not digit by digit
    // Set before valueChanged is connected, so showing the first tempo does not count as an edit.
    box->setValue(GetSong().tempo);
    toolBar_->addWidget(box);

    SongModel& model = theApp.Model();
    connect(box, &QSpinBox::valueChanged, &model, [&model](int tempo) { model.SetTempo(tempo); });
    const auto showTempo = [box] {
        // Without the blocker, undoing a change from 100 to 120 would set the box to 100, raise
        // valueChanged and send the tempo to the model again as if the user had typed it.
        const QSignalBlocker quiet(box);
        box->setValue(GetSong().tempo);
    };
    // The box is the context of these connections, so they end with it and the lambda never
    // touches a deleted box.
    connect(&model, &SongModel::NumbersChanged, box, showTempo);
    connect(&model, &SongModel::SongReplaced, box, showTempo);
    // Usable while the tempo command is: while a song is open.
    QAction* tempoCommand = Commands().Action(cmd::Tempo);
    const auto followCommand = [box, tempoCommand] { box->setEnabled(tempoCommand->isEnabled()); };
    // Called once by hand, because the changed signal tells only of later changes.
    followCommand();
    connect(tempoCommand, &QAction::changed, box, followCommand);
}

void MainWindow::BuildStatusBar() {
    statusBar_ = statusBar();
    // The message pane shows the idle text whenever no prompt covers it.
    auto* idle = new QLabel(LoadString(kIdleTextId), statusBar_);
    // The stretch of 1 gives this label the free width. Widgets added this way are covered by a
    // temporary message, while the permanent ones added below stay visible.
    statusBar_->addWidget(idle, 1);
    playPosition_ = new QLabel(statusBar_);
    playPosition_->setObjectName(QStringLiteral("PlayPosition"));
    playPosition_->hide();
    statusBar_->addPermanentWidget(playPosition_);
    for (int id : kIndicatorIds) {
        auto* indicator = new QLabel(LoadString(id), statusBar_);
        indicator->setObjectName(QString::number(id));
        indicator->setEnabled(false);
        indicator->setFrameShape(QFrame::Panel);
        indicator->setFrameShadow(QFrame::Sunken);
        statusBar_->addPermanentWidget(indicator);
    }
}

void MainWindow::ShowPlayPosition(const QString& text) {
    playPosition_->setText(text);
    playPosition_->setVisible(!text.isEmpty());
}

void MainWindow::UpdateRecentFileMenu() {
    const QStringList& entries = platform::Application::Instance()->RecentFiles().Entries();
    for (int index = 0; index < cmd::RecentFileCount; ++index) {
        QAction* action = Commands().Action(cmd::RecentFile + index);
        if (index < entries.size()) {
            // A copy, because replace works in place and the list must keep the real path.
            QString path = entries[index];
            // A single "&" would mark a shortcut letter, so those of the path are doubled:
            // "/songs/R&B" in the first slot reads "&1 /songs/R&&B", with 1 as its key. The path
            // is filled in last, so a "%1" in it stays as it is.
            action->setText(QStringLiteral("&%1 %2").arg(index + 1).arg(
                path.replace(QLatin1Char('&'), QStringLiteral("&&"))));
            action->setVisible(true);
        } else {
            // Without entries the first item is the grayed placeholder.
            action->setText(QStringLiteral("最近使ったﾌｧｲﾙ"));
            // Only the first slot can show the placeholder; the other unused slots are hidden.
            action->setVisible(index == 0 && entries.isEmpty());
        }
    }
    // The enabled states depend on the number of entries through IsCommandEnabled, so they are
    // refreshed after the list.
    Commands().UpdateAll();
}
