#pragma once
// Commands: fixed numeric ids, each shown as one QAction in menus and toolbars. A triggered
// command is routed to the first target that handles it: the active view, its document, the
// active child frame, the main frame, the application. Whether a command is enabled is asked
// along the same route; the first target with an opinion decides, and a command nobody rules
// on is enabled.

#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QAction;

namespace platform {

class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // True when the command was handled here.
    virtual bool OnCommand(int id);
    // The enabled state when this target rules on `id`; nothing passes the question on.
    virtual std::optional<bool> IsCommandEnabled(int id) const;
};

class CommandRegistry : public QObject {
    Q_OBJECT
public:
    using Route = std::function<std::vector<CommandTarget*>()>;

    explicit CommandRegistry(QObject* parent = nullptr);

    // The action of `id`, created with `menuText` on first use. The text after a tab is the
    // key the menu shows, and that key runs the command from every window of the program that
    // no modal dialog blocks, while a shown menu bar or toolbar holds the action. Owned by the
    // registry.
    QAction* Add(int id, const QString& menuText = {});
    // The action of `id`, or nullptr.
    QAction* Action(int id) const;
    // Sets the status-bar prompt and the tooltip from "prompt\ntooltip".
    void SetPrompt(int id, const QString& promptAndTip);

    void SetRoute(Route route);
    // Runs command `id` on the first target of the route that handles it; true when handled.
    bool Dispatch(int id);
    bool IsEnabled(int id) const;
    // Recomputes every action's enabled state now, then announces Updated.
    void UpdateAll();
    // Recomputes them once control returns to the event loop.
    void RequestUpdate();

signals:
    // After every update pass: what else follows the state of the documents refreshes.
    void Updated();

private:
    Route route_;
    std::map<int, QAction*> actions_;
    bool updatePending_ = false;
};

} // namespace platform
