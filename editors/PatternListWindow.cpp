#include "editors/PatternListWindow.h"

#include "editors/EditorHost.h"
#include "model/SongModel.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/MessageBox.h"
#include "res/CommandIds.h"
#include "res/Resources.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QListWidget>
#include <QMenu>
#include <QWindow>

namespace {

QString ItemText(const Pattern& pattern) {
    return QString::asprintf("%03d %s", pattern.id, pattern.GetName().c_str());
}

// An item of the list: its text, and the pattern it stands for. The registry owns the pattern;
// an item outliving it (between a removal and the next rebuild) simply has none.
class PatternListItem : public QListWidgetItem {
public:
    explicit PatternListItem(const PatternPtr& pattern)
        : QListWidgetItem(ItemText(*pattern)), pattern_(pattern) {}

    PatternPtr Get() const { return pattern_.lock(); }

private:
    std::weak_ptr<Pattern> pattern_;
};

PatternPtr PatternOf(const QListWidgetItem* item) {
    return static_cast<const PatternListItem*>(item)->Get();
}

} // namespace

PatternListWindow::PatternListWindow(SongModel& model, QWidget* parent)
    : QDialog(parent), model_(model) {
    setWindowTitle("パターン一覧");
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    setWindowIcon(LoadIconResource(128));
    const platform::DialogUnits units;
    units.SetUpForm(this, 101, 144);

    list_ = new QListWidget(this);
    list_->setObjectName(QString::number(IDC_LIST));
    list_->setViewMode(QListView::ListMode);
    list_->setFlow(QListView::TopToBottom);
    list_->setWrapping(true);
    list_->setResizeMode(QListView::Adjust);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSortingEnabled(true);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    units.Place(list_, 7, 7, 87, 130);
    connect(list_, &QListWidget::itemClicked, this, &PatternListWindow::OnClick);
    connect(list_, &QListWidget::customContextMenuRequested, this,
            &PatternListWindow::OnRightClick);
    connect(&model_, &SongModel::RegistryChanged, this, &PatternListWindow::RefreshList);
    connect(&model_, &SongModel::SongReplaced, this, &PatternListWindow::RefreshList);
    connect(&model_, &SongModel::RenamingEnded, this, &PatternListWindow::ShowName);
}

PatternListWindow::~PatternListWindow() = default;

void PatternListWindow::OnInitDialog() {
    EditorHost& host = EditorHost::Get();
    QWidget* owner = host.PatternListOwner();
    if (owner != nullptr) {
        // Owned by the main window, the list floats above it. The owner is set before the
        // window is first shown: the window manager reads it only then.
        winId();
        owner->winId();
        windowHandle()->setTransientParent(owner->windowHandle());
        owner->installEventFilter(this);
    }
    show();
    if (owner != nullptr) {
        followedAnchor_ = host.PatternListAnchor();
        move(followedAnchor_.x() - frameGeometry().width(), followedAnchor_.y());
    }
    raise();
    FitListToClient();
}

bool PatternListWindow::eventFilter(QObject* watched, QEvent* event) {
    // The list keeps its place beside the main window's corner as that window moves, is
    // resized or maximized. The event's type comes first: while the main window is destroyed,
    // its other events come here too, and it is no main window any more.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        watched == EditorHost::Get().PatternListOwner()) {
        const QPoint anchor = EditorHost::Get().PatternListAnchor();
        move(pos() + anchor - followedAnchor_);
        followedAnchor_ = anchor;
    }
    return QDialog::eventFilter(watched, event);
}

void PatternListWindow::RefreshList() {
    list_->clear();
    for (const auto& [id, pattern] : GetPatternRegistry().Patterns()) {
        list_->addItem(new PatternListItem(pattern));
    }
}

void PatternListWindow::ShowName(std::int32_t id) {
    // The item keeps its place among the others (its id leads its text), its selection and
    // the list's scroll position.
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        if (const PatternPtr pattern = PatternOf(item); pattern && pattern->id == id) {
            item->setText(ItemText(*pattern));
            return;
        }
    }
}

void PatternListWindow::SelectPattern(int id) {
    for (int i = 0; i < list_->count(); ++i) {
        QListWidgetItem* item = list_->item(i);
        const PatternPtr pattern = PatternOf(item);
        item->setSelected(pattern && pattern->id == id);
    }
}

PatternPtr PatternListWindow::GetSelectedPattern() const {
    for (int i = 0; i < list_->count(); ++i) {
        if (list_->item(i)->isSelected()) {
            return PatternOf(list_->item(i));
        }
    }
    return nullptr;
}

void PatternListWindow::FitListToClient() {
    if (list_) {
        list_->setGeometry(rect());
    }
}

void PatternListWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FitListToClient();
}

void PatternListWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    SetMenuCheck(true);
    FitListToClient();
}

void PatternListWindow::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    SetMenuCheck(false);
    FitListToClient();
}

void PatternListWindow::reject() {
    QDialog::reject();
    SetMenuCheck(false);
    EditorHost::Get().SetPatternListButton(false);
}

void PatternListWindow::OnClick() {
    if (const PatternPtr pattern = GetSelectedPattern()) {
        EditorHost::Get().ShowPatternWindow(*pattern);
    }
}

void PatternListWindow::OnRightClick(const QPoint& position) {
    // The pattern is taken now: the list may be rebuilt while the menu is open (the name box
    // of a pattern window ends its renaming when it loses the focus), which clears the
    // selection.
    const QListWidgetItem* clicked = list_->itemAt(position);
    const PatternPtr pattern = clicked != nullptr ? PatternOf(clicked) : GetSelectedPattern();
    if (!pattern) {
        return;
    }
    QMenu menu(this);
    menu.setObjectName(QString::number(IDR_MENU));
    // The copy entry is there as it always was and does nothing on purpose: copying is the
    // main window's "ﾊﾟﾀｰﾝのｺﾋﾟｰ" command, which asks which pattern to copy.
    QAction* copy = menu.addAction("ﾊﾟﾀｰﾝのｺﾋﾟｰ(&C)");
    copy->setData(ID_COPY);
    QAction* remove = menu.addAction("ﾊﾟﾀｰﾝの削除(&R)");
    remove->setData(ID_DELETE);
    connect(remove, &QAction::triggered, this, [this, pattern] { OnDelete(pattern); });
    menu.exec(QCursor::pos());
}

void PatternListWindow::OnDelete(const PatternPtr& pattern) {
    const QString question = QString::asprintf("「%d %s」を削除してもよろしいですか？", pattern->id,
                                               pattern->GetName().c_str());
    if (platform::MessageBox(this, question, platform::MessageButtons::OkCancel) !=
        platform::MessageResult::Ok) {
        return;
    }
    model_.DeletePattern(pattern->id);
}

void PatternListWindow::SetMenuCheck(bool checked) {
    if (QAction* action = EditorHost::Get().CommandAction(cmd::PatternList)) {
        action->setChecked(checked);
    }
}
