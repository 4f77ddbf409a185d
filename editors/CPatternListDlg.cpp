/*
 * Lists the registered patterns in a tool window, opens a pattern's window on a click and deletes
 * a pattern from the context menu after asking. The list is a copy of the registry made by
 * RefreshList, so it has to be rebuilt after the registry changes. Its items hold weak pointers,
 * so code that takes a pattern from an item must expect none. Showing, hiding and closing the
 * window keep the menu's check mark in step.
 */
#include "editors/CPatternListDlg.h"

#include "editors/EditorHost.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/MessageBox.h"
#include "res/CommandIds.h"
#include "res/Resources.h"

#include <QAction>
#include <QCursor>
#include <QListWidget>
#include <QMenu>
#include <QWindow>

namespace {

// An item of the list: its text, and the pattern it stands for. The registry owns the pattern;
// an item outliving it (between a removal and the next rebuild) simply has none.
class PatternListItem : public QListWidgetItem {
public:
    // The list sorts by text, so ids are padded to three digits: "002" comes before "010", where
    // "10" would come before "2". This holds for ids up to 999.
    explicit PatternListItem(const MeasurePtr& pattern)
        : QListWidgetItem(QString::asprintf("%03d %s", pattern->id, pattern->GetName().c_str())),
          m_pattern(pattern) {}

    MeasurePtr Pattern() const { return m_pattern.lock(); }

private:
    std::weak_ptr<Measure> m_pattern;
};

MeasurePtr PatternOf(const QListWidgetItem* item) {
    // The cast is valid because RefreshList, the one place that adds items, makes only
    // PatternListItem objects. The item must not be null.
    return static_cast<const PatternListItem*>(item)->Pattern();
}

} // namespace

CPatternListDlg::CPatternListDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("パターン一覧");
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);
    setWindowIcon(LoadIconResource(128));
    const platform::DialogUnits units;
    units.SetUpForm(this, 101, 144);

    m_list = new QListWidget(this);
    m_list->setObjectName(QString::number(IDC_LIST));
    m_list->setViewMode(QListView::ListMode);
    m_list->setFlow(QListView::TopToBottom);
    m_list->setWrapping(true);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSortingEnabled(true);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    units.Place(m_list, 7, 7, 87, 130);
    connect(m_list, &QListWidget::itemClicked, this, &CPatternListDlg::OnClick);
    connect(m_list, &QListWidget::customContextMenuRequested, this, &CPatternListDlg::OnRightClick);
}

CPatternListDlg::~CPatternListDlg() = default;

void CPatternListDlg::OnInitDialog() {
    // Shown first, because the native window handle and the frame's real width, both used below,
    // exist only then.
    show();
    EditorHost& host = EditorHost::Get();
    if (QWidget* owner = host.PatternListOwner()) {
        // Owned by the main window, the list floats above it.
        if (windowHandle() != nullptr) {
            windowHandle()->setTransientParent(owner->windowHandle());
        }
        const QPoint anchor = host.PatternListAnchor();
        // Puts the right edge of the frame at the anchor: with the anchor at x = 800 and a frame
        // 200 wide, the window starts at 600.
        move(anchor.x() - frameGeometry().width(), anchor.y());
    }
    raise();
    FitListToClient();
}

void CPatternListDlg::RefreshList() {
    // Deletes the items and with them the selection; callers that want a pattern selected must
    // select it again.
    m_list->clear();
    for (const auto& [id, pattern] : GetPatternFactory().Patterns()) {
        m_list->addItem(new PatternListItem(pattern));
    }
}

void CPatternListDlg::SelectPattern(int id) {
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        const MeasurePtr pattern = PatternOf(item);
        // Each item is set, not just the match, so earlier selections are cleared. An id not in
        // the list leaves nothing selected.
        item->setSelected(pattern && pattern->id == id);
    }
}

MeasurePtr CPatternListDlg::GetSelectedPattern() const {
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->isSelected()) {
            // With several items selected the topmost counts. The result is null when its pattern
            // has gone, even if a later selected item still has one.
            return PatternOf(m_list->item(i));
        }
    }
    return nullptr;
}

void CPatternListDlg::FitListToClient() {
    if (m_list) {
        m_list->setGeometry(rect());
    }
}

void CPatternListDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    FitListToClient();
}

void CPatternListDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    SetMenuCheck(true);
    FitListToClient();
}

void CPatternListDlg::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    SetMenuCheck(false);
    FitListToClient();
}

void CPatternListDlg::reject() {
    QDialog::reject();
    SetMenuCheck(false);
    // hideEvent clears only the menu check; the button is reset here, when the user closes the
    // window or presses Escape.
    EditorHost::Get().SetPatternListButton(false);
}

void CPatternListDlg::OnClick() {
    if (const MeasurePtr pattern = GetSelectedPattern()) {
        EditorHost::Get().ShowPatternWindow(*pattern);
    }
}

void CPatternListDlg::OnRightClick(const QPoint& position) {
    // The pattern is taken now: the list may be rebuilt while the menu is open (the name box
    // of a pattern window refreshes it when it loses the focus), which clears the selection.
    const QListWidgetItem* clicked = m_list->itemAt(position);
    // A click beside the items falls back to the selected pattern; with neither, no menu opens.
    const MeasurePtr pattern = clicked != nullptr ? PatternOf(clicked) : GetSelectedPattern();
    if (!pattern) {
        return;
    }
    QMenu menu(this);
    menu.setObjectName(QString::number(IDR_MENU));
    QAction* copy = menu.addAction("ﾊﾟﾀｰﾝのｺﾋﾟｰ(&C)");
    copy->setData(ID_COPY);
    QAction* remove = menu.addAction("ﾊﾟﾀｰﾝの削除(&R)");
    remove->setData(ID_DELETE);
    // The lambda holds its own shared pointer, which keeps the pattern alive while the menu and
    // the question are open.
    connect(remove, &QAction::triggered, this, [this, pattern] { OnDelete(pattern); });
    menu.exec(QCursor::pos());
}

void CPatternListDlg::OnDelete(const MeasurePtr& pattern) {
    const QString question = QString::asprintf("「%d %s」を削除してもよろしいですか？", pattern->id,
                                               pattern->GetName().c_str());
    if (platform::MessageBox(this, question, platform::MessageButtons::OkCancel) !=
        platform::MessageResult::Ok) {
        return;
    }
    // The caller's pointer keeps the pattern valid even while the registry lets go of it. The list
    // is rebuilt afterwards, as its item would otherwise stay without a pattern.
    EditorHost::Get().DeletePattern(*pattern);
    RefreshList();
}

void CPatternListDlg::SetMenuCheck(bool checked) {
    // The host may have no such action, and then there is nothing to check.
    if (QAction* action = EditorHost::Get().CommandAction(cmd::PatternList)) {
        action->setChecked(checked);
    }
}
