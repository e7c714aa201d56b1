// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "J.h"
#include "Rows.h"
#include "Tasks.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The replay catalogue of the replays page: the programme and month chips, the member's free
// replays left today and one row per replay, as the service sends them for the chosen programme
// and month. Loads are not serialised: each answer is applied as it comes. A failed load keeps
// the last catalogue.
class ReplayCatalogue : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Rows *programmes READ programmes CONSTANT)      // key, label, current
    Q_PROPERTY(Rows *months READ months CONSTANT)              // the same; none below two months
    Q_PROPERTY(QString allowance READ allowance NOTIFY loaded) // empty without an allowance
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
    Q_PROPERTY(bool waiting READ waiting NOTIFY waitingChanged) // the first catalogue is on its way
    Q_PROPERTY(QString programme READ programme NOTIFY loaded)
    Q_PROPERTY(QString month READ month NOTIFY loaded)
public:
    enum Role { VidRole = Qt::UserRole + 1, LabelRole, DetailRole, StatusRole, ToneRole, PlayableRole, ResumableRole };
    // How a row's status line is shown.
    enum Tone { Plain, Alert, Notice };
    Q_ENUM(Tone)

    explicit ReplayCatalogue(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Rows *programmes() const { return m_programmes; }
    Rows *months() const { return m_months; }
    QString allowance() const;
    bool failed() const { return m_failed; }
    bool waiting() const { return m_running > 0 && m_cat.absent(); }
    QString programme() const { return m_prog; }
    QString month() const { return m_month; }

    // The catalogue of the chosen programme and month.
    Q_INVOKABLE void load() { fetch(); }
    QCoro::Task<> fetch();
    // A chip was chosen: a programme clears the month.
    Q_INVOKABLE void chooseProgramme(const QString &key);
    Q_INVOKABLE void chooseMonth(const QString &ym);
    // What the player needs of a row: {vid, label, recording}; empty when the row cannot be played.
    Q_INVOKABLE QVariantMap playable(int row) const;

    QString path() const;
    static QString dur(qint64 seconds);
    static QString detail(const J &item);
    static std::pair<QString, Tone> status(const J &item);

Q_SIGNALS:
    void loaded();
    void failedChanged();
    void waitingChanged();

private:
    void setFailed(bool failed);
    void showChips();
    static bool canPlay(const J &item);

    J m_cat;
    Rows *m_programmes;
    Rows *m_months;
    QList<J> m_items;
    QString m_prog;
    QString m_month;
    bool m_failed = false;
    int m_running = 0; // loads under way
    Tasks m_tasks{this};
};
