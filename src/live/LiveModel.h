// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AdPlan.h"
#include "Answer.h"
#include "InfoScreen.h"
#include "J.h"
#include "LiveProgram.h"
#include "LiveQualities.h"
#include "Rows.h"
#include "Tasks.h"
#include "Video.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

using namespace Qt::StringLiterals;

// The live page's state while it is open. The access side asks the service whether and how the
// member may watch and walks through its steps: pre-roll ads, the timed waiting room (gate), the
// full-house queue, information screens. The playing side picks the stream and quality, plays it,
// sends the heartbeats and free-second ticks, stops for mid-roll breaks and recovers the stream.
// The screen makes one per visit, calls start() when shown and stop() when removed.
class LiveModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(int adsCount READ adsCount NOTIFY phaseChanged) // the payload of the ads phase
    Q_PROPERTY(bool midRoll READ midRoll NOTIFY phaseChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(int left READ left NOTIFY leftChanged)
    Q_PROPERTY(qint64 remaining READ remaining NOTIFY remainingChanged)
    Q_PROPERTY(QString chan MEMBER m_chan NOTIFY choiceChanged)
    Q_PROPERTY(QString sa MEMBER m_sa NOTIFY choiceChanged)
    Q_PROPERTY(QString quality READ quality NOTIFY qualityChanged)
    Q_PROPERTY(Rows *qualities READ qualityRows CONSTANT) // label, url
    Q_PROPERTY(Video *video READ video CONSTANT)
    // The stream stopped and is being played again: the last picture stays, the page shows it waits.
    Q_PROPERTY(bool recovering READ recovering NOTIFY recoveringChanged)
    // What the screen shows of the state: the screen never reads the state itself.
    Q_PROPERTY(LiveProgram program READ program NOTIFY stChanged)
    Q_PROPERTY(QString antenna READ antenna NOTIFY stChanged) // the antenna served
    Q_PROPERTY(Rows *channels READ channels CONSTANT)         // key, title
    Q_PROPERTY(Rows *antennas READ antennas CONSTANT)         // key, title
    Q_PROPERTY(AdPlan ads READ ads NOTIFY stChanged)
    Q_PROPERTY(QString titleLine READ titleLine NOTIFY stChanged)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY stChanged)
    Q_PROPERTY(QString freeMinutesLine READ freeMinutesLine NOTIFY freeMinutesChanged) // empty: none
    Q_PROPERTY(QString freeVersionLine READ freeVersionLine NOTIFY stChanged)          // empty: none
    Q_PROPERTY(InfoScreen infoScreen READ infoScreen NOTIFY infoChanged)               // for the info phase
    Q_PROPERTY(Rows *infoButtons READ infoButtons CONSTANT)                            // label, command
    // The picture is behind the live edge (paused, stalled, sought back): returnToLive helps.
    Q_PROPERTY(bool behindLive READ behindLive NOTIFY behindChanged)
    Q_PROPERTY(QString liveIndicator READ liveIndicator NOTIFY behindChanged) // "● Direct", "−1:42"
