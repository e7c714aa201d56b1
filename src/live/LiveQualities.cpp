// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiveQualities.h"

#include "Endpoints.h"
#include "PercentEncode.h"
#include "Site.h"

#include <QJsonObject>

namespace {
// Tells the quality from markers in the address, so no label has to come with the stream. An
// address with none of the four markers counts as HD 1080p.
QString labelOf(const QString &url)
{
    if (url.contains(u"/480/") || url.contains(u"_low/"))
        return u"480p"_s;
    if (url.contains(u"/720/") || url.contains(u"_mid/"))
        return u"720p"_s;
    return u"HD 1080p"_s;
}
} // namespace

LiveQualities::LiveQualities(QObject *parent)
    : QObject(parent),
      m_rows(new Rows({{"label", [](const J &q) -> QVariant { return q[u"label"].s(); }},
                       {"url", [](const J &q) -> QVariant { return q[u"url"].s(); }}},
                      this))
{
}

QList<LiveQualities::Quality> LiveQualities::list() const
{
    QList<Quality> out;
    QStringList taken;
    // This order is the order of the rows, and without "Auto" its first address is what selected()
    // falls back on.
    for (const QString &url : {m_hd, m_stream[u"url_mid"].s(), m_eco}) {
        if (url.isEmpty() || taken.contains(url))
            continue;
        taken.append(url);
        out.append({labelOf(url), url});
    }
    // Repeats were dropped above, so two distinct addresses are needed: with HD and 720p the rows
    // are Auto, HD 1080p, 720p, while a single address stands alone.
    if (out.size() >= 2) {
        const QString nonce = percentEncode(m_stream[u"nonce"].s());
        out.prepend({u"Auto"_s, Site::origin() + Endpoints::hlsMaster + nonce});
    }
    return out;
}

QString LiveQualities::selected() const
{
    // The choice is kept as a label, so it survives renewed addresses. A label not on offer now
    // stays in m_chosen and applies again when it returns.
    const QList<Quality> offered = list();
    for (const Quality &q : offered) {
        if (q.label == m_chosen)
            return q.url;
    }
    return offered.isEmpty() ? m_hd : offered.front().url;
}

void LiveQualities::setStream(const J &stream)
{
    m_stream = stream;
    show();
}

void LiveQualities::takeAddresses()
{
    // These come from the state stored by setStream(), which must therefore run first; later
    // states leave both as they are.
    m_hd = m_stream[u"url"].s();
    m_eco = m_stream[u"url_eco"].s();
    show();
}

void LiveQualities::renew(const J &refreshed)
{
    const QString url = refreshed[u"url"].s(), eco = refreshed[u"url_eco"].s();
    // An empty address keeps the one in use.
    if (!url.isEmpty())
        m_hd = url;
    if (!eco.isEmpty())
        m_eco = eco;
    show();
}

void LiveQualities::choose(const QString &label)
{
    m_chosen = label;
    show();
}

void LiveQualities::show()
{
    QList<J> rows;
    for (const Quality &q : list())
        rows.append(J(QJsonObject{{u"label"_s, q.label}, {u"url"_s, q.url}}));
    m_rows->replace(rows);
    Q_EMIT changed();
}
