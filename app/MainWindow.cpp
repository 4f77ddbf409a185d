#include "app/MainWindow.h"

#include "app/VorrelApp.h"
#include "dialogs/TitleWindow.h"
#include "platform/ui/Application.h"
#include "res/CommandIds.h"
#include "res/Resources.h"
#include "res/StringTable.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

namespace {

constexpr int kToolBarId = 128;
constexpr int kAppIconId = 128;
constexpr int kIdleTextId = 57345;
constexpr int kIndicatorIds[] = {59142, 59137, 59138, 59139}; // ｶﾅ, CAP, NUM, SCRL

// Toolbar 128: commands left to right, 0 for a separator.
constexpr int kToolBarButtons[] = {cmd::NewData,
                                   cmd::Open,
                                   cmd::Save,
                                   0,
                                   cmd::Undo,
                                   cmd::Redo,
                                   0,
                                   cmd::AddPattern,
                                   cmd::CopyPattern,
                                   cmd::PatternList,
                                   0,
                                   cmd::PlayFromStart,
                                   cmd::PlayFromSelection,
                                   cmd::Stop,
                                   cmd::LoopPlayback,
                                   0,
                                   cmd::SongToFront};
constexpr int kToolBarPictureCount = 13;

// Every command the menu or the toolbar shows, with its prompt and tooltip.
constexpr int kPromptedCommands[] = {cmd::PlayFromStart, cmd::PlayFromSelection,
                                     cmd::PatternList,   cmd::NewData,
                                     cmd::Volume,        cmd::Tempo,
                                     cmd::CopyPattern,   cmd::Stop,
                                     cmd::DrumSet,       cmd::SystemSettings,
                                     cmd::SongToFront,   cmd::Close,
                                     cmd::ExportMidi,    cmd::ExportAudio,
                                     cmd::AddPattern,    cmd::Open,
                                     cmd::Save,          cmd::SaveAs,
                                     cmd::WindowArrange, cmd::WindowCascade,
                                     cmd::WindowTile,    cmd::About,
                                     cmd::Exit,          cmd::Undo,
                                     cmd::Redo,          cmd::InsertBar,
                                     cmd::DeleteBar,     cmd::LoopPlayback,
                                     cmd::SoundOutput};

platform::CommandRegistry& Commands() {
    return platform::Application::Instance()->Commands();
}

QAction* AddCommand(QMenu* menu, int id, const char* text) {
    QAction* action = Commands().Add(id, QString::fromUtf8(text));
    menu->addAction(action);
    return action;
}

} // namespace

MainWindow::MainWindow() = default;

MainWindow::~MainWindow() = default;

