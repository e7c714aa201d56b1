#include "ApiCommand.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

int runApi(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ApiCommand command;
    if (!command.parse(app.arguments()))
        return 1;
    // Started from the event loop, so that an answer known at once still ends it.
    QTimer::singleShot(0, &app, [&command, &app] {
        QCoro::connect(command.run(), &app, [&app](int code) { app.exit(code); });
    });
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));
    if (argc > 1 && qstrcmp(argv[1], "api") == 0)
        return runApi(argc, argv);
    std::fputs("usage: velmora api [--origin URL] [--profile DIR] PATH [options]   (velmora api --help)\n", stderr);
    return 1;
}
