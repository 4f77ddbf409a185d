/*
 * Shows presets and song patterns in a two-level tree and keeps the one chosen with OK. An item
 * carries an index into two parallel vectors, patterns_ and presetIndices_, which FillTree
 * rebuilds together with the tree. The buttons, keys and OK act on the caret item through
 * CaretPattern and CaretPreset. Renaming or deleting an own preset changes the library and then
 * refills the tree, after which old items and indices are no longer valid.
 */
#include "dialogs/PatternCopyDialog.h"

#include "platform/ui/DialogControls.h"
#include "platform/ui/MessageBox.h"
#include "playback/PlayThread.h"
#include "res/Resources.h"
#include "songdata/PresetLibrary.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <functional>
#include <utility>

namespace {

// These index images_, so they must follow the order in which the constructor loads the icons.
constexpr int kGroupPicture = 0;
constexpr int kPresetPicture = 1;
constexpr int kUserPicture = 2;
// Where an item keeps its index into patterns_ and presetIndices_; groups hold -1.
constexpr int kPatternIndexRole = Qt::UserRole;

// The desktop's style with the tree's connecting lines: a dotted line from each item's branch
// to the item, and down to the siblings below it; the style's own expand marks on top.
class TreeLinesStyle : public QProxyStyle {
public:
    // The tree asks for the branch column by column. The column next to an item has State_Item; a
    // column further left belongs to an ancestor and gets at most the vertical line. State_Sibling
    // means that another item follows at that level.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_IndicatorBranch) {
            const QRect& branch = option->rect;
            const QPoint centre = branch.center();
            // Keeps the dotted pen from leaking into the drawing that follows.
            painter->save();
            painter->setPen(QPen(option->palette.color(QPalette::Mid), 1, Qt::DotLine));
            if (option->state & State_Item) {
                painter->drawLine(centre, QPoint(branch.right(), centre.y()));
            }
            if (option->state & State_Sibling) {
                painter->drawLine(centre.x(), branch.top(), centre.x(), branch.bottom());
            } else if (option->state & State_Item) {
                // The last item of a level: the line comes down from above and stops at the
                // middle, forming a corner.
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
    // The watcher becomes a child of the widget it watches and is deleted with it, so the creator
    // need not keep a pointer.
    DoubleClickWatcher(QWidget* watched, std::function<void()> react)
        : QObject(watched), react_(std::move(react)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick) {
            // `react_` must not delete the watched widget: this watcher would go with it, and the
            // call below still needs both.
            react_();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> react_;
};

} // namespace

// The order matters: FillTree needs the tree, the icons and both preset buttons, because it ends
// by enabling or disabling those buttons. The handlers are connected after the first fill.
PatternCopyDialog::PatternCopyDialog(PatternRegistry& patterns, QWidget* parent)
    : QDialog(parent), library_(patterns) {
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
    // setStyle does not take ownership, so the tree is made the parent to delete the style with
    // it.
    treeStyle->setParent(tree_);
    tree_->setStyle(treeStyle);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers); // F2 goes through OnRename
    // Shorter than its 141 units, for the preset buttons below it.
    platform::PlaceControl(units, tree_, 1020, 7, 23, 153, 123);

    QPushButton* play = platform::AddIconButton(this, units, 1002, QStringLiteral("PLAY"),
                                                LoadIconResource(132), 166, 23, 14, 14);
    rename_ =
        platform::AddButton(this, units, 1003, QStringLiteral("名前の変更(&R)"), 7, 150, 62, 14);
    delete_ = platform::AddButton(this, units, 1004, QStringLiteral("削除(&D)"), 73, 150, 40, 14);
    platform::AddOkCancel(this, units, 35, 101, 173);

    // Group, preset and user pictures, in the order of the constants above.
    for (const int id : {143, 146, 145}) {
        images_.push_back(LoadIconResource(id));
    }
    FillTree();

