#pragma once
// Every message box of the program goes through MessageBox(): captioned with the application
// title, and answerable by a scripted handler so that tests can drive the questions.

#include <QString>
#include <functional>

class QWidget;

namespace platform {

// OverwriteSaveAsCancel: 上書き (Yes), 別名で保存 (No), キャンセル. RestoreDiscard: 復元する (Yes),
// 破棄する (No); Escape does not close that box, and a box closed otherwise answers Cancel, so
// no slip throws the work away.
enum class MessageButtons {
    Ok,
    OkCancel,
    YesNo,
    YesNoCancel,
    OverwriteSaveAsCancel,
    RestoreDiscard
};
enum class MessageIcon { None, Information, Question, Warning, Error };
enum class MessageResult { Ok, Cancel, Yes, No };

struct MessageBoxRequest {
    QWidget* parent = nullptr;
    QString caption;
    QString text;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    // The button that Enter presses; the first button when not given.
    MessageResult defaultButton = MessageResult::Ok;
};

// Shows a modal box captioned "Vorrel" and returns the button pressed. Closing the box with its
// close button or Escape answers Cancel (or No, Ok when there is no Cancel button).
MessageResult MessageBox(QWidget* parent, const QString& text,
                         MessageButtons buttons = MessageButtons::Ok,
                         MessageIcon icon = MessageIcon::None);
MessageResult MessageBox(QWidget* parent, const QString& text, MessageButtons buttons,
                         MessageIcon icon, MessageResult defaultButton);

// Replaces the modal box by `handler` (tests); an empty handler restores the real box.
using MessageBoxHandler = std::function<MessageResult(const MessageBoxRequest&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

} // namespace platform
