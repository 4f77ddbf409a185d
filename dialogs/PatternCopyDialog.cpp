#include "dialogs/PatternCopyDialog.h"

#include "platform/ui/DialogControls.h"
#include "platform/ui/MessageBox.h"
#include "playback/PlayThread.h"
#include "res/Resources.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QTreeWidget>
#include <functional>
#include <utility>

namespace {

constexpr int kGroupPicture = 0;
constexpr int kPresetPicture = 1;
constexpr int kUserPicture = 2;
constexpr int kPatternIndexRole = Qt::UserRole;

// The desktop's style with the tree's connecting lines: a dotted line from each item's branch
// to the item, and down to the siblings below it; the style's own expand marks on top.
class TreeLinesStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_IndicatorBranch) {
            const QRect& branch = option->rect;
            const QPoint centre = branch.center();
            painter->save();
            painter->setPen(QPen(option->palette.color(QPalette::Mid), 1, Qt::DotLine));
            if (option->state & State_Item) {
                painter->drawLine(centre, QPoint(branch.right(), centre.y()));
            }
            if (option->state & State_Sibling) {
                painter->drawLine(centre.x(), branch.top(), centre.x(), branch.bottom());
            } else if (option->state & State_Item) {
                painter->drawLine(centre.x(), branch.top(), centre.x(), centre.y());
            }
            painter->restore();
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

// Runs `react` on every double click on `watched`, wherever it lands, and lets the click go on.
class DoubleClickWatcher : public QObject {
public:
    DoubleClickWatcher(QWidget* watched, std::function<void()> react)
        : QObject(watched), react_(std::move(react)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) {
            react_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> react_;
};

} // namespace

PatternCopyDialog::PatternCopyDialog(const PatternRegistry& patterns, QWidget* parent)
    : QDialog(parent) {
    const platform::DialogUnits units =
        platform::SetUpDialog(this, QStringLiteral("コピー"), 187, 194);
    auto* prompt = new QLabel(QStringLiteral("コピー元のパターンを選択してください"), this);
    platform::PlaceControl(units, prompt, 0, 7, 7, 173, 13);

    tree_ = new QTreeWidget(this);
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setSortingEnabled(false);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setDragEnabled(false);
    tree_->setIconSize(QSize(16, 16));
    auto* treeStyle = new TreeLinesStyle;
    treeStyle->setParent(tree_);
    tree_->setStyle(treeStyle);
    platform::PlaceControl(units, tree_, 1020, 7, 23, 153, 141);

    QPushButton* play = platform::AddIconButton(this, units, 1002, QStringLiteral("PLAY"),
                                                LoadIconResource(132), 166, 23, 14, 14);
    platform::AddOkCancel(this, units, 35, 101, 173);

    for (const int id : {143, 146, 145}) {
        images_.push_back(LoadIconResource(id));
    }
    FillTree(patterns);

    connect(play, &QPushButton::clicked, this, &PatternCopyDialog::OnPlay);
    // A double click anywhere on the tree does what OK does.
    new DoubleClickWatcher(tree_->viewport(), [this] { accept(); });
    // The caret is always the item shown selected: a collapsed group takes over from a hidden
    // child, and a click on the empty area that clears the selection takes the caret too.
    connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* group) {
        const QTreeWidgetItem* caret = tree_->currentItem();
        if (caret != nullptr && caret->parent() == group) {
            tree_->setCurrentItem(group);
        }
    });
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (tree_->selectedItems().isEmpty()) {
            tree_->setCurrentItem(nullptr);
        }
    });
}

PatternCopyDialog::~PatternCopyDialog() = default;

QTreeWidgetItem* PatternCopyDialog::AddGroup(const QString& text) {
    auto* group = new QTreeWidgetItem(tree_, QStringList(text));
    group->setIcon(0, images_[kGroupPicture]);
    group->setData(0, kPatternIndexRole, -1);
    return group;
}

void PatternCopyDialog::AddPattern(QTreeWidgetItem* group, const QString& text, int picture,
                                   PatternPtr pattern) {
    auto* item = new QTreeWidgetItem(group, QStringList(text));
    item->setIcon(0, images_[picture]);
    item->setData(0, kPatternIndexRole, static_cast<int>(patterns_.size()));
    patterns_.push_back(std::move(pattern));
}

void PatternCopyDialog::FillTree(const PatternRegistry& factory) {
    QTreeWidgetItem* presets = AddGroup(QStringLiteral("Preset Pattern"));
    for (int i = 0; i < factory.GetPresetCount(); ++i) {
        PatternPtr preset = factory.GetPreset(i);
        AddPattern(presets, QString::fromStdString(preset->GetName()), kPresetPicture, preset);
    }
    QTreeWidgetItem* user = AddGroup(QStringLiteral("User Pattern"));
    for (const auto& [id, pattern] : factory.Patterns()) {
        const QString text =
            QString::number(pattern->id) + u' ' + QString::fromStdString(pattern->GetName());
        AddPattern(user, text, kUserPicture, pattern);
    }
    presets->setExpanded(true);
    user->setExpanded(true);
}

PatternPtr PatternCopyDialog::CaretPattern() const {
    const QTreeWidgetItem* caret = tree_->currentItem();
    if (caret == nullptr) {
        return nullptr;
    }
    const int index = caret->data(0, kPatternIndexRole).toInt();
    return index >= 0 ? patterns_[index] : nullptr;
}

void PatternCopyDialog::OnPlay() {
    if (PatternPtr pattern = CaretPattern()) {
        GetPlayThread().RequestPattern(std::move(pattern));
    }
}

void PatternCopyDialog::accept() {
    PatternPtr pattern = CaretPattern();
    if (!pattern) {
        platform::MessageBox(this, QStringLiteral("パターンを選択してください"));
        return;
    }
    selectedPattern_ = std::move(pattern);
    QDialog::accept();
}
