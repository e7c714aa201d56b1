// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ListLoad.h"
#include "Rows.h"
#include "Tasks.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The notifications page: one load when the page is shown, telling the service which of them the
// member has now seen, and where a click on one leads.
class NotifsModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Rows *items READ items CONSTANT) // line, when, href
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    Q_PROPERTY(ListLoad *listLoad READ listLoad CONSTANT) // the list's load, for the line about it
public:
    explicit NotifsModel(QObject *parent = nullptr);

    Rows *items() const { return m_items; }
    bool loaded() const { return m_loaded; }
    ListLoad *listLoad() { return &m_load; }

    Q_INVOKABLE void start() { load(); }
    Q_INVOKABLE void stop() { m_tasks.stop(); }
    // Follows a notification's link: to one of the program's pages when it names a feature the
    // program has, else to the site's page in the sheet.
    Q_INVOKABLE void open(const QString &href);

    // The raw name of the program's page for this link, in the order of the rules; "" for none.
    static QString pageFor(const QString &href);
    QCoro::Task<> load();

Q_SIGNALS:
    void loadedChanged();
    void showPage(const QString &page);
    // Before showPage("tickets"), when the link names one ticket ("?id=3"): that ticket is to open.
    void showTicket(qint64 ticket);
    void openWeb(const QString &path, const QString &title);
    void openExternally(const QUrl &url);

private:
    Rows *m_items;
    bool m_loaded = false;
    ListLoad m_load{this};
    Tasks m_tasks{this};
};
