/*
 * Asks the user a question in a modal Qt box, or hands it to an installed handler instead. Both
 * MessageBox forms gather their arguments into one request, and the button table from ButtonsOf
 * decides what is shown, which button is the default and what closing the box means.
 */
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace platform {
namespace {

// A static inside the function is built on first use, so a handler can be set even while other
// global objects are still being initialized.
MessageBoxHandler& Handler() {
    static MessageBoxHandler handler;
    return handler;
}

QMessageBox::Icon ToQtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonText {
    MessageResult result;
    QMessageBox::ButtonRole role;
    const char* text;
};

// The order counts: the first entry is the default button when the caller names none, and the last
// one normally gives the result of Escape, so a new set must keep its harmless answer last or get
// its own case in EscapeResult.
std::vector<ButtonText> ButtonsOf(MessageButtons buttons) {
    const ButtonText ok{MessageResult::Ok, QMessageBox::AcceptRole, "OK"};
    const ButtonText cancel{MessageResult::Cancel, QMessageBox::RejectRole, "キャンセル"};
    const ButtonText yes{MessageResult::Yes, QMessageBox::YesRole, "はい(&Y)"};
    const ButtonText no{MessageResult::No, QMessageBox::NoRole, "いいえ(&N)"};
    switch (buttons) {
    case MessageButtons::OkCancel:
        return {ok, cancel};
    case MessageButtons::YesNo:
        return {yes, no};
    case MessageButtons::YesNoCancel:
        return {yes, no, cancel};
    case MessageButtons::OverwriteSaveAsCancel:
        return {{MessageResult::Yes, QMessageBox::AcceptRole, "上書き(&O)"},
                {MessageResult::No, QMessageBox::ActionRole, "別名で保存(&A)"},
                cancel};
    case MessageButtons::RestoreDiscard:
        // No reject role: Escape must not throw the unsaved work away.
        return {{MessageResult::Yes, QMessageBox::AcceptRole, "復元する(&R)"},
                {MessageResult::No, QMessageBox::DestructiveRole, "破棄する(&D)"}};
    case MessageButtons::Ok:
        break;
    }
    return {ok};
}

// What closing the box without a button means: the last button (Cancel, No or OK), or Cancel
// where the last button would throw something away.
MessageResult EscapeResult(MessageButtons buttons) {
    return buttons == MessageButtons::RestoreDiscard ? MessageResult::Cancel
                                                     : ButtonsOf(buttons).back().result;
}

MessageResult ShowBox(const MessageBoxRequest& request) {
    QMessageBox box(ToQtIcon(request.icon), request.caption, request.text, QMessageBox::NoButton,
                    request.parent);
    std::vector<std::pair<QAbstractButton*, MessageResult>> pushButtons;
    for (const ButtonText& button : ButtonsOf(request.buttons)) {
        QPushButton* pushButton = box.addButton(QString::fromUtf8(button.text), button.role);
        pushButtons.emplace_back(pushButton, button.result);
        // A default that is not among the buttons of the set matches nothing here, and the choice
        // is left to Qt.
        if (button.result == request.defaultButton) {
            box.setDefaultButton(pushButton);
        }
    }
    // For YesNoCancel both sides are Cancel and that button answers Escape. For RestoreDiscard it
    // is Cancel against No, so the discard button is not tied to Escape.
    if (EscapeResult(request.buttons) == pushButtons.back().second) {
        box.setEscapeButton(pushButtons.back().first);
    }
    box.exec();
    // The buttons are custom ones, so the answer is found by comparing the clicked button, not
    // from the value of exec().
    for (const auto& [pushButton, result] : pushButtons) {
        if (box.clickedButton() == pushButton) {
            return result;
        }
    }
    return EscapeResult(request.buttons);
}

} // namespace

MessageResult MessageBox(QWidget* parent, const QString& text, MessageButtons buttons,
                         MessageIcon icon) {
    return MessageBox(parent, text, buttons, icon, ButtonsOf(buttons).front().result);
}

MessageResult MessageBox(QWidget* parent, const QString& text, MessageButtons buttons,
                         MessageIcon icon, MessageResult defaultButton) {
    MessageBoxRequest request;
    request.parent = parent;
    request.caption = QApplication::applicationDisplayName();
    request.text = text;
    request.buttons = buttons;
    request.icon = icon;
    request.defaultButton = defaultButton;
    // The handler gets the complete request, default button included, and its answer is returned
    // unchanged; no box is created then.
    if (Handler()) {
        return Handler()(request);
    }
    return ShowBox(request);
}

void SetMessageBoxHandler(MessageBoxHandler handler) {
    // An empty handler tests false in MessageBox, which brings the real box back.
    Handler() = std::move(handler);
}

} // namespace platform