    connect(play, &QPushButton::clicked, this, &PatternCopyDialog::OnPlay);
    connect(rename_, &QPushButton::clicked, this, &PatternCopyDialog::OnRename);
    connect(delete_, &QPushButton::clicked, this, &PatternCopyDialog::OnDelete);
    connect(tree_, &QTreeWidget::currentItemChanged, this, &PatternCopyDialog::EnablePresetButtons);
    // itemChanged reports any change to an item's data, not just a typed name. Code that alters
    // items itself has to block the tree's signals, as FillTree does.
    connect(tree_, &QTreeWidget::itemChanged, this, &PatternCopyDialog::OnItemRenamed);
    tree_->installEventFilter(this);
    // A double click anywhere on the tree does what OK does.
    new DoubleClickWatcher(tree_->viewport(), [this] { accept(); });
    // The caret is always the item shown selected: a collapsed group takes over from a hidden
    // child, and a click on the empty area that clears the selection takes the caret too.
    connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* group) {
        // Comparing the direct parent is enough, as patterns sit right below a group.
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
    // Marks the item as no pattern, so CaretPattern gives nullptr and CaretPreset gives -1.
    group->setData(0, kPatternIndexRole, -1);
    return group;
}

// Both vectors grow by one here, which keeps them in step. The item's index is the size before the
// push: after three presets the first user pattern gets 3, with its pattern in patterns_[3] and -1
// in presetIndices_[3].
QTreeWidgetItem* PatternCopyDialog::AddPattern(QTreeWidgetItem* group, const QString& text,
                                               int picture, PatternPtr pattern) {
    auto* item = new QTreeWidgetItem(group, QStringList(text));
    item->setIcon(0, images_[picture]);
    item->setData(0, kPatternIndexRole, static_cast<int>(patterns_.size()));
    patterns_.push_back(std::move(pattern));
    presetIndices_.push_back(-1);
    return item;
}

// Signals stay blocked to the end. Otherwise setting texts and icons would count as renames, and
// caret changes during the clearing could look up indices in vectors that no longer match.
void PatternCopyDialog::FillTree(const std::filesystem::path& caretFile) {
    const QSignalBlocker quiet(tree_);
    tree_->clear();
    patterns_.clear();
    presetIndices_.clear();
    QTreeWidgetItem* caret = nullptr;
    QTreeWidgetItem* presets = AddGroup(QStringLiteral("Preset Pattern"));
    for (int i = 0; i < library_.GetPresetCount(); ++i) {
        PatternPtr preset = library_.GetPreset(i);
        QTreeWidgetItem* item =
            AddPattern(presets, QString::fromStdString(preset->GetName()), kPresetPicture, preset);
        // Replaces the -1 that AddPattern has just stored.
        presetIndices_.back() = i;
        if (library_.IsOwnPreset(i)) {
            // Without this flag editItem would not open an editor, so shipped presets and user
            // patterns cannot be typed over.
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
        // The test for an empty path keeps a plain refill from matching a preset that has no file.
        if (!caretFile.empty() && library_.GetPresetFile(i) == caretFile) {
            caret = item;
        }
    }
    QTreeWidgetItem* user = AddGroup(QStringLiteral("User Pattern"));
    for (const auto& [id, pattern] : library_.Patterns()) {
        // Pattern 12 named "Fill" is listed as "12 Fill".
        const QString text =
            QString::number(pattern->id) + u' ' + QString::fromStdString(pattern->GetName());
        AddPattern(user, text, kUserPicture, pattern);
    }
    presets->setExpanded(true);
    user->setExpanded(true);
    if (caret != nullptr) {
        tree_->setCurrentItem(caret);
    }
    // Called by hand because the blocked caret signal cannot do it.
    EnablePresetButtons();
}

PatternPtr PatternCopyDialog::CaretPattern() const {
    const QTreeWidgetItem* caret = tree_->currentItem();
    if (caret == nullptr) {
        return nullptr;
    }
    const int index = caret->data(0, kPatternIndexRole).toInt();
    return index >= 0 ? patterns_[index] : nullptr;
}

// A user pattern has a valid index but -1 in presetIndices_, so it ends up the same as a group or
// no caret.
int PatternCopyDialog::CaretPreset() const {
    const QTreeWidgetItem* caret = tree_->currentItem();
    const int index = caret == nullptr ? -1 : caret->data(0, kPatternIndexRole).toInt();
    return index >= 0 ? presetIndices_[index] : -1;
}

void PatternCopyDialog::EnablePresetButtons() {
    const int preset = CaretPreset();
    // The range test comes first, so the library is not asked about preset -1.
    const bool own = preset >= 0 && library_.IsOwnPreset(preset);
    rename_->setEnabled(own);
    delete_->setEnabled(own);
}

bool PatternCopyDialog::eventFilter(QObject* watched, QEvent* event) {
    // Not while a name is being typed: its editor's keys come here only when it leaves them.
    if (watched == tree_ && event->type() == QEvent::KeyPress && focusWidget() == tree_) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_F2 || key == Qt::Key_Delete) {
            // Refuses with a message for a shipped preset. On a group or a user pattern the key
            // goes on to OnRename or OnDelete, which check again and do nothing.
            if (CaretPreset() >= 0 && !library_.IsOwnPreset(CaretPreset())) {
                platform::MessageBox(this,
                                     QStringLiteral("付属のプリセットパターンは変更できません。"));
            } else if (key == Qt::Key_F2) {
                OnRename();
            } else {
                OnDelete();
            }
            // The key is used up, so the tree does not handle it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PatternCopyDialog::OnRename() {
    const int preset = CaretPreset();
    if (preset >= 0 && library_.IsOwnPreset(preset)) {
        // A click on the button takes the focus from the tree. The key filter needs it there for
        // F2 and Delete to work after the edit.
        tree_->setFocus();
        // Opens the editor although edit triggers are off; those affect only the user's own clicks
        // and keys.
        tree_->editItem(tree_->currentItem());
    }
}

void PatternCopyDialog::OnItemRenamed(QTreeWidgetItem* item) {
    const int index = item->data(0, kPatternIndexRole).toInt();
    const int preset = index >= 0 ? presetIndices_[index] : -1;
    // Changes to groups and user patterns are no renames.
    if (preset < 0) {
        return;
    }
    // The name and preset index are copied, because the item may be gone by the time the queued
    // call runs.
    const std::string name = item->text(0).toStdString();
    // Once the tree has closed the item's editor: the rename lists the tree anew.
    QMetaObject::invokeMethod(
        this, [this, preset, name] { RenamePreset(preset, name); }, Qt::QueuedConnection);
}

void PatternCopyDialog::RenamePreset(int preset, const std::string& name) {
    // Fetched before the rename, while the index still refers to this preset.
    const std::filesystem::path file = library_.GetPresetFile(preset);
    const std::string failure = RenameOwnPreset(library_, preset, name);
    if (!failure.empty()) {
        platform::MessageBox(this, QStringLiteral("名前を変更できませんでした。\n") +
                                       QString::fromStdString(failure));
        // The item already shows the typed name; refilling brings back the library's name and puts
        // the caret on the same preset.
        FillTree(file);
        return;
    }
    // The preset is found again by its new file, in the same folder and under the new name. If no
    // path can be formed from the name, the old one is tried; a path that matches no preset just
    // leaves the caret unset.
    const std::optional<std::filesystem::path> renamed = PresetFilePath(file.parent_path(), name);
    FillTree(renamed.value_or(file));
}

void PatternCopyDialog::OnDelete() {
    const int preset = CaretPreset();
    // Checked here too, as the Delete key calls this without looking at the button's state.
    if (preset < 0 || !library_.IsOwnPreset(preset)) {
        return;
    }
    // Read before the deletion, for the question.
    const QString name = QString::fromStdString(library_.GetPreset(preset)->GetName());
    if (platform::MessageBox(this,
                             QStringLiteral("プリセットパターン「%1」を削除しますか？").arg(name),
                             platform::MessageButtons::OkCancel,
                             platform::MessageIcon::Question) != platform::MessageResult::Ok) {
        return;
    }
    const std::string failure = DeleteOwnPreset(library_, preset);
    if (!failure.empty()) {
        platform::MessageBox(this, QStringLiteral("削除できませんでした。\n") +
                                       QString::fromStdString(failure));
    }
    // Refilled after a failure as well, so the tree shows what the library holds either way.
    FillTree();
    tree_->setFocus();
}

void PatternCopyDialog::OnPlay() {
    // With a group or no caret there is no pattern, and the button does nothing.
    if (PatternPtr pattern = CaretPattern()) {
        GetPlayThread().RequestPattern(std::move(pattern));
    }
}

// Reached from OK and from a double click, which may land on a group or on empty space; both then
// get the message. selectedPattern_ is set just before closing, so it stays null while nothing
// valid was confirmed.
void PatternCopyDialog::accept() {
    PatternPtr pattern = CaretPattern();
    if (!pattern) {
        platform::MessageBox(this, QStringLiteral("パターンを選択してください"));
        return;
    }
    selectedPattern_ = std::move(pattern);
    QDialog::accept();
}
