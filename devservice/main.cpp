// SPDX-License-Identifier: GPL-3.0-or-later
#include "DevService.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

using namespace Qt::StringLiterals;

// velmora-devservice [--port N]: the development service on 127.0.0.1, until stopped.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"velmora-devservice"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Velmora development service"_s);
    parser.addHelpOption();
    const QCommandLineOption portOption(u"port"_s, u"Port to listen on (0: any free port)."_s, u"N"_s, u"8321"_s);
    parser.addOption(portOption);
    parser.process(app);

    bool isNumber = false;
    const uint port = parser.value(portOption).toUInt(&isNumber);
    if (!isNumber || port > 65535) {
        std::fprintf(stderr, "velmora-devservice: --port takes a number from 0 to 65535\n");
        return 2;
    }

    DevService service;
    service.chat().setDemoRate(0.5);   // a lively chat for the demo; tests start it quiet
    service.arriveAfterSignIn(20'000); // the sidebar's count and a desktop notification, in the demo
    service.live().setVipWindow(900);  // half an hour of 2-second segments for a VIP to rewind
    if (!service.start(quint16(port))) {
        std::fprintf(stderr, "velmora-devservice: cannot listen on 127.0.0.1:%u: %s\n", port,
                     qPrintable(service.errorString()));
        return 1;
    }
    std::printf("velmora-devservice listening on %s\n", qPrintable(service.origin()));
    std::fflush(stdout);
    return app.exec();
}
