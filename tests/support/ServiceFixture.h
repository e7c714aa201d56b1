// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Cells.h"
#include "Clock.h"
#include "Site.h"
#include "Social.h"
#include "TestService.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QTest>

#include <memory>

// What a test of the client stands on: the development service on loopback, started once in
// initTestCase, and before each test, once the requests of the test before have landed, a fresh
// service with the member signed in (or not) and no member-action token kept.
class ServiceFixture : public QObject
{
protected:
    std::unique_ptr<TestService> t;

    // Manual: the program's clock stands still at a fixed time until the test steps it.
    enum class Time { Real, Manual };

    DevService &service() { return t->service(); }
    void startService(Time time = Time::Real)
    {
        t = std::make_unique<TestService>();
        if (time == Time::Manual)
            Clock::instance().setManual(1'000'000'000);
    }
    void freshStart(bool signedIn = true)
    {
        t->settle();
        t->reset();
        Social::forget();
        if (signedIn)
            t->signIn();
    }
    qsizetype asked(const QString &path) { return service().requests(path).size(); }
    // Posts one of the development service's controls (a path under /_dev/) and checks it was taken.
    void control(const QString &path, const QByteArray &json)
    {
        const Answer a = QCoro::waitFor(Site::api(path, json, QStringLiteral("application/json")));
        QVERIFY2(a.ok(), a.json.json().constData());
    }
    // The bodies posted to a path, in order.
    QList<QByteArray> posts(const QString &path)
    {
        QList<QByteArray> out;
        for (const RecordedRequest &r : service().requests(path)) {
            if (r.method == u"POST")
                out.append(r.body);
        }
        return out;
    }
};

// An answer of the service given once, as it stands.
inline Scripted jsonOnce(const QByteArray &text)
{
    return Scripted::with(Reply::bytes(text, "application/json"));
}