public:
    // Within this many seconds of the live edge (three of the service's segments) the picture is live.
    static constexpr double atLiveEdge = 6.0;
    enum Phase { Ads, Loading, Gate, Play, Info };
    Q_ENUM(Phase)

    using Quality = LiveQualities::Quality;

    explicit LiveModel(QObject *parent = nullptr);

    const J &st() const { return m_st; }
    Phase phase() const { return m_phase; }
    int adsCount() const { return m_adsCount; }
    bool midRoll() const { return m_midRoll; }
    QString error() const { return m_error; }
    int left() const { return m_left; }
    qint64 remaining() const { return m_remaining; }
    QString quality() const { return m_qualities->chosen(); }
    Video *video() const { return m_video; }
    int retries() const { return m_retries; }
    bool recovering() const { return m_recovering; }
    LiveProgram program() const;
    QString antenna() const;
    Rows *channels() const { return m_channels; }
    Rows *antennas() const { return m_antennas; }
    AdPlan ads() const;
    QString titleLine() const;
    QString statusLine() const;
    QString freeMinutesLine() const;
    QString freeVersionLine() const;
    InfoScreen infoScreen() const;
    Rows *infoButtons() const { return m_infoButtons; }
    bool behindLive() const { return m_video->behind() >= atLiveEdge; }
    QString liveIndicator() const;

    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    // The state request and what follows it; the screen's retry buttons call it.
    Q_INVOKABLE void reload() { load(); }
    // The member chose another channel (back to the default antenna) or antenna; nothing when it
    // is the one served.
    Q_INVOKABLE void chooseChannel(const QString &key);
    Q_INVOKABLE void chooseAntenna(const QString &antenna);
    // The ad break of the ads phase is over.
    Q_INVOKABLE void adsDone();

    QList<Quality> qualities() const { return m_qualities->list(); }
    Rows *qualityRows() const { return m_qualities->rows(); }
    Q_INVOKABLE void pick(const QString &label);
    // Back to the newest of the stream, from a pause, a stall or a seek back: the stream plays
    // afresh, from the live edge (what was kept behind goes with the item).
    Q_INVOKABLE void returnToLive();
    // What the live player keeps behind the picture to seek back into: "live/back_buffer_mb" of
    // the player's settings ("player.ini"), 150 MB unless set, 0 for none.
    static qint64 backBufferBytes();

    QCoro::Task<> load();
    void beginGate();
    void beginPlay();
    QCoro::Task<> beat();
    QCoro::Task<> resign();

    // Every model request names the live page as its Referer.
    static QString referer();

Q_SIGNALS:
    void stChanged();
    void phaseChanged();
    void errorChanged();
    void leftChanged();
    void remainingChanged();
    void choiceChanged();
    void qualityChanged();
    void freeMinutesChanged();
    void infoChanged();
    void recoveringChanged();
    void behindChanged();
    // The service no longer knows the member (their session ended): the program asks again who is
    // signed in.
    void signedOut();

private:
    QString statePath() const;
    void decide();
    void failed(const Answer &answer);
    // The screen's lists and texts after a new state.
    void showState();
    void showInfo();
    // A load after `ms`, unless the stage's loops are cancelled first.
    QCoro::Task<> reloadAfter(qint64 ms, Tasks::Token token);
    void setPhase(Phase phase, int adsCount = 0, bool midRoll = false);
    void setError(const QString &error);
    void setLeft(int left);
    void setRemaining(qint64 remaining);
    void setRecovering(bool recovering);
    QCoro::Task<> gate(Tasks::Token token);
    // Runs the action every `ms`, first after `ms`, until the loops are cancelled.
    QCoro::Task<> loop(qint64 ms, QCoro::Task<> (LiveModel::*action)(), Tasks::Token token);
    void pictureShown();
    QCoro::Task<> midRollAfter(qint64 ms, int count, Tasks::Token token);
    void playSelected();
    void stopLoops();

    J m_st;
    Phase m_phase = Loading;
    int m_adsCount = 0;
    bool m_midRoll = false;
    QString m_error;
    int m_left = 0;
    qint64 m_remaining = 0;
    QString m_chan;
    QString m_sa;
    LiveQualities *m_qualities;
    Video *m_video;
    Rows *m_channels;
    Rows *m_antennas;
    Rows *m_infoButtons;
    bool m_adsSeen = false;
    bool m_alive = true;
    int m_retries = 0;
    bool m_recovering = false;
    bool m_beating = false;         // the heartbeat loop of this play runs (since its first picture)
    qint64 m_gateEnd = 0;           // on the program's clock, in ms
    qint64 m_unreachableSince = -1; // when state requests began to fail, on the clock; -1: they do not
    Tasks m_loops{this};            // the repeating and delayed work of the current stage
    Tasks m_request{this};          // the latest state request: a newer one drops it, stop() lets it land
    bool m_asking = false;          // a state request is under way; its answer decides what comes next
    Tasks m_life{this};             // everything else: ends only with the model
};
