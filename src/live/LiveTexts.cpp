// SPDX-License-Identifier: GPL-3.0-or-later
#include "LiveTexts.h"

#include <QJsonObject>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

using Buttons = std::initializer_list<std::pair<const char16_t *, const char16_t *>>;

// Builds each screen of this page. The pairs are null-terminated UTF-16 literals, turned here into
// {label, command} rows; an empty list gives a screen without buttons.
InfoScreen screen(const QString &title, const QString &text, Buttons buttons)
{
    InfoScreen out{title, text, {}};
    for (const auto &[label, command] : buttons)
        out.buttons.append(
            J(QJsonObject{{u"label"_s, QString::fromUtf16(label)}, {u"command"_s, QString::fromUtf16(command)}}));
    return out;
}

// A button of the channel bar.
J choice(const QString &key, const QString &title)
{
    return J(QJsonObject{{u"key"_s, key}, {u"title"_s, title}});
}

// The screen for the "member_wall" state. Any reason other than the three tested, an empty one
// included, asks the member to sign in.
InfoScreen wall(const QString &reason)
{
    if (reason == u"unverified")
        return screen(u"✉️ Confirme ton adresse e-mail"_s, u"Clique sur le lien reçu par e-mail pour regarder."_s,
                      {{u"C'est fait, réessayer", u"reload"}});
    if (reason == u"phone_required")
        return screen(u"📱 Vérifie ton numéro"_s, u"Une vérification par SMS est demandée pour ce compte."_s,
                      {{u"Vérifier", u"phone"}, {u"Réessayer", u"reload"}});
    if (reason == u"banned")
        return screen(u"🚫 Accès suspendu"_s, u"Contacte le support si tu penses que c'est une erreur."_s, {});
    return screen(u"🔒 Connecte-toi pour regarder"_s, {}, {{u"Réessayer", u"reload"}});
}

} // namespace

QList<J> LiveTexts::channels(const J &st)
{
    const QList<J> list = st[u"channels"].arr();
    QList<J> out;
    // With a single channel there is nothing to switch to.
    if (list.size() < 2)
        return out;
    for (const J &c : list)
        out.append(choice(c[u"key"].s(), c[u"emoji"].s() + u' ' + c[u"title"].s()));
    return out;
}

QList<J> LiveTexts::antennas(const J &st)
{
    // Both flags must be set. The two keys are fixed; only the first button's label can come from
    // the state, with "Émission" when it is empty.
    if (!st[u"sa_dual"].b() || !st[u"sa_special"].b())
        return {};
    const QString label = st[u"sa_label_tf1"].s();
    return {choice(u"tf1"_s, u"🔴 " + (label.isEmpty() ? u"Émission"_s : label)),
            choice(u"live24"_s, u"📺 Live 24/24"_s)};
}

InfoScreen LiveTexts::infoScreen(const J &st, const QString &error)
{
    // An error comes before whatever the state says: the state is not consulted, and the only way
    // on is to reload.
    if (!error.isEmpty())
        return screen(u"⚠️ " + error, {}, {{u"Réessayer", u"reload"}});
    const QString kind = st[u"state"].s();
    if (kind == u"queue")
        return screen(u"⏳ Le direct est complet : tu es n°" + QString::number(st[u"position"].i()) + u" dans la file",
                      u"Ta place avance toute seule, garde l'appli ouverte. Les VIP entrent sans attendre."_s,
                      {{u"Passer VIP", u"vip"}});
    if (kind == u"free_limit")
        return screen(u"⏱️ Ton Live 24/24 gratuit du jour est terminé"_s, st[u"message"].s(),
                      {{u"📡 Pass Live", u"pass"}, {u"👑 Passer VIP", u"vip"}, {u"🎬 Replays", u"replays"}});
    if (kind == u"vip_only")
        return screen(u"👑 Ce direct est réservé aux VIP"_s, {}, {{u"Voir les offres", u"vip"}});
    if (kind == u"member_wall")
        return wall(st[u"reason"].s());
    // Reached by every state not named above, so a new kind from the service shows as no live
    // stream until it gets its own branch.
    return screen(u"🌙 Pas de direct pour le moment"_s, u"Reviens plus tard, ou regarde les replays."_s,
                  {{u"Voir les replays", u"replays"}});
}

QString LiveTexts::titleLine(const J &st)
{
    const QString title = st[u"title"].s();
    // The state's own title wins over the programme's, but the emoji is the programme's in both
    // cases.
    return st[u"program"][u"emoji"].s() + u' ' + (title.isEmpty() ? st[u"program"][u"title"].s() : title);
}

QString LiveTexts::statusLine(const J &st)
{
    return (st[u"emission"].b() ? u"🔴 Émission en cours"_s : u"Antenne continue"_s)
        + (st[u"grace"].b() ? u" · fin du direct"_s : QString());
}

QString LiveTexts::freeMinutesLine(const J &st, qint64 remaining)
{
    // Under the wall of a spent allowance a count of minutes left would contradict it.
    if (!st[u"free_quota"][u"applies"].b() || st[u"state"].s() == u"free_limit")
        return {};
    // Rounded up, and never below one: 61 seconds give 2 minutes, 60 give 1, and 0 or a negative
    // remainder still gives 1.
    const auto minutes = std::max<qint64>(1, qint64(std::ceil(double(remaining) / 60)));
    return u"⏱️ Live 24/24 gratuit : il te reste " + QString::number(minutes) + u" min aujourd'hui";
}

QString LiveTexts::freeVersionLine(const J &st)
{
    // The absent state is tested on its own, so that the line is not shown before anything is
    // known of the member.
    if (st.absent() || st[u"premium"].b())
        return {};
    return u"👑 " + (st[u"quality"].s() == u"480p" ? u"480p avec pubs"_s : u"Version gratuite"_s)
        + u" : passe VIP pour la HD, zéro pub et le rembobinage.";
}

QString LiveTexts::liveIndicator(double behind, double atEdge)
{
    // Written as a negation because each comparison with NaN is false: "behind < atEdge" would let
    // NaN through to the conversion below. A delay equal to atEdge already shows as a delay.
    if (!(behind >= atEdge)) // not a number reads as at the edge
        return u"● Direct"_s;
    // The cap comes before the conversion, since an infinite or huge double does not fit a qint64
    // and converting it is undefined. Fractions of a second are dropped.
    const qint64 whole = qint64(std::min(behind, 1e9));
    const auto two = [](qint64 n) { return QString::number(n).rightJustified(2, u'0'); };
    // For 3725 seconds: h = 1, m = 125 / 60 = 2, s = 5.
    const qint64 h = whole / 3600, m = whole % 3600 / 60, s = whole % 60;
    // Minutes take two digits only after an hour: 65 seconds read "−1:05", 3665 read "−1:01:05",
    // and 5 read "−0:05".
    return u"−"_s + (h > 0 ? QString::number(h) + u':' + two(m) : QString::number(m)) + u':' + two(s);
}
