// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AdPlan.h"
#include "Answer.h"
#include "J.h"
#include "Tasks.h"
#include "Video.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// One viewing of one replay or recording. It asks what the member is entitled to, follows the
// service's free-access steps for members who are not VIP (allowance, countdown, pre-roll), opens
// the media, plays it in its own player, keeps where the member stopped, counts the time actually
// watched and stops for a mid-roll break every so many watched minutes. A recording skips the
// access steps. The player screen makes one per item (vid and recording set before start), calls
// start() when shown, stop() when removed, and runs the ad breaks of the ads phase, reporting
// their end through adsDone().
class ReplayModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString vid READ vid WRITE setVid NOTIFY configured)
    Q_PROPERTY(bool recording READ recording WRITE setRecording NOTIFY configured)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(int adsCount READ adsCount NOTIFY phaseChanged) // the ads phase's number of ads
    Q_PROPERTY(bool midRoll READ midRoll NOTIFY phaseChanged)  // the ads phase is a mid-roll
    Q_PROPERTY(QString error READ error NOTIFY phaseChanged)   // the failed phase's sentence
    Q_PROPERTY(qint64 left READ left NOTIFY leftChanged)
    Q_PROPERTY(QString meta READ meta NOTIFY metaChanged)
    Q_PROPERTY(AdPlan ads READ adPlan NOTIFY adsChanged) // handed to the ad breaks
    Q_PROPERTY(Video *video READ video CONSTANT)
    // The replay played to its end (the phase stays play).
    Q_PROPERTY(bool finished READ finished NOTIFY finishedChanged)
    // The media stalled or dropped: it opens again at the position reached, after a pause.
    Q_PROPERTY(bool reconnecting READ reconnecting NOTIFY reconnectingChanged)
public:
    enum Phase { Ads, Failed, Opening, Wait, Play };
    Q_ENUM(Phase)

    explicit ReplayModel(QObject *parent = nullptr);
    ReplayModel(const QString &vid, bool recording, QObject *parent = nullptr);

    // The sentence shown for each refusal code of the service, and for everything else.
    static const QHash<QString, QString> &errors();
    static QString defaultSentence();
    static QString sentenceOf(const Answer &answer);
    // The Referer of every request of a viewing, and of its media.
    static QString referer();

    QString vid() const { return m_vid; }
    void setVid(const QString &vid);
    bool recording() const { return m_recording; }
    void setRecording(bool recording);
    Phase phase() const { return m_phase; }
    int adsCount() const { return m_adsCount; }
    bool midRoll() const { return m_midRoll; }
    QString error() const { return m_error; }
    qint64 left() const { return m_left; }
    QString meta() const { return m_meta; }
    const J &ads() const { return m_ads; }
    AdPlan adPlan() const { return AdPlan::from(m_ads); }
    Video *video() const { return m_video; }
    QString src() const { return m_src; }
    double pos() const { return m_pos; }
    double watched() const { return m_watched; }
    bool finished() const { return m_video->atEnd(); }
    bool reconnecting() const { return m_reconnecting; }
    // The pauses before each new opening of a stalled or dropped media; then the viewing fails.
    static constexpr qint64 reopenDelaysMs[] = {5'000, 10'000, 20'000};

    // The whole access flow, from the entitlement to playing or failing.
    Q_INVOKABLE void start();
    QCoro::Task<> run();
    // Ends the viewing: keeps the position (above 5 s), stops the player and every step under way.
    Q_INVOKABLE void stop();
    // The ad break of the ads phase is over.
    Q_INVOKABLE void adsDone();
    // After the end: the replay from its start.
    Q_INVOKABLE void watchAgain();
    // One tick of the replay's media time, in seconds.
    void tick(double t);

Q_SIGNALS:
    void configured();
    void phaseChanged();
    void leftChanged();
    void metaChanged();
    void adsChanged();
    void finishedChanged();
    void reconnectingChanged();

private:
    QCoro::Task<> open(Tasks::Token token);
    QCoro::Task<> wait(Tasks::Token token);
    void play();
    QCoro::Task<> reopen(Tasks::Token token);
    void keepPosition() const;
    void fail(const QString &sentence, const Answer &why = {});
    void setPhase(Phase phase, int adsCount = 0, bool midRoll = false);
    void setLeft(qint64 left);
    void setReconnecting(bool reconnecting);
    bool adsEnabled() const;

    QString m_vid;
    bool m_recording = false;
    Phase m_phase = Opening;
    int m_adsCount = 0;
    bool m_midRoll = false;
    QString m_error;
    qint64 m_left = 0;
    QString m_meta;
    J m_ads;
    Video *m_video;
    QString m_src;
    qint64 m_deadlineMs; // on the program's clock
    double m_pos = 0;
    double m_watched = 0;
    double m_last = 0;
    bool m_started = false; // vid and recording are fixed from then on
    bool m_alive = true;
    bool m_inFirstAds = false;
    bool m_played = false;    // the media showed a picture in this viewing
    int m_reopens = 0;        // of the current outage
    double m_reopenedAt = -1; // the position the last reopening started from
    bool m_reconnecting = false;
    Tasks m_tasks{this};
};
