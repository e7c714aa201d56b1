// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AdPlan.h"
#include "J.h"
#include "Tasks.h"
#include "VastAd.h"
#include "Video.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <optional>

using namespace Qt::StringLiterals;

// One ad break: asks the VAST reader for each ad in turn, plays it in a player of its own, sends the
// tracking events once each, drives the labels (time left, skip countdown) and says `done` once when
// the break is over. Stopping it from outside (the screen went away) ends it without `done`.
// Set ads, count and preferShort before start().
class AdRunner : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AdPlan ads READ ads WRITE setAds NOTIFY configured)
    Q_PROPERTY(int count MEMBER m_count NOTIFY configured)
    Q_PROPERTY(bool preferShort MEMBER m_preferShort NOTIFY configured)
    Q_PROPERTY(Video *video READ video CONSTANT)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString skipLabel READ skipLabel NOTIFY changed) // empty: no skip button
    Q_PROPERTY(bool canSkip READ canSkip NOTIFY changed)
    Q_PROPERTY(bool hasLink READ hasLink NOTIFY changed)
public:
    explicit AdRunner(QObject *parent = nullptr);
    // `ads`: the "ads" object of a service answer.
    AdRunner(const J &ads, int count, bool preferShort, QObject *parent = nullptr);
    ~AdRunner() override;

    AdPlan ads() const { return m_ads; }
    void setAds(const AdPlan &ads);
    Video *video() const { return m_video; }
    QString label() const { return m_label; }
    QString skipLabel() const { return m_skipLabel; }
    bool canSkip() const { return m_canSkip; }
    bool hasLink() const { return m_hasLink; }
    const std::optional<VastAd> &ad() const { return m_ad; }

    Q_INVOKABLE void start();
    // The screen went away: nothing plays any more and `done` never comes.
    Q_INVOKABLE void stop();
    Q_INVOKABLE void skip();
    // Reports the click and opens the landing page (web addresses only) while the ad plays on.
    Q_INVOKABLE void learnMore();

    // One tick of the ad's media time.
    void progress(double t);

Q_SIGNALS:
    void configured();
    void changed();
    void done();

private:
    QCoro::Task<> load();
    QCoro::Task<> watch(Tasks::Token token);
    void next();
    void fire(const QString &event);
    void finish();
    void ping(const QString &event) const;
    void setLabels(const QString &label, const QString &skipLabel, bool canSkip, bool hasLink);

    AdPlan m_ads;
    int m_count = 1;
    bool m_preferShort = false;
    Video *m_video;
    QString m_label = u"Publicité…"_s;
    QString m_skipLabel;
    bool m_canSkip = false;
    bool m_hasLink = false;
    std::optional<VastAd> m_ad;
    QSet<QString> m_fired;
    int m_idx = 0;
    bool m_finished = false;
    Tasks m_loading{this};
    Tasks m_stall{this}; // the start watchdog of the current ad
};
