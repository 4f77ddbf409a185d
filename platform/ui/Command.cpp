/*
 * Turns menu, toolbar and shortcut triggers into calls on a chain of command targets, and keeps
 * the enabled state of the actions in step with those targets. A trigger goes through Dispatch,
 * which asks the route afresh for its targets, and then requests an update pass. Requests are
 * gathered into one pass on the event loop, which ends with the Updated signal. Until SetRoute has
 * run, no command reaches a target.
 */
#include "platform/ui/Command.h"

#include <QAction>
#include <QKeySequence>
#include <QTimer>

namespace platform {

bool CommandTarget::OnCommand(int) {
    return false;
}

std::optional<bool> CommandTarget::IsCommandEnabled(int) const {
    return std::nullopt;
}

CommandRegistry::CommandRegistry(QObject* parent) : QObject(parent) {}

namespace {

// The menu text with the key a menu item shows after a tab; that key runs the command from
// every window of the program that no modal dialog blocks.
void SetMenuText(QAction& action, const QString& menuText) {
    action.setText(menuText);
    // "Save\tCtrl+S" has its tab at 4, so the key is read from 5 on; a text without a tab clears a
    // key set earlier.
    const qsizetype tab = menuText.indexOf(QLatin1Char('\t'));
    action.setShortcut(tab < 0 ? QKeySequence()
                               : QKeySequence(menuText.mid(tab + 1), QKeySequence::PortableText));
    action.setShortcutContext(Qt::ApplicationShortcut);
}

} // namespace

QAction* CommandRegistry::Add(int id, const QString& menuText) {
    // A repeated Add changes the text only when one is given, so SetPrompt can call it without
    // text, either creating the action early or leaving its text alone.
    if (QAction* existing = Action(id)) {
        if (!menuText.isEmpty()) {
            SetMenuText(*existing, menuText);
        }
        return existing;
    }
    auto* action = new QAction(this);
    SetMenuText(*action, menuText);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] {
        Dispatch(id);
        RequestUpdate();
    });
    actions_[id] = action;
    return action;
}

QAction* CommandRegistry::Action(int id) const {
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

void CommandRegistry::SetPrompt(int id, const QString& promptAndTip) {
    QAction* action = Add(id);
    const qsizetype lineBreak = promptAndTip.indexOf(QLatin1Char('\n'));
    const QString prompt = lineBreak < 0 ? promptAndTip : promptAndTip.left(lineBreak);
    const QString tip = lineBreak < 0 ? QString() : promptAndTip.mid(lineBreak + 1);
    action->setStatusTip(prompt);
    if (!tip.isEmpty()) {
        action->setToolTip(tip);
    }
}

void CommandRegistry::SetRoute(Route route) {
    route_ = std::move(route);
}

bool CommandRegistry::Dispatch(int id) {
    // Asked again here because the action's own state dates from the last update pass. Without a
    // route IsEnabled answers true, hence the separate test.
    if (!IsEnabled(id) || !route_) {
        return false;
    }
    for (CommandTarget* target : route_()) {
        if (target != nullptr && target->OnCommand(id)) {
            return true;
        }
    }
    return false;
}

bool CommandRegistry::IsEnabled(int id) const {
    if (!route_) {
        return true;
    }
    for (const CommandTarget* target : route_()) {
        if (target == nullptr) {
            continue;
        }
        if (const std::optional<bool> enabled = target->IsCommandEnabled(id)) {
            return *enabled;
        }
    }
    return true;
}

void CommandRegistry::UpdateAll() {
    // Cleared before the pass, so a request made by a target or an Updated receiver during it
    // schedules another pass instead of being lost.
    updatePending_ = false;
    for (const auto& [id, action] : actions_) {
        action->setEnabled(IsEnabled(id));
    }
    emit Updated();
}

void CommandRegistry::RequestUpdate() {
    if (updatePending_) {
        return;
    }
    updatePending_ = true;
    QTimer::singleShot(0, this, &CommandRegistry::UpdateAll);
}

} // namespace platform
