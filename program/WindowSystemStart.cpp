#include "program/WindowSystemStart.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kExitFailure = 1;

// A message of Qt's, kept with a copy of its context until the window system has started.
struct HeldMessage {
    QtMsgType type;
    std::string file;
    int line;
    std::string function;
    std::string category;
    QString text;
};

std::vector<HeldMessage> g_held;

// Qt ends the process after a fatal message; before that, we end it with our own line.
void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fputs("vorrel: 画面（ディスプレイ）に接続できないため、ウィンドウを開けません。"
                   "書き出しと演奏はウィンドウなしでもできます（vorrel --help）。\n",
                   stderr);
        std::fflush(stderr);
        std::_Exit(kExitFailure);
    }
    const auto copy = [](const char* text) { return std::string(text != nullptr ? text : ""); };
    g_held.push_back({type, copy(context.file), context.line, copy(context.function),
                      copy(context.category), text});
}

} // namespace

std::unique_ptr<QApplication> StartWindowSystem(int& argc, char** argv) {
    const QtMessageHandler previous = qInstallMessageHandler(HoldMessage);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    for (const HeldMessage& held : g_held) {
        const QMessageLogContext context(held.file.c_str(), held.line, held.function.c_str(),
                                         held.category.c_str());
        qt_message_output(held.type, context, held.text);
    }
    g_held.clear();
    return application;
}