bool MainWindow::LoadFrame() {
    setWindowTitle(LoadString(57344));
    setWindowIcon(LoadIconResource(kAppIconId));
    for (int id : kPromptedCommands) {
        Commands().SetPrompt(id, LoadString(id));
    }
    BuildMenu();
    if (!BuildToolBar()) {
        return false;
    }
    BuildStatusBar();
    // The place a new top-level window gets by default: three quarters of the screen.
    if (const QScreen* screen = QApplication::primaryScreen()) {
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
    const int toolBarBottom = toolBar_->mapToGlobal(QPoint(0, toolBar_->height())).y();
    return {window.x() + window.width() - edge, toolBarBottom - edge};
}

void MainWindow::SetPatternListButton(bool pressed) {
    if (QAction* action = Commands().Action(cmd::PatternList)) {
        action->setChecked(pressed);
    }
}

std::optional<bool> MainWindow::IsCommandEnabled(int id) const {
    // The recent-file entries; the first one doubles as the grayed placeholder.
    if (id >= cmd::RecentFile && id < cmd::RecentFile + cmd::RecentFileCount) {
        return id - cmd::RecentFile <
               platform::Application::Instance()->RecentFiles().Entries().size();
    }
    return std::nullopt;
}

void MainWindow::BuildMenu() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("ﾌｧｲﾙ(&F)"));
    AddCommand(file, cmd::Open, "開く(&O)...\tCtrl+O");
    AddCommand(file, cmd::Save, "保存(&S)\tCtrl+S");
    AddCommand(file, cmd::SaveAs, "名前を付けて保存(&A)");
    AddCommand(file, cmd::ExportMidi, "MIDIファイルとして保存(&M)");
    AddCommand(file, cmd::ExportAudio, "オーディオファイルとして保存(&W)...");
    AddCommand(file, cmd::Close, "閉じる(&C)");
    file->addSeparator();
    AddCommand(file, cmd::SystemSettings, "システム設定(&S)");
    AddCommand(file, cmd::SoundOutput, "サウンド出力の設定(&O)...");
    file->addSeparator();
    for (int index = 0; index < cmd::RecentFileCount; ++index) {
        QAction* action = Commands().Add(cmd::RecentFile + index);
        action->setStatusTip(LoadString(cmd::RecentFile + index));
        file->addAction(action);
    }
    file->addSeparator();
    AddCommand(file, cmd::Exit, "終了(&X)");
    UpdateRecentFileMenu();
    connect(file, &QMenu::aboutToShow, this, [this] { UpdateRecentFileMenu(); });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    AddCommand(edit, cmd::Undo, "元に戻す(&U)\tCtrl+Z");
    // Both common keys redo; the menu text shows the first.
    AddCommand(edit, cmd::Redo, "やり直し(&R)\tCtrl+Y")
        ->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    edit->addSeparator();
    AddCommand(edit, cmd::InsertBar, "小節の挿入(&I)\tIns");
    AddCommand(edit, cmd::DeleteBar, "小節の削除(&D)\tCtrl+Del");

    QMenu* drum = menuBar()->addMenu(QStringLiteral("ﾄﾞﾗﾑ(&P)"));
    AddCommand(drum, cmd::AddPattern, "ﾊﾟﾀｰﾝの追加(&N)\tCtrl+N");
    drum->addSeparator();
    AddCommand(drum, cmd::Volume, "強弱音量設定(&V)");
    AddCommand(drum, cmd::Tempo, "ﾃﾝﾎﾟ設定(&T)");
    AddCommand(drum, cmd::DrumSet, "ﾄﾞﾗﾑｾｯﾄの定義(&D)");
    drum->addSeparator();
    QAction* patternList = AddCommand(drum, cmd::PatternList, "ﾊﾟﾀｰﾝ一覧ｳｨﾝﾄﾞｳ(&P)");
    patternList->setCheckable(true);
    patternList->setChecked(true);
    drum->addSeparator();
    AddCommand(drum, cmd::LoopPlayback, "ﾙｰﾌﾟ再生(&L)")->setCheckable(true);

    QMenu* window = menuBar()->addMenu(QStringLiteral("ｳｨﾝﾄﾞｳ(&W)"));
    AddCommand(window, cmd::WindowCascade, "重ねて表示(&C)");
    AddCommand(window, cmd::WindowTile, "並べて表示(&T)");
    AddCommand(window, cmd::WindowArrange, "ｱｲｺﾝの整列(&A)");
    AttachWindowList(window);

    QMenu* help = menuBar()->addMenu(QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    AddCommand(help, cmd::About, "Vorrel のﾊﾞｰｼﾞｮﾝ情報(&A)...");

    for (QMenu* menu : {file, edit, drum, window, help}) {
        connect(menu, &QMenu::aboutToShow, &Commands(), &platform::CommandRegistry::UpdateAll);
    }
}

bool MainWindow::BuildToolBar() {
    const QPixmap strip = LoadBitmapResource(kToolBarId);
    if (strip.isNull()) {
        return false;
    }
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QString::number(kToolBarId));
    toolBar_->setIconSize(QSize(22, 22));
    toolBar_->setAllowedAreas(Qt::AllToolBarAreas);
    toolBar_->setMovable(true);
    toolBar_->setFloatable(true);
    const int pictureWidth = strip.width() / kToolBarPictureCount;
    int picture = 0;
    for (int id : kToolBarButtons) {
        if (id == 0) {
            toolBar_->addSeparator();
            continue;
        }
        QAction* action = Commands().Add(id);
        QPixmap piece = strip.copy(picture * pictureWidth, 0, pictureWidth, strip.height());
        ++picture;
        // Buttons show the strip's picture; the menu items keep plain text.
        QIcon icon(piece);
        action->setIcon(icon);
        action->setIconVisibleInMenu(false);
        toolBar_->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, toolBar_);
    SetPatternListButton(true);
    return true;
}

void MainWindow::BuildStatusBar() {
    statusBar_ = statusBar();
    // The message pane shows the idle text whenever no prompt covers it.
    auto* idle = new QLabel(LoadString(kIdleTextId), statusBar_);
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
            QString path = entries[index];
            action->setText(QStringLiteral("&%1 %2").arg(index + 1).arg(
                path.replace(QLatin1Char('&'), QStringLiteral("&&"))));
            action->setVisible(true);
        } else {
            // Without entries the first item is the grayed placeholder.
            action->setText(QStringLiteral("最近使ったﾌｧｲﾙ"));
            action->setVisible(index == 0 && entries.isEmpty());
        }
    }
    Commands().UpdateAll();
}
